// The version-12 schema, its catalogue and the fresh-file builder.
#include "library/settings/settings_schema.h"

#include <cstdio>
#include "library/settings/sql_connection.h"

#include "platform/text_case.h"

namespace korrin {
namespace {

// Describes the settings tables once as data and derives the rest from it: the CREATE TABLE
// statements, the column lookup, the test for a complete schema and a fresh file. Building a file
// runs in one transaction: tables first, then indexes, then the starting rows, with slides before
// the motors that refer to them. A failure closes the connection and deletes the new file. The
// table list, index statements and slide catalogue are static and built on first use, so
// references and pointers to them stay valid.
constexpr std::string_view kKey = "INTEGER PRIMARY KEY AUTOINCREMENT";
// Unlike kLabel it has no default, so a column left out of an INSERT reads as NULL instead of an
// empty text.
constexpr std::string_view kText = "TEXT COLLATE NOCASE";
constexpr std::string_view kLabel = "TEXT COLLATE NOCASE DEFAULT ''";
// SQLite gives this type name numeric affinity: text that looks like a number is stored as one,
// while other text is kept as text.
constexpr std::string_view kNumber = "NUMBER";
constexpr std::string_view kZero = "NUMBER DEFAULT 0";

// Gives 36 columns: 4 leading ones, 12 inputs, 10 outputs, 8 gains and 2 offsets. The definitions
// hold string views, so a name must come from a string literal; one assembled in a temporary
// string would dangle.
std::vector<ColumnDefinition> motorColumns() {
  static const char* const kIn[] = {"in1", "in2", "in3", "in4",  "in5",  "in6",
                                    "in7", "in8", "in9", "in10", "in11", "in12"};
  std::vector<ColumnDefinition> columns = {
      {"motorKey", kKey}, {"name", kLabel}, {"slideKey", kNumber}, {"effectiveStroke", kNumber}};
  for (const char* in : kIn)
    columns.push_back({in, kLabel});
  for (const char* out : {"out1", "out2", "out3", "out4", "out5", "out6"})
    columns.push_back({out, kLabel});
  // A row written without them shows the labels its reader gives a NULL.
  columns.push_back({"out7", "TEXT COLLATE NOCASE DEFAULT 'Out7'"});
  columns.push_back({"out8", "TEXT COLLATE NOCASE DEFAULT 'Out8'"});
  columns.push_back({"out9", "TEXT COLLATE NOCASE DEFAULT 'Out9'"});
  columns.push_back({"out10", "TEXT COLLATE NOCASE DEFAULT 'Out10'"});
  for (const char* gain : {"kp", "ki", "kd", "kl", "ks", "kv", "ka", "kg"})
    columns.push_back({gain, kZero});
  columns.push_back({"negativeHomingOffset", kZero});
  columns.push_back({"positiveHomingOffset", kZero});
  return columns;
}

// The key is not assigned by the database: the writer supplies the motor's key, and the primary
// key allows one row per motor. An input left out stays NULL.
std::vector<ColumnDefinition> simulationColumns() {
  std::vector<ColumnDefinition> columns = {{"motorKey", "NUMBER NOT NULL PRIMARY KEY"}};
  for (const char* in :
       {"in1", "in2", "in3", "in4", "in5", "in6", "in7", "in8", "in9", "in10", "in11", "in12"})
    columns.push_back({in, kText});
  return columns;
}

// Does not double quotes inside the name, so it is meant for the plain names of the table list.
std::string quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

}  // namespace

// The order here is also the order in which a fresh file's tables are created and a file's tables
// are tested.
const std::vector<TableDefinition>& settingsTables() {
  static const std::vector<TableDefinition> tables = {
      {"Config", {{"configKey", kKey}, {"keyName", kText}, {"keyValue", kText}}},
      {"Dataset", {{"datasetKey", kKey}, {"datasetName", kLabel}}},
      {"Path",
       {{"pathKey", kKey},
        {"pathName", kLabel},
        {"pathType", "NUMBER DEFAULT 1"},
        {"datasetKey", kNumber}}},
      {"Node",
       {{"nodeKey", kKey},
        {"nodeName", kLabel},
        {"p1", kZero},
        {"p2", kZero},
        {"p3", kZero},
        {"p4", kZero},
        {"p5", kZero},
        {"p6", kZero},
        {"p7", kZero},
        {"p8", kZero},
        {"pathKey", kZero},
        {"datasetKey", kNumber},
        {"orderNumber", "NUMBER DEFAULT -1"},
        {"speed", "NUMBER DEFAULT 10"},
        {"acceleration", "NUMBER DEFAULT 10"},
        {"mode", kZero}}},
      {"Slide",
       {{"slideKey", kKey},
        {"model", kLabel},
        {"pitch", kNumber},
        {"stroke", kNumber},
        {"maxSpeed", kNumber},
        {"maxAcceleration", kNumber},
        {"motorType", "NUMBER DEFAULT 1"}}},
      {"Motor", motorColumns()},
      {"Simulation", simulationColumns()},
      {"USER",
       {{"userKey", kKey},
        {"name", kText},
        {"password", kText},
        {"role", kNumber},
        {"company", kText}}},
      {"IO", {{"ioKey", kKey}, {"ioNumber", kNumber}, {"ioName", kLabel}, {"ioType", kNumber}}},
      {"Hmi",
       {{"ioNumber", "NUMBER NOT NULL PRIMARY KEY"},
        {"numberData", kNumber},
        {"binaryData", kNumber}}},
  };
  return tables;
}

// The pointer leads into the static table list, so the caller must not free it and may keep it.
const ColumnDefinition* findSettingsColumn(std::string_view table, std::string_view column) {
  for (const TableDefinition& t : settingsTables()) {
    if (!tavlo::equalsNoCase(t.name, table)) continue;
    for (const ColumnDefinition& c : t.columns)
      if (tavlo::equalsNoCase(c.name, column)) return &c;
  }
  return nullptr;
}

// For Dataset this gives CREATE TABLE "Dataset" ("datasetKey" INTEGER PRIMARY KEY AUTOINCREMENT,
// "datasetName" TEXT COLLATE NOCASE DEFAULT ''). There is no IF NOT EXISTS, so the statement fails
// on a table that is already there.
std::string createTableStatement(const TableDefinition& table) {
  std::string sql = "CREATE TABLE " + quoted(table.name) + " (";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += quoted(table.columns[i].name) + " " + std::string(table.columns[i].declaration);
  }
  return sql + ")";
}

