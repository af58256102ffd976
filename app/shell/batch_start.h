// The batch start of Main: the main program started with program file names runs those
// multi-motor programs without a login, as "Batch User" with the expert role, on the settings
// database of the user's "BatchDatabase" value, with the real motor chain and the real external
// I/O. It runs only where the administrator has allowed batch runs (library/login/
// batch_permission.h); a refusal, a name that is no file of the programs folder and a missing file
// each end the start with an Error line in the log.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {
class Collection;
}

namespace tavlo::shell {

// The path of a program named on the command line: the programs folder, "/" and the name. None
// when the name is not a file name below that folder: empty, absolute, with a ".." part (also
// written with "\") or with wildcards.
std::optional<std::string> batchProgramPath(const std::string& programsFolderPath,
                                            const std::string& name);

// The operating-system user who started the program: the login name and the user id, and in a
// user namespace that maps user ids the system's own id of that user as well.
std::string operatingSystemUser();

// Prepares the batch run of the command-line words: the permission, the batch session, the
// program files and the batch database. Returns the program names in command-line order, which
// the start hands to the Application it makes; null when it refused or a program file is missing
// (its Error line is logged; the program ends with a failure status). Failures of the database
// load are thrown, for Main to report.
std::shared_ptr<tavlo::Collection> prepareBatchRun(const std::vector<std::string>& words);

}  // namespace tavlo::shell
