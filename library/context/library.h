// The library context: the process-wide singletons of korrin, created in a fixed order when the
// library starts and reached through one object. It is the composition root, the one place that
// knows every part; the parts below reach what they need of it through the narrow seams that
// context/ defines (foundation/library_links.h, settings/settings_links.h and the links of the
// point model and the slides). The singletons after the log are slots that the parts fill
// (library_parts.h). Tests start a fresh library in a temporary program folder and shut it down
// again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "library/context/library_parts.h"
#include "library/foundation/hidden_host.h"
#include "library/foundation/library_flags.h"
#include "library/foundation/library_folders.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motion/external_io_choice.h"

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

struct LibraryOptions {
  // Empty: the folder named by TAVLO_HOME, else the folder that holds the library file.
  std::string programFolder;
  // The local time of the library: log lines, the names of turned-over logs and of database
  // backups. Empty: the system clock.
  Log::Clock clock;
  // Changes the parts after the registration point has filled them (tests put stand-ins into
  // slots, the slides' parts or the hosts' load steps).
  std::function<void(LibraryParts&)> parts = {};
  // The fold interval of peer lines and whether a user is there to see the log's failures.
  LogOptions log = {};
};

class Library {
 public:
  // Starts the library (ending a running one first): sets the folders and flags, creates
  // Utils, User and Log, logs the start line, then fills the start routine's slots in order.
  static Library& start(LibraryOptions options = {});
  // Ends the running library: the slides leave the chain at 9600 baud, then the hosts and the
  // singletons end in the reverse order of their creation, the log last.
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

  // The object of a slot; null while the slot is empty or before its creation.
  const std::shared_ptr<tavlo::Dispatch>& object(LibrarySlot slot) const {
    return objects_[static_cast<size_t>(slot)];
  }
  // The slots of the classes the library has, typed (null when the slot holds another class).
  // The shared current coordinate system and world-to-user transformation.
  const std::shared_ptr<Coordinates>& coordinates() const { return views_.coordinates; }
  // The samples of stored paths, per coordinate system.
  const std::shared_ptr<PathCache>& pathCache() const { return views_.pathCache; }
  // The unit conversions.
  const std::shared_ptr<Measurement>& measurement() const { return views_.measurement; }
  // The one argument checker of the library.
  const std::shared_ptr<Error>& error() const { return views_.error; }
  // The point import and the worksheet reader of scripts.
  const std::shared_ptr<DataImporter>& dataImporter() const { return views_.dataImporter; }
  const std::shared_ptr<Excel>& excel() const { return views_.excel; }
  const std::shared_ptr<LinearSlides>& linearSlides() const { return views_.linearSlides; }
  // The library's own entry object, created last.
  const std::shared_ptr<Server>& server() const { return views_.server; }
  // The 10 ms timer of virtual mode that steps the moving simulated motors, a control of the
  // hidden host frmInvisible1: its load is that host's first load step (or its own first use).
  SimulationTimer& simulationTimer() const { return *simulationTimer_; }
  // The settings database; null until the database bootstrap has run.
  const std::shared_ptr<Database>& database() const { return database_; }
  // The configuration; null until the database bootstrap has created it.
  const std::shared_ptr<Configuration>& configuration() const { return configuration_; }
  // Every dataset with its paths and points; null until the database bootstrap has run.
  const std::shared_ptr<DataSets>& dataSets() const { return dataSets_; }

  // A hidden host; the bootstrap loads them.
  const std::shared_ptr<HiddenHost>& hiddenHost(HiddenHostSlot host) const {
    return hosts_[static_cast<size_t>(host)];
  }

  // The database bootstrap (LinearSlides.databaseRelatedInit): opens the settings file of that
  // name in the data folder, checks and migrates its schema, creates the configuration, the
  // datasets and the plant I/O (replacing those of an earlier bootstrap) and loads the hidden
  // hosts not loaded yet. A file that cannot be opened, a newer schema and a failed migration
  // raise DATABASE_ERROR; other failures reach the caller as they are. After a failure the
  // database, configuration and datasets are those of the earlier bootstrap (none before the
  // first), and the file that failed is closed.
  void bootstrapDatabase(const std::string& databaseFile,
                         ExternalIOChoice externalIO = ExternalIOChoice::FollowVirtualMotors);

 private:
  // The bootstrap past the opening of the file.
  void loadDatabase(std::shared_ptr<Database> database, ExternalIOChoice externalIO);
  explicit Library(LibraryOptions options);
  void createSingletons();
  void endSingletons();
  // Fills a slot with a new object of the factory of `from` (none when it is empty); the object
  // the slot held before is released after the new one exists.
  void create(LibrarySlot slot, LibrarySlot from);
  void create(LibrarySlot slot) { create(slot, slot); }
  void end(LibrarySlot slot);
  // Pitch ratios of axes 1 to 3 from the slides of motors 1 to 3 of the configuration.
  void setPitchRatiosFromSlides();
  // The typed views follow the slots.
  void refreshViews();

  struct Views {
    std::shared_ptr<Coordinates> coordinates;
    std::shared_ptr<PathCache> pathCache;
    std::shared_ptr<Measurement> measurement;
    std::shared_ptr<Error> error;
    std::shared_ptr<DataImporter> dataImporter;
    std::shared_ptr<Excel> excel;
    std::shared_ptr<LinearSlides> linearSlides;
    std::shared_ptr<Server> server;
  };

  LibraryOptions options_;
  LibraryParts parts_;
  LibraryFolders folders_;
  LibraryFlags flags_;
  std::shared_ptr<Utils> utils_;
  std::shared_ptr<User> user_;
  std::shared_ptr<Log> log_;
  std::array<std::shared_ptr<tavlo::Dispatch>, kLibrarySlotCount> objects_;
  Views views_;
  std::shared_ptr<Database> database_;
  std::shared_ptr<Configuration> configuration_;
  std::shared_ptr<DataSets> dataSets_;
  std::array<std::shared_ptr<HiddenHost>, kHiddenHostCount> hosts_;
  std::shared_ptr<SimulationTimer> simulationTimer_;
};

// The running library; throws std::logic_error when none runs.
inline Library& library() {
  return Library::current();
}

}  // namespace korrin
