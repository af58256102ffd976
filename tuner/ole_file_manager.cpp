// The history file's storage: read whole under an exclusive lock, written whole and renamed.
#include "tuner/ole_file_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "tuner/compound_file_reader.h"
#include "tuner/history_file_bytes.h"
#include "tuner/tuner_messages.h"

namespace tuner {
namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int replaceWholeFile(const std::string& path, std::string_view bytes, tavlo::FileDescriptor* held) {
  std::string temp = folderOf(path) + "/.tuner-XXXXXX";
  tavlo::FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return errno;
  const auto fail = [&](int error) {
    ::unlink(temp.c_str());
    return error;
  };
  // Locked before it takes the file's place, so no other holder sees it unlocked.
  if (held && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  if (held) *held = std::move(fd);
  return 0;
}

bool COleFileManager::writeWhole(const std::string& name, const CompoundElement& root) {
  const std::optional<std::string> bytes = composeCompoundFile(root);
  if (!bytes) return false;
  tavlo::FileDescriptor lock;
  if (replaceWholeFile(name, *bytes, &lock) != 0) return false;
  // The old file's lock goes with its descriptor; the new file is locked already.
  lock_ = std::move(lock);
  return true;
}

bool COleFileManager::CreateFile(const std::string& name) {
  CloseFile();
  CompoundElement root;
  root.storage = true;
  if (!writeWhole(name, root)) {
    showTunerMessage("Error Creating Root Storage File");
    return false;
  }
  fileName_ = name;
  root_ = std::move(root);
  return true;
}

COleFileManager::FileIdentity COleFileManager::identityOf(const std::string& name, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  return {name, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool COleFileManager::failOpening(const std::string& name, const std::string& fault, bool damaged) {
  lastOpenFailure_ = {std::string(kOpeningFailed) + "\n" + unreadableFileText(name, fault),
                      damaged};
  return false;
}

std::optional<CompoundElement> COleFileManager::treeOf(const std::string& name,
                                                       const FileBytes& read) {
  if (!read.bytes) {
    failOpening(name, read.fault, read.damaged);
    return std::nullopt;
  }
  CompoundLoad load = loadCompoundFile(*read.bytes);
  if (!load.tree) failOpening(name, load.fault, load.damaged);
  return std::move(load.tree);
}

bool COleFileManager::OpenFile(const std::string& name) {
  if (OpenFileQuietly(name)) return true;
  showTunerMessage(lastOpenFailure_.message);
  return false;
}

bool COleFileManager::OpenFileQuietly(const std::string& name) {
  CloseFile();
  std::optional<CompoundElement> kept = std::exchange(closedRoot_, std::nullopt);
  // Opening neither waits (a FIFO) nor makes a terminal the program's own; what is no regular
  // file is refused once it is open.
  tavlo::FileDescriptor fd(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return failOpening(name, openFault(errno), errno == EISDIR);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return failOpening(name, "another program holds it", false);
  std::optional<CompoundElement> root;
  // Unchanged since this manager last held it: the tree read then is still the file's.
  if (kept && closedIdentity_.size >= 0 && identityOf(name, fd.get()) == closedIdentity_)
    root = std::move(kept);
  else
    root = treeOf(name, readHistoryFileBytes(fd.get()));
  if (!root) return false;
  fileName_ = name;
  lock_ = std::move(fd);
  root_ = std::move(root);
  return true;
}

bool COleFileManager::OpenCopyOf(const std::string& source, const std::string& name) {
  CloseFile();
  const FileBytes read = readHistoryFileBytes(source);
  std::optional<CompoundElement> root = treeOf(source, read);
  if (!root) {
    showTunerMessage(lastOpenFailure_.message);
    return false;
  }
  tavlo::FileDescriptor lock;
  if (const int error = replaceWholeFile(name, *read.bytes, &lock)) {
    showTunerMessage("Error Creating Root Storage File\nThe file " + name + " cannot be written (" +
                     std::strerror(error) + ").");
    return false;
  }
  fileName_ = name;
  lock_ = std::move(lock);
  root_ = std::move(root);
  return true;
}

namespace {

size_t elementsBelow(const CompoundElement& storage) {
  size_t count = storage.children.size();
  for (const CompoundElement& element : storage.children)
    count += elementsBelow(element);
  return count;
}

}  // namespace

size_t COleFileManager::entryCount() const {
  return root_ ? 1 + elementsBelow(*root_) : 0;
}

bool COleFileManager::HasElement(std::string_view name) const {
  return root_ && root_->child(name) != nullptr;
}

CompoundElement* COleFileManager::CreateSubStorage(std::string_view name) {
  if (!root_) return nullptr;
  root_->remove(name);
  CompoundElement storage;
  storage.name = std::string(name);
  storage.storage = true;
  root_->children.push_back(std::move(storage));
  if (!Commit()) {
    root_->children.pop_back();
    return nullptr;
  }
  ++streamCount_;
  return &root_->children.back();
}

CompoundElement* COleFileManager::OpenSubStorage(std::string_view name) {
  if (!root_) return nullptr;
  CompoundElement* storage = root_->child(name);
  return storage && storage->storage ? storage : nullptr;
}

bool COleFileManager::DeleteElement(CompoundElement& storage, std::string_view name) {
  return storage.remove(name) && Commit();
}

bool COleFileManager::Commit() {
  return root_ && writeWhole(fileName_, *root_);
}

void COleFileManager::CloseFile() {
  if (root_ && lock_.get() >= 0) {
    // Kept only when the file's time lies before the clock's present tick: a change written
    // within the tick of its own last change (by another program, in place and at the same
    // size) could otherwise leave its time as it was.
    closedIdentity_ = identityOf(fileName_, lock_.get());
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (closedIdentity_.modifiedNs < static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec)
      closedRoot_ = std::move(root_);
  }
  root_.reset();
  lock_.reset();
  fileName_.clear();
}

}  // namespace tuner
