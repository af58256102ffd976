// Helper processes: vfork, descriptors, limits and exec, output read by poll against a monotonic
// deadline that covers the child's whole life, kill and reap.
//
// The limits must hold before the helper reads a byte, so they are set in the child between vfork
// and exec (posix_spawn has no way to set them; setting them on the child's pid after it started
// would leave it a moment without them; a helper setting its own would trust the parsing program
// to do it first). vfork rather than fork, as posix_spawn does it: the child borrows this
// process's memory until it execs, so starting it costs the same however large this program is
// (fork copies the page tables and makes every page copy-on-write: tens of milliseconds for a few
// hundred MB) and needs no commit of a copy. Between vfork and exec the child therefore makes
// plain system calls only (setrlimit is one, with no lock and no allocation) on what was made
// before, and changes nothing of the parent's but the one word that tells why it failed.
#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/file_descriptor.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVLO_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TAVLO_SHADOW_MEMORY 1
#endif
#endif

extern char** environ;

namespace tavlo {

namespace {

// A larger pipe lets a long answer come in fewer turns of the two processes.
constexpr int kPipeSize = 1 << 20;
constexpr size_t kReadSize = 1 << 20;
// At its soft limit of processor time the kernel sends the child SIGXCPU, which ends it unless it
// catches the signal; this much later, at the hard limit, SIGKILL.
constexpr rlim_t kCpuGraceSeconds = 1;
// How often the end of a child that has closed its output is looked for when the system gives no
// process descriptor to wait on.
constexpr int kEndPollMs = 10;
constexpr rlimit kNoCoreFile{0, 0};

// The limit asked for, within the hard limit that this process has (and cannot raise).
rlimit limitWithin(int resource, rlim_t soft, rlim_t hard) {
  rlimit now{};
  if (::getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY) {
    soft = std::min(soft, now.rlim_max);
    hard = std::min(hard, now.rlim_max);
  }
  return {soft, hard};
}

// What the child does between vfork and exec, all of it made before the vfork.
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  // -1: /dev/null.
  int input;
  int output;
  // Above the highest descriptor this process may have: where closing them one by one ends on a
  // system without close_range.
  int descriptorEnd;
  rlimit cpu;
  bool limitMemory;
  rlimit memory;
  // The signal mask to run the program with.
  sigset_t mask;
  // Set by the child: the errno of the step that failed before it could exec.
  int startError;
};

// Makes target a copy of fd that stays open across exec.
bool placeAt(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

bool openAt(const char* path, int flags, int target) {
  const int fd = ::open(path, flags);
  if (fd < 0) return false;
  if (fd == target) return true;
  const bool placed = ::dup2(fd, target) == target;
  ::close(fd);
  return placed;
}

// Closes every descriptor from 3 up.
bool closeFromThree(int descriptorEnd) {
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return true;
  if (errno != ENOSYS) return false;
  for (int fd = 3; fd < descriptorEnd; ++fd)
    ::close(fd);
  return true;
}

[[noreturn]] void execChild(ChildSetup& setup) {
  // This program's signal handlers must not run in the child: each caught signal goes back to
  // its default before the mask (all blocked around the vfork) is lifted. SIGXCPU ends the child
  // at its limit even where this program ignores it.
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction action {};
    if (::sigaction(number, nullptr, &action) != 0) continue;
    if (number == SIGXCPU || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)) {
      action = {};
      action.sa_handler = SIG_DFL;
      ::sigaction(number, &action, nullptr);
    }
  }
  const bool ready =
      (setup.input >= 0 ? placeAt(setup.input, STDIN_FILENO)
                        : openAt("/dev/null", O_RDONLY, STDIN_FILENO)) &&
      placeAt(setup.output, STDOUT_FILENO) && openAt("/dev/null", O_WRONLY, STDERR_FILENO) &&
      closeFromThree(setup.descriptorEnd) && ::setrlimit(RLIMIT_CORE, &kNoCoreFile) == 0 &&
      ::setrlimit(RLIMIT_CPU, &setup.cpu) == 0 &&
      (!setup.limitMemory || ::setrlimit(RLIMIT_AS, &setup.memory) == 0) &&
      ::sigprocmask(SIG_SETMASK, &setup.mask, nullptr) == 0;
  if (ready) ::execve(setup.program, setup.argv, setup.envp);
  setup.startError = errno;
  ::_exit(127);
}

// Starts the child; its pid, or -1 (errno says why). The parent goes on once the child has
// execed or exited.
pid_t startChild(ChildSetup& setup) {
  const pid_t pid = ::vfork();
  if (pid == 0) execChild(setup);
  return pid;
}

