// Utils: files, folders and collections. Paths accept "\" as well as "/" between folders, so
// names read from older files work unchanged.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "library/foundation/date_time.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/file_errors.h"
#include "library/foundation/library_links.h"
#include "library/foundation/text_file.h"
#include "library/foundation/utils.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;

// Replaces each "\", so a file whose own name holds a backslash, which this platform permits,
// cannot be reached through these functions.
std::string nativePath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// Hidden files (names starting with ".") are not ordinary files.
bool isHiddenName(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

// "*" any run of characters, "?" any one character, everything else itself.
bool wildcardMatch(std::u32string_view name, std::u32string_view pattern) {
  // starP remembers the last "*" met and starN where in the name its run currently ends; npos
  // means there is no "*" to go back to.
  size_t n = 0, p = 0, starP = std::u32string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      // The "*" first stands for nothing, and matching goes on with the pattern behind it.
      starP = p++;
      starN = n;
    } else if (starP != std::u32string_view::npos) {
      // On a mismatch the last "*" takes one character more and the pattern behind it starts
      // again. With "*ab" and "abab", the first "ab" uses up the pattern too early, so the run
      // grows to two characters and the second "ab" matches to the end.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // The name is used up, so what is left of the pattern may consist of "*" alone: "ab" matches
  // "ab*" but not "ab?".
  while (p < pattern.size() && pattern[p] == U'*')
    ++p;
  return p == pattern.size();
}

// Matching and counting work on code points, not UTF-8 bytes, so a letter such as "é", two bytes
// long, is one character for "?" and for lastCharacters.
std::u32string codePoints(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU32String();
}

struct SplitPath {
  std::string folder;  // "." when the path names no folder
  std::string name;
};

// Looks for "/" alone, so the path must have been through nativePath first. "x/y.txt" gives "x"
// and "y.txt"; "x/" gives an empty name.
SplitPath splitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // For a file directly under the root, cutting before the slash would leave an empty folder, so
  // "/" is kept.
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// With an error code, is_regular_file answers false for a missing or unreachable path instead of
// throwing. It follows links, so a link to a regular file counts as one.
bool isOrdinaryFile(const fs::path& path, std::string_view name) {
  std::error_code error;
  return !isHiddenName(name) && fs::is_regular_file(path, error);
}

// The ordinary files of a folder whose names match a wildcard pattern, sorted by name.
std::vector<std::string> matchingFiles(const std::string& folder, std::string_view pattern) {
  std::vector<std::string> names;
  const std::u32string wanted = codePoints(pattern);
  // Opening the folder throws filesystem_error when it is missing or unreadable; deleteFile and
  // getFiles turn that into a file error, isFilePresent into false.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (isOrdinaryFile(entry.path(), name) && wildcardMatch(codePoints(name), wanted))
      names.push_back(name);
  }
  // A directory is listed in no specified order; sorting makes the order of deletion and of
  // getFiles repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// A text with fewer characters than count comes back whole; for "report.txt" and 3 the cut is at
// 10 - 3 = 7, giving "txt".
std::string lastCharacters(std::string_view text, size_t count) {
  const std::u32string points = codePoints(text);
  const size_t from = points.size() > count ? points.size() - count : 0;
  return QString::fromStdU32String(points.substr(from)).toStdString();
}

// Only spaces count as blank, so a line holding a tab is not blank; an empty line is.
bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

bool isCommentLine(std::string_view line, const std::string& commentChar) {
  // The mark must be exactly one character, counted in code points so that a multi-byte one works
  // too. An empty or longer mark turns comment skipping off.
  if (commentChar.empty() || codePoints(commentChar).size() != 1) return false;
  const size_t first = line.find_first_not_of(' ');
  return first != std::string_view::npos && line.substr(first).starts_with(commentChar);
}

// Renames without ever replacing an existing file, as the rename of the original platform did.
void renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    // A file system without the no-replace rename: a hard link fails as well on an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return;
    }
    // Takes over the error of the link attempt, so that the check for another file system and the
    // final throw go by the last attempt made.
    error = errno;
  }
  if (error == EXDEV) {
    // Another file system: copy (refusing an existing target), then remove the source.
    std::error_code copyError;
    if (fs::copy_file(from, to, fs::copy_options::none, copyError)) {
      fs::remove(from, copyError);
      return;
    }
    throw fileError(copyError.value());
  }
  throw fileError(error);
}

}  // namespace

