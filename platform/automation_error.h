// The one exception type at library boundaries: an automation error with number, description,
// source, help context and help file, as scripts and late-bound callers see it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavlo {

// Run-time error numbers of the Basic run time that the system raises by kind.
namespace ErrorNumber {
inline constexpr int ReturnWithoutGoSub = 3;
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int ArrayFixedOrLocked = 10;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int OutOfStringSpace = 14;
inline constexpr int ResumeWithoutError = 20;
inline constexpr int OutOfStackSpace = 28;
inline constexpr int SubOrFunctionNotDefined = 35;
inline constexpr int ErrorInLoadingDll = 48;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int TooManyFiles = 67;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectVariableNotSet = 91;
inline constexpr int ForLoopNotInitialized = 92;
inline constexpr int InvalidPatternString = 93;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int ObjectRequired = 424;
inline constexpr int CantCreateObject = 429;
inline constexpr int ObjectDoesntSupportMember = 438;
inline constexpr int AutomationErrorGeneric = 440;
inline constexpr int ObjectDoesntSupportAction = 445;
inline constexpr int NamedArgumentsNotSupported = 446;
inline constexpr int NamedArgumentNotFound = 448;
inline constexpr int ArgumentNotOptional = 449;
inline constexpr int WrongNumberOfArguments = 450;
inline constexpr int DllFunctionNotFound = 453;
inline constexpr int KeyAlreadyAssociated = 457;
}  // namespace ErrorNumber

// The standard English description of a run-time error number, or "Application-defined or
// object-defined error" for numbers the run time does not name.
std::string_view standardErrorDescription(int number);

class AutomationError : public std::runtime_error {
 public:
  // A run-time error with its standard description.
  explicit AutomationError(int number);
  AutomationError(int number, std::string description, std::string source = {}, int helpContext = 0,
                  std::string helpFile = {});

  int number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }
  int helpContext() const { return helpContext_; }
  const std::string& helpFile() const { return helpFile_; }

 private:
  int number_;
  std::string description_;
  std::string source_;
  int helpContext_;
  std::string helpFile_;
};

// Throws AutomationError(number), out of line: the checks of inline arithmetic stay small enough
// to inline into the loops that run them millions of times.
[[noreturn, gnu::cold]] void throwAutomationError(int number);

// A failure as an automation error: an AutomationError as it is, any other exception as error 0
// with its text and the given source.
AutomationError asAutomationError(const std::exception& failure, std::string source = {});

// The description of a failure: an AutomationError's description, any other exception's text.
std::string descriptionOf(const std::exception& failure);

}  // namespace tavlo
