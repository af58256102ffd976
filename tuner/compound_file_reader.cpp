// The program's side of the history reader process: the bytes to its input in a memory file,
// its output read within a deadline and a size bound, its end told apart.
#include "tuner/compound_file_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/file_descriptor.h"
#include "tuner/compound_file_check.h"
#include "tuner/compound_tree_codec.h"

extern char** environ;

namespace tuner {
namespace {

// The program set by setCompoundReaderProgram (empty: none); a test may set it while other
// units are made, so it is made at its first use.
struct ProgramSetting {
  std::mutex lock;
  std::string path;
};
ProgramSetting& programSetting() {
  static ProgramSetting setting;
  return setting;
}

CompoundLoad failed(std::string fault) {
  return {std::nullopt, std::move(fault), true};
}

CompoundLoad notRead(std::string fault) {
  return {std::nullopt, std::move(fault), false};
}

// A memory file holding the bytes, read from its start.
tavlo::FileDescriptor memoryFileOf(std::string_view bytes) {
  tavlo::FileDescriptor fd(::memfd_create("tuner-history", MFD_CLOEXEC));
  if (fd.get() < 0) return fd;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return tavlo::FileDescriptor();
    done += static_cast<size_t>(n);
  }
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return tavlo::FileDescriptor();
  return fd;
}

struct Ending {
  bool exited = false;
  int code = 0;
  int signal = 0;
};

Ending reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status), 0};
  return {false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace

std::string compoundReaderProgram() {
  ProgramSetting& setting = programSetting();
  const std::lock_guard lock(setting.lock);
  if (!setting.path.empty()) return setting.path;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / kCompoundReaderName).string();
}

void setCompoundReaderProgram(std::string path) {
  ProgramSetting& setting = programSetting();
  const std::lock_guard lock(setting.lock);
  setting.path = std::move(path);
}

CompoundLoad loadCompoundFile(std::string_view bytes) {
  if (std::optional<std::string> fault = compoundFileFault(bytes)) return failed(std::move(*fault));
  return readCompoundTreeApart(bytes, compoundReaderProgram(), kCompoundReadDeadline);
}

CompoundLoad readCompoundTreeApart(std::string_view bytes, const std::string& program,
                                   std::chrono::milliseconds deadline) {
  const tavlo::FileDescriptor input = memoryFileOf(bytes);
  int pipeEnds[2];
  if (input.get() < 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0)
    return notRead(std::string("no room to read it (") + std::strerror(errno) + ")");
  tavlo::FileDescriptor output(pipeEnds[0]);
  tavlo::FileDescriptor outputEnd(pipeEnds[1]);
  // A larger pipe lets the answer come in fewer turns of the two processes (best effort).
  ::fcntl(output.get(), F_SETPIPE_SZ, 1 << 20);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  outputEnd.reset();
  if (spawned != 0)
    return notRead("the history file reader " + program + " cannot be started (" +
                   std::strerror(spawned) + "); is the Tuner installed completely?");

  // The tree holds the file's streams and names: an answer much larger than the file is wrong.
  const size_t answerLimit = bytes.size() + kMaxCompoundEntries * 256 + 4096;
  std::string answer;
  answer.reserve(bytes.size() + 4096);
  bool timedOut = false;
  bool tooLarge = false;
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string buffer(1 << 20, '\0');
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd wait{output.get(), POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(output.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<size_t>(n) > answerLimit) {
      tooLarge = true;
      break;
    }
    answer.append(buffer.data(), static_cast<size_t>(n));
  }
  if (timedOut || tooLarge) ::kill(pid, SIGKILL);
  output.reset();
  const Ending ending = reap(pid);

  // The file is to blame when the library fails on it; not when the reader was stopped from
  // outside, ran out of time (a loaded machine) or could not do its work at all.
  if (timedOut)
    return notRead("reading it took longer than " +
                   QString::number(static_cast<double>(deadline.count()) / 1000).toStdString() +
                   " seconds");
  if (tooLarge) return failed("the compound-file reader failed on it (an answer without end)");
  if (!ending.exited) {
    const std::string fault =
        "the compound-file reader failed on it (signal " + std::to_string(ending.signal) + ")";
    return ending.signal == SIGKILL ? notRead(fault) : failed(fault);
  }
  if (ending.code == kReaderNoCompoundFile) return failed("it is not a compound file");
  if (ending.code != 0)
    return notRead("the compound-file reader failed (exit code " + std::to_string(ending.code) +
                   ")");
  std::optional<CompoundElement> tree =
      decodeCompoundTree(answer, kMaxCompoundEntries, kMaxStorageDepth);
  if (!tree) return failed("the compound-file reader failed on it");
  return {std::move(tree), {}, true};
}

}  // namespace tuner
