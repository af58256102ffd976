// Registered window messages: one number per name in the process, and the recorder that tests
// read broadcasts and posts through.
#include <gtest/gtest.h>

#include "platform/window_messages.h"

namespace tavlo {
namespace {

using Kind = WindowMessageCall::Kind;

// Message numbers are checked against 0xC000, the start of the range Windows keeps for registered
// messages, and never against fixed values, since a number depends on what the process registered
// before.
TEST(WindowMessagesTest, OneNumberPerNameWithoutRegardToCase) {
  const uint32_t suspend = registerWindowMessage("TestSuspendMsg");
  EXPECT_GE(suspend, 0xC000u);
  EXPECT_EQ(registerWindowMessage("testsuspendmsg"), suspend);
  const uint32_t resume = registerWindowMessage("TestResumeMsg");
  EXPECT_NE(resume, suspend);
  EXPECT_GE(resume, 0xC000u);
  // The second registration in lower case leaves the stored name alone: the first spelling is
  // kept.
  EXPECT_EQ(windowMessageName(suspend), "TestSuspendMsg");
  // Zero stands for no message in both directions: an empty name gets it, and it has no name.
  EXPECT_EQ(registerWindowMessage(""), 0u);
  EXPECT_EQ(windowMessageName(0), "");
}

TEST(WindowMessagesTest, TheInnermostRecorderSeesEveryCallInOrder) {
  const uint32_t focus = registerWindowMessage("TestFocusMsg");
  broadcastWindowMessage(focus);  // nobody records: nothing happens
  WindowMessageRecorder outer;
  std::vector<std::string> seen;
  {
    WindowMessageRecorder inner;
    inner.onCall([&](const WindowMessageCall& call) { seen.push_back(call.name); });
    // Registering a known name again is still recorded, as calls[0].
    EXPECT_EQ(registerWindowMessage("TestFocusMsg"), focus);
    postWindowMessage(focus, 1, -2);
    broadcastWindowMessage(focus);
    // This number was not registered here, so its call carries an empty name.
    broadcastWindowMessage(0x1234);
    const std::vector<WindowMessageCall> calls = inner.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Kind::Register);
    EXPECT_EQ(calls[1].kind, Kind::Post);
    EXPECT_EQ(calls[1].wParam, 1u);
    EXPECT_EQ(calls[1].lParam, -2);
    EXPECT_EQ(calls[2].kind, Kind::Broadcast);
    EXPECT_EQ(calls[3].message, 0x1234u);
    // Four calls give three names, because the Register call is left out of sentNames.
    EXPECT_EQ(inner.sentNames(), (std::vector<std::string>{"TestFocusMsg", "TestFocusMsg", ""}));
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_TRUE(outer.calls().empty());
  // With inner gone, outer records again.
  broadcastWindowMessage(focus);
  EXPECT_EQ(outer.sentNames(), std::vector<std::string>{"TestFocusMsg"});
}

}  // namespace
}  // namespace tavlo