// The column order matters: with dataset and path fixed, the Node index delivers nodes already
// sorted by orderNumber, with nodeKey settling ties.
const std::vector<std::string>& settingsIndexStatements() {
  static const std::vector<std::string> statements = {
      "CREATE INDEX IF NOT EXISTS \"ConfigByKeyName\" ON \"Config\" (\"keyName\")",
      "CREATE INDEX IF NOT EXISTS \"PathByDataset\" ON \"Path\" (\"datasetKey\", \"pathKey\")",
      "CREATE INDEX IF NOT EXISTS \"NodeByDatasetPath\" ON \"Node\" (\"datasetKey\", "
      "\"pathKey\", \"orderNumber\", \"nodeKey\")",
  };
  return statements;
}

const std::array<CatalogueSlide, 32>& slideCatalogue() {
  static const std::array<CatalogueSlide, 32> rows = [] {
    std::array<CatalogueSlide, 32> r{};
    size_t i = 0;
    const double strokes[] = {50, 100, 150, 200, 250};
    const struct {
      std::string_view model;
      double pitch;
      double maxSpeed;
    } families[] = {{"VD40", 10, 80},  {"VD40", 19.05, 165}, {"VD40", 38.1, 380},
                    {"VD60", 10, 135}, {"VD60", 16, 220},    {"VD60", 38.1, 510}};
    // Six families times five strokes fill rows 0 to 29, and the two rotary models complete the
    // 32. Family 1 (pitch 19.05) with stroke 150 lands at 1 * 5 + 2 = 7. The array does not grow,
    // so another row needs a larger size here and in the header.
    for (const auto& family : families)
      for (double stroke : strokes)
        r[i++] = {family.model, family.pitch, stroke, family.maxSpeed, 900, 2};
    r[i++] = {"OZ15", 0.2, 360, 150, 72000, 4};
    r[i++] = {"OZ45", 0.2, 360, 180, 72000, 4};
    return r;
  }();
  return rows;
}

