// Configuration: construction and loaders, the value cache, derived values, saving and the
// configChanged event.
#include "library/settings/configuration.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/no_value.h"
#include "library/settings/database.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/settings_links.h"
#include "library/settings/simulation_data.h"
#include "library/settings/slide_data.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// Holds the settings tables in memory, so reading a setting, slide or motor record runs no SQL.
// Each loader fills its own collection or map inside its own try block; a failure is logged, the
// rows read before it stay, and the next loader still runs. Slides must load before motors,
// because a motor record takes its slide out of the slide collection by key. A setting goes to the
// table first and to the map only after that succeeded, while edits to motor records stay in
// memory until saveData writes them.
void logDatabaseFailure(const std::string& sentence, const std::exception& e) {
  logMessage(sentence + "-->" + e.what(), LogSource::DATABASE_SOURCE, kUnknownCode,
             LogLevel::Error);
}

// NULL counts as empty text here, so a missing motor name or simulation rule is no error, unlike a
// column read through required.
std::string trimmed(const std::optional<std::string>& text) {
  return std::string(tavlo::trimBlanks(text.value_or("")));
}

// A column the loader converts without a check: NULL fails (invalid use of Null).
template <class T>
T required(const std::optional<T>& value) {
  // The loaders keep their try block outside the row loop, so one NULL thrown here ends that whole
  // load, not just the row.
  if (!value) throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidUseOfNull);
  return *value;
}

int16_t toInteger(const std::optional<double>& value) {
  return tavlo::toInt16(required(value));
}

int32_t toLong(const std::optional<double>& value) {
  return tavlo::toInt32(required(value));
}

// Reads a property by its script name, so the caller needs no concrete type. An empty reference
// fails with error 91 before the lookup.
tavlo::Variant objectMember(const tavlo::Variant& holder, const char* name) {
  const std::shared_ptr<tavlo::Dispatch> object = holder.toObject();
  if (!object) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return tavlo::getMember(*object, name);
}

}  // namespace

Configuration::Configuration(std::shared_ptr<Database> database) : database_(std::move(database)) {
  logMessage(LogLevel::DEVELOPER, "Initializing Configuration");
  logMessage(LogLevel::DEVELOPER, "Loading Slide Data");
  loadSlideData();
  logMessage(LogLevel::DEVELOPER, "Loading Motor Data");
  loadMotorData();
  logMessage(LogLevel::DEVELOPER, "Loading Config Data");
  loadConfigData();
  logMessage(LogLevel::DEVELOPER, "Loading Simulation Data");
  loadSimulationData();
  // Lists COM1 to COM9 under the keys "1" to "9", so key "3" finds "COM3". The names are fixed
  // text; no port is opened or looked for.
  for (int port = 1; port <= 9; ++port)
    availablePorts_->add(tavlo::Variant("COM" + std::to_string(port)), std::to_string(port));
}

Configuration::~Configuration() {
  logMessage(LogLevel::info, "Terminating Configuration");
}

namespace {

// Turns a null database and a connection that could not be had into the same exception. Callers
// use it inside their try blocks, so both cases end in their usual log line.
std::shared_ptr<sql::Connection> connectionOf(const std::shared_ptr<Database>& database) {
  std::shared_ptr<sql::Connection> connection = database ? database->Connection() : nullptr;
  if (!connection) throw sql::SqlError(0, "The database is not open.");
  return connection;
}

}  // namespace

