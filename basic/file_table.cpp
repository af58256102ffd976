// Sequential file access of Basic programs.
#include "basic/file_table.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "basic/run_control.h"
#include "basic/text_encoding.h"
#include "basic/value.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace fs = std::filesystem;

namespace {

// Being noreturn, it lets functions such as get and freeFile end in a failure without a return
// value.
[[noreturn]] void fail(int number) {
  throw AutomationError(number);
}

// "*" and "?" wildcards, without regard to case.
bool wildcardMatch(std::string_view name, std::string_view pattern) {
  const std::string n = foldCase(name);
  const std::string p = foldCase(pattern);
  // star is the place of the last "*" seen in the pattern, and mark is where in the name the text
  // after that star is currently tried.
  size_t ni = 0, pi = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++ni;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. With
      // "aab" against "*ab", the second "a" fails against "b", mark moves to 1, and "ab" then
      // matches. Earlier stars never need another try.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  // The name is used up; stars left over match empty text, anything else in the pattern is a
  // mismatch.
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

int errorOfErrno(int error, FileMode mode) {
  switch (error) {
    case ENOENT:
      // Output and Append create a missing file, so for them ENOENT means that a folder on the
      // path is missing.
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

// 64 KiB, which is also how much is read between two checks for a stop or pause.
constexpr size_t kBlockBytes = size_t{64} << 10;

// Between blocks of a long read: a pending stop ends the program, a pause holds it here.
void honourRequests() {
  // The control may be null, in which case there is nothing to honour.
  if (RunControl* control = currentRunControl(); control && control->pending()) control->service();
}

// UTF-8 validation of a stream fed in blocks of any size.
class Utf8Check {
 public:
  // The state lives in the members, so a character split over two blocks is still checked as one.
  // For C3 A9 the first byte leaves need_ at 1 and cp_ at 3; the second gives 3 * 64 + 0x29 =
  // 0xE9.
  void feed(std::string_view bytes) {
    for (const char ch : bytes) {
      if (!valid_) return;
      const unsigned char c = static_cast<unsigned char>(ch);
      if (need_ == 0) {
        if (c < 0x80) continue;
        // C0 and C1 could only start overlong two-byte forms, so they are refused here and the
        // check at the end needs no case for length 1.
        if (c >= 0xC2 && c <= 0xDF) {
          start(1, c & 0x1F);
        } else if (c >= 0xE0 && c <= 0xEF) {
          start(2, c & 0x0F);
        } else if (c >= 0xF0 && c <= 0xF4) {
          start(3, c & 0x07);
        } else {
          valid_ = false;
        }
        continue;
      }
      if ((c & 0xC0) != 0x80) {
        valid_ = false;
        continue;
      }
      cp_ = (cp_ << 6) | (c & 0x3F);
      // length_ keeps the number of continuation bytes while need_ counts down to 0, because the
      // smallest allowed value depends on it: E0 80 AF decodes to 0x2F, below 0x800, and is
      // refused.
      if (--need_ == 0) {
        // Overlong forms, surrogates and values beyond Unicode.
        if ((length_ == 2 && cp_ < 0x800) || (length_ == 3 && (cp_ < 0x10000 || cp_ > 0x10FFFF)) ||
            (cp_ >= 0xD800 && cp_ <= 0xDFFF)) {
          valid_ = false;
        }
      }
    }
  }
  // A stream that ends in the middle of a character is not valid either.
  bool valid() const { return valid_ && need_ == 0; }

 private:
  void start(int extra, char32_t bits) {
    need_ = extra;
    length_ = extra;
    cp_ = bits;
  }
  bool valid_ = true;
  int need_ = 0;
  int length_ = 0;
  char32_t cp_ = 0;
};

// Opens a regular file only: a device, a pipe or a folder is refused before anything is read
// from or written to it (opening does not wait for a pipe's other end).
std::FILE* openRegular(const std::string& name, FileMode mode) {
  // With O_NONBLOCK, opening a pipe for writing fails at once when nobody reads it, and the
  // default case of errorOfErrno makes that error 75.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (mode == FileMode::Input) {
    flags |= O_RDONLY;
  } else {
    flags |= O_WRONLY | O_CREAT | (mode == FileMode::Output ? O_TRUNC : O_APPEND);
  }
  const int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) fail(errorOfErrno(errno, mode));
  struct stat st {};
  // The check asks the open descriptor and not the path, so it is about the very file that will be
  // read or written.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(75);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // From here the stream owns the descriptor, and fclose closes both. Until fdopen succeeds, each
  // failing path has to close the descriptor itself.
  std::FILE* file = ::fdopen(fd, mode == FileMode::Input    ? "rb"
                                 : mode == FileMode::Output ? "wb"
                                                            : "ab");
  if (!file) {
    ::close(fd);
    fail(67);
  }
  return file;
}

}  // namespace

bool FileTable::OpenFile::refill() {
  // Bytes not yet taken are never overwritten: a new block is read only when pos has reached the
  // end of this one.
  if (pos < block.size()) return true;
  honourRequests();
  block.resize(kBlockBytes);
  const size_t got = std::fread(block.data(), 1, block.size(), in);
  // The block shrinks to what was read, so its size is the end of the valid bytes. At the end of
  // the file it becomes empty with pos 0, and later calls return false again.
  block.resize(got);
  pos = 0;
  if (got == 0 && std::ferror(in)) fail(57);
  return got > 0;
}

int FileTable::OpenFile::peek() {
  if (!refill()) return -1;
  // Going through unsigned char keeps byte 0xFF at 255, apart from the -1 that means the end.
  return static_cast<unsigned char>(block[pos]);
}

std::string FileTable::OpenFile::decoded(std::string bytes) const {
  // Lines and fields are split on raw bytes and decoded afterwards. That works for both encodings
  // because the separators are ASCII, and ASCII bytes never occur inside a longer UTF-8 character.
  if (!windows1252) return bytes;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes)
    appendUtf8(out, windows1252ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

FileTable::FileTable(std::string workingFolder) : folder_(std::move(workingFolder)) {}

FileTable::~FileTable() {
  closeAll();
}

// With the working folder "/work", "data\in.txt" becomes "/work/data/in.txt". A path starting with
// a slash stays as it is, and an empty path stays empty for the callers to handle.
std::string FileTable::resolve(std::string_view path) const {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p.front() == '/' || folder_.empty()) return p;
  return (fs::path(folder_) / p).string();
}

void FileTable::open(int number, std::string_view path, FileMode mode) {
  // Number and duplicate are checked before the file is touched, so a refused Output open neither
  // creates nor truncates anything.
  if (number < 1 || number > 511) fail(52);
  if (files_.contains(number)) fail(55);
  const std::string name = resolve(path);
  if (name.empty()) fail(75);
  OpenFile file;
  file.mode = mode;
  if (mode == FileMode::Input) {
    file.in = openRegular(name, mode);
    // OpenFile does not close its stream by itself, and it is not in files_ yet, so an exception
    // thrown while reading has to close it here.
    try {
      // One pass decides the encoding of the whole file; the reads then stream it.
      Utf8Check check;
      bool first = true;
      while (file.refill()) {
        std::string_view bytes(file.block);
        if (first && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        first = false;
        check.feed(bytes);
        // Marks the block as taken; otherwise refill would keep returning true for the same bytes
        // and the loop would not end.
        file.pos = file.block.size();
      }
      // One invalid sequence anywhere makes the whole file Windows-1252. A file of plain ASCII is
      // valid UTF-8 and needs no conversion.
      file.windows1252 = !check.valid();
      // rewind also clears the end-of-file state left by the first pass. The block and pos are
      // reset with it so that the next refill reads from the start.
      std::rewind(file.in);
      file.block.clear();
      file.pos = 0;
      // A byte-order mark is no text.
      if (file.refill() && std::string_view(file.block).starts_with("\xEF\xBB\xBF")) file.pos = 3;
    } catch (...) {
      std::fclose(file.in);
      throw;
    }
  } else {
    file.out = openRegular(name, mode);
  }
  // Entered only once everything has succeeded, so a failed open leaves the number free.
  files_.emplace(number, std::move(file));
}

// Closing a number that is not open does nothing.
void FileTable::close(int number) {
  const auto it = files_.find(number);
  if (it == files_.end()) return;
  if (it->second.in) std::fclose(it->second.in);
  // fclose writes out what is still buffered, so a full disk may show only here. The entry is
  // erased before the error is raised because the stream is gone even when fclose fails, and it
  // must not be closed a second time.
  if (it->second.out && std::fclose(it->second.out) != 0) {
    files_.erase(it);
    fail(57);
  }
  files_.erase(it);
}

// Results of fclose are ignored here: the destructor calls this, and it must not throw.
void FileTable::closeAll() {
  for (auto& [number, file] : files_) {
    if (file.in) std::fclose(file.in);
    if (file.out) std::fclose(file.out);
  }
  files_.clear();
}

FileTable::OpenFile& FileTable::get(int number, bool forInput) {
  const auto it = files_.find(number);
  if (it == files_.end()) fail(52);
  // Reading from an Output or Append file, or writing to an Input file, is error 54.
  if ((it->second.mode == FileMode::Input) != forInput) fail(54);
  return it->second;
}

void FileTable::write(int number, std::string_view text) {
  OpenFile& file = get(number, false);
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.out) != text.size()) {
    fail(57);
  }
  // The column counts code points since the last line feed, starting at 0: writing "ab", CR LF,
  // "cde" leaves 3, and later text without a line feed adds to that.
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
  // Only a file with nothing left raises 62; an empty line still returns "".
  if (file.peek() < 0) fail(62);
  std::string line;
  while (file.refill()) {
    const std::string_view rest = std::string_view(file.block).substr(file.pos);
    const size_t end = rest.find_first_of("\r\n");
    const size_t take = end == std::string_view::npos ? rest.size() : end;
    // Checked before the append, so a file without line ends stops at the limit instead of growing
    // the text further.
    checkStringSize(line.size() + take);
    line.append(rest.substr(0, take));
    file.pos += take;
    // The line goes on in the next block. If there is none, the loop ends and the unterminated
    // last line is returned.
    if (end == std::string_view::npos) continue;
    // The line end: LF, CR or CR LF (which may straddle two blocks).
    const bool cr = file.block[file.pos] == '\r';
    ++file.pos;
    // peek may load the next block over this one, which is why cr was read first. With CR as the
    // last byte of a block, the LF is then found at position 0 of the new one.
    if (cr && file.peek() == '\n') ++file.pos;
    break;
  }
  return file.decoded(std::move(line));
}

