// Teaching a path by hand on the motor-chain emulator: the press switches the servos off and arms
// the teach timer, every tick adds where the motors stand to the path chosen at the press (the
// test moves the emulated motors between ticks and runs the ticks itself), and what ends
// teaching: the release, the path's deletion, a chain that stops answering.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/teach/tests/dataset_run_fixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/streamed_run.h"

namespace tavlo::testing {
namespace {

// The points of path 10 ("Line"), in order: "x|y" per row.
std::string linePoints(RunWindowFixture& fx) {
  return fx.sql("SELECT p1 || '|' || p2 FROM Node WHERE pathKey = 10 ORDER BY orderNumber;");
}

void moveMotors(MotorChainEmulator& chain, int32_t x, int32_t y) {
  chain.updateMotor(1, [x](EmulatedMotor& motor) { motor.position = x; });
  chain.updateMotor(2, [y](EmulatedMotor& motor) { motor.position = y; });
}

bool pressTeach(RunWindowFixture& fx) {
  QAction& button = fx.button("teachPath");
  button.trigger();
  return button.isChecked();
}

constexpr const char* kFivePoints = "0|0\n1000|0\n2000|1000\n3000|1000\n4000|2000\n";

TEST(TeachPath, PressedOnALinearPathTheHandPushedPositionsJoinThatPath) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  MotorChainEmulator& chain = fx.shell().chain();
  fx.select("10path");
  chain.clearReceived();
  ASSERT_TRUE(pressTeach(fx));
  // Every motor's servo goes off, and the timer ticks four times a second.
  EXPECT_NE(chain.receivedBytes().find("OFF"), std::string::npos) << chain.receivedBytes();
  for (int m = 1; m <= 2; ++m)
    EXPECT_NE(chain.motor(m).statusBits & (1 << 7), 0) << "motor " << m << " still has its servo";
  EXPECT_TRUE(fx.window().teachTimer().isActive());
  EXPECT_EQ(fx.window().teachTimer().interval(), 250);
  // The test runs the ticks itself.
  fx.window().teachTimer().stop();

  moveMotors(chain, 4500, 2500);
  fx.window().teachTick();
  moveMotors(chain, 5000, 2600);
  fx.window().teachTick();
  EXPECT_EQ(linePoints(fx), std::string(kFivePoints) + "4500|2500\n5000|2600\n");
  QTreeWidgetItem* pathItem = fx.tree().itemByKey("10path");
  ASSERT_NE(pathItem, nullptr);
  EXPECT_EQ(pathItem->childCount(), 7);

  // Standing still adds nothing and says so every tick.
  fx.log().clear();
  fx.window().teachTick();
  fx.window().teachTick();
  EXPECT_EQ(
      fx.log().containing("Removed the duplicate node being added to the path -> Line").size(), 2u);
  EXPECT_EQ(pathItem->childCount(), 7);

  // Another point clicked meanwhile keeps its coordinates; the taught path grows.
  fx.select("3node");
  moveMotors(chain, 5500, 2700);
  fx.window().teachTick();
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 3;"), "4000|8000\n");
  EXPECT_EQ(linePoints(fx), std::string(kFivePoints) + "4500|2500\n5000|2600\n5500|2700\n");
  pathItem->setCheckState(0, Qt::Checked);
  fx.select("10path");
  keepScreenshot(fx.window(), "datasets-teaching");

  // Released: no more points, and the servos stay off.
  fx.button("teachPath").trigger();
  EXPECT_FALSE(fx.button("teachPath").isChecked());
  EXPECT_FALSE(fx.window().isTeaching());
  EXPECT_FALSE(fx.window().teachTimer().isActive());
  chain.clearReceived();
  moveMotors(chain, 6000, 3000);
  fx.window().teachTick();
  EXPECT_EQ(linePoints(fx), std::string(kFivePoints) + "4500|2500\n5000|2600\n5500|2700\n");
  EXPECT_EQ(chain.receivedBytes(), "");
}

TEST(TeachPath, WithoutALinearPathTheButtonSaysWhyOrTeachesNothing) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  struct Case {
    const char* key;  // "" nothing selected
    const char* text;
    const char* title;
    bool pressed;
  };
  const Case cases[] = {
      {"", "Choose the path first", "Path missing!", false},
      {"3node", "Choose the path first", "Path missing!", false},
      {"11path", "Teach path is applicable only to the Linear Path type", "Wrong path type!",
       false},
      {"12path", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (*c.key)
      fx.select(c.key);
    else
      fx.tree().clearSelection();
    fx.ui().clearCalls();
    fx.shell().chain().clearReceived();
    EXPECT_EQ(pressTeach(fx), c.pressed);
    const auto boxes = fx.ui().calls("messageBox");
    if (c.text) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].title, c.title);
      EXPECT_EQ(boxes[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_FALSE(fx.window().teachTimer().isActive());
    EXPECT_EQ(fx.shell().chain().receivedBytes().find("OFF"), std::string::npos);
    if (c.pressed) fx.button("teachPath").trigger();
  }
}

TEST(TeachPath, DeletingTheTaughtPathEndsTeaching) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  fx.select("10path");
  ASSERT_TRUE(pressTeach(fx));
  fx.window().teachTimer().stop();
  fx.ui().queueMessageAnswer(tavlo::MessageAnswer::Yes);
  fx.button("deleteSelected").trigger();
  ASSERT_EQ(fx.tree().itemByKey("10path"), nullptr);
  fx.window().teachTick();
  EXPECT_FALSE(fx.window().isTeaching());
  EXPECT_FALSE(fx.button("teachPath").isChecked());
  EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Node WHERE pathKey = 10;"), "0\n");
}

TEST(TeachPath, ATickDuringAStreamingRunReadsAndAddsNothing) {
  RunWindowFixture fx({.motors = 3, .emulated = true});
  fx.select("10path");
  ASSERT_TRUE(pressTeach(fx));
  fx.window().teachTimer().stop();
  const std::string before = linePoints(fx);
  const bool streamed = duringAStreamedRun(fx.slides(), fx.shell().chain(), [&] {
    fx.window().teachTick();
    fx.window().teachTick();
  });
  ASSERT_TRUE(streamed);
  EXPECT_EQ(linePoints(fx), before);
  // A read refused by the link would have ended teaching with an Error line.
  EXPECT_TRUE(fx.window().isTeaching());
  EXPECT_TRUE(fx.errors("Can't teach the path").empty());
}

TEST(TeachPath, AChainThatStopsAnsweringEndsTeachingWithOneErrorLine) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  MotorChainEmulator& chain = fx.shell().chain();
  fx.select("10path");
  ASSERT_TRUE(pressTeach(fx));
  for (int m = 1; m <= 2; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.mute = true; });
  // The timer's own tick, bounded.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fx.window().isTeaching(); }, 60000));
  EXPECT_FALSE(fx.button("teachPath").isChecked());
  EXPECT_FALSE(fx.window().teachTimer().isActive());
  EXPECT_EQ(fx.errors("Can't teach the path -> ").size(), 1u);
  EXPECT_EQ(linePoints(fx), kFivePoints);
  EXPECT_TRUE(fx.ui().calls("messageBox").empty());
}

}  // namespace
}  // namespace tavlo::testing
