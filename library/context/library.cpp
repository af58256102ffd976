// The library context: start, the order of the singletons and shutdown.
#include "library/context/library.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <tuple>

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
#include "library/script/hmi.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/variant.h"

namespace korrin {
namespace {

// The running library. Objects of the library live on one thread; start and shutdown happen
// there too. The holder is never destroyed: a library that its owner did not shut down before main
// returned is left as it is when the process ends, since ending it then would log and reach Qt,
// whose own data may be gone by that time. The system takes back its memory and files.
std::unique_ptr<Library>& runningLibrary() {
  static auto* const library = new std::unique_ptr<Library>();
  return *library;
}

}  // namespace

Library::Library(LibraryOptions options) : options_(std::move(options)) {
  if (options_.programFolder.empty()) options_.programFolder = defaultProgramFolder();
  registerLibraryParts(parts_);
  if (options_.parts) options_.parts(parts_);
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
  log_ = std::make_shared<Log>(utils_, user_, folders_.logs, options_.clock, options_.log);
  log_->write(LogLevel::info, std::string(46, '='));
  for (size_t slot = 0; slot <= static_cast<size_t>(LibrarySlot::Server); ++slot)
    create(static_cast<LibrarySlot>(slot));
  for (size_t host = 0; host < kHiddenHostCount; ++host) {
    auto hidden = std::make_shared<HiddenHost>(
        std::string(hiddenHostName(static_cast<HiddenHostSlot>(host))));
    for (const LibraryParts::LoadStep& step : parts_.loadSteps(static_cast<HiddenHostSlot>(host)))
      hidden->addLoadStep(step.what, step.run);
    hosts_[host] = std::move(hidden);
  }
  simulationTimer_ = std::make_shared<SimulationTimer>();
}

void Library::create(LibrarySlot slot, LibrarySlot from) {
  const LibraryParts::Factory& factory = parts_.factory(from);
  objects_[static_cast<size_t>(slot)] = factory ? factory(parts_) : nullptr;
  refreshViews();
}

void Library::end(LibrarySlot slot) {
  objects_[static_cast<size_t>(slot)].reset();
  refreshViews();
}

namespace {

template <class T>
void view(std::shared_ptr<T>& typed, const std::shared_ptr<tavlo::Dispatch>& object) {
  typed = std::dynamic_pointer_cast<T>(object);
}

}  // namespace

void Library::refreshViews() {
  view(views_.coordinates, object(LibrarySlot::Coordinates));
  view(views_.pathCache, object(LibrarySlot::PathCache));
  view(views_.measurement, object(LibrarySlot::Measurement));
  view(views_.error, object(LibrarySlot::Error));
  view(views_.dataImporter, object(LibrarySlot::DataImporter));
  view(views_.excel, object(LibrarySlot::Excel));
  view(views_.linearSlides, object(LibrarySlot::LinearSlides));
  view(views_.server, object(LibrarySlot::Server));
}

void Library::bootstrapDatabase(const std::string& databaseFile, ExternalIOChoice externalIO) {
  // A file that cannot be opened ends the bootstrap before anything is read or replaced.
  auto database = std::make_shared<Database>(folders_.data);
  database->init(databaseFile);
  if (!database->isOpen())
    raiseError(ErrorCodes::DATABASE_ERROR, "The database " + databaseFile + " cannot be opened. [" +
                                               database->openFailure() + "]");
  // A failure from here on puts back what an earlier bootstrap loaded (nothing before the first),
  // the plant I/O included, and closes the failed file: no half-loaded state is left for the next
  // attempt.
  const auto previous = std::tuple(database_, configuration_, dataSets_);
  constexpr size_t firstPlantSlot = static_cast<size_t>(LibrarySlot::Hmi);
  std::array<std::shared_ptr<tavlo::Dispatch>, kLibrarySlotCount - firstPlantSlot> previousPlant;
  std::copy(objects_.begin() + firstPlantSlot, objects_.end(), previousPlant.begin());
  try {
    loadDatabase(std::move(database), externalIO);
  } catch (...) {
    // The plant I/O made for the failed file ends while that file is still open.
    std::copy(previousPlant.begin(), previousPlant.end(), objects_.begin() + firstPlantSlot);
    refreshViews();
    if (database_ && database_ != std::get<0>(previous)) database_->closeConnection();
    std::tie(database_, configuration_, dataSets_) = previous;
    throw;
  }
}

void Library::loadDatabase(std::shared_ptr<Database> database, ExternalIOChoice externalIO) {
  database_ = std::move(database);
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
  setPitchRatiosFromSlides();
  dataSets_ = std::make_shared<DataSets>(database_);
  // The plant I/O, each replacing the object of an earlier bootstrap.
  for (LibrarySlot slot :
       {LibrarySlot::Hmi, LibrarySlot::Vision, LibrarySlot::Serial, LibrarySlot::External})
    create(slot);
  // Simulated motors bring the simulated external I/O; a value that is no 16-bit number fails.
  // A caller that drives the real motors whatever the file says gets the real external I/O.
  bool simulatedIO = false;
  if (externalIO == ExternalIOChoice::FollowVirtualMotors)
    simulatedIO =
        tavlo::Variant(configuration_->getConfigValue("softwareMotors", "")).toInteger() > 0;
  create(LibrarySlot::IOData, simulatedIO ? LibrarySlot::IODataSimulation : LibrarySlot::IOData);
  for (const std::shared_ptr<HiddenHost>& host : hosts_)
    host->load();
}

void Library::setPitchRatiosFromSlides() {
  if (!linearSlides()) return;
  // Every axis is measured in the length unit of axis 1: the pitches of the slides of motors
  // 1 to 3, read by member name. A motor without a slide has the ratio 1 (it is measured like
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
    linearSlides()->setPitchRatios(*pitch[0], pitch[1].value_or(*pitch[0]),
                                   pitch[2].value_or(*pitch[0]));
  else
    linearSlides()->setPitchRatios(1, 1, 1);
}

void Library::endSingletons() {
  // The chain is left at 9600 baud with every motor reset while all it may use still exists.
  if (linearSlides()) linearSlides()->Class_Terminate();
  // The operator panel stores its images and stops serving now, whoever still holds it.
  if (auto hmi = std::dynamic_pointer_cast<Hmi>(object(LibrarySlot::Hmi))) hmi->end();
  end(LibrarySlot::Server);
  // The hosts' controls, then the plant I/O (the operator panel stores its images while the
  // database is open), then the rest in the reverse order of creation; the log ends last.
  // The timer goes first, with the moving motors it holds.
  simulationTimer_.reset();
  for (size_t host = kHiddenHostCount; host-- > 0;)
    hosts_[host].reset();
  for (size_t slot = static_cast<size_t>(LibrarySlot::IOData);
       slot >= static_cast<size_t>(LibrarySlot::Hmi); --slot)
    end(static_cast<LibrarySlot>(slot));
  dataSets_.reset();
  configuration_.reset();
  database_.reset();
  for (size_t slot = static_cast<size_t>(LibrarySlot::Server); slot-- > 0;)
    end(static_cast<LibrarySlot>(slot));
  log_.reset();
  user_.reset();
  utils_.reset();
}

}  // namespace korrin