void Configuration::loadSlideData() {
  logMessage(LogLevel::DEVELOPER, "MDAC Check Start...");
  logMessage(LogLevel::DEVELOPER, "MDAC Check End.");
  // New collections are put in place before the query runs, so a failed load leaves them empty or
  // partly filled and never mixed with old slides. Code that kept a former collection goes on
  // seeing the former records.
  slidesData_ = tavlo::Collection::create();
  distinctSlidesData_ = tavlo::Collection::create();
  try {
    auto rows = connectionOf(database_)->prepare(
        "SELECT slideKey, model, pitch, stroke, maxSpeed, maxAcceleration, motorType FROM Slide");
    while (rows.step()) {
      auto slide = std::make_shared<SlideData>();
      slide->setKey(toInteger(rows.number(0)));
      slide->setModel(std::string(tavlo::trimBlanks(required(rows.text(1)))));
      slide->setPitch(required(rows.number(2)));
      slide->setStroke(required(rows.number(3)));
      slide->setMaxSpeed(required(rows.number(4)));
      slide->setMaxAcceleration(required(rows.number(5)));
      slide->setMotorType(toInteger(rows.number(6)));
      // The key is the slide's number as text, the form in which loadMotorData looks it up. A
      // repeated slideKey fails here and ends the load.
      slidesData_->add(tavlo::Variant(slide), std::to_string(slide->key()));
      // Gives one entry per model, in order of first appearance: three slides of models A, B and A
      // leave A and B here and three entries in slidesData_.
      if (!distinctSlidesData_->contains(slide->model()))
        distinctSlidesData_->add(tavlo::Variant(slide->model()), slide->model());
    }
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't load the slide data from the database.", e);
  }
}

void Configuration::loadMotorData() {
  motorsData_ = tavlo::Collection::create();
  try {
    // The order of this list fixes the column numbers used below: 0 to 3 are the names written
    // here, 4 to 15 the inputs, 16 to 25 the outputs, 26 to 33 the gains, and 34 and 35 the homing
    // offsets. A new column in the middle shifts all that follow.
    std::string columns = "motorKey, name, slideKey, effectiveStroke";
    for (int i = 1; i <= 12; ++i)
      columns += ", in" + std::to_string(i);
    for (int i = 1; i <= 10; ++i)
      columns += ", out" + std::to_string(i);
    columns += ", kp, ki, kd, kl, ks, kv, ka, kg, negativeHomingOffset, positiveHomingOffset";
    auto rows =
        connectionOf(database_)->prepare("SELECT " + columns + " FROM Motor ORDER BY motorKey");
    // The position is the row's rank by motorKey, not the key itself: motorKeys 3, 7 and 9 become
    // positions 1, 2 and 3. The limit is tested before step, so no row beyond MAX_MOTORS is
    // fetched.
    for (int16_t position = 1; position <= MotorConstants::MAX_MOTORS && rows.step(); ++position) {
      auto record = std::make_shared<MotorData>();
      // Keeps the table's own key beside the position, because saveMotorData needs it to find the
      // row again.
      record->setDbKey(toInteger(rows.number(0)));
      record->setKey(position);
      record->setName(trimmed(rows.text(1)));
      // NULL and NO_VALUE both stand for a motor without a slide, and neither is worth a warning.
      if (const std::optional<double> slideKey = rows.number(2);
          slideKey && *slideKey != NO_VALUE) {
        // The column arrives as a double. Narrowing it first makes 2.0 into "2", as loadSlideData
        // wrote the key; the text of the double itself would not match.
        const std::string key = std::to_string(tavlo::toInt16(*slideKey));
        if (slidesData_->contains(key)) {
          record->setSlideData(slidesData_->itemAs<SlideData>(key));
        } else {
          // The motor still loads, without a slide, so the motors after it load too.
          logMessage(LogLevel::WARNING, "Motor " + record->name() + " names the slide " + key +
                                            ", which the slide catalogue does not hold. It is "
                                            "loaded without a slide.");
        }
      }
      // NULL becomes NO_VALUE in the record, so code that uses the stroke must test for that
      // number.
      const std::optional<double> stroke = rows.number(3);
      record->setEffectiveStroke(stroke ? *stroke : static_cast<double>(NO_VALUE));
      int column = 4;
      // All twelve labels are added in order, because saveMotorData reads them back as items 1 to
      // 12. A NULL label ends the load.
      for (int i = 1; i <= 12; ++i)
        record->inputLabels()->add(
            tavlo::Variant(std::string(tavlo::trimBlanks(required(rows.text(column++))))));
      // Outputs 1 to 6 must have a label, while 7 to 10 may be NULL and then get a default: a NULL
      // in out8 gives "Out8".
      for (int i = 1; i <= 10; ++i) {
        const std::optional<std::string> label = rows.text(column++);
        if (!label && i <= 6) throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidUseOfNull);
        record->outputLabels()->add(tavlo::Variant(label ? std::string(tavlo::trimBlanks(*label))
                                                         : "Out" + std::to_string(i)));
      }
      // Relies on KP to KG being consecutive numbers in the order of the gain columns in the
      // query, one column per step.
      for (int16_t gain = MotorConstants::KP; gain <= MotorConstants::KG; ++gain)
        record->setTuningValue(gain, toLong(rows.number(column++)));
      record->setNegativeHomingOffset(required(rows.number(column++)));
      record->setPositiveHomingOffset(required(rows.number(column++)));
      // Adding comes last, so a row that fails on the way leaves no half-filled motor in the
      // collection.
      motorsData_->add(tavlo::Variant(record), std::to_string(position));
    }
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't load the motor data from the database.", e);
  }
}

