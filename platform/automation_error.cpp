// Standard descriptions of the run-time errors and the AutomationError type.
#include "platform/automation_error.h"

#include <utility>

namespace tavlo {

// Maps run-time error numbers to their standard English texts and carries them in exceptions that
// callers can treat uniformly. The lookup feeds the one-argument constructor, which delegates to
// the full one, and the out-of-line throw helper goes through that same path. In the other
// direction, two helpers accept a std::exception and use a dynamic_cast to tell an AutomationError
// from other failures, for which they fall back on what(). The lookup returns views of string
// literals, so its results stay valid for the whole run of the program.
std::string_view standardErrorDescription(int number) {
  switch (number) {
    case 3:
      return "Return without GoSub";
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "This array is fixed or temporarily locked";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 14:
      return "Out of string space";
    case 16:
      return "Expression too complex";
    case 17:
      return "Can't perform requested operation";
    case 18:
      return "User interrupt occurred";
    case 20:
      return "Resume without error";
    case 28:
      return "Out of stack space";
    case 35:
      return "Sub or Function not defined";
    case 47:
      return "Too many DLL application clients";
    case 48:
      return "Error in loading DLL";
    case 49:
      return "Bad DLL calling convention";
    case 51:
      return "Internal error";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 58:
      return "File already exists";
    case 59:
      return "Bad record length";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 63:
      return "Bad record number";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 74:
      return "Can't rename with different drive";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    case 91:
      return "Object variable or With block variable not set";
    case 92:
      return "For loop not initialized";
    case 93:
      return "Invalid pattern string";
    case 94:
      return "Invalid use of Null";
    case 424:
      return "Object required";
    case 429:
      return "ActiveX component can't create object";
    case 430:
      return "Class does not support Automation or does not support expected interface";
    case 438:
      return "Object doesn't support this property or method";
    case 440:
      return "Automation error";
    case 445:
      return "Object doesn't support this action";
    case 446:
      return "Object doesn't support named arguments";
    case 447:
      return "Object doesn't support current locale setting";
    case 448:
      return "Named argument not found";
    case 449:
      return "Argument not optional";
    case 450:
      return "Wrong number of arguments or invalid property assignment";
    case 451:
      // The two adjacent literals join into one text, so the space before the break has to stay.
      return "Property let procedure not defined and property get procedure did not "
             "return an object";
    case 453:
      return "Specified DLL function not found";
    case 457:
      return "This key is already associated with an element of this collection";
    case 458:
      return "Variable uses an Automation type not supported in Visual Basic";
    // A number without a case of its own, 0 and negative ones included, gets this generic text, so
    // the result is never empty.
    default:
      return "Application-defined or object-defined error";
  }
}

// The view is copied into a string that the full constructor takes over; source and help file stay
// empty and the help context 0. For example, 9 gives "Subscript out of range".
AutomationError::AutomationError(int number)
    : AutomationError(number, std::string(standardErrorDescription(number))) {}

void throwAutomationError(int number) {
  throw AutomationError(number);
}

// The base class is initialized before the members, so it copies the description while the
// parameter is still intact; only then is the text moved into description_.
AutomationError::AutomationError(int number, std::string description, std::string source,
                                 int helpContext, std::string helpFile)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)),
      helpContext_(helpContext),
      helpFile_(std::move(helpFile)) {}

AutomationError asAutomationError(const std::exception& failure, std::string source) {
  // The pointer form of dynamic_cast yields null for another type instead of throwing. An
  // AutomationError keeps its own source, even an empty one, and the source argument is then
  // ignored.
  if (const auto* error = dynamic_cast<const AutomationError*>(&failure)) return *error;
  return AutomationError(0, failure.what(), std::move(source));
}

// Returns a copy, so the text outlives the exception it came from.
std::string descriptionOf(const std::exception& failure) {
  if (const auto* error = dynamic_cast<const AutomationError*>(&failure))
    return error->description();
  return failure.what();
}

}  // namespace tavlo
