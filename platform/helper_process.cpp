// Helper processes: posix_spawn with pipes, poll against a monotonic deadline, kill and reap.
#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/file_descriptor.h"

extern char** environ;

namespace tavlo {

namespace {

// A larger pipe lets a long answer come in fewer turns of the two processes.
constexpr int kPipeSize = 1 << 20;
constexpr size_t kReadSize = 1 << 20;

void reap(pid_t pid, HelperOutcome& outcome) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (outcome.timedOut || outcome.tooMuchOutput) return;
  if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
}

}  // namespace

HelperOutcome runHelperProgram(const std::string& program, const std::vector<std::string>& args,
                               std::optional<int> input, std::chrono::milliseconds deadline,
                               size_t outputLimit) {
  HelperOutcome outcome;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    outcome.startFailure = HelperStartFailure{HelperStartFailure::Step::Pipe, errno};
    return outcome;
  }
  FileDescriptor readEnd(fds[0]);
  FileDescriptor writeEnd(fds[1]);
  // Best effort: the default size serves too.
  ::fcntl(readEnd.get(), F_SETPIPE_SZ, kPipeSize);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, *input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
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
    outcome.startFailure = HelperStartFailure{HelperStartFailure::Step::Spawn, spawned};
    return outcome;
  }

  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string buffer(kReadSize, '\0');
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
    const ssize_t n = ::read(readEnd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (outcome.output.size() + static_cast<size_t>(n) > outputLimit) {
      outcome.tooMuchOutput = true;
      break;
    }
    outcome.output.append(buffer.data(), static_cast<size_t>(n));
  }
  if (outcome.timedOut || outcome.tooMuchOutput) ::kill(pid, SIGKILL);
  readEnd.reset();
  reap(pid, outcome);
  return outcome;
}

}  // namespace tavlo