void Configuration::loadConfigData() {
  // The map is emptied before the query, so after a failed load a getter returns its default for
  // each key that was not reached.
  values_.clear();
  try {
    auto rows = connectionOf(database_)->prepare("SELECT configKey, keyName, keyValue FROM Config");
    while (rows.step()) {
      const std::string name = required(rows.text(1));
      const std::string value = required(rows.text(2));
      // Two rows of one key (letter case aside) stop the load, as a keyed collection would.
      if (!values_.emplace(name, value).second)
        throw tavlo::AutomationError(tavlo::ErrorNumber::KeyAlreadyAssociated);
    }
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't load the configuration data from the database.", e);
  }
}

void Configuration::loadSimulationData() {
  simulationDataCollection_ = tavlo::Collection::create();
  try {
    std::string columns = "motorKey";
    for (int i = 1; i <= 12; ++i)
      columns += ", in" + std::to_string(i);
    auto rows = connectionOf(database_)->prepare("SELECT " + columns + " FROM Simulation");
    for (int n = 0; n < MotorConstants::MAX_MOTORS && rows.step(); ++n) {
      auto record = std::make_shared<SimulationData>();
      // These records go by the table's motorKey, not by a position counted here, and
      // getSimulationData looks them up by the same number.
      record->setKey(toInteger(rows.number(0)));
      for (int16_t i = 1; i <= 12; ++i) {
        // Column 0 is motorKey, so the input number is also the column number: in5 is column 5.
        const std::string rule = trimmed(rows.text(i));
        // A NULL or blank rule is not passed on, so that input keeps whatever a new SimulationData
        // starts with.
        if (!rule.empty()) record->setSimulatedInputs(i, rule);
      }
      simulationDataCollection_->add(tavlo::Variant(record), std::to_string(record->key()));
    }
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't load the simulation data from the database.", e);
  }
}

// Slides come first so that the new motor records link to the new slides. Records fetched before
// the call are no longer the ones that saveData writes, and no configChanged event is raised here.
void Configuration::reload() {
  loadSlideData();
  loadMotorData();
  loadConfigData();
}

// Drops the failure's description, so a caller that must know whether the value was stored has to
// use the reporting form.
void Configuration::storeConfigValue(const std::string& name, const std::string& value) {
  storeConfigValueReporting(name, value);
}

std::optional<std::string> Configuration::storeConfigValueReporting(const std::string& name,
                                                                    const std::string& value) {
  try {
    writeConfigValue(*connectionOf(database_), name, value);
  } catch (const std::exception& e) {
    // The cache keeps what the table holds, so a value that was not stored is not kept.
    logDatabaseFailure("Can't save the configuration data in the database.", e);
    return tavlo::descriptionOf(e);
  }
  // emplace alone would leave an existing entry untouched. Erasing first replaces the value and
  // also takes over the new spelling of the key, since the map ignores letter case.
  values_.erase(name);
  values_.emplace(name, value);
  return std::nullopt;
}

std::string Configuration::getConfigValue(const std::string& key,
                                          const std::string& defaultValue) const {
  const auto found = values_.find(key);
  return found == values_.end() ? defaultValue : found->second;
}

