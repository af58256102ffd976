// Settings database files for tests: a fresh version-12 file from the library's own builder,
// and files of the older schema versions 0 to 11 (tables and columns as each version had them)
// written with the sqlite3 shell, filled with a small plant: datasets, linear and arc paths,
// free points, six motors and a slide catalogue.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <filesystem>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/settings/settings_schema.h"
#include "platform/value_rules.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace tavlo::testing {

struct SettingsFixture {
  int version = 12;
  // The Path table of a version-0 file already has pathType (then arc paths can exist).
  bool pathTypeAtVersion0 = false;
  // Free points added to the global dataset besides the small plant (for timing runs).
  int extraPoints = 0;
};

// The columns a table had at an older version, in the version-12 declarations.
inline std::vector<std::pair<std::string, std::string>> fixtureColumns(
    const korrin::TableDefinition& table, const SettingsFixture& f) {
  const int v = f.version;
  const std::string name(table.name);
  std::vector<std::pair<std::string, std::string>> columns;
  for (const korrin::ColumnDefinition& c : table.columns) {
    const std::string column(c.name);
    bool present = true;
    if (name == "Path" && column == "pathType") present = v >= 1 || f.pathTypeAtVersion0;
    if (name == "Node") {
      if (column == "p4" || column == "p5" || column == "p6") present = v >= 4;
      if (column == "orderNumber" || column == "speed" || column == "acceleration" ||
          column == "mode")
        present = v >= 7;
      if (column == "p7" || column == "p8") present = v >= 12;
    }
    if (name == "Slide" && column == "motorType") present = v >= 8;
    if (name == "Motor" && column.starts_with("out"))
      present = v >= 9 || std::stoi(column.substr(3)) <= 6;
    if (name == "USER" && column == "company") present = v >= 3;
    if (present) columns.emplace_back(column, std::string(c.declaration));
  }
  if (name == "Motor" && v == 0) columns.emplace_back("acceleration", "NUMBER");
  if (name == "Motor" && (v == 6 || v == 7)) columns.emplace_back("motorType", "NUMBER");
  return columns;
}

inline bool fixtureHasTable(const std::string& table, int version) {
  if (table == "Hmi") return version >= 2;
  if (table == "Simulation") return version >= 5;
  return true;
}

