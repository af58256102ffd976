// The library context: start, the order of the singletons and shutdown.
#include "library/context/library.h"

#include <optional>
#include <stdexcept>

#include "library/context/server.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/error.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/import/data_importer.h"
#include "library/import/excel.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/model/path_cache.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/simulation_timer.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {
namespace {

// The running library. Objects of the library live on one thread; start and shutdown happen
// there too.
std::unique_ptr<Library>& runningLibrary() {
  static std::unique_ptr<Library> library;
  return library;
}

}  // namespace

Library::Library(LibraryOptions options) : options_(std::move(options)) {
  if (options_.programFolder.empty()) options_.programFolder = defaultProgramFolder();
  if (!options_.clock) options_.clock = [] { return QDateTime::currentDateTime(); };
  folders_ = LibraryFolders::below(options_.programFolder);
}

Library::~Library() {
  endSingletons();
}

Library& Library::start(LibraryOptions options) {
  shutdown();
  auto& slot = runningLibrary();
  slot.reset(new Library(std::move(options)));
  // The library is running from here on, so the singletons can log while they are created.
  slot->createSingletons();
  return *slot;
}

void Library::shutdown() {
  auto& slot = runningLibrary();
  if (!slot) return;
  // The singletons end while the library still runs, so their last lines reach the log.
  slot->endSingletons();
  slot.reset();
}

Library& Library::current() {
  if (!runningLibrary())
    throw std::logic_error(
        "No motion library is running: it is reached before Library::start() or after "
        "Library::shutdown().");
  return *runningLibrary();
}

Library* Library::running() {
  return runningLibrary().get();
}

QDateTime Library::now() const {
  return options_.clock();
}

void Library::createSingletons() {
  flags_ = LibraryFlags{};
  utils_ = std::make_shared<Utils>();
  user_ = std::make_shared<User>();
  log_ = std::make_shared<Log>(utils_, user_, folders_.logs, options_.clock);
  log_->write(LogLevel::info, std::string(46, '='));
  coordinates_ = std::make_shared<Coordinates>();
  pathCache_ = PathCache::create();
  // Unit names for "the display unit" follow the configuration once the database is loaded.
  measurement_ = std::make_shared<Measurement>([] {
    const Library* library = Library::running();
    if (!library || !library->configuration())
      throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    return library->configuration()->unit();
  });
  // The checker reads the chain's motor count and the programs folder of the running library.
  error_ = std::make_shared<Error>();
  dataImporter_ = std::make_shared<DataImporter>();
  excel_ = std::make_shared<Excel>();
  linearSlides_ = std::make_shared<LinearSlides>();
  server_ = std::make_shared<Server>();
  simulationTimer_ = std::make_shared<SimulationTimer>();
}

void Library::bootstrapDatabase(const std::string& databaseFile) {
  database_ = std::make_shared<Database>(folders_.data);
  database_->init(databaseFile);
  const int16_t version = database_->Version();
  if (version > kDatabaseVersion) {
    log_->write(LogLevel::WARNING,
                "You are trying to run an old application with a new database version_" +
                    std::to_string(version) + "\r\n" +
                    "Please reinstall the latest application and try again. Exiting...");
    raiseError(ErrorCodes::DATABASE_ERROR, "Incompatible database. []");
  }
  if (version < kDatabaseVersion) {
    log_->write(LogLevel::WARNING,
                "Database version_" + std::to_string(version) +
                    " is incompatible with the current database version. Migrating to new "
                    "database version_" +
                    std::to_string(kDatabaseVersion) + " ...");
    if (!database_->migrate(version, kDatabaseVersion)) {
      log_->write(LogLevel::Error, "Database migration failed. Exiting...");
      raiseError(ErrorCodes::DATABASE_ERROR, "Database migration failed. []");
    }
    log_->write(LogLevel::Error,
                "Database migration succeeded. Old database has been backed up. Loading the "
                "application...");
  }
  configuration_ = std::make_shared<Configuration>(database_);
  // Every axis is measured in the length unit of axis 1: the pitches of the slides of motors
  // 1 to 3, read by member name. A motor without a slide keeps the ratio 1 (it is measured like
  // axis 1), so a start never fails on a slide that is still to be chosen.
  std::optional<double> pitch[3];
  for (int32_t i = 0; i < 3; ++i) {
    const std::shared_ptr<tavlo::Dispatch> record =
        configuration_->motorsData()->item(i + 1).toObject();
    const std::shared_ptr<tavlo::Dispatch> slide =
        record ? tavlo::getMember(*record, "slideData").toObject() : nullptr;
    if (slide)
      pitch[i] = tavlo::getMember(*slide, "pitch").toDouble();
    else
      log_->write(LogLevel::WARNING,
                  "Motor " + std::to_string(i + 1) + " has no slide. Its pitch ratio is 1.");
  }
  if (pitch[0])
    linearSlides_->setPitchRatios(*pitch[0], pitch[1].value_or(*pitch[0]),
                                  pitch[2].value_or(*pitch[0]));
  dataSets_ = std::make_shared<DataSets>(database_);
}

void Library::endSingletons() {
  // Reverse order of creation; the log ends after everything that may still log. The timer
  // goes first, with the moving motors it holds.
  simulationTimer_.reset();
  server_.reset();
  dataSets_.reset();
  configuration_.reset();
  database_.reset();
  linearSlides_.reset();
  excel_.reset();
  dataImporter_.reset();
  error_.reset();
  measurement_.reset();
  pathCache_.reset();
  coordinates_.reset();
  log_.reset();
  user_.reset();
  utils_.reset();
}

}  // namespace korrin
