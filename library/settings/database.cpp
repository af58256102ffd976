// Database: opening the settings file, the connection, the version and the single Config
// settings read and written before the configuration store exists.
#include "library/settings/database.h"

#include <sys/stat.h>

#include <cerrno>

#include "library/foundation/error_codes.h"
#include "library/foundation/file_errors.h"
#include "library/foundation/library_links.h"
#include "library/settings/sql_connection.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// Opens a settings file of the data folder, lends out its connection and reads or writes single
// Config rows directly in the table. init must come first: it sets the path with which
// Connection() reopens a connection that was closed, and when it fails it leaves no connection and
// a reason in openFailure_. The two preInitialize calls work on the connection held and do not
// reopen it. Writing is a free function over a given connection, so Configuration stores its
// settings through the same update-or-insert.
void logDatabase(int16_t level, const std::string& message) {
  logMessage(message, LogSource::DATABASE_SOURCE, kUnknownCode, level);
}

}  // namespace

void writeConfigValue(sql::Connection& connection, const std::string& key,
                      const std::string& value) {
  // Update and insert form one unit. An exception on the way leaves the function before commit is
  // reached.
  sql::Transaction transaction(connection);
  // The number of changed rows decides what follows: 1 is the normal case, 0 means the key is new
  // and gets inserted, and more than 1 is only warned about.
  const int64_t updated = connection.prepare("UPDATE Config SET keyValue = ?1 WHERE keyName = ?2")
                              .bindAll(value, key)
                              .run();
  if (updated > 1) {
    // Rows that differ only in letter case all hold the key; all now hold the value.
    logMessage(LogLevel::WARNING, "The configuration key " + key + " is stored in " +
                                      std::to_string(updated) + " rows; all of them were updated.");
  } else if (updated == 0) {
    const int64_t inserted =
        connection.prepare("INSERT INTO Config (keyValue, keyName) VALUES (?1, ?2)")
            .bindAll(value, key)
            .run();
    // This goes to the caller. storeConfigValueReporting then leaves its cache unchanged, and
    // preInitializeConfigSet logs it.
    if (inserted != 1) raiseError(ErrorCodes::DATABASE_ERROR, "Config status not stored correctly");
  }
  transaction.commit();
}

Database::Database(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
  // An empty folder stands for the library's own data folder. It is settled here because init puts
  // the path together from it.
  if (dataFolder_.empty()) {
    dataFolder_ = libraryFolders().data;
  }
  logMessage(LogLevel::DEVELOPER, "Initializing Database");
}

Database::~Database() {
  logMessage(LogLevel::DEVELOPER, "Terminating Database");
  closeConnection();
}

void Database::init(const std::string& fileName) {
  // The old connection goes first, so a rejected name or a failed open leaves no database open,
  // not the previous one.
  closeConnection();
  openFailure_.clear();
  fileName_ = fileName;
  filePath_ = dataFolder_ + "/" + fileName;
  try {
    // The name comes from the login dialog or a setting and stands for a file of the data
    // folder; a folder part would open a file elsewhere.
    if (fileName.empty() || fileName.find_first_of("/\\") != std::string::npos ||
        fileName.find("..") != std::string::npos)
      throw sql::SqlError(0, "The database name \"" + fileName +
                                 "\" is not the name of a file in the data folder (it is empty "
                                 "or holds \"/\", \"\\\" or \"..\").");
    struct stat info {};
    // Only an existing regular file without the owner's write permission is changed. A missing
    // file passes by and is left to open.
    if (::stat(filePath_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & S_IWUSR) == 0) {
      logMessage(LogLevel::WARNING,
                 "The file " + filePath_ + " is read only. Making it writable...");
      // The mask keeps the permission bits and drops the file type, so mode 0444 becomes 0644.
      if (::chmod(filePath_.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) throw fileError(errno);
    }
    connectionString_ = "file:" + filePath_;
    connection_ = sql::Connection::open(filePath_);
    logMessage(LogLevel::DEVELOPER,
               "Database initialized to m_connectionString = " + connectionString_);
  } catch (const std::exception& e) {
    closeConnection();
    openFailure_ = e.what();
    // An exception without text must not look like success, because openFailure_ was emptied at
    // the start and stays empty when opening works.
    if (openFailure_.empty()) openFailure_ = "The database could not be opened.";
    logMessage(std::string("Got error while initializng database ") + "-->" + e.what(),
               LogSource::All, "Database Initialization Error", LogLevel::Error);
  }
}

std::shared_ptr<sql::Connection> Database::Connection() {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    // Only a connection still held but closed is reopened. After closeConnection, or after a
    // reopening that failed, the pointer is null and each call returns null until init runs again.
    if (!connection_->isOpen()) {
      logMessage(LogLevel::WARNING, "Connection is not open. Trying to open a new connection...");
      connection_ = sql::Connection::open(filePath_);
    }
    return connection_;
  } catch (const std::exception& e) {
    closeConnection();
    logMessage(std::string("Got error while getting database connection") + "-->" + e.what(),
               LogSource::All, "Database Connection Error", LogLevel::Error);
    return nullptr;
  }
}

