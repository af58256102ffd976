// Helper processes: posix_spawn with pipes, poll against a monotonic deadline, kill and reap.
#include "library/import/helper_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace korrin {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

void reap(pid_t pid, HelperOutcome& outcome) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && !outcome.timedOut && !outcome.tooMuchOutput) {
    outcome.exitCode = WEXITSTATUS(status);
  }
}

}  // namespace

HelperOutcome runHelperProgram(const std::string& program, const std::vector<std::string>& args,
                               std::chrono::milliseconds deadline, size_t outputLimit) {
  HelperOutcome outcome;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    outcome.startFailure = std::strerror(errno);
    return outcome;
  }
  Descriptor readEnd(fds[0]);
  Descriptor writeEnd(fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  writeEnd.reset();
  if (spawned != 0) {
    outcome.startFailure = std::strerror(spawned);
    return outcome;
  }

  const auto end = std::chrono::steady_clock::now() + deadline;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    pollfd waitFor{readEnd.get(), POLLIN, 0};
    const int ready = ::poll(&waitFor, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (outcome.output.size() + static_cast<size_t>(n) > outputLimit) {
      outcome.tooMuchOutput = true;
      break;
    }
    outcome.output.append(buffer, static_cast<size_t>(n));
  }
  if (outcome.timedOut || outcome.tooMuchOutput) ::kill(pid, SIGKILL);
  readEnd.reset();
  reap(pid, outcome);
  return outcome;
}

std::string helperProgramPath(const std::string& name) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&helperProgramPath), &info) == 0 || !info.dli_fname) {
    return name;
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  const std::filesystem::path folder =
      (error ? std::filesystem::path(info.dli_fname) : library).parent_path();
  // In a build tree the helpers sit beside the library; an installed library finds them in the
  // install's folder of helper programs.
  const std::filesystem::path beside = folder / name;
  const std::filesystem::path installed =
      (folder / TAVLO_LIBEXECDIR_FROM_LIBDIR / name).lexically_normal();
  if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
    return installed.string();
  return beside.string();
}

}  // namespace korrin
