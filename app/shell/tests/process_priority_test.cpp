// Priority classes on nice values: the table through a recording seam, and the system's own
// calls on a child process (never on the test process).
#include <gtest/gtest.h>

#include <QProcess>

#include "app/shell/process_priority.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::RecordingPriorities;

// The recorder keeps the last nice value and every call, so each row checks the value written, the
// process addressed and the class read back from it.
TEST(ProcessPriority, EachClassIsSetAndReadBack) {
  const struct {
    int32_t priorityClass;
    int nice;
  } table[] = {{PriorityClass::IDLE, 19},
               {PriorityClass::BELOW_NORMAL, 10},
               {PriorityClass::NORMAL, 0},
               {PriorityClass::ABOVE_NORMAL, -5},
               {PriorityClass::HIGH, -10}};
  auto system = std::make_shared<RecordingPriorities>();
  setPrioritySystem(system);
  for (const auto& row : table) {
    SCOPED_TRACE(row.priorityClass);
    EXPECT_EQ(setProcessPriority(0, nullptr, row.priorityClass), row.priorityClass);
    EXPECT_EQ(system->nice, row.nice);
    EXPECT_EQ(system->calls.back().first, 4242);  // process 0: this process
    EXPECT_EQ(getProcessPriority(0, nullptr), row.priorityClass);
  }
  // The priority system is shared by the whole process; null puts the real calls back for later
  // tests.
  setPrioritySystem(nullptr);
}

TEST(ProcessPriority, ARefusedRaiseOrAnUnknownClassLeavesTheClass) {
  auto system = std::make_shared<RecordingPriorities>();
  // Nice 10 is BELOW_NORMAL, so HIGH at -10 counts as a raise: a lower nice value means a higher
  // priority.
  system->nice = 10;
  system->refuseRaises = true;
  setPrioritySystem(system);
  // The result is the class in force afterwards, not the one asked for.
  EXPECT_EQ(setProcessPriority(0, nullptr, PriorityClass::HIGH), PriorityClass::BELOW_NORMAL);
  EXPECT_EQ(system->calls.size(), 1u);
  EXPECT_EQ(setProcessPriority(0, nullptr, 256), PriorityClass::BELOW_NORMAL);  // real time
  EXPECT_EQ(setProcessPriority(0, nullptr, 1), PriorityClass::BELOW_NORMAL);
  // Still one call, the refused raise: an unknown class is turned away before the system is asked.
  EXPECT_EQ(system->calls.size(), 1u);
  // Lowering is allowed.
  EXPECT_EQ(setProcessPriority(0, nullptr, PriorityClass::IDLE), PriorityClass::IDLE);
  setPrioritySystem(nullptr);
}

TEST(ProcessPriority, NiceValuesFallInTheNearestClass) {
  // The rows sit on both sides of each boundary, halfway between the set values. Between 19 and 10
  // that is 14.5, so 15 is IDLE and 14 BELOW_NORMAL; the tie at 5 goes to BELOW_NORMAL.
  const std::pair<int, int32_t> table[] = {
      {19, PriorityClass::IDLE},         {15, PriorityClass::IDLE},
      {14, PriorityClass::BELOW_NORMAL}, {5, PriorityClass::BELOW_NORMAL},
      {4, PriorityClass::NORMAL},        {-2, PriorityClass::NORMAL},
      {-3, PriorityClass::ABOVE_NORMAL}, {-7, PriorityClass::ABOVE_NORMAL},
      {-8, PriorityClass::HIGH},         {-20, PriorityClass::HIGH}};
  for (const auto& [nice, priorityClass] : table)
    EXPECT_EQ(priorityClassOfNice(nice), priorityClass) << nice;
}

TEST(ProcessPriority, TheSystemCallsReniceAnotherProcess) {
  QProcess child;
  child.start("sleep", {"30"});
  ASSERT_TRUE(child.waitForStarted(10000));
  const auto pid = static_cast<int32_t>(child.processId());
  setPrioritySystem(nullptr);
  // Both changes only raise the nice value, which needs no privileges.
  EXPECT_EQ(setProcessPriority(pid, nullptr, PriorityClass::BELOW_NORMAL),
            PriorityClass::BELOW_NORMAL);
  EXPECT_EQ(systemPriorities()->niceOf(pid), 10);
  EXPECT_EQ(setProcessPriority(pid, nullptr, PriorityClass::IDLE), PriorityClass::IDLE);
  EXPECT_EQ(getProcessPriority(pid, nullptr), PriorityClass::IDLE);
  child.kill();
  // Waiting also reaps the child; until then the killed process keeps its pid and could still be
  // read.
  child.waitForFinished(10000);
  // A process that is gone cannot be read.
  EXPECT_EQ(getProcessPriority(pid, nullptr), 0);
}

}  // namespace
}  // namespace tavlo::shell