void Database::closeConnection() {
  // Connection() hands out shared pointers, so dropping this one might not end the connection. The
  // explicit close does, also for those who still hold it.
  if (connection_) connection_->close();
  connection_.reset();
}

std::string Database::filterSingleQuote(const std::string& s) const {
  std::string result;
  result.reserve(s.size());
  for (char c : s) {
    result += c;
    // Doubles each single quote, as SQL text literals need it: O'Brien becomes O''Brien.
    if (c == '\'') result += '\'';
  }
  return result;
}

Database::ConfigRead Database::readConfig(sql::Connection& connection, const std::string& key) {
  auto rows = connection.prepare("SELECT configKey, keyName, keyValue FROM Config");
  while (rows.step()) {
    // A row without a key name names no setting; it does not stop the search.
    const std::optional<std::string> name = rows.text(1);
    // The comparison is exact, so "dbversion" does not find "dbVersion", and the first match wins.
    // A row whose value is NULL counts as found with empty text; the flag tells it from a missing
    // key.
    if (name && *name == key) return {true, rows.text(2).value_or("")};
  }
  return {};
}

std::string Database::preInitializeConfigGet(const std::string& key) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    // Only the text is passed on, so a missing key, an empty value and a failed read all look the
    // same to the caller.
    return readConfig(*connection_, key).value;
  } catch (const std::exception& e) {
    logDatabase(
        LogLevel::Error,
        std::string("Can't load the configuration data from the database.") + "-->" + e.what());
    return {};
  }
}

void Database::preInitializeConfigSet(const std::string& key, const std::string& value) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    writeConfigValue(*connection_, key, value);
  } catch (const std::exception& e) {
    logDatabase(LogLevel::Error, std::string("Can't save the configuration data in the database.") +
                                     "-->" + e.what());
  }
}

int16_t Database::Version() {
  // A missing version reads as empty text and gives 0. Halves go to the even number, so "2.5"
  // gives 2.
  const double number = tavlo::roundHalfEven(tavlo::val(preInitializeConfigGet("dbVersion")));
  // The limits are tested before the cast, because casting a double outside the int16_t range is
  // undefined: 40000 gives 32767.
  if (number > INT16_MAX) return INT16_MAX;
  if (number < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(number);
}

const tavlo::ClassInfo& Database::classInfo() const {
  // Built once, at the first call. Scripts can run each migration step singly and close the
  // connection, but init and Connection are not listed.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Database>("Database")
          .method("Version", &Database::Version)
          .method("migrate", &Database::migrate, {{"fromVersion"}, {"toVersion"}})
          .method("migrate0to1", &Database::migrate0to1)
          .method("migrate1to2", &Database::migrate1to2)
          .method("migrate2to3", &Database::migrate2to3)
          .method("migrate3to4", &Database::migrate3to4)
          .method("migrate4to5", &Database::migrate4to5)
          .method("migrate5to6", &Database::migrate5to6)
          .method("migrate6to7", &Database::migrate6to7)
          .method("migrate7to8", &Database::migrate7to8)
          .method("migrate8to9", &Database::migrate8to9)
          .method("migrate9to10", &Database::migrate9to10)
          .method("migrate10to11", &Database::migrate10to11)
          .method("migrate11to12", &Database::migrate11to12)
          .method("closeConnection", &Database::closeConnection)
          .method("filterSingleQuote", &Database::filterSingleQuote, {{"s"}})
          .method("preInitializeConfigGet", &Database::preInitializeConfigGet, {{"key"}})
          .method("preInitializeConfigSet", &Database::preInitializeConfigSet, {{"key"}, {"value"}})
          .build();
  return info;
}

}  // namespace korrin
