// A thin layer over SQLite's C API for the settings database: connections that never create a
// file unless asked, prepared statements with bound parameters only, typed reads that tell NULL
// from an empty text, changed-row counts, the key of a new row, and transactions that roll back
// unless committed. Every failure throws SqlError with SQLite's own description.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korrin::sql {

class SqlError : public std::runtime_error {
 public:
  SqlError(int code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  // SQLite's extended result code (0 for failures found by this layer).
  int code() const { return code_; }

 private:
  int code_;
};

class Statement;

class Connection {
 public:
  enum class OpenMode {
    Existing,  // read and write an existing database file; a missing file fails
    Create,    // create a new database file; an existing file fails
  };

  // Opens the file and checks that it is a SQLite database (a file of another kind fails with
  // a description that names it).
  static std::shared_ptr<Connection> open(const std::string& path,
                                          OpenMode mode = OpenMode::Existing);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& path() const { return path_; }
  bool isOpen() const { return db_ != nullptr; }
  // Closes the file; statements made on it must be gone. Closing twice does nothing.
  void close();

  Statement prepare(std::string_view sql);
  // Runs statements that take no parameters (schema statements, scripts).
  void execute(std::string_view sql);

  // Copies the whole database, what a write-ahead log holds included, into a new file (which
  // must not exist yet) made with the permission bits of this connection's file, never wider.
  // Throws SqlError; a failed copy leaves no file behind.
  void backUpTo(const std::string& path);

  // Rows changed by the last insert, update or delete.
  int64_t changes() const;
  // The key the database gave the last inserted row.
  int64_t lastInsertKey() const;
  bool inTransaction() const;

  sqlite3* handle() const { return db_; }

 private:
  Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  sqlite3* checkedHandle() const;

  sqlite3* db_ = nullptr;
  std::string path_;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1.
  Statement& bindNull(int index);
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int32_t value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  // Binds every value in order from parameter 1.
  template <class... Values>
  Statement& bindAll(const Values&... values) {
    int index = 0;
    (bind(++index, values), ...);
    return *this;
  }

  // Steps to the next row: true when a row is ready, false when the statement is done.
  bool step();
  // Runs the statement to its end and returns the rows it changed.
  int64_t run();
  // Back to the start, keeping the bound values.
  void reset();

  int columnCount() const;
  bool isNull(int column) const;
  // Columns count from 0. A NULL reads as nullopt; a text of a number column reads as text.
  std::optional<std::string> text(int column) const;
  // A number, or a text that is one as a whole (blanks allowed); a text of another kind fails
  // with SqlError.
  std::optional<double> number(int column) const;
  // A whole number: stored integers exactly, other numbers rounded half to even.
  std::optional<int64_t> integer(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3_stmt* statement, sqlite3* db) : statement_(statement), db_(db) {}
  [[noreturn]] void fail() const;

  sqlite3_stmt* statement_ = nullptr;
  sqlite3* db_ = nullptr;
};

// A transaction on a connection: begun at construction (a savepoint when a transaction is
// already open), rolled back at destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();

 private:
  Connection& connection_;
  std::string savepoint_;  // empty for the outermost transaction
  bool done_ = false;
};

}  // namespace korrin::sql
