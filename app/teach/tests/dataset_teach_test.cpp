// Teaching a path by hand on the motor-chain emulator: the press switches the servos off and arms
// the teach timer, every tick stores where the motors stand as the tree's selection of that
// moment says (the test moves the emulated motors between ticks and runs the ticks itself), and
// what ends teaching: the release, a chain that stops answering.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>

#include "app/teach/tests/dataset_run_fixture.h"
#include "platform/headless_ui_services.h"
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

  pathItem->setCheckState(0, Qt::Checked);
  keepScreenshot(fx.window(), "datasets-teaching");

  // Released: no more points, and the servos stay off.
  fx.button("teachPath").trigger();
  EXPECT_FALSE(fx.button("teachPath").isChecked());
  EXPECT_FALSE(fx.window().isTeaching());
  EXPECT_FALSE(fx.window().teachTimer().isActive());
  chain.clearReceived();
  moveMotors(chain, 6000, 3000);
  fx.window().teachTick();
  EXPECT_EQ(linePoints(fx), std::string(kFivePoints) + "4500|2500\n5000|2600\n");
  EXPECT_EQ(chain.receivedBytes(), "");
}

// A click on a tree item as a user makes it, with the keys held.
void click(RunWindowFixture& fx, const QString& key, Qt::KeyboardModifiers keys) {
  QTreeWidgetItem* item = fx.tree().itemByKey(key);
  ASSERT_NE(item, nullptr) << key.toStdString();
  for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
    parent->setExpanded(true);
  fx.tree().scrollToItem(item);
  QTest::mouseClick(fx.tree().viewport(), Qt::LeftButton, keys,
                    fx.tree().visualItemRect(item).center());
}

// The press chooses a linear path; from then on each tick stores as the selection of its moment
// says: a path made meanwhile grows, a selected point is updated, or inserted at after a
// Ctrl+click, and the path of the press keeps only what was taught while it was selected.
TEST(TeachPath, EveryTickFollowsTheSelectionOfItsMoment) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  MotorChainEmulator& chain = fx.shell().chain();
  fx.select("10path");
  ASSERT_TRUE(pressTeach(fx));
  fx.window().teachTimer().stop();
  moveMotors(chain, 4500, 2500);
  fx.window().teachTick();
  EXPECT_EQ(linePoints(fx), std::string(kFivePoints) + "4500|2500\n");

  // A new path, made while Line is selected, starts at Line's end and is selected: it grows.
  fx.button("createPath").trigger();
  QTreeWidgetItem* made = fx.tree().selectedItem();
  ASSERT_NE(made, nullptr);
  const QString madeKey = teach::DatasetTree::keyOf(made);
  ASSERT_TRUE(madeKey.endsWith("path")) << madeKey.toStdString();
  moveMotors(chain, 100, 200);
  fx.window().teachTick();
  EXPECT_EQ(fx.sql("SELECT p1 || '|' || p2 FROM Node WHERE pathKey = " +
                   std::to_string(teach::numberOfKey(madeKey)) + " ORDER BY orderNumber;"),
            "4500|2500\n100|200\n");
  EXPECT_EQ(made->childCount(), 2);

  // A point of the dataset, selected in "Update Point" mode, takes the position.
  fx.select("3node");
  const std::string pointRows = fx.sql("SELECT COUNT(*) FROM Node;");
  moveMotors(chain, 5500, 2700);
  fx.window().teachTick();
  EXPECT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 3;"), "5500|2700\n");
  EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Node;"), pointRows);

  // After a Ctrl+click on Line's point c ("Insert Point"), the position goes before c.
  click(fx, "7node", Qt::ControlModifier);
  ASSERT_EQ(fx.button("createPoints").text(), "Insert Point");
  moveMotors(chain, 1500, 500);
  fx.window().teachTick();
  EXPECT_EQ(linePoints(fx), "0|0\n1000|0\n1500|500\n2000|1000\n3000|1000\n4000|2000\n4500|2500\n");
  EXPECT_TRUE(fx.window().isTeaching());
  EXPECT_TRUE(fx.ui().calls("messageBox").empty());
  keepScreenshot(fx.window(), "datasets-teaching-follows-the-selection");
  fx.button("teachPath").trigger();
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

// Services whose message box lets the teach timer tick while it is open, once, as the box's own
// event loop lets timers fire.
class TickingBoxes : public tavlo::HeadlessUiServices {
 public:
  tavlo::MessageAnswer messageBox(std::string_view text, std::string_view title,
                                  tavlo::MessageButtons buttons, tavlo::MessageIcon icon) override {
    if (++boxes == 1 && whileOpen) whileOpen();
    return HeadlessUiServices::messageBox(text, title, buttons, icon);
  }
  std::function<void()> whileOpen;
  int boxes = 0;
};

// With the arc path selected every tick is refused with a box: ticks that come while that box is
// open do nothing, so boxes do not pile up four times a second.
TEST(TeachPath, TicksWhileATicksBoxIsOpenDoNothing) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  fx.select("10path");
  ASSERT_TRUE(pressTeach(fx));
  fx.window().teachTimer().stop();
  const auto boxes = std::make_shared<TickingBoxes>();
  boxes->whileOpen = [&] {
    fx.window().teachTick();
    fx.window().teachTick();
  };
  const std::shared_ptr<tavlo::UiServices> before = tavlo::uiServices();
  tavlo::setUiServices(boxes);
  fx.select("11path");
  moveMotors(fx.shell().chain(), 4500, 2500);
  fx.window().teachTick();
  tavlo::setUiServices(before);
  EXPECT_EQ(boxes->boxes, 1);
  ASSERT_EQ(boxes->calls("messageBox").size(), 1u);
  EXPECT_EQ(boxes->calls("messageBox")[0].text,
            "You can not add more points in the arc path -> Arc");
  EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Node WHERE pathKey = 11;"), "6\n");
  EXPECT_TRUE(fx.window().isTeaching());
  fx.button("teachPath").trigger();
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
