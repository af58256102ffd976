// The error that lexing, parsing and compiling report: a message with the line and column
// where the program text is wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace tavlo::basic {

class CompileError : public std::runtime_error {
 public:
  CompileError(int line, int column, const std::string& message)
      : std::runtime_error(message), line_(line), column_(column) {}
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

}  // namespace tavlo::basic
