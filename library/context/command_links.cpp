// The seam of the command objects: the running library's slides, external I/O, datasets,
// coordinate system and argument checker.
#include "library/script/command_links.h"

#include "library/context/library.h"
#include "library/motorlink/calibration.h"
#include "library/script/io_data.h"

namespace korrin {

// Hands out parts of the running library, looked up anew on each call, and never starts one:
// callers must expect null when no library runs or the part does not exist yet. The returned
// pointer shares ownership, so a held part outlives its slot.
std::shared_ptr<LinearSlides> runningSlides() {
  const Library* library = Library::running();
  return library ? library->linearSlides() : nullptr;
}

std::shared_ptr<IIOData> libraryIOData() {
  const Library* library = Library::running();
  if (!library) return nullptr;
  // The slot may hold the real or the simulated I/O; an object of another class gives null.
  return std::dynamic_pointer_cast<IIOData>(library->object(LibrarySlot::IOData));
}

std::shared_ptr<DataSets> loadedDataSets() {
  const Library* library = Library::running();
  return library ? library->dataSets() : nullptr;
}

std::shared_ptr<Coordinates> libraryCoordinates() {
  const Library* library = Library::running();
  return library ? library->coordinates() : nullptr;
}

std::shared_ptr<Error> libraryError() {
  const Library* library = Library::running();
  return library ? library->error() : nullptr;
}

std::shared_ptr<Calibration> libraryCalibration() {
  const Library* library = Library::running();
  if (!library) return nullptr;
  return std::dynamic_pointer_cast<Calibration>(library->object(LibrarySlot::Calibration));
}

}  // namespace korrin
