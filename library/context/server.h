// Server: the public entry object of the library. Every member hands out one of the library's
// process-wide singletons; creating and releasing Server objects creates or ends none of them.
// Members whose singleton does not exist (yet, or its slot is empty) give an empty reference.
#pragma once

#include <memory>

#include "platform/dispatch.h"

namespace korrin {

class Configuration;
class Coordinates;
class DataImporter;
class DataSets;
class Excel;
class LinearSlides;
class Log;
class Measurement;
class User;
class Utils;

class Server final : public tavlo::Dispatch {
 public:
  // Logs "Init of Server" (level DEVELOPER).
  Server();
  // Logs "Terminating of Server" (level DEVELOPER).
  ~Server() override;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // From the library start.
  std::shared_ptr<Log> logger() const;
  std::shared_ptr<Coordinates> coordinates() const;
  std::shared_ptr<Measurement> measurement() const;
  std::shared_ptr<User> user() const;
  std::shared_ptr<Utils> utils() const;
  std::shared_ptr<DataImporter> dataImporter() const;
  std::shared_ptr<Excel> excel() const;
  std::shared_ptr<LinearSlides> getLinearSlides() const;
  // From the database bootstrap on; IOData is the simulated module when the configuration
  // asks for simulated motors.
  std::shared_ptr<Configuration> configuration() const;
  std::shared_ptr<DataSets> dataSets() const;
  std::shared_ptr<tavlo::Dispatch> ioData() const;
  std::shared_ptr<tavlo::Dispatch> hmi() const;
  std::shared_ptr<tavlo::Dispatch> vision() const;
  std::shared_ptr<tavlo::Dispatch> serial() const;
  std::shared_ptr<tavlo::Dispatch> external() const;
  // The objects of the start routine's slots that their subsystems fill.
  std::shared_ptr<tavlo::Dispatch> calibration() const;
  std::shared_ptr<tavlo::Dispatch> programData() const;
  std::shared_ptr<tavlo::Dispatch> singleMotorProgram() const;
  std::shared_ptr<tavlo::Dispatch> ethernet() const;
  std::shared_ptr<tavlo::Dispatch> commands() const;
  std::shared_ptr<tavlo::Dispatch> devCommands() const;

  const tavlo::ClassInfo& classInfo() const override;
};

}  // namespace korrin