void Utils::deleteFile(const std::string& fileName) const {
  const std::string path = nativePath(fileName);
  const SplitPath split = splitPath(path);
  if (!hasWildcards(split.name)) {
    // A name without wildcards goes straight to unlink, so a hidden file can be deleted by its
    // exact name, whereas a pattern passes hidden files over.
    if (::unlink(path.c_str()) != 0) throw fileError(errno);
    return;
  }
  std::vector<std::string> names;
  try {
    // The names are collected before the first deletion, so the folder does not change while it is
    // being listed.
    names = matchingFiles(split.folder, split.name);
  } catch (const fs::filesystem_error& e) {
    throw fileError(e.code().value());
  }
  // A pattern that matches nothing fails like a single file that is missing.
  if (names.empty()) throw fileError(ENOENT);
  for (const std::string& name : names) {
    const std::string file = split.folder + "/" + name;
    // The first failure ends the run; files earlier in the sorted order are already gone by then.
    if (::unlink(file.c_str()) != 0) throw fileError(errno);
  }
}

// Drops the result, so a caller learns of a failed write from the log alone; writeFileReporting
// returns it.
void Utils::writeFile(const std::string& fileName, const std::string& buffer, bool append) const {
  writeFileReporting(fileName, buffer, append);
}

bool Utils::writeFileReporting(const std::string& fileName, const std::string& buffer,
                               bool append) const {
  try {
    // Each call ends its text with a line break, so repeated appending writes line after line, and
    // an empty buffer still writes an empty line.
    writeFileBytes(nativePath(fileName), buffer + "\r\n", append);
    return true;
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Error writing to file " + fileName + "-->" + e.description());
    return false;
  }
}

