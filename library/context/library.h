// The library context: the process-wide singletons of korrin, created in a fixed order when the
// library starts and reached through one object. It is the composition root, the one place that
// knows every part; the parts below reach what they need of it through the narrow seams that
// context/ defines (foundation/library_links.h, settings/settings_links.h and the links of the
// point model and the slides). Tests start a fresh library in a temporary program folder and
// shut it down again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "library/foundation/library_folders.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"

namespace korrin {

class Configuration;
class Coordinates;
class PathCache;
class DataImporter;
class Database;
class DataSets;
class Error;
class Excel;
class LinearSlides;
class Measurement;
class Server;
class SimulationTimer;
class User;
class Utils;

// Library-wide flags that the motion and script parts obey; all false at start.
struct LibraryFlags {
  bool programStop = false;
  bool motionStop = false;
  bool pause = false;
  bool simulation = false;
  bool simulationMute = false;
};

struct LibraryOptions {
  // Empty: the folder named by TAVLO_HOME, else the folder that holds the library file.
  std::string programFolder;
  // The local time of the library: log lines, the names of turned-over logs and of database
  // backups. Empty: the system clock.
  Log::Clock clock;
};

class Library {
 public:
  // Starts the library (ending a running one first): sets the folders and flags, creates
  // Utils, User and Log, logs the start line, then the remaining singletons in order.
  static Library& start(LibraryOptions options = {});
  // Ends the running library: the singletons end in the reverse order, the log last.
  static void shutdown();
  // The running library; outside a running library (before start, after shutdown) it throws
  // std::logic_error and starts nothing.
  static Library& current();
  // The running library, or null; never starts one.
  static Library* running();

  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  const LibraryFolders& folders() const { return folders_; }
  LibraryFlags& flags() { return flags_; }
  // The current local time by the library's clock.
  QDateTime now() const;

  const std::shared_ptr<Utils>& utils() const { return utils_; }
  const std::shared_ptr<User>& user() const { return user_; }
  const std::shared_ptr<Log>& log() const { return log_; }
  // The shared current coordinate system and world-to-user transformation.
  const std::shared_ptr<Coordinates>& coordinates() const { return coordinates_; }
  // The samples of stored paths, per coordinate system.
  const std::shared_ptr<PathCache>& pathCache() const { return pathCache_; }
  // The unit conversions.
  const std::shared_ptr<Measurement>& measurement() const { return measurement_; }
  // The one argument checker of the library.
  const std::shared_ptr<Error>& error() const { return error_; }
  // The point import and the worksheet reader of scripts.
  const std::shared_ptr<DataImporter>& dataImporter() const { return dataImporter_; }
  const std::shared_ptr<Excel>& excel() const { return excel_; }
  const std::shared_ptr<LinearSlides>& linearSlides() const { return linearSlides_; }
  // The library's own entry object, created last.
  const std::shared_ptr<Server>& server() const { return server_; }
  // The 10 ms timer of virtual mode that steps the moving simulated motors (not loaded until
  // its first use or the start-up loads it).
  SimulationTimer& simulationTimer() const { return *simulationTimer_; }
  // The settings database; null until the database bootstrap has run.
  const std::shared_ptr<Database>& database() const { return database_; }
  // The configuration; null until the database bootstrap has created it.
  const std::shared_ptr<Configuration>& configuration() const { return configuration_; }
  // Every dataset with its paths and points; null until the database bootstrap has run.
  const std::shared_ptr<DataSets>& dataSets() const { return dataSets_; }

  // The database bootstrap (LinearSlides.databaseRelatedInit): opens the settings file of that
  // name in the data folder, checks and migrates its schema, and creates the singletons that
  // need the database. A newer schema or a failed migration raises DATABASE_ERROR.
  void bootstrapDatabase(const std::string& databaseFile);

 private:
  explicit Library(LibraryOptions options);
  void createSingletons();
  void endSingletons();

  LibraryOptions options_;
  LibraryFolders folders_;
  LibraryFlags flags_;
  std::shared_ptr<Utils> utils_;
  std::shared_ptr<User> user_;
  std::shared_ptr<Log> log_;
  std::shared_ptr<Coordinates> coordinates_;
  std::shared_ptr<PathCache> pathCache_;
  std::shared_ptr<Measurement> measurement_;
  std::shared_ptr<Error> error_;
  std::shared_ptr<DataImporter> dataImporter_;
  std::shared_ptr<Excel> excel_;
  std::shared_ptr<LinearSlides> linearSlides_;
  std::shared_ptr<Server> server_;
  std::shared_ptr<SimulationTimer> simulationTimer_;
  std::shared_ptr<Database> database_;
  std::shared_ptr<Configuration> configuration_;
  std::shared_ptr<DataSets> dataSets_;
};

// The running library; throws std::logic_error when none runs.
inline Library& library() {
  return Library::current();
}

}  // namespace korrin
