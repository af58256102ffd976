// Sequential file access of Basic programs.
#include "basic/file_table.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "basic/text_encoding.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int number) {
  throw AutomationError(number);
}

// "*" and "?" wildcards, without regard to case.
bool wildcardMatch(std::string_view name, std::string_view pattern) {
  const std::string n = foldCase(name);
  const std::string p = foldCase(pattern);
  size_t ni = 0, pi = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++ni;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

int errorOfErrno(int error, FileMode mode) {
  switch (error) {
    case ENOENT:
      return mode == FileMode::Input ? 53 : 76;
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;
    case EISDIR:
      return 75;
    case EMFILE:
    case ENFILE:
      return 67;
    default:
      return 75;
  }
}

}  // namespace

FileTable::FileTable(std::string workingFolder) : folder_(std::move(workingFolder)) {}

FileTable::~FileTable() {
  closeAll();
}

std::string FileTable::resolve(std::string_view path) const {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p.front() == '/' || folder_.empty()) return p;
  return (fs::path(folder_) / p).string();
}

void FileTable::open(int number, std::string_view path, FileMode mode) {
  if (number < 1 || number > 511) fail(52);
  if (files_.contains(number)) fail(55);
  const std::string name = resolve(path);
  if (name.empty()) fail(75);
  OpenFile file;
  file.mode = mode;
  if (mode == FileMode::Input) {
    std::error_code ec;
    if (fs::is_directory(name, ec)) fail(75);
    std::ifstream in(name, std::ios::binary);
    if (!in) fail(errorOfErrno(errno, mode));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    file.content = decodeText(bytes);
  } else {
    file.out = std::fopen(name.c_str(), mode == FileMode::Output ? "wb" : "ab");
    if (!file.out) fail(errorOfErrno(errno, mode));
  }
  files_.emplace(number, std::move(file));
}

void FileTable::close(int number) {
  const auto it = files_.find(number);
  if (it == files_.end()) return;
  if (it->second.out && std::fclose(it->second.out) != 0) {
    files_.erase(it);
    fail(57);
  }
  files_.erase(it);
}

void FileTable::closeAll() {
  for (auto& [number, file] : files_) {
    if (file.out) std::fclose(file.out);
  }
  files_.clear();
}

FileTable::OpenFile& FileTable::get(int number, bool forInput) {
  const auto it = files_.find(number);
  if (it == files_.end()) fail(52);
  if ((it->second.mode == FileMode::Input) != forInput) fail(54);
  return it->second;
}

void FileTable::write(int number, std::string_view text) {
  OpenFile& file = get(number, false);
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.out) != text.size()) {
    fail(57);
  }
  const size_t lastEnd = text.find_last_of('\n');
  if (lastEnd == std::string_view::npos) {
    file.column += static_cast<int>(codePointCount(text));
  } else {
    file.column = static_cast<int>(codePointCount(text.substr(lastEnd + 1)));
  }
}

int FileTable::column(int number) {
  return get(number, false).column;
}

std::string FileTable::readLine(int number) {
  OpenFile& file = get(number, true);
  if (file.pos >= file.content.size()) fail(62);
  const size_t end = file.content.find_first_of("\r\n", file.pos);
  std::string line;
  if (end == std::string::npos) {
    line = file.content.substr(file.pos);
    file.pos = file.content.size();
  } else {
    line = file.content.substr(file.pos, end - file.pos);
    file.pos = end + 1;
    if (file.content[end] == '\r' && file.pos < file.content.size() &&
        file.content[file.pos] == '\n') {
      ++file.pos;
    }
  }
  return line;
}

std::string FileTable::readField(int number, bool& quoted) {
  OpenFile& file = get(number, true);
  const std::string& c = file.content;
  size_t& p = file.pos;
  while (p < c.size() && (c[p] == ' ' || c[p] == '\t' || c[p] == '\r' || c[p] == '\n'))
    ++p;
  if (p >= c.size()) fail(62);
  std::string field;
  quoted = c[p] == '"';
  if (quoted) {
    ++p;
    while (p < c.size() && c[p] != '"')
      field += c[p++];
    if (p < c.size()) ++p;
    while (p < c.size() && c[p] != ',' && c[p] != '\r' && c[p] != '\n')
      ++p;
  } else {
    while (p < c.size() && c[p] != ',' && c[p] != '\r' && c[p] != '\n')
      field += c[p++];
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
      field.pop_back();
  }
  if (p < c.size() && c[p] == ',') {
    ++p;
  } else if (p < c.size() && c[p] == '\r') {
    ++p;
    if (p < c.size() && c[p] == '\n') ++p;
  } else if (p < c.size() && c[p] == '\n') {
    ++p;
  }
  return field;
}

bool FileTable::eof(int number) {
  const auto it = files_.find(number);
  if (it == files_.end()) fail(52);
  if (it->second.mode != FileMode::Input) return true;
  return it->second.pos >= it->second.content.size();
}

int FileTable::freeFile() const {
  for (int n = 1; n <= 511; ++n) {
    if (!files_.contains(n)) return n;
  }
  fail(67);
}

std::string FileTable::dir(const std::optional<std::string>& pattern, int attributes) {
  if (pattern) {
    dirMatches_.clear();
    dirNext_ = 0;
    dirActive_ = true;
    std::string full = resolve(*pattern);
    if (full.empty()) full = folder_.empty() ? "." : folder_;
    fs::path p(full);
    std::string folder = p.parent_path().string();
    std::string namePattern = p.filename().string();
    std::error_code ec;
    if (namePattern.empty()) namePattern = "*";
    if (folder.empty()) folder = ".";
    const bool wild = namePattern.find_first_of("*?") != std::string::npos;
    if (!wild) {
      if (fs::exists(p, ec) && (!fs::is_directory(p, ec) || (attributes & 16))) {
        dirMatches_.push_back(namePattern);
      }
    } else {
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool isFolder = it->is_directory(ec);
        if (isFolder && !(attributes & 16)) continue;
        if (wildcardMatch(name, namePattern)) dirMatches_.push_back(name);
      }
      std::sort(dirMatches_.begin(), dirMatches_.end());
    }
  } else if (!dirActive_) {
    fail(5);
  }
  if (dirNext_ >= dirMatches_.size()) {
    dirActive_ = false;
    return {};
  }
  return dirMatches_[dirNext_++];
}

void FileTable::kill(std::string_view pattern) {
  const std::string full = resolve(pattern);
  fs::path p(full);
  const std::string namePattern = p.filename().string();
  std::string folder = p.parent_path().string();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  int removed = 0;
  if (namePattern.find_first_of("*?") == std::string::npos) {
    if (!fs::exists(p, ec) || fs::is_directory(p, ec)) fail(53);
    if (!fs::remove(p, ec)) fail(ec ? 70 : 53);
    return;
  }
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const std::string name = it->path().filename().string();
    if (!wildcardMatch(name, namePattern)) continue;
    std::error_code removeError;
    if (!fs::remove(it->path(), removeError)) fail(70);
    ++removed;
  }
  if (removed == 0) fail(53);
}

}  // namespace tavlo::basic
