// The simulated-input record and its save.
#include "library/settings/simulation_data.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/settings/database.h"
#include "library/settings/settings_links.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// Keeps a motor's input rules in memory and writes them to its database row on request. Index 0 is
// accepted and held but never written, so inputs 1 to 12 match their array positions. Blanks are
// trimmed on reading only, and the save stores the text as it was set. Saving updates the row and
// inserts it if no row matched, both in one transaction.
void checkIndex(int16_t index) {
  if (index < 0 || index > 12)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

// Input n pairs with parameter n + 1 because ?1 is the motor key: " = ?" yields "in1 = ?2, in2 =
// ?3" and so on to "in12 = ?13".
std::string ruleColumns(const char* separator) {
  std::string columns;
  for (int i = 1; i <= 12; ++i)
    columns += (i > 1 ? ", in" : "in") + std::to_string(i) + separator + std::to_string(i + 1);
  return columns;
}

}  // namespace

// The single blank marks an input as not simulated, so a new record saved at once simulates
// nothing.
SimulationData::SimulationData() {
  rules_.fill(" ");
}

std::string SimulationData::simulatedInputs(int16_t Index) const {
  checkIndex(Index);
  return std::string(tavlo::trimBlanks(rules_[Index]));
}

void SimulationData::setSimulatedInputs(int16_t Index, const std::string& value) {
  checkIndex(Index);
  rules_[Index] = value;
}

// Drops both the result and the description; a caller that must know of a failure uses
// saveReporting.
void SimulationData::save() {
  std::string description;
  saveReporting(description);
}

bool SimulationData::saveReporting(std::string& description) {
  try {
    const std::shared_ptr<Database> database = loadedSettingsDatabase();
    std::shared_ptr<sql::Connection> connection = database ? database->Connection() : nullptr;
    // Thrown inside the try, so a database that is not open is logged and reported like a failed
    // statement.
    if (!connection) throw sql::SqlError(0, "The database is not open.");
    sql::Transaction transaction(*connection);
    // UPDATE Simulation SET in1 = ?2, ..., in12 = ?13 WHERE motorKey = ?1
    auto update = connection->prepare("UPDATE Simulation SET " + ruleColumns(" = ?") +
                                      " WHERE motorKey = ?1");
    update.bind(1, static_cast<int64_t>(key_));
    for (int i = 1; i <= 12; ++i)
      update.bind(i + 1, rules_[i]);
    // Zero changed rows means the motor has no row yet. The transaction already holds the write
    // lock, so no other connection can add one before the INSERT.
    if (update.run() != 1) {
      std::string columns = "motorKey";
      std::string values = "?1";
      for (int i = 1; i <= 12; ++i) {
        columns += ", in" + std::to_string(i);
        values += ", ?" + std::to_string(i + 1);
      }
      auto insert =
          connection->prepare("INSERT INTO Simulation (" + columns + ") VALUES (" + values + ")");
      insert.bind(1, static_cast<int64_t>(key_));
      for (int i = 1; i <= 12; ++i)
        insert.bind(i + 1, rules_[i]);
      if (insert.run() != 1)
        raiseError(ErrorCodes::DATABASE_ERROR, "Simulation Data not stored correctly");
    }
    // Any exception before this point destroys the transaction uncommitted, which undoes the write
    // before the handler runs.
    transaction.commit();
    return true;
  } catch (const std::exception& e) {
    description = tavlo::descriptionOf(e);
    logMessage(std::string("Can't save the Simulation data in the database.") + "-->" + e.what(),
               LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
    return false;
  }
}

const tavlo::ClassInfo& SimulationData::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<SimulationData>("SimulationData")
          .property("key", &SimulationData::key, &SimulationData::setKey)
          .get("simulatedInputs", &SimulationData::simulatedInputs, {{"Index"}})
          .let("simulatedInputs", &SimulationData::setSimulatedInputs, {{"Index"}, {"value"}})
          .method("save", &SimulationData::save)
          .build();
  return info;
}

}  // namespace korrin
