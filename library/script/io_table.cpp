// Table IO: loading and saving the external I/O points, the lookups by position and label, and
// the module settings of the configuration.
#include "library/script/io_table.h"

#include <exception>
#include <optional>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/failure_text.h"
#include "library/script/io_point.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "library/settings/settings_links.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"
#include "platform/variant.h"

namespace korrin {

namespace {

// Holds the external points in two collections, inputs and outputs, filled from table IO and
// written back to it. A point's type picks its collection, and its position there is the number by
// which the I/O classes address it. Loading and saving both go through the settings database's
// connection and catch their failures, and saving also returns the description. The module
// settings come from the configuration instead, and their failures reach the caller.
std::shared_ptr<sql::Connection> settingsConnection() {
  const std::shared_ptr<Database> database = loadedSettingsDatabase();
  std::shared_ptr<sql::Connection> connection = database ? database->Connection() : nullptr;
  if (!connection) throw sql::SqlError(0, "The database is not open.");
  return connection;
}

// A column read as the run time converts it: NULL is invalid use of Null (94), a number beyond
// 16 bits overflows (6).
int16_t integerColumn(const std::optional<double>& value) {
  if (!value) throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidUseOfNull);
  return tavlo::toInt16(*value);
}

// Searches from position 1 and compares the whole name, case included. With the names "Door",
// "Lamp", "Door", the label "Door" gives 1 and "Lamp" gives 2; the second "Door" cannot be reached
// by label.
int16_t labelIndex(const tavlo::Collection& points, const std::string& label,
                   std::string_view kind) {
  for (int32_t position = 1; position <= points.count(); ++position) {
    if (points.itemAs<IO>(position)->name() == label) return static_cast<int16_t>(position);
  }
  // No return follows, so raiseError has to leave by an exception.
  raiseError(ErrorCodes::INVALID_ARGUMENTS, std::string(kind) + " IO " + label + " is not valid.");
}

int16_t blocksSetting(const Configuration& configuration, const char* key) {
  const std::string text = configuration.getConfigValue(key, "");
  // An empty setting means no blocks; other text must convert to a 16-bit number, or the error
  // passes through fromConfiguration to the caller.
  return text.empty() ? int16_t{0} : tavlo::Variant(text).toInteger();
}

}  // namespace

const std::array<std::string, 3>& IOPointTable::typeNames() {
  static const std::array<std::string, 3> names = {"", "Digital Input", "Digital Output"};
  return names;
}

// The caller shares the collection itself. Since load puts new collections in place, one fetched
// earlier keeps the old points and no longer follows the table.
std::shared_ptr<tavlo::Collection> IOPointTable::ofType(int16_t ioType) const {
  if (ioType == IOTypes::DIGITAL_INPUT) return inputs_;
  if (ioType == IOTypes::DIGITAL_OUTPUT) return outputs_;
  return nullptr;
}

// The reference is good while the collection holds the point, so do not keep it across a load.
IO& IOPointTable::input(int16_t position) const {
  return *inputs_->itemAs<IO>(position);
}

IO& IOPointTable::output(int16_t position) const {
  return *outputs_->itemAs<IO>(position);
}

int16_t IOPointTable::inputLabelIndex(const std::string& label) const {
  return labelIndex(*inputs_, label, "Input");
}

int16_t IOPointTable::outputLabelIndex(const std::string& label) const {
  return labelIndex(*outputs_, label, "Output");
}

void IOPointTable::load() {
  try {
    const std::shared_ptr<sql::Connection> connection = settingsConnection();
    // The old points are dropped only once a connection exists, so without a database they stay. A
    // failure in a later row keeps the points added before it: if the third row has no name, the
    // first two remain.
    inputs_ = tavlo::Collection::create();
    outputs_ = tavlo::Collection::create();
    // Points are addressed by position, so the rows come in the order they were stored.
    auto rows =
        connection->prepare("SELECT ioKey, ioNumber, ioName, ioType FROM IO ORDER BY ioKey");
    while (rows.step()) {
      auto point = IO::create();
      point->setKey(integerColumn(rows.number(0)));
      point->setNumber(integerColumn(rows.number(1)));
      const std::optional<std::string> name = rows.text(2);
      if (!name) throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidUseOfNull);
      point->setName(std::string(tavlo::trimBlanks(*name)));
      point->setIoType(integerColumn(rows.number(3)));
      // A row of another type joins neither collection, so the next save does not write it back.
      if (point->ioType() == IOTypes::DIGITAL_INPUT)
        inputs_->add(tavlo::Variant(point), std::to_string(point->key()));
      else if (point->ioType() == IOTypes::DIGITAL_OUTPUT)
        outputs_->add(tavlo::Variant(point), std::to_string(point->key()));
    }
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't load the external IOs from the database.", e);
  }
}

std::optional<std::string> IOPointTable::saveReporting() const {
  try {
    const std::shared_ptr<sql::Connection> connection = settingsConnection();
    // One transaction: a failed save leaves every point's row as it was.
    sql::Transaction transaction(*connection);
    connection->execute("DELETE FROM IO");
    // The table is empty now: its keys start again from 1. The points take 16-bit keys, so a
    // key counter that only grew would make the table unloadable after enough saves.
    connection->execute("DELETE FROM sqlite_sequence WHERE name = 'IO'");
    auto insert =
        connection->prepare("INSERT INTO IO (ioNumber, ioName, ioType) VALUES (?1, ?2, ?3)");
    // Inputs are written before outputs and the database assigns the keys in that order: three
    // inputs and two outputs get keys 1 to 3 and 4 to 5. Loading sorts by key, so each point
    // returns to its position. The points in memory keep their old keys until then.
    for (const auto& points : {inputs_, outputs_}) {
      for (int32_t position = 1; position <= points->count(); ++position) {
        const IO& point = *points->itemAs<IO>(position);
        // A prepared statement that has run must be reset before it takes the next point's values.
        insert.reset();
        insert.bindAll(static_cast<int64_t>(point.number()), point.name(),
                       static_cast<int64_t>(point.ioType()));
        // The catch below takes this error too, so it is logged and returned like a database
        // failure, and the commit is not reached.
        if (insert.run() != 1) raiseError(ErrorCodes::DATABASE_ERROR, "IO not inserted correctly");
      }
    }
    transaction.commit();
  } catch (const std::exception& e) {
    logDatabaseFailure("Can't save the external IOs in the database.", e);
    return tavlo::descriptionOf(e);
  }
  return std::nullopt;
}

IOModuleSettings IOModuleSettings::fromConfiguration() {
  const std::shared_ptr<Configuration> configuration = loadedConfiguration();
  if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  IOModuleSettings settings;
  // An address of blanks alone becomes empty here, which makes the host's load step skip the
  // module search.
  settings.ip = std::string(tavlo::trimBlanks(configuration->getConfigValue("ioIP", "")));
  settings.inBlocks = blocksSetting(*configuration, "ioInBlocks");
  settings.outBlocks = blocksSetting(*configuration, "ioOutBlocks");
  return settings;
}

}  // namespace korrin