std::string FileTable::readField(int number, bool& quoted) {
  OpenFile& file = get(number, true);
  // Does not refill by itself; each use must follow a peek that returned a byte.
  auto take = [&] { return static_cast<char>(file.block[file.pos++]); };
  int c = file.peek();
  // Line ends are skipped along with blanks, so empty lines before a field do not count as fields.
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
    ++file.pos;
    c = file.peek();
  }
  if (c < 0) fail(62);
  std::string field;
  auto add = [&](char ch) {
    checkStringSize(field.size() + 1);
    field += ch;
  };
  quoted = c == '"';
  if (quoted) {
    ++file.pos;
    // Inside quotes, commas, blanks and line ends belong to the field. What stands between the
    // closing quote and the next separator is dropped by the second loop.
    while ((c = file.peek()) >= 0 && c != '"')
      add(take());
    if (c == '"') ++file.pos;
    while ((c = file.peek()) >= 0 && c != ',' && c != '\r' && c != '\n')
      ++file.pos;
  } else {
    while ((c = file.peek()) >= 0 && c != ',' && c != '\r' && c != '\n')
      add(take());
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
      field.pop_back();
  }
  // Takes exactly one separator, so the next call starts at the next field. For "1,2" and CR LF,
  // the first call takes the comma and the second the line end, after which eof is true.
  c = file.peek();
  if (c == ',') {
    ++file.pos;
  } else if (c == '\r') {
    ++file.pos;
    if (file.peek() == '\n') ++file.pos;
  } else if (c == '\n') {
    ++file.pos;
  }
  return file.decoded(std::move(field));
}