// Keeps the closing separator, so a file name can be put right behind the result: "a\b.txt" gives
// "a\". A path without a separator gives the empty text.
std::string Utils::directoryOfFileFromPath(const std::string& filePath) const {
  const size_t slash = filePath.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

std::string Utils::nameOfFileFromPath(const std::string& filePath) const {
  const size_t slash = filePath.find_last_of("\\/");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = filePath.rfind('.');
  // A dot before start belongs to a folder: in "a.d/file" it is at 1 and the name starts at 4, so
  // the name has no extension and the call throws. Only the last dot cuts: "a.b.txt" gives "a.b".
  if (dot == std::string::npos || dot < start)
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
  return filePath.substr(start, dot - start);
}

// Takes the last three characters without looking for a dot: "a.txt" gives "txt", while "ab.h"
// gives "b.h".
std::string Utils::getExtension(const std::string& filePath) const {
  return lastCharacters(filePath, 3);
}

tavlo::Date Utils::getFileCreationTime(const std::string& filePath) const {
  struct stat info {};
  if (::stat(nativePath(filePath).c_str(), &info) != 0) throw fileError(errno);
  // The time used is that of the last modification (st_mtim), cut to whole milliseconds.
  const qint64 ms =
      static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  return toAutomationDate(QDateTime::fromMSecsSinceEpoch(ms));
}

std::vector<std::string> Utils::keptLines(const std::string& filePath,
                                          const std::string& commentChar, bool skipBlankLine,
                                          bool& failed) const {
  failed = false;
  std::vector<std::string> kept;
  try {
    for (std::string& line :
         splitLines(decodeText(readFileBytes(nativePath(filePath), FileKind::Text)))) {
      // Blank lines are sorted out first, so skipBlankLine alone decides about them and the
      // comment mark plays no part.
      if (isBlankLine(line)) {
        if (!skipBlankLine) kept.push_back(std::move(line));
      } else if (!isCommentLine(line, commentChar)) {
        kept.push_back(std::move(line));
      }
    }
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Error reading " + filePath + "-->" + e.description());
    failed = true;
  }
  return kept;
}

std::string Utils::ReadFile(const std::string& filePath, const std::string& commentChar,
                            bool skipBlankLine) const {
  bool failed = false;
  const std::vector<std::string> lines = keptLines(filePath, commentChar, skipBlankLine, failed);
  // A failed read returns the empty text, the same as a file from which no line was kept; the log
  // tells the two apart.
  if (failed) return {};
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::shared_ptr<tavlo::Collection> Utils::fileToCollection(const std::string& filePath,
                                                           const std::string& commentChar,
                                                           bool skipBlankLine) const {
  bool failed = false;
  auto lines = tavlo::Collection::create();
  // Unlike in ReadFile, the flag is not consulted: after a failure the caller gets a collection of
  // whatever lines were kept until then, and the log line is the sign of the error.
  for (std::string& line : keptLines(filePath, commentChar, skipBlankLine, failed))
    lines->add(tavlo::Variant(std::move(line)));
  return lines;
}

void Utils::renameFile(const std::string& fromFile, const std::string& toFile) const {
  // isFilePresent is false for folders and hidden files, so these are refused here as well. An
  // existing target is refused later, by renameNoReplace.
  if (!isFilePresent(fromFile))
    raiseError(ErrorCodes::INVALID_ARGUMENTS, "File " + fromFile + " doesn't exist.");
  renameNoReplace(nativePath(fromFile), nativePath(toFile));
}

void Utils::copyBinaryFile(const std::string& fromFile, const std::string& toFile) const {
  std::string bytes;
  try {
    bytes = readFileBytes(nativePath(fromFile), FileKind::Text);
    // An empty source counts as a failure: the throw goes to the catch below, is logged there, and
    // the target is never opened.
    if (bytes.empty()) throw tavlo::AutomationError(tavlo::ErrorNumber::InputPastEndOfFile);
    writeFileBytes(nativePath(toFile), bytes, false);
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error, "Error reading " + fromFile + "-->" + e.description());
  }
}

bool Utils::isFilePresent(const std::string& filePath) const {
  try {
    const std::string path = nativePath(filePath);
    if (path.empty()) return false;
    const SplitPath split = splitPath(path);
    // A path that ends in a separator names a folder, not a file.
    if (split.name.empty()) return false;
    if (!hasWildcards(split.name)) return isOrdinaryFile(path, split.name);
    return !matchingFiles(split.folder, split.name).empty();
  } catch (const std::exception&) {
    // A folder that cannot be listed makes matchingFiles throw; for this question that simply
    // means no such file.
    return false;
  }
}

bool Utils::isDirPresent(const std::string& dirPath) const {
  if (dirPath.empty()) return false;
  std::error_code error;
  return fs::is_directory(nativePath(dirPath), error);
}

bool Utils::isPresentInCollection(const std::shared_ptr<tavlo::Collection>& tmpCollection,
                                  const std::string& key) const {
  // A null collection holds no key, so the answer is false and nothing is dereferenced.
  return tmpCollection && tmpCollection->contains(key);
}

std::shared_ptr<tavlo::Collection> Utils::getFiles(const std::string& dirPath,
                                                   const std::string& ext) const {
  auto files = tavlo::Collection::create();
  const std::string folder = nativePath(dirPath);
  // A missing folder gives an empty collection, whereas one that exists but cannot be listed
  // raises a file error below.
  if (!isDirPresent(folder)) return files;
  std::vector<std::string> names;
  try {
    names = matchingFiles(folder, "*." + ext);
  } catch (const fs::filesystem_error& e) {
    throw fileError(e.code().value());
  }
  // ext comes without its dot. A wildcard in it, such as "t?t", lets a.txt through the pattern
  // above but not through the exact comparison below.
  const std::string wanted = "." + ext;
  for (const std::string& name : names) {
    // Only the last four characters count, exactly: three-letter extensions in their case.
    if (lastCharacters(name, 4) != wanted) continue;
    // Two names that differ only in letter case cannot share a key; the second stays unkeyed.
    if (files->contains(name))
      files->add(tavlo::Variant(name));
    else
      files->add(tavlo::Variant(name), name);
  }
  return files;
}

}  // namespace korrin
