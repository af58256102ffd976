// The entry object: references to the running library's singletons, and its member table in
// the order callers bind to.
#include "library/context/server.h"

#include "library/context/library.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/import/data_importer.h"
#include "library/import/excel.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/member_table.h"

namespace korrin {

namespace {

// A singleton of the running library; empty when no library runs.
template <class T>
std::shared_ptr<T> singleton(const std::shared_ptr<T>& (Library::*get)() const) {
  // T is deduced from the getter, so &Library::log yields a Log reference. The getter must be
  // const and return a const reference to a shared_ptr, or the template does not match. Returning
  // by value gives the caller its own share of the object.
  const Library* library = Library::running();
  return library ? (library->*get)() : nullptr;
}

// The object of a slot of the running library; empty when no library runs or the slot is.
std::shared_ptr<tavlo::Dispatch> slot(LibrarySlot which) {
  // Slots hold their objects as Dispatch, so the members built on this lookup return that base
  // type and callers reach the object through its member table.
  const Library* library = Library::running();
  return library ? library->object(which) : nullptr;
}

}  // namespace

// Nothing is fetched or stored here; every getter asks the running library at the time of the
// call. A Server created before the database bootstrap therefore hands out the configuration once
// it exists.
Server::Server() {
  logMessage(LogLevel::DEVELOPER, "Init of Server");
}

// A client may release its Server after the library has ended; logMessage then finds no running
// library and drops the line.
Server::~Server() {
  logMessage(LogLevel::DEVELOPER, "Terminating of Server");
}

// The caller becomes a co-owner: a reference it keeps holds the log object in memory even after
// the Server is released.
std::shared_ptr<Log> Server::logger() const {
  return singleton(&Library::log);
}
std::shared_ptr<User> Server::user() const {
  return singleton(&Library::user);
}
std::shared_ptr<Utils> Server::utils() const {
  return singleton(&Library::utils);
}
// Empty until the database bootstrap has created the configuration, so callers must test it even
// while a library runs.
std::shared_ptr<Configuration> Server::configuration() const {
  return singleton(&Library::configuration);
}
std::shared_ptr<DataSets> Server::dataSets() const {
  return singleton(&Library::dataSets);
}
std::shared_ptr<Coordinates> Server::coordinates() const {
  return singleton(&Library::coordinates);
}
std::shared_ptr<Measurement> Server::measurement() const {
  return singleton(&Library::measurement);
}
std::shared_ptr<DataImporter> Server::dataImporter() const {
  return singleton(&Library::dataImporter);
}
std::shared_ptr<Excel> Server::excel() const {
  return singleton(&Library::excel);
}
// Exposed in the member table as a method, unlike the other getters there, which are properties.
std::shared_ptr<LinearSlides> Server::getLinearSlides() const {
  return singleton(&Library::linearSlides);
}
// Asks for the IOData slot even in simulation, because the simulated module then stands as the
// IOData singleton. The Dispatch type lets one member serve both classes, and callers should not
// assume the real one.
std::shared_ptr<tavlo::Dispatch> Server::ioData() const {
  return slot(LibrarySlot::IOData);
}
std::shared_ptr<tavlo::Dispatch> Server::hmi() const {
  return slot(LibrarySlot::Hmi);
}
std::shared_ptr<tavlo::Dispatch> Server::vision() const {
  return slot(LibrarySlot::Vision);
}
std::shared_ptr<tavlo::Dispatch> Server::serial() const {
  return slot(LibrarySlot::Serial);
}
std::shared_ptr<tavlo::Dispatch> Server::external() const {
  return slot(LibrarySlot::External);
}
// From here on the objects belong to the start routine's slots, so they do not wait for a
// database; an unfilled slot still gives an empty reference.
std::shared_ptr<tavlo::Dispatch> Server::calibration() const {
  return slot(LibrarySlot::Calibration);
}
std::shared_ptr<tavlo::Dispatch> Server::programData() const {
  return slot(LibrarySlot::ProgramData);
}
std::shared_ptr<tavlo::Dispatch> Server::singleMotorProgram() const {
  return slot(LibrarySlot::SingleMotorProgram);
}
std::shared_ptr<tavlo::Dispatch> Server::ethernet() const {
  return slot(LibrarySlot::Ethernet);
}
std::shared_ptr<tavlo::Dispatch> Server::commands() const {
  return slot(LibrarySlot::Commands);
}
std::shared_ptr<tavlo::Dispatch> Server::devCommands() const {
  return slot(LibrarySlot::DevCommands);
}

// The table is built on the first call and shared by all Server objects. The order of the entries
// is part of the interface, because callers bind to it: inserting, removing or moving a line would
// shift the entries after it. The strings are the names callers see and can differ from the C++
// ones: ioData appears as "IOData", while "logger" keeps its small letter. The PathCache and Error
// slots have no entry.
const tavlo::ClassInfo& Server::classInfo() const {
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<Server>("Server")
                                           .get("logger", &Server::logger)
                                           .get("Configuration", &Server::configuration)
                                           .get("Calibration", &Server::calibration)
                                           .get("Coordinates", &Server::coordinates)
                                           .get("Measurement", &Server::measurement)
                                           .get("ProgramData", &Server::programData)
                                           .get("DataSets", &Server::dataSets)
                                           .get("SingleMotorProgram", &Server::singleMotorProgram)
                                           .get("User", &Server::user)
                                           .get("IOData", &Server::ioData)
                                           .get("Utils", &Server::utils)
                                           .get("Ethernet", &Server::ethernet)
                                           .get("DataImporter", &Server::dataImporter)
                                           .get("Excel", &Server::excel)
                                           .get("Commands", &Server::commands)
                                           .get("DevCommands", &Server::devCommands)
                                           .get("Hmi", &Server::hmi)
                                           .get("Vision", &Server::vision)
                                           .get("Serial", &Server::serial)
                                           .get("External", &Server::external)
                                           .method("getLinearSlides", &Server::getLinearSlides)
                                           .build();
  // The table is static, so the reference outlives the Server it was asked from.
  return info;
}

}  // namespace korrin
