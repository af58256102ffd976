// Sequential files of a run: Open/Close, Print #, Write #, Line Input #, Input #, EOF, FreeFile,
// Dir and Kill. Names may use "\" as the separator; relative names start at the run's working
// folder. Only regular files open (a device, pipe or folder is error 75). Input files are read
// as a stream, as UTF-8 (Windows-1252 when the file is not valid UTF-8); a line or field longer
// than the engine's text limit is error 14, and a stop or pause is honoured between blocks.
// Output is UTF-8 with CR LF line ends.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::basic {

enum class FileMode { Input, Output, Append };

class FileTable {
 public:
  explicit FileTable(std::string workingFolder);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  std::string resolve(std::string_view path) const;

  // Errors: bad file number 52, already open 55, file not found 53, path not found 76,
  // permission denied 70, not a regular file 75.
  void open(int number, std::string_view path, FileMode mode);
  void close(int number);
  void closeAll();

  // Output and Append files.
  void write(int number, std::string_view text);
  int column(int number);
  // Input files: past the end is error 62.
  std::string readLine(int number);
  // One comma-separated field; quoted tells whether it was a quoted text.
  std::string readField(int number, bool& quoted);
  bool eof(int number);
  int freeFile() const;

  // The first name matching the pattern (with a pattern) or the next one (without); "" at the
  // end. attributes 16 includes folders.
  std::string dir(const std::optional<std::string>& pattern, int attributes);
  void kill(std::string_view pattern);

 private:
  struct OpenFile {
    FileMode mode = FileMode::Input;
    std::FILE* out = nullptr;
    int column = 0;
    // Input files: the stream, the block read but not yet taken, and the file's encoding.
    std::FILE* in = nullptr;
    std::string block;
    size_t pos = 0;
    bool windows1252 = false;
    // The next byte without taking it, or -1 at the end.
    int peek();
    // Reads the next block when this one is used up; false at the end.
    bool refill();
    std::string decoded(std::string bytes) const;
  };
  OpenFile& get(int number, bool forInput);

  std::string folder_;
  std::map<int, OpenFile> files_;
  std::vector<std::string> dirMatches_;
  size_t dirNext_ = 0;
  bool dirActive_ = false;
};

}  // namespace tavlo::basic
