// Program files as the editors read and write them: the editors hold LF alone, the files have
// CR LF; files are read as UTF-8 (else Windows-1252) with CR LF, CR or LF, and written whole at
// once, so a failed write never leaves a truncated program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlo::editors {

// The text with CR LF and lone CR turned into LF.
std::string withLineFeeds(std::string_view text);
// The text with every LF written as CR LF.
std::string withCrLf(std::string_view text);

// The text of a program file as UTF-8 with LF line ends. Throws the file error of a file that
// cannot be read.
std::string readProgramText(const std::string& path);
// Replaces the file's content with the bytes in one step (written beside it, then renamed over
// it). None on success, else the reason.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes);

// Writes the bytes to a new file beside the program, never over an existing file:
// "NAME.unsaved.EXT", else "NAME.unsaved-2.EXT" and on; where the program's folder takes no new
// file, in the temporary folder. The new file gets the program's permissions. Returns its path;
// throws the file error when no such file could be written.
std::string writeSideCopy(const std::string& path, std::string_view bytes);

// Keeps the program's bytes, unchanged, in path + ".bak" before the program is overwritten:
// written beside it under a passing name and renamed to the ".bak" name. None on success, else
// the reason (the program is then to be left as it is).
std::optional<std::string> backupProgramFile(const std::string& path);

}  // namespace tavlo::editors