void Configuration::removeConfigValue(const std::string& key) {
  if (!values_.contains(key)) return;
  try {
    // The shared pointer returned here ends with this statement. The reference stays usable
    // because the Database holds its own pointer to the connection.
    sql::Connection& connection = *connectionOf(database_);
    const int64_t deleted =
        connection.prepare("DELETE FROM Config WHERE keyName = ?1").bindAll(key).run();
    // The rows are gone (or there were none): the cache follows the table.
    values_.erase(key);
    // This error is caught just below, so the caller does not see it: a count of 0 or 2 gives a
    // log line, with the cache entry already dropped.
    if (deleted != 1) raiseError(ErrorCodes::DATABASE_ERROR, "Config status not deleted correctly");
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't delete the configuration data in the database.", e);
  }
}

// The text is converted on each call, so a value stored a moment ago counts at once and a bad one
// fails here, at its reader, not during loading.
int16_t Configuration::unit() const {
  return tavlo::Variant(getConfigValue("unit")).toInteger();
}

int32_t Configuration::cycleCount() const {
  return tavlo::Variant(getConfigValue("cycleCount")).toLong();
}

// The 0 is for a unit number other than 1 to 3, such as 4. A missing or non-numeric "unit" never
// gets that far, because unit() fails first.
double Configuration::gridIncrement() const {
  if (unit() == 2) return 1.0;
  if (unit() == 3) return 0.1;
  if (unit() == 1) return 100.0;
  return 0.0;
}

std::shared_ptr<SlideData> Configuration::slideOfMotor(int32_t position) const {
  // A number selects by place in the collection. Place and key agree here, because loadMotorData
  // adds the motors in order under their positions.
  std::shared_ptr<SlideData> slide = motorsData_->itemAs<MotorData>(position)->slideData();
  if (!slide) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return slide;
}

// Item 1 is the motor with the lowest motorKey. Without a slide, the outer objectMember call meets
// an empty reference and fails before it asks for the pitch.
double Configuration::MOTOR_X_PITCH() const {
  return objectMember(objectMember(motorsData_->item(1), "slideData"), "pitch").toDouble();
}

int16_t Configuration::MOTOR_X_TYPE() const {
  return objectMember(objectMember(motorsData_->item(1), "slideData"), "motorType").toInteger();
}

void Configuration::saveMotorData(const MotorData& record) {
  try {
    std::string assignments = "name = ?1, slideKey = ?2";
    // The parameter numbers run on from here: 3 to 14 are the inputs, 15 to 24 the outputs, 25 to
    // 32 the gains, 33 the stroke, 34 and 35 the homing offsets, and 36 the motorKey of the WHERE
    // clause.
    int parameter = 3;
    for (int i = 1; i <= 12; ++i)
      assignments += ", in" + std::to_string(i) + " = ?" + std::to_string(parameter++);
    for (int i = 1; i <= 10; ++i)
      assignments += ", out" + std::to_string(i) + " = ?" + std::to_string(parameter++);
    for (const char* gain : {"kp", "ki", "kd", "kl", "ks", "kv", "ka", "kg", "effectiveStroke",
                             "negativeHomingOffset", "positiveHomingOffset"})
      assignments += std::string(", ") + gain + " = ?" + std::to_string(parameter++);
    auto update = connectionOf(database_)->prepare(
        "UPDATE Motor SET " + assignments + " WHERE motorKey = ?" + std::to_string(parameter));
    update.bind(1, record.name());
    // A motor without a slide is written with none, so its name, labels and gains are kept.
    if (record.slideData())
      update.bind(2, static_cast<int64_t>(record.slideData()->key()));
    else
      update.bindNull(2);
    // Counts through the same numbers a second time, so the binds below must keep the order in
    // which the assignments were built. The stroke follows the gains here, whereas the loading
    // query has it before the inputs.
    parameter = 3;
    for (int32_t i = 1; i <= 12; ++i)
      update.bind(parameter++, record.inputLabels()->item(i).toString());
    for (int32_t i = 1; i <= 10; ++i)
      update.bind(parameter++, record.outputLabels()->item(i).toString());
    for (int16_t gain = MotorConstants::KP; gain <= MotorConstants::KG; ++gain)
      update.bind(parameter++, static_cast<int64_t>(record.tuningValue(gain)));
    update.bind(parameter++, record.effectiveStroke());
    update.bind(parameter++, record.negativeHomingOffset());
    update.bind(parameter++, record.positiveHomingOffset());
    // The row is found by its table key. With motorKeys 3, 7 and 9, the record at position 2
    // updates row 7.
    update.bind(parameter, static_cast<int64_t>(record.dbKey()));
    // Changing no row means that the motor is gone from the table. The error is caught below and
    // logged, so saveData goes on with the next motor.
    if (update.run() != 1)
      raiseError(ErrorCodes::DATABASE_ERROR, "MotorData not updated correctly");
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't save the motor data in the database.", e);
  }
}

