// SQLite connections, statements and transactions.
#include "library/settings/sql_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/value_rules.h"

namespace korrin::sql {
namespace {

// Another process (the main program's second instance, an outside tool) may hold the file
// briefly; statements wait this long for it before they fail.
constexpr int kBusyTimeoutMs = 5000;

// Takes the message from the connection, where SQLite keeps only the latest error, so no other
// call on it may come between the failure and this one. Without a connection the general text for
// the code is used.
[[noreturn]] void failOn(sqlite3* db, int code) {
  throw SqlError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

}  // namespace

// Tests the path before SQLite sees it, so a missing, existing or unsuitable file gets a clear
// message with code 0 instead of an SQLite code.
std::shared_ptr<Connection> Connection::open(const std::string& path, OpenMode mode) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (mode == OpenMode::Existing && !exists)
    throw SqlError(0, "The database file " + path + " does not exist.");
  if (mode == OpenMode::Create && exists)
    throw SqlError(0, "The database file " + path + " exists already.");
  if (exists && !S_ISREG(info.st_mode))
    throw SqlError(0, "The database path " + path + " is not a file.");

  sqlite3* db = nullptr;
  // Without the CREATE flag, a file that vanishes after the test above makes the open fail instead
  // of leaving a new empty database.
  const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. It owns the message, so the text
    // is copied before the handle is closed.
    const std::string description = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw SqlError(rc, "The database file " + path + " cannot be opened (" + description + ").");
  }
  // Errors then carry the detailed code, for example 2067 for a violated UNIQUE constraint instead
  // of the general 19.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::shared_ptr<Connection> connection(new Connection(db, path));
  // SQLite reads the file lazily: read its schema now, so a file of another kind fails here.
  try {
    connection->execute("SELECT count(*) FROM sqlite_master");
  } catch (const SqlError& e) {
    connection->close();
    throw SqlError(e.code(),
                   "The file " + path + " is not a settings database (" + e.what() + ").");
  }
  return connection;
}

// Copies the live database through SQLite's backup interface, not byte by byte, so the copy is
// consistent even while others use the file. The target must not exist yet, and a failed copy is
// removed.
void Connection::backUpTo(const std::string& path) {
  sqlite3* db = checkedHandle();
  struct stat source {};
  if (::stat(path_.c_str(), &source) != 0)
    throw SqlError(
        0, "The database file " + path_ + " cannot be read (" + std::strerror(errno) + ").");
  // The copy is made empty with the source's permission bits before SQLite writes to it, and
  // SQLite gives its journal the same ones.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw SqlError(0, "The copy " + path + " cannot be made (" + std::strerror(errno) + ").");
  // The mode given to open is narrowed by the process's umask, so the exact bits are set
  // afterwards on the descriptor.
  const bool permitted = ::fchmod(fd, source.st_mode & 0777) == 0;
  ::close(fd);
  const auto removeCopy = [&] {
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
  };
  if (!permitted) {
    removeCopy();
    throw SqlError(0, "The copy " + path + " cannot be made (" + std::strerror(errno) + ").");
  }

  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(copy, kBusyTimeoutMs);
    // A null result leaves its error on the destination connection, which is why the code is read
    // from copy and not from db.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
    if (!backup) {
      rc = sqlite3_extended_errcode(copy);
    } else {
      // The -1 asks for all pages in one step, which answers SQLITE_DONE and not SQLITE_OK on
      // success.
      rc = sqlite3_backup_step(backup, -1);
      const int finished = sqlite3_backup_finish(backup);
      // The backup must be finished in either case. After a complete step the result of finishing
      // counts; otherwise the step's own error is kept.
      rc = rc == SQLITE_DONE ? finished : rc;
    }
  }
  // Read before the close, which frees the connection that holds the message.
  const std::string description = copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
  sqlite3_close(copy);
  if (rc != SQLITE_OK) {
    removeCopy();
    throw SqlError(rc, "The database cannot be copied to " + path + " (" + description + ").");
  }
}

Connection::~Connection() {
  close();
}

// May be called repeatedly; the destructor calls it too. With close_v2, SQLite keeps the
// connection's memory until the last open statement is finalized, so a Statement may be destroyed
// after its connection was closed.
void Connection::close() {
  if (!db_) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Turns use after close into an SqlError instead of passing a null handle to SQLite.
sqlite3* Connection::checkedHandle() const {
  if (!db_) throw SqlError(SQLITE_MISUSE, "The database connection is closed.");
  return db_;
}

// The length is passed along, so the text needs no terminating zero. Only the first statement in
// it is compiled; the tail is ignored.
Statement Connection::prepare(std::string_view sql) {
  sqlite3* db = checkedHandle();
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) failOn(db, rc);
  return Statement(statement, db);
}