// A descriptor that becomes readable when the child ends; -1 on a system without them. (Debian
// 12's C library declares pidfd_open without C linkage, so it is called as a system call.)
int processDescriptor(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Whether the child has ended, without reaping it.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// A started child: killed and reaped on every way out of runHelperProgram, an exception included,
// unless it was reaped before.
class StartedChild {
 public:
  explicit StartedChild(pid_t pid) : pid_(pid) {}
  ~StartedChild() {
    if (pid_ <= 0) return;
    // A child that has ended already waits as a zombie: the signal does nothing to it.
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;

  pid_t pid() const { return pid_; }
  void kill() const { ::kill(pid_, SIGKILL); }

  // Waits for its end and records it in the outcome (unless the outcome says already that it was
  // killed): the exit code, the signal, or that it used up its processor time.
  void reap(rlim_t cpuSeconds, HelperOutcome& outcome) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (outcome.timedOut || outcome.tooMuchOutput) return;
    if (WIFEXITED(status)) {
      outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      const int ending = WTERMSIG(status);
      // Ended at its limit of processor time: SIGXCPU, or SIGKILL for a child that caught it.
      const int64_t usedSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
      if (ending == SIGXCPU ||
          (ending == SIGKILL && usedSeconds >= static_cast<int64_t>(cpuSeconds)))
        outcome.timedOut = true;
      else
        outcome.signal = ending;
    }
  }

 private:
  pid_t pid_;
};

}  // namespace

bool helperMemoryIsLimited() {
#ifdef TAVLO_SHADOW_MEMORY
  return false;
#else
  return true;
#endif
}

HelperOutcome runHelperProgram(const std::string& program, const std::vector<std::string>& args,
                               std::optional<int> input, const HelperLimits& limits) {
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
  // Made before the child starts (an allocation that fails here leaves no child), its pages taken
  // only as far as the output fills them.
  const std::unique_ptr<char[]> buffer(new char[kReadSize]);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const auto deadlineSeconds = (limits.deadline.count() + 999) / 1000;
  const rlim_t cpuSeconds = static_cast<rlim_t>(std::max<int64_t>(deadlineSeconds, 1));
  ChildSetup setup{};
  setup.program = program.c_str();
  setup.argv = argv.data();
  setup.envp = environ;
  setup.input = input.value_or(-1);
  setup.output = writeEnd.get();
  rlimit descriptors{};
  setup.descriptorEnd = ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 &&
                                descriptors.rlim_cur != RLIM_INFINITY &&
                                descriptors.rlim_cur <= 1 << 20
                            ? static_cast<int>(descriptors.rlim_cur)
                            : 1 << 20;
  setup.cpu = limitWithin(RLIMIT_CPU, cpuSeconds, cpuSeconds + kCpuGraceSeconds);
  setup.limitMemory = helperMemoryIsLimited();
  setup.memory = limitWithin(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);

  // No signal reaches the child before its handlers are back to their defaults (a handler of this
  // program run in the child would run on the parent's memory).
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &setup.mask);
  const pid_t pid = startChild(setup);
  const int startError = pid < 0 ? errno : setup.startError;
  ::pthread_sigmask(SIG_SETMASK, &setup.mask, nullptr);
  StartedChild child(pid);
  writeEnd.reset();
  if (pid < 0 || startError != 0) {
    outcome.startFailure = HelperStartFailure{HelperStartFailure::Step::Spawn, startError};
    return outcome;
  }

  // Wakes the wait below when the child ends (-1 on a system without process descriptors: then
  // its end is looked for on a short tick).
  const FileDescriptor childEnd(processDescriptor(pid));
  const auto end = std::chrono::steady_clock::now() + limits.deadline;
  bool outputOpen = true;
  bool ended = false;
  bool watched = true;
  for (;;) {
    ended = ended || hasEnded(pid);
    if (ended && !outputOpen) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    pollfd waitFor[2] = {{outputOpen ? readEnd.get() : -1, POLLIN, 0},
                         {ended ? -1 : childEnd.get(), POLLIN, 0}};
    const int tick = !outputOpen && childEnd.get() < 0 ? kEndPollMs : 1000;
    const int ready = ::poll(waitFor, 2, static_cast<int>(std::min<int64_t>(left.count(), tick)));
    if (ready < 0 && errno != EINTR) {
      // The child can no longer be watched within its deadline.
      watched = false;
      break;
    }
    if (ready <= 0 || waitFor[0].revents == 0) continue;
    const ssize_t n = ::read(readEnd.get(), buffer.get(), kReadSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outputOpen = false;
      readEnd.reset();
      continue;
    }
    if (outcome.output.size() + static_cast<size_t>(n) > limits.outputBytes) {
      outcome.tooMuchOutput = true;
      break;
    }
    outcome.output.append(buffer.get(), static_cast<size_t>(n));
  }
  if (outcome.timedOut || outcome.tooMuchOutput || !watched) child.kill();
  readEnd.reset();
  child.reap(cpuSeconds, outcome);
  return outcome;
}

}  // namespace tavlo