// The SQL text of an old-version file with the small plant.
inline std::string settingsFixtureSql(const SettingsFixture& f) {
  const int v = f.version;
  std::string sql = "BEGIN;\n";
  std::set<std::string> nodeColumns;
  std::set<std::string> motorColumns;
  for (const korrin::TableDefinition& table : korrin::settingsTables()) {
    const std::string name(table.name);
    if (!fixtureHasTable(name, v)) continue;
    sql += "CREATE TABLE \"" + name + "\" (";
    bool first = true;
    for (const auto& [column, declaration] : fixtureColumns(table, f)) {
      sql += (first ? "" : ", ") + ("\"" + column + "\" ") + declaration;
      first = false;
      if (name == "Node") nodeColumns.insert(column);
      if (name == "Motor") motorColumns.insert(column);
    }
    sql += ");\n";
  }
  if (v > 0)
    sql += "INSERT INTO Config (keyName, keyValue) VALUES ('dbVersion', '" + std::to_string(v) +
           "');\n";
  sql += "INSERT INTO Config (keyName, keyValue) VALUES ('unit', '2');\n";
  sql += "INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM1');\n";
  sql += "INSERT INTO Dataset (datasetKey, datasetName) VALUES (1, 'Global'), (2, 'Cell');\n";

  // Slides: two of the older catalogue, then (from version 10) the 32 of the current one and
  // a VD40 of a stroke that the current catalogue lacks.
  const bool slideType = v >= 8;
  auto slide = [&](const std::string& model, double pitch, double stroke, double speed,
                   double acceleration, int type) {
    sql += "INSERT INTO Slide (model, pitch, stroke, maxSpeed, maxAcceleration" +
           std::string(slideType ? ", motorType" : "") + ") VALUES ('" + model + "', " +
           tavlo::doubleToText(pitch) + ", " + tavlo::doubleToText(stroke) + ", " +
           tavlo::doubleToText(speed) + ", " + tavlo::doubleToText(acceleration) +
           (slideType ? ", " + std::to_string(type) : std::string()) + ");\n";
  };
  slide("DV10", 5, 100, 100, 500, 1);
  slide("DV20", 10, 200, 200, 800, 1);
  if (v >= 10) {
    for (const korrin::CatalogueSlide& row : korrin::slideCatalogue())
      slide(std::string(row.model), row.pitch, row.stroke, row.maxSpeed, row.maxAcceleration,
            row.motorType);
    slide("VD40", 10, 300, 80, 900, 2);  // key 35
  }

  // Six motors: 1 on DV10, 2 on VD40 19.05/100 (from version 10) or DV20, 3 without a slide,
  // 4 on the VD40 of stroke 300 (from version 10), 5 and 6 on DV10.
  const int slideOfMotor2 = v >= 10 ? 2 + 7 : 2;
  const std::string slideOfMotor4 = v >= 10 ? "35" : "1";
  const std::string slideKeys[] = {"1", std::to_string(slideOfMotor2), "NULL", slideOfMotor4, "1",
                                   "1"};
  for (int m = 1; m <= 6; ++m) {
    std::string columns = "name, slideKey, effectiveStroke";
    std::string values = "'Axis" + std::to_string(m) + "', " + slideKeys[m - 1] + ", 90";
    for (const std::string& c : motorColumns) {
      if (c.starts_with("in") || c.starts_with("out")) {
        columns += ", " + c;
        values += ", '" + c + "-label'";
      } else if (c.size() == 2 && c[0] == 'k') {
        columns += ", " + c;
        values += ", " + std::to_string(100 * m);
      }
    }
    sql += "INSERT INTO Motor (" + columns + ") VALUES (" + values + ");\n";
  }

  // Paths of dataset 2: a linear one and (when types exist) an arc without pitch and rotations.
  const bool pathType = v >= 1 || f.pathTypeAtVersion0;
  sql += "INSERT INTO Path (pathKey, pathName, datasetKey" +
         std::string(pathType ? ", pathType" : "") + ") VALUES (1, 'Line1', 2" +
         (pathType ? ", 1" : "") + ");\n";
  if (pathType)
    sql +=
        "INSERT INTO Path (pathKey, pathName, datasetKey, pathType) "
        "VALUES (2, 'Arc1', 2, 2);\n";
  const bool order = nodeColumns.count("orderNumber") > 0;
  auto node = [&](const std::string& name, int path, int dataset, int p1, int orderNumber) {
    std::string columns = "nodeName, pathKey, datasetKey, p1, p2, p3";
    std::string values = "'" + name + "', " + std::to_string(path) + ", " +
                         std::to_string(dataset) + ", " + std::to_string(p1) + ", 2, 3";
    if (order) {
      columns += ", orderNumber, speed, acceleration, mode";
      values += ", " + std::to_string(orderNumber) + ", 20, 30, 1";
    }
    sql += "INSERT INTO Node (" + columns + ") VALUES (" + values + ");\n";
  };
  node("a", 1, 2, 100, 3);  // nodeKey 1
  node("b", 1, 2, 200, 1);
  node("c", 1, 2, 300, 2);
  node("free1", 0, 1, 10, 2);
  node("free2", 0, 1, 20, 1);
  if (pathType) {
    node("start", 2, 2, 0, 1);
    node("center", 2, 2, 50, 2);
    node("end", 2, 2, 100, 3);
  }
  for (int i = 0; i < f.extraPoints; ++i)
    node("bulk" + std::to_string(i), 0, 1, i, 3 + i);
  sql += "INSERT INTO USER (name, password, role) VALUES ('op', 'x', 2);\n";
  sql += "COMMIT;\n";
  return sql;
}

// Writes an old-version file with the sqlite3 shell.
inline void createSettingsFixture(const std::string& path, const SettingsFixture& f) {
  sqlite3Cli(path, settingsFixtureSql(f));
}

// The schema of a file in a form that ignores the order of columns: one line per column of
// every table ("table|column|type|notnull|default|pk", names in small letters) and one per
// index, sorted, read with the sqlite3 shell.
inline std::string normalizedSchema(const std::string& path) {
  return sqlite3Cli(path,
                    "SELECT lower(m.name), lower(c.name), c.type, c.\"notnull\", c.dflt_value, "
                    "c.pk FROM sqlite_master m JOIN pragma_table_info(m.name) c "
                    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' "
                    "ORDER BY lower(m.name), lower(c.name);\n"
                    "SELECT lower(m.name), lower(i.name), group_concat(lower(ic.name), ',') "
                    "FROM sqlite_master m JOIN pragma_index_list(m.name) i "
                    "JOIN pragma_index_info(i.name) ic "
                    "WHERE m.type = 'table' GROUP BY m.name, i.name ORDER BY 1, 2;\n");
}

// Gives a test library a loaded settings database: a fresh version-12 file "data.mdb" in its
// data folder, changed by extraSql (run with the sqlite3 shell) before the library's database
// bootstrap loads it. Returns the file's path.
inline std::string loadFreshSettings(TempLibrary& lib, const std::string& extraSql = {}) {
  std::filesystem::create_directories(lib.file("data"));
  const std::string path = lib.file("data/data.mdb");
  korrin::createSettingsDatabase(path);
  if (!extraSql.empty()) sqlite3Cli(path, extraSql);
  lib.library().linearSlides()->databaseRelatedInit("data.mdb");
  return path;
}

}  // namespace tavlo::testing
