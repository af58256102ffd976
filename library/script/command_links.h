// What the command objects read of the running library without knowing the library context: the
// slides, the external I/O module, the datasets, the coordinate system and the argument checker.
// Defined by the library context; each is null when no library runs, the I/O module and the
// datasets also before the database bootstrap.
#pragma once

#include <memory>

namespace korrin {

class Calibration;
class Coordinates;
class DataSets;
class Error;
class IIOData;
class LinearSlides;

std::shared_ptr<LinearSlides> runningSlides();
// The external I/O module of the last bootstrap: the real one or its simulation.
std::shared_ptr<IIOData> libraryIOData();
std::shared_ptr<DataSets> loadedDataSets();
std::shared_ptr<Coordinates> libraryCoordinates();
std::shared_ptr<Error> libraryError();
std::shared_ptr<Calibration> libraryCalibration();

}  // namespace korrin
