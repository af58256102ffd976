// Helper programs run as child processes: their output up to a limit, how they ended, their
// input from a descriptor or /dev/null and no other descriptor, the deadline over their whole
// life, their limits of memory and processor time in force from their start, no core file, and
// no child left behind on any way out.
#include "platform/helper_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>

#include "platform/file_descriptor.h"
#include "testsupport/child_processes.h"

namespace tavlo {
namespace {

constexpr std::chrono::milliseconds kDeadline{10000};
constexpr uint64_t kMemoryLimit = uint64_t{1} << 30;

HelperOutcome runShell(const std::string& script, std::optional<int> input = std::nullopt,
                       size_t outputLimit = 1 << 20, std::chrono::milliseconds deadline = kDeadline,
                       std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"-c", script, "sh"};
  args.insert(args.end(), extra.begin(), extra.end());
  return runHelperProgram("/bin/sh", args, input, {deadline, outputLimit, kMemoryLimit});
}

TEST(HelperProcessTest, TellsHowTheProgramEnded) {
  const struct {
    const char* script;
    std::optional<int> exitCode;
    std::optional<int> signal;
    std::string output;
  } cases[] = {
      {"echo out; echo errors >&2", 0, std::nullopt, "out\n"},
      {"printf partial; exit 3", 3, std::nullopt, "partial"},
      {"kill -SEGV $$", std::nullopt, SIGSEGV, ""},
      {"kill -KILL $$", std::nullopt, SIGKILL, ""},
  };
  for (const auto& c : cases) {
    const HelperOutcome outcome = runShell(c.script);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.script;
    EXPECT_EQ(outcome.signal, c.signal) << c.script;
    EXPECT_EQ(outcome.output, c.output) << c.script;
    EXPECT_FALSE(outcome.timedOut || outcome.tooMuchOutput || outcome.startFailure) << c.script;
  }
}

TEST(HelperProcessTest, PassesTheArgumentsAsTheyStand) {
  const HelperOutcome outcome =
      runShell("printf '%s|' \"$@\"", std::nullopt, 1 << 20, kDeadline, {"a b", "$HOME", "*;"});
  EXPECT_EQ(outcome.output, "a b|$HOME|*;|");
}

TEST(HelperProcessTest, ReadsItsInputFromTheDescriptorElseFromDevNull) {
  EXPECT_EQ(runShell("cat; echo end").output, "end\n");
  // More than a pipe holds by default, so the answer comes in several reads.
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + i / 4096);
  FileDescriptor input(::memfd_create("helper-input", MFD_CLOEXEC));
  ASSERT_GE(input.get(), 0);
  ASSERT_EQ(::write(input.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::lseek(input.get(), 0, SEEK_SET), 0);
  const HelperOutcome outcome = runShell("exec cat", input.get(), bytes.size());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_FALSE(outcome.tooMuchOutput);
  EXPECT_TRUE(outcome.output == bytes) << outcome.output.size();
}

TEST(HelperProcessTest, KillsAProgramThatWritesTooMuchOrRunsTooLong) {
  // Exactly the limit is taken; one byte more is too much.
  EXPECT_EQ(runShell("printf 12345", std::nullopt, 5).output, "12345");
  const HelperOutcome over = runShell("printf 12345", std::nullopt, 4);
  EXPECT_TRUE(over.tooMuchOutput);
  EXPECT_FALSE(over.exitCode);

  const HelperOutcome flood = runShell("exec cat /dev/zero", std::nullopt, 1000);
  EXPECT_TRUE(flood.tooMuchOutput);
  EXPECT_FALSE(flood.exitCode || flood.signal);

  const HelperOutcome hang =
      runShell("echo started; exec sleep 60", std::nullopt, 1 << 20, std::chrono::milliseconds(50));
  EXPECT_TRUE(hang.timedOut);
  EXPECT_FALSE(hang.exitCode || hang.signal);
  EXPECT_EQ(hang.output, "started\n");
}

TEST(HelperProcessTest, TheDeadlineCoversAProgramThatClosedItsOutput) {
  const auto start = std::chrono::steady_clock::now();
  const HelperOutcome outcome = runShell("echo $$; exec >&-; exec sleep 60", std::nullopt, 1 << 20,
                                         std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_FALSE(outcome.exitCode || outcome.signal);
  // Killed and reaped: not even a zombie is left of it.
  ASSERT_FALSE(outcome.output.empty());
  const pid_t pid = std::stoi(outcome.output);
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  // One that ends after closing its output is waited for.
  const HelperOutcome late = runShell("exec >&-; sleep 0.1; exit 4");
  EXPECT_EQ(late.exitCode, 4);
  EXPECT_FALSE(late.timedOut);
}

TEST(HelperProcessTest, TheLimitsOfMemoryAndProcessorTimeHoldFromTheStart) {
  // Processor time: the deadline's seconds, rounded up, and one more before SIGKILL.
  const HelperOutcome limits = runShell("ulimit -t; ulimit -H -t; ulimit -v", std::nullopt, 1 << 20,
                                        std::chrono::milliseconds(2500));
  const std::string memory =
      helperMemoryIsLimited() ? std::to_string(kMemoryLimit >> 10) : "unlimited";
  EXPECT_EQ(limits.output, "3\n4\n" + memory + "\n");

  // An allocation beyond the memory limit fails in the program; one within it does not.
  const auto allocate = [](uint64_t bytes) {
    return runHelperProgram(
        "/usr/bin/python3",
        {"-c", "import sys; bytearray(int(sys.argv[1]))", std::to_string(bytes)}, std::nullopt,
        {kDeadline, 1 << 20, uint64_t{256} << 20});
  };
  EXPECT_EQ(allocate(uint64_t{64} << 20).exitCode, 0);
  // The sanitizer builds set no memory limit (helperMemoryIsLimited): there the program would
  // take the whole gigabyte.
  if (helperMemoryIsLimited()) {
    EXPECT_EQ(allocate(uint64_t{1} << 30).exitCode, 1);
  }

  // A program ended at its limit of processor time has run too long.
  const HelperOutcome spent = runShell("kill -XCPU $$");
  EXPECT_TRUE(spent.timedOut);
  EXPECT_FALSE(spent.exitCode || spent.signal);
}

// The program sees its input, its output and /dev/null as its errors, nothing else: not a
// descriptor that this process holds open across exec (as one inherited from the shell that
// started the program would be). And it may write no core file.
TEST(HelperProcessTest, TheProgramGetsNoOtherDescriptorAndNoCoreFile) {
  const FileDescriptor held(::open("/dev/null", O_RDONLY));
  ASSERT_GE(held.get(), 0);
  const FileDescriptor heldHigh(::fcntl(held.get(), F_DUPFD, 200));
  ASSERT_GE(heldHigh.get(), 200);
  ASSERT_EQ(::fcntl(heldHigh.get(), F_GETFD) & FD_CLOEXEC, 0);
  // ls lists the shell's descriptors, not its own.
  const HelperOutcome outcome = runShell("ls /proc/$$/fd; ulimit -c; ulimit -H -c");
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output, "0\n1\n2\n0\n0\n");
}

// An exception while the output is read (here the allocation of a growing output fails in a
// process whose address space ends 64 MiB above what it holds) leaves no child behind, neither
// running nor as a zombie.
TEST(HelperProcessTest, AnExceptionWhileReadingLeavesNoChildBehind) {
  if (!helperMemoryIsLimited())
    GTEST_SKIP() << "the sanitizer builds cannot run under a limit of their address space";
  const pid_t tester = ::fork();
  ASSERT_GE(tester, 0);
  if (tester == 0) {
    // 0: the exception came and no child is left; 1: no exception; 2: a child is left.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t addressSpace = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE);
    const rlimit limit{addressSpace + (rlim_t{64} << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    int status = 1;
    try {
      runShell("exec cat /dev/zero", std::nullopt, std::numeric_limits<size_t>::max());
    } catch (const std::bad_alloc&) {
      status = testing::childProcesses().empty() ? 0 : 2;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(tester, &status, 0), tester);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HelperProcessTest, SaysWhyAProgramCannotBeStarted) {
  const HelperOutcome outcome =
      runHelperProgram("/nonexistent/helper", {}, std::nullopt, {kDeadline, 1 << 20, kMemoryLimit});
  ASSERT_TRUE(outcome.startFailure);
  EXPECT_EQ(outcome.startFailure->step, HelperStartFailure::Step::Spawn);
  EXPECT_EQ(outcome.startFailure->error, ENOENT);
  EXPECT_FALSE(outcome.exitCode || outcome.signal || outcome.timedOut);
}

}  // namespace
}  // namespace tavlo