// Looks up each column by name and stops at the first one missing. Types, defaults, indexes and
// additional columns play no part in the answer.
bool hasVersion12Tables(sql::Connection& connection) {
  auto statement = connection.prepare(
      "SELECT 1 FROM sqlite_master m JOIN pragma_table_info(m.name) c "
      "WHERE m.type = 'table' AND m.name = ?1 COLLATE NOCASE AND c.name = ?2 COLLATE NOCASE");
  for (const TableDefinition& table : settingsTables()) {
    for (const ColumnDefinition& column : table.columns) {
      // A statement that has returned a row must be reset before SQLite accepts new bindings.
      statement.reset();
      statement.bindAll(table.name, column.name);
      if (!statement.step()) return false;
    }
  }
  return true;
}

namespace {

void fillFreshDatabase(sql::Connection& connection) {
  // Declared before the statements, so on an exception they are finalized first and the rollback
  // comes last.
  sql::Transaction transaction(connection);
  for (const TableDefinition& table : settingsTables())
    connection.execute(createTableStatement(table));
  for (const std::string& index : settingsIndexStatements())
    connection.execute(index);

  auto config = connection.prepare("INSERT INTO Config (keyName, keyValue) VALUES (?1, ?2)");
  for (const auto& [name, value] :
       {std::pair{"dbVersion", "12"}, std::pair{"unit", "2"}, std::pair{"softwareMotors", "0"}}) {
    config.reset();
    config.bindAll(name, value).run();
  }
  // The key is given explicitly, so the datasets added later are numbered from 2.
  connection.execute("INSERT INTO Dataset (datasetKey, datasetName) VALUES (1, 'Global')");

  auto slide = connection.prepare(
      "INSERT INTO Slide (model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  // In the empty table the keys follow insertion order, so catalogue row 0 gets slideKey 1, which
  // the motor rows below rely on.
  for (const CatalogueSlide& row : slideCatalogue()) {
    slide.reset();
    slide.bindAll(row.model, row.pitch, row.stroke, row.maxSpeed, row.maxAcceleration,
                  static_cast<int64_t>(row.motorType));
    slide.run();
  }

  // Both lists must grow in step, since SQL pairs columns and values by position. Only the name
  // and the stroke are bound; gains and offsets are left out and take their default 0.
  std::string columns = "name, slideKey, effectiveStroke";
  std::string values = "?1, 1, ?2";
  for (int i = 1; i <= 12; ++i) {
    columns += ", in" + std::to_string(i);
    values += ", 'In" + std::to_string(i) + "'";
  }
  for (int i = 1; i <= 10; ++i) {
    columns += ", out" + std::to_string(i);
    values += ", 'Out" + std::to_string(i) + "'";
  }
  auto motor = connection.prepare("INSERT INTO Motor (" + columns + ") VALUES (" + values + ")");
  for (int i = 1; i <= 8; ++i) {
    motor.reset();
    // The usable stroke is that of the slide with key 1, which is 50 for the first catalogue row.
    motor.bindAll("Motor" + std::to_string(i), slideCatalogue()[0].stroke).run();
  }
  transaction.commit();
}

}  // namespace

void createSettingsDatabase(const std::string& path) {
  auto connection = sql::Connection::open(path, sql::Connection::OpenMode::Create);
  try {
    // When this throws, its transaction has already been rolled back by the time the handler
    // closes the connection.
    fillFreshDatabase(*connection);
  } catch (...) {
    // Leave no half-built file behind.
    connection->close();
    // Deletes only a file made by this call, because opening in Create mode refuses a path that
    // exists.
    std::remove(path.c_str());
    throw;
  }
}

}  // namespace korrin
