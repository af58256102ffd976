/*
 * Exercises the headless UI services through the shared uiServices() handle and reads back the
 * calls they recorded. Queued answers are used up one by one; without one, a message box gives its
 * first button and the other requests give nothing. The installed services are shared state, so
 * each test ends by setting null.
 */
#include "platform/headless_ui_services.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(HeadlessUiServicesTest, RecordsCallsAndAnswersFromItsScript) {
  auto ui = std::make_shared<HeadlessUiServices>();
  setUiServices(ui);
  ui->queueMessageAnswer(MessageAnswer::No);
  EXPECT_EQ(
      uiServices()->messageBox("Save?", "Tavlo", MessageButtons::YesNo, MessageIcon::Question),
      MessageAnswer::No);
  EXPECT_EQ(uiServices()->messageBox("Again?", "Tavlo", MessageButtons::RetryCancel,
                                     MessageIcon::Exclamation),
            MessageAnswer::Retry)
      << "without a queued answer the first button answers";
  ui->queueInput(std::string("42"));
  EXPECT_EQ(uiServices()->inputBox("Value", "Input", "0"), "42");
  EXPECT_FALSE(uiServices()->inputBox("Value", "Input", "0"));
  EXPECT_FALSE(uiServices()->openFileName({"Open", "/tmp", "", "Programs|*.mmp"}));
  EXPECT_EQ(uiServices()->startProcess("/bin/true", {}), nullptr);
  ui->queueProcessExit(3);
  auto process = uiServices()->startProcess("tuner", {"-x"});
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->exitCode(), 3);
  uiServices()->playSoundLooping("/data/tavlo.wav");
  uiServices()->stopSound();

  const auto calls = ui->calls();
  // Two message boxes, two input boxes, one file dialog, two process starts and two sound calls.
  // Requests that got no answer are recorded too; queueing is not.
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[7].kind, "playSoundLooping");
  EXPECT_EQ(calls[7].text, "/data/tavlo.wav");
  EXPECT_EQ(calls[8].kind, "stopSound");
  EXPECT_EQ(calls[0].kind, "messageBox");
  EXPECT_EQ(calls[0].text, "Save?");
  EXPECT_EQ(calls[1].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_EQ(calls[6].args, std::vector<std::string>{"-x"});
  setUiServices(nullptr);
}

TEST(UiServicesTest, AHandleKeepsItsServicesWhileOthersAreInstalled) {
  auto first = std::make_shared<HeadlessUiServices>();
  setUiServices(first);
  const std::shared_ptr<UiServices> held = uiServices();
  auto second = std::make_shared<HeadlessUiServices>();
  setUiServices(second);
  // From here on the held handle alone keeps the first services alive.
  first.reset();
  // The replaced services are still whole: the call reaches them, not the new ones.
  held->messageBox("Late", "Tavlo", MessageButtons::Ok, MessageIcon::None);
  EXPECT_EQ(static_cast<HeadlessUiServices&>(*held).calls().size(), 1u);
  EXPECT_TRUE(second->calls().empty());
  EXPECT_EQ(uiServices(), second);
  setUiServices(nullptr);
  // The test still owns the second services, so their address cannot be reused and the comparison
  // is a real one.
  EXPECT_NE(uiServices(), second) << "null puts headless services back";
  EXPECT_NE(uiServices(), nullptr);
}

}  // namespace
}  // namespace tavlo