void Connection::execute(std::string_view sql) {
  sqlite3* db = checkedHandle();
  // sqlite3_exec needs zero-terminated text, which a string_view does not promise. It runs all
  // statements in the text and, without a callback, discards their rows.
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string description = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqlError(rc, description);
  }
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE; a SELECT leaves the number as
// it was.
int64_t Connection::changes() const {
  return sqlite3_changes64(checkedHandle());
}

int64_t Connection::lastInsertKey() const {
  return sqlite3_last_insert_rowid(checkedHandle());
}

// Autocommit is off while a BEGIN or an outer savepoint is open.
bool Connection::inTransaction() const {
  return sqlite3_get_autocommit(checkedHandle()) == 0;
}

// The source is left with a null statement, so only one of the two finalizes it; finalizing null
// does nothing.
Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

void Statement::fail() const {
  failOn(db_, sqlite3_extended_errcode(db_));
}

Statement& Statement::bindNull(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail();
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail();
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) fail();
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may be
// bound.
Statement& Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK)
    fail();
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Code and text are saved before the reset, which ends the failed execution so that the
  // statement can be bound and run again.
  const int code = sqlite3_extended_errcode(db_);
  const std::string description = sqlite3_errmsg(db_);
  sqlite3_reset(statement_);
  throw SqlError(code, description);
}

// Steps past any rows to the end. For a statement that writes nothing, the result is still the
// count of an earlier write.
int64_t Statement::run() {
  while (step()) {
  }
  return sqlite3_changes64(db_);
}

// Bindings survive a reset. The return value is ignored because it only repeats the error of the
// last step.
void Statement::reset() {
  sqlite3_reset(statement_);
}

int Statement::columnCount() const {
  return sqlite3_column_count(statement_);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::optional<std::string> Statement::text(int column) const {
  if (isNull(column)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // Asked for after the text, so that the size belongs to the UTF-8 form that was just produced.
  const int size = sqlite3_column_bytes(statement_, column);
  return std::string(bytes ? bytes : "", static_cast<size_t>(size));
}

std::optional<double> Statement::number(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, column);
    default: {
      // Text and blobs arrive here; NULL was handled above, so the optional holds a value.
      const std::string value = *text(column);
      double result = 0;
      if (!tavlo::parseNumber(value, result))
        throw SqlError(SQLITE_MISMATCH, "The value '" + value + "' of column " +
                                            sqlite3_column_name(statement_, column) +
                                            " is not a number.");
      return result;
    }
  }
}

std::optional<int64_t> Statement::integer(int column) const {
  // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
  // would come back as 9007199254740992.
  if (sqlite3_column_type(statement_, column) == SQLITE_INTEGER)
    return sqlite3_column_int64(statement_, column);
  const std::optional<double> value = number(column);
  if (!value) return std::nullopt;
  const std::optional<int64_t> whole = tavlo::toInt64(*value);
  if (!whole)
    throw SqlError(SQLITE_MISMATCH, "The value " + tavlo::doubleToText(*value) + " of column " +
                                        sqlite3_column_name(statement_, column) +
                                        " is not a whole number within range.");
  return whole;
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
  // SQLite refuses a BEGIN inside a transaction, so a nested one becomes a savepoint. The counter
  // gives each its own name, such as korrin_1.
  if (connection_.inTransaction()) {
    static std::atomic<unsigned> counter{0};
    savepoint_ = "korrin_" + std::to_string(++counter);
    connection_.execute("SAVEPOINT " + savepoint_);
  } else {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through the work.
    connection_.execute("BEGIN IMMEDIATE");
  }
}

Transaction::~Transaction() {
  if (done_ || !connection_.isOpen()) return;
  try {
    if (savepoint_.empty()) {
      connection_.execute("ROLLBACK");
    } else {
      connection_.execute("ROLLBACK TO " + savepoint_);
      // ROLLBACK TO undoes the changes but leaves the savepoint open; the release removes it and
      // the outer transaction goes on.
      connection_.execute("RELEASE " + savepoint_);
    }
  } catch (const SqlError&) {
    // A failed rollback leaves SQLite's own recovery in charge (the journal undoes it).
  }
}

// A nested commit only merges into the outer transaction, whose rollback still undoes it. If the
// statement throws, done_ stays false and the destructor tries to roll back.
void Transaction::commit() {
  connection_.execute(savepoint_.empty() ? "COMMIT" : "RELEASE " + savepoint_);
  done_ = true;
}

}  // namespace korrin::sql
