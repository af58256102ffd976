// COleFileManager: the tuner's history file, a compound file with one storage "History" and one
// stream per run. A file is read whole into memory when it opens and held with an exclusive lock
// until it closes; every change is written as a whole new file beside the old one and renamed
// over it, so a failure (a full disk, a crash) leaves the old file whole. Failures to create or
// open the file show their boxes here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"
#include "tuner/compound_file.h"
#include "tuner/history_file_bytes.h"

namespace tuner {

inline constexpr const char* kHistoryStorage = "History";
inline constexpr const char* kOpeningFailed = "Error OPENING Root Storage File";

class COleFileManager {
 public:
  COleFileManager() = default;
  ~COleFileManager() { CloseFile(); }
  COleFileManager(const COleFileManager&) = delete;
  COleFileManager& operator=(const COleFileManager&) = delete;

  // Closes what is open and creates the file new and empty (replacing one that exists), held
  // open; false after "Error Creating Root Storage File".
  bool CreateFile(const std::string& name);
  // Opens an existing compound file, held open; false after "Error OPENING Root Storage File"
  // with a line naming the file and what is wrong (missing, locked by another holder, no
  // regular file, too large, unreadable, or no compound file).
  bool OpenFile(const std::string& name);
  // OpenFile without the message: why it failed is lastOpenFailure().
  bool OpenFileQuietly(const std::string& name);
  // Reads the source whole and, when it is a sound compound file, makes its bytes the named
  // file's content, held open as OpenFile holds it. A source that fails leaves the named file as
  // it was; false after the message naming the source and its fault (or the failed write).
  bool OpenCopyOf(const std::string& source, const std::string& name);
  // Whether the top-level storage lists an element of that name (without regard to case).
  bool HasElement(std::string_view name) const;
  // Creates the sub-storage (replacing an element of that name) and writes the file; null when
  // no file is open or the write fails.
  CompoundElement* CreateSubStorage(std::string_view name);
  // The listed sub-storage of that name; null when there is none.
  CompoundElement* OpenSubStorage(std::string_view name);
  // Removes the element from the storage and writes the file; false when either fails.
  bool DeleteElement(CompoundElement& storage, std::string_view name);
  // Writes the file as it stands in memory; false when the write fails (the old file stays).
  bool Commit();
  // Releases the file and its lock.
  void CloseFile();

  // Why the last opening failed: the message ("Error OPENING Root Storage File" and the line
  // naming the file and its fault), and whether the file itself is to blame (it is no sound
  // history file) rather than the moment (missing, held by another program, unreadable now).
  struct OpenFailure {
    std::string message;
    bool damaged = false;
  };
  const OpenFailure& lastOpenFailure() const { return lastOpenFailure_; }

  bool isOpen() const { return root_.has_value(); }
  // The directory entries of the open file as it stands: the root and every element below it.
  size_t entryCount() const;
  const std::string& fileName() const { return fileName_; }
  // Sub-storages created through this manager.
  int streamCount() const { return streamCount_; }

 private:
  // Writes the tree as the file's new content and takes the lock over to it.
  bool writeWhole(const std::string& name, const CompoundElement& root);
  // Records the failure of an opening; false.
  bool failOpening(const std::string& name, const std::string& fault, bool damaged);
  // The tree of a file's bytes; nullopt, with the failure recorded, when there are none or they
  // are no sound compound file.
  std::optional<CompoundElement> treeOf(const std::string& name, const FileBytes& read);

  // Which file, in which state, a tree was read from or written to: a file that was neither
  // replaced nor changed since is not read again.
  struct FileIdentity {
    std::string name;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  static FileIdentity identityOf(const std::string& name, int fd);

  std::string fileName_;
  tavlo::FileDescriptor lock_;
  std::optional<CompoundElement> root_;
  // The tree of the file last closed, kept for the next opening of the same file.
  std::optional<CompoundElement> closedRoot_;
  FileIdentity closedIdentity_;
  int streamCount_ = 0;
  OpenFailure lastOpenFailure_;
};

// Replaces the file's content with bytes through a new file beside it that is renamed over it
// (the old content stays whole when this fails). The new file stays open and locked when held
// is given (it takes the descriptor). 0 or the error number.
int replaceWholeFile(const std::string& path, std::string_view bytes,
                     tavlo::FileDescriptor* held = nullptr);

}  // namespace tuner
