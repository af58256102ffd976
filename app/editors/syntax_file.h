// The keyword colouring file of the single-motor program editors, "smp_syntax.txt" of the data
// folder, read once at every interactive start. For now the loader checks that the file can be
// opened and read; the colouring tables built from it join with the program editors.
#pragma once

#include <string>

namespace tavlo::editors {

// Reads the file; a file that cannot be opened or read raises the platform's file error
// (file not found 53, permission denied 70, path/file access error 75, ...).
void loadSyntaxFile(const std::string& path);

}  // namespace tavlo::editors