void Configuration::saveData(bool alsoRaisEvent) {
  for (int32_t position = 1; position <= MotorConstants::MAX_MOTORS; ++position) {
    // Every position up to MAX_MOTORS must have a record. This lookup is outside the try block of
    // saveMotorData, so a missing one reaches the caller, after the earlier motors were written
    // and before any event.
    const auto record = motorsData_->itemAs<MotorData>(position);  // missing: error 9
    saveMotorData(*record);
    // A motor without a name is still saved, but its live motor object is left alone.
    if (record->name().empty()) continue;
    const std::shared_ptr<tavlo::Dispatch> motor = chainMotor(position);
    if (!motor) continue;
    tavlo::assignMember(*motor, "name", tavlo::Variant(record->name()));
    // The motor takes its type from its record's slide again at its next use.
    tavlo::assignMember(*motor, "motorType", tavlo::Variant(NO_VALUE));
  }
  // Raised after the loop, so listeners find all the records already handled. It is raised even
  // when a row could not be saved, since that was only logged.
  if (alsoRaisEvent) raiseConfigChangedEvent("config");
}

void Configuration::raiseConfigChangedEvent(const std::string& source) {
  configChanged.raise(source);
}

std::shared_ptr<SimulationData> Configuration::getSimulationData(int16_t motorKey) const {
  const std::string key = std::to_string(motorKey);
  // Asking first makes a motor without simulation rules an ordinary null result instead of a
  // collection error.
  if (!simulationDataCollection_->contains(key)) return nullptr;
  return simulationDataCollection_->itemAs<SimulationData>(key);
}

const tavlo::ClassInfo& Configuration::classInfo() const {
  // Built at the first call and shared by all instances. The names are what scripts call;
  // slideOfMotor and storeConfigValueReporting are not listed, so they serve C++ callers only.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Configuration>("Configuration")
          .method("reload", &Configuration::reload)
          .method("storeConfigValue", &Configuration::storeConfigValue, {{"name"}, {"value"}})
          .method("getConfigValue", &Configuration::getConfigValue,
                  {{"key"}, tavlo::optionalParam("defaultValue", tavlo::Variant(""))})
          .method("removeConfigValue", &Configuration::removeConfigValue, {{"key"}})
          .get("MOTOR_X_PITCH", &Configuration::MOTOR_X_PITCH)
          .get("MOTOR_X_TYPE", &Configuration::MOTOR_X_TYPE)
          .method("saveData", &Configuration::saveData, {{"alsoRaisEvent"}})
          .method("raiseConfigChangedEvent", &Configuration::raiseConfigChangedEvent, {{"source"}})
          .get("slidesData", &Configuration::slidesData)
          .get("distinctSlidesData", &Configuration::distinctSlidesData)
          .get("motorsData", &Configuration::motorsData)
          .get("simulationDataCollection", &Configuration::simulationDataCollection)
          .method("getSimulationData", &Configuration::getSimulationData, {{"motorKey"}})
          .get("availablePorts", &Configuration::availablePorts)
          .property("portName", &Configuration::portName, &Configuration::setPortName)
          .property("unit", &Configuration::unit, &Configuration::setUnit)
          .property("cycleCount", &Configuration::cycleCount, &Configuration::setCycleCount)
          .get("gridIncrement", &Configuration::gridIncrement)
          .build();
  return info;
}

}  // namespace korrin
