// Mapping of errno values onto the run time's file error numbers.
#include "library/foundation/file_errors.h"

#include <cerrno>

namespace korrin {
namespace {

// Translates errno values into run-time error numbers; fileError() and fileErrorDescription() both
// go through this mapping, so number and text agree for the same failure.
int errorNumberOf(int errnoValue) {
  namespace N = tavlo::ErrorNumber;
  switch (errnoValue) {
    case ENOENT:
      return N::FileNotFound;
    case ENOTDIR:
      return N::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return N::PermissionDenied;
    case EEXIST:
    case ENOTEMPTY:
      return N::FileAlreadyExists;
    // An exhausted user quota is reported like a full disk.
    case ENOSPC:
    case EDQUOT:
      return N::DiskFull;
    case EIO:
      return N::DeviceIoError;
    case EMFILE:
    case ENFILE:
      return N::TooManyFiles;
    case ENAMETOOLONG:
      return N::BadFileNameOrNumber;
    // Unlisted values, 0 included, still yield an error.
    default:
      return N::PathFileAccessError;
  }
}

}  // namespace

// Returns the error without throwing it; raising it is up to the caller.
tavlo::AutomationError fileError(int errnoValue) {
  return tavlo::AutomationError(errorNumberOf(errnoValue));
}

std::string fileErrorDescription(int errnoValue) {
  return std::string(tavlo::standardErrorDescription(errorNumberOf(errnoValue)));
}

}  // namespace korrin
