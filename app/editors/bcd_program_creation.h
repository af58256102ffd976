// Creating a BCD program file, shared by the new-BCD dialog and the New Program wizard: the file
// holds the breadcrumb of its points, a new empty linear path "BCD_" + name in the global dataset
// or a chosen points folder or path; then the program goes into the recent programs and opens
// in the BCD editor.
#pragma once

#include <optional>
#include <string>

namespace tavlo::editors {

// Before a new program replaces an existing file of its name: asks whether to overwrite it
// ("... moved to " + shownPath + ".bak") and keeps the old bytes in fullPath + ".bak". True when
// the creation may go on: no file there, or Yes and the backup made (a failed backup is logged
// and shown, and nothing is overwritten).
bool mayReplaceProgram(const std::string& fullPath, const std::string& shownPath);

// Writes the program's only line: the breadcrumb given or, when it is empty, that of a new path
// "BCD_" + name made for it (taken away again when the file cannot be written). The failure
// text (the program not created), or none.
std::optional<std::string> writeNewBcdProgram(const std::string& fullPath, const std::string& name,
                                              const std::string& breadcrumb);

// Adds the program to the main window's recent programs and opens it in the BCD editor, shown
// when the editor loaded it (with the focus when asked); failures are logged.
void openNewBcdProgram(const std::string& fullPath, bool focus);

}  // namespace tavlo::editors