bool FileTable::eof(int number) {
  const auto it = files_.find(number);
  if (it == files_.end()) fail(52);
  if (it->second.mode != FileMode::Input) return true;
  // peek reads ahead if it must, so the answer is true as soon as the last byte is taken, without
  // a failed read first.
  return it->second.peek() < 0;
}

int FileTable::freeFile() const {
  // Gives the lowest free number but does not reserve it: two calls without an open between them
  // return the same one.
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
    // A pattern ending in a separator names a folder, so everything in it is listed.
    if (namePattern.empty()) namePattern = "*";
    if (folder.empty()) folder = ".";
    const bool wild = namePattern.find_first_of("*?") != std::string::npos;
    // Without wildcards there is at most one match, returned as the pattern spells it. Wildcards
    // count only in the last part of the path; the folder part is taken literally.
    if (!wild) {
      if (fs::exists(p, ec) && (!fs::is_directory(p, ec) || (attributes & 16))) {
        dirMatches_.push_back(namePattern);
      }
    } else {
      // The error code version does not throw: a folder that cannot be listed gives no names, and
      // the result is "".
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool isFolder = it->is_directory(ec);
        if (isFolder && !(attributes & 16)) continue;
        if (wildcardMatch(name, namePattern)) dirMatches_.push_back(name);
      }
      // The file system lists entries in no particular order; sorting makes the sequence
      // repeatable.
      std::sort(dirMatches_.begin(), dirMatches_.end());
    }
  } else if (!dirActive_) {
    fail(5);
  }
  // The call that runs past the last name returns "" and ends the listing; a further call without
  // a pattern is then error 5.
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
    // remove returning false without an error code means that the file vanished after the exists
    // check, hence "not found".
    if (!fs::remove(p, ec)) fail(ec ? 70 : 53);
    return;
  }
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const std::string name = it->path().filename().string();
    if (!wildcardMatch(name, namePattern)) continue;
    // Kept apart from ec, which steers the loop over the folder.
    std::error_code removeError;
    // The first file that cannot be removed ends the call; those removed before it stay removed.
    if (!fs::remove(it->path(), removeError)) fail(70);
    ++removed;
  }
  if (removed == 0) fail(53);
}

}  // namespace tavlo::basic
