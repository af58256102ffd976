// Database: the library's connection to the settings database (a SQLite file in the data
// folder), its schema version, single Config settings before the configuration store exists,
// and the migration of older files to version 12.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"

namespace korrin {

namespace sql {
class Connection;
}

class Database : public tavlo::Dispatch {
 public:
  // The file is looked up in dataFolder; empty: the running library's data folder.
  explicit Database(std::string dataFolder = {});
  ~Database() override;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the file of that name in the data folder (never creating it; a read-only file is
  // made writable first). A failure is logged and leaves the object without a connection. The
  // name is a file name of the data folder: an empty name and one holding "/", "\" or ".." are
  // refused before anything is opened.
  void init(const std::string& fileName);
  // Whether init opened the file; why it could not (empty while open or before init).
  bool isOpen() const { return connection_ != nullptr; }
  const std::string& openFailure() const { return openFailure_; }

  // The Config value "dbVersion" as a whole number; 0 without the row or without a connection.
  // Values beyond the 16-bit range are held at its ends.
  int16_t Version();

  // Migrates from one version to the next up to toVersion, each step in its own transaction
  // together with the new "dbVersion"; a backup copy is made first. False when the backup or
  // a step failed (the steps before stay done) or when the file already has the version-12
  // tables although its version reads lower.
  bool migrate(int16_t fromVersion, int16_t toVersion);
  bool migrate0to1();
  bool migrate1to2();
  bool migrate2to3();
  bool migrate3to4();
  bool migrate4to5();
  bool migrate5to6();
  bool migrate6to7();
  bool migrate7to8();
  bool migrate8to9();
  bool migrate9to10();
  bool migrate10to11();
  bool migrate11to12();

  // The open connection, opened again when it was closed; null (after logging) without one.
  std::shared_ptr<sql::Connection> Connection();
  void closeConnection();

  std::string filterSingleQuote(const std::string& s) const;

  // The value of the first Config row whose keyName equals key exactly; the empty text when
  // there is none or the read fails (logged).
  std::string preInitializeConfigGet(const std::string& key);
  // Writes the Config row of key (keys compare without regard to case), inserting it when no
  // row has the key. Failures are logged, never raised.
  void preInitializeConfigSet(const std::string& key, const std::string& value);

  // The database file name given to init, and the full path.
  const std::string& fileName() const { return fileName_; }
  const std::string& filePath() const { return filePath_; }
  // The name of the last backup copy the migration made (empty before any).
  const std::string& lastBackupPath() const { return lastBackupPath_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  struct ConfigRead {
    bool found = false;
    std::string value;
  };
  // Reads a Config value (throws on failure); rows with a NULL key name are skipped.
  ConfigRead readConfig(sql::Connection& connection, const std::string& key);

  // Migration: the schema operations and the two repairs.
  using Step = bool (Database::*)();
  static const std::vector<Step>& steps();
  bool backUp();
  bool runStep(int16_t version);
  bool addColumn(const std::string& table, const std::string& column, const std::string& type);
  bool dropColumn(const std::string& table, const std::string& column);
  bool updateColumn(const std::string& table, const std::string& column, const std::string& value,
                    bool isText);
  bool addRow(const std::string& table, const std::vector<std::string>& columns,
              const std::vector<std::string>& types, const std::vector<std::string>& values);
  bool deleteRows(const std::string& table, const std::string& column, const std::string& value,
                  bool isText);
  bool createHmiTable();
  bool createSimulationTable();
  bool createTable(const std::string& name);
  bool fixArcPaths();
  bool renumberNodeOrder();
  bool addCatalogueRows();
  bool repointMotorSlides(const std::vector<std::pair<int64_t, std::string>>& motorSlides);
  bool addIndexes();
  bool columnExists(const std::string& table, const std::string& column);
  bool tableExists(const std::string& table);

  std::string dataFolder_;
  std::string fileName_;
  std::string filePath_;
  std::string connectionString_;
  std::shared_ptr<sql::Connection> connection_;
  std::string openFailure_;
  bool columnAlreadyExisted_ = false;
  std::string lastBackupPath_;
};

// Writes a Config value on a connection: updates the row of the key (without regard to
// case) and inserts one only when no row has it; several rows of the key are all updated,
// with a warning. Two statements, one transaction. Throws on failure.
void writeConfigValue(sql::Connection& connection, const std::string& key,
                      const std::string& value);

}  // namespace korrin
