// The settings database at schema version 12: its tables and columns with their SQLite
// declarations, its indexes, the slide catalogue, the test for a file that already has the
// version-12 tables, and the building of a fresh file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

namespace sql {
class Connection;
}

// The schema version the library requires (ServerConstants.DB_VERSION).
inline constexpr int16_t kDatabaseVersion = 12;

struct ColumnDefinition {
  std::string_view name;
  // Type, default and collation as they follow the name in CREATE TABLE and ADD COLUMN.
  std::string_view declaration;
};

struct TableDefinition {
  std::string_view name;
  std::vector<ColumnDefinition> columns;
};

// The ten tables of version 12. Keys the database assigns are INTEGER PRIMARY KEY
// AUTOINCREMENT (never reused); text compares without regard to letter case (ASCII letters);
// labels default to the empty text, gains and offsets to 0.
const std::vector<TableDefinition>& settingsTables();
// The declaration of a version-12 column (names without regard to case), or null.
const ColumnDefinition* findSettingsColumn(std::string_view table, std::string_view column);
std::string createTableStatement(const TableDefinition& table);
// CREATE INDEX IF NOT EXISTS statements of the lookups the loaders make.
const std::vector<std::string>& settingsIndexStatements();

struct CatalogueSlide {
  std::string_view model;
  double pitch;
  double stroke;
  double maxSpeed;
  double maxAcceleration;
  int16_t motorType;
};
// The 32 catalogue rows of the models VD40, VD60, OZ15 and OZ45, in insertion order.
const std::array<CatalogueSlide, 32>& slideCatalogue();

// Whether every version-12 table with every one of its columns is present.
bool hasVersion12Tables(sql::Connection& connection);

// Creates a new version-12 settings file (an existing file is refused): the ten tables,
// Config "dbVersion" = "12", "unit" = "2" (mm) and "softwareMotors" = "0", the global dataset 1,
// the slide catalogue and eight motor rows "Motor1" to "Motor8" fitted with the first
// catalogue slide. No login accounts.
void createSettingsDatabase(const std::string& path);

}  // namespace korrin
