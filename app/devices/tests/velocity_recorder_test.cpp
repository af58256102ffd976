// The velocity recorder on two simulated motors (virtual mode, slides of pitch 10): armed while
// nothing moves, a move started from a test timer recorded and saved through the UI services,
// the file byte for byte in the display unit, the interval and dialog edge cases, and the
// recordings that a limit switch or a coordinated run ends early.
#include "app/devices/velocity_recorder_window.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/devices/library_services.h"
#include "library/model/node.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "platform/headless_ui_services.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/temp_library.h"

namespace tavlo::devices {
namespace {

using State = VelocityRecorderWindow::State;
using testing::ShellFixture;

// Native speed of one revolution per second: 10 mm/s on a slide of pitch 10.
constexpr int32_t kOneRevolutionPerSecond = 64425;
constexpr int32_t kAcceleration = 1000;
// The stroke of 200 mm in counts; a simulated motor starts anywhere on it.
constexpr int32_t kStroke = 80000;

// The position the distance away from the motor's, towards the middle of the stroke, so that a
// start near either end cannot run the move into a limit switch.
int32_t inwards(korrin::IMotor& motor, int32_t distance) {
  const int32_t position = motor.position();
  return position < kStroke / 2 ? position + distance : position - distance;
}

class VelocityRecorderTest : public ::testing::Test {
 protected:
  // The window on two motors of pitch 10 (simulated, or on the emulated chain) with the display
  // unit given.
  void open(int16_t unit, bool emulated = false) {
    const ShellFixture::DirectStart start{
        .motors = 2,
        .emulated = emulated,
        .types = {1, 1},
        .sql =
            "UPDATE Config SET keyValue = '" + std::to_string(unit) + "' WHERE keyName = 'unit';"};
    fixture.logInDirectly(start);
    fixture.connectDirectly(start);
    window = std::make_unique<VelocityRecorderWindow>();
    window->show();
  }
  ~VelocityRecorderTest() override {
    for (auto& timer : timers)
      timer->stop();
    window.reset();
  }

  // Runs the action once, after the delay, from the event loop (the recorder holds the test).
  void after(int milliseconds, std::function<void()> action) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, std::move(action));
    timer->start(milliseconds);
    timers.push_back(std::move(timer));
  }
  QPushButton* collect() {
    return ShellFixture::control<QPushButton>(window.get(), "cmdCollectVelocityData");
  }
  QLineEdit* interval() { return ShellFixture::control<QLineEdit>(window.get(), "txtInterval"); }
  // A move of motor 1 of about the time given at one revolution per second.
  void moveMotor1(int milliseconds) {
    connectedMotor(1).goToPosition(inwards(connectedMotor(1), 4 * milliseconds),
                                   kOneRevolutionPerSecond, kAcceleration);
  }
  // Arms the recorder and starts the move while it waits; returns when the recording is saved.
  void recordMove(int milliseconds = 200) {
    after(100, [this, milliseconds] { moveMotor1(milliseconds); });
    collectAndWait();
  }
  // Clicks "Collect Velocity Data" and lets the events run until the recorder is idle again
  // (bounded).
  void collectAndWait() {
    collect()->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->state() == State::Idle; }, 30000));
  }
  std::string savedFile() { return fixture.file("data/profile.txt"); }
  std::string saved() { return testing::TempLibrary::readAll(savedFile()); }
  // The file of n samples whose velocities read the same texts, 10 ms apart.
  static std::string profileOf(size_t samples, const std::string& velocities) {
    std::string text;
    for (size_t n = 1; n <= samples; ++n)
      text += std::to_string(n) + "\t" + std::to_string((n - 1) * 10) + "\t" + velocities + "\r\n";
    return text + "\r\n";
  }
  static size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
      ++lines;
    return lines;
  }
  std::vector<tavlo::HeadlessUiServices::Call> boxes() { return fixture.ui().calls("messageBox"); }
  void expectIdle() {
    EXPECT_EQ(window->state(), State::Idle);
    EXPECT_TRUE(collect()->isEnabled());
    EXPECT_FALSE(window->findChild<QTimer*>("tmrVelocityData")->isActive());
  }

  ShellFixture fixture;
  std::unique_ptr<VelocityRecorderWindow> window;
  std::vector<std::unique_ptr<QTimer>> timers;
};

TEST_F(VelocityRecorderTest, WaitsForTheNextMoveRecordsItAndSavesIt) {
  open(2);
  EXPECT_EQ(window->windowTitle(), "Velocity Profile");
  EXPECT_EQ(interval()->text(), "10");
  testing::keepScreenshot(*window, "velocity-recorder");
  fixture.ui().queueFileName(savedFile());
  bool armed = false;
  after(150, [&] {
    armed = window->state() == State::Armed && !collect()->isEnabled();
    moveMotor1(200);
  });
  collectAndWait();
  EXPECT_TRUE(armed) << "the button stays disabled while nothing moves";
  expectIdle();
  const auto dialogs = fixture.ui().calls("saveFileName");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Save As");
  // Simulated motors report no velocity of their own.
  const std::string text = saved();
  const size_t samples = lineCount(text) - 1;
  EXPECT_GE(samples, 1u);
  EXPECT_EQ(text, profileOf(samples, "0\t0\t"));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(VelocityRecorderTest, TheFileHoldsTheMotorsVelocitiesInTheDisplayUnit) {
  struct Case {
    int16_t unit;
    const char* velocities;
  };
  // Motor 1 runs at 96638 native units, motor 2 reports 6442 (the emulated motors report their
  // speed setting).
  const Case cases[] = {
      {2, "15.00008\t0.99992\t"},
      {1, "96638\t6442\t"},
      {3, "0.59055\t0.03937\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    fixture.setConfigValue("unit", std::to_string(c.unit));
    if (!window) open(c.unit, true);
    korrin::Configuration& config = configuration();
    config.reload();
    fixture.chain().updateMotor(2, [](testing::EmulatedMotor& m) { m.variables["V"] = "6442"; });
    fixture.chain().setTimeScale(1);
    fixture.ui().queueFileName(savedFile());
    after(100, [] {
      connectedMotor(1).goToPosition(connectedMotor(1).position() + 2000, 96638, 100000);
    });
    collectAndWait();
    const std::string text = saved();
    const size_t samples = lineCount(text) - 1;
    EXPECT_GE(samples, 1u);
    EXPECT_EQ(text, profileOf(samples, c.velocities));
  }
}

TEST_F(VelocityRecorderTest, AnIntervalOfZeroTakesNoSamples) {
  open(2);
  interval()->setText("0");
  fixture.ui().queueFileName(savedFile());
  recordMove();
  expectIdle();
  EXPECT_EQ(saved(), "\r\n");
}

TEST_F(VelocityRecorderTest, ACancelledDialogWritesNothing) {
  open(2);
  fixture.ui().queueFileName(std::nullopt);
  recordMove();
  expectIdle();
  EXPECT_EQ(fixture.ui().calls("saveFileName").size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(fixture.file("data/")) ||
              !std::filesystem::exists(savedFile()));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(VelocityRecorderTest, AnIntervalThatIsNoWholeNumberOfMillisecondsIsRefused) {
  open(2);
  for (const char* text : {"abc", "", "-1", "32768", "1.5"}) {
    SCOPED_TRACE(text);
    fixture.ui().clearCalls();
    interval()->setText(text);
    collectAndWait();
    expectIdle();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              "The collection interval must be a whole number of milliseconds from 0 to 32767.");
    EXPECT_TRUE(fixture.ui().calls("saveFileName").empty());
  }
}

TEST_F(VelocityRecorderTest, AMotorStoppingOnALimitEndsTheRecordingAndItsSamplesAreOffered) {
  open(2);
  fixture.ui().queueFileName(savedFile());
  // Beyond the stroke of 200 mm (80000 counts): the move runs into the positive limit switch.
  after(100, [] {
    korrin::IMotor& motor = connectedMotor(1);
    motor.goToPosition(motor.position() + 100000, 10 * kOneRevolutionPerSecond, 100000);
  });
  collectAndWait();
  expectIdle();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text,
            "The velocity recording ended -> Error encountered while waiting for stop");
  EXPECT_EQ(boxes()[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
  EXPECT_EQ(fixture.ui().calls("saveFileName").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(savedFile()));
}

TEST_F(VelocityRecorderTest, ACoordinatedRunEndsTheRecording) {
  open(2);
  fixture.ui().queueFileName(savedFile());
  after(100, [] {
    auto to = korrin::Node::create();
    to->setAxis(1, inwards(connectedMotor(1), 4000));
    to->setAxis(2, inwards(connectedMotor(2), 4000));
    linearSlides().drawLine(to, nullptr, 20, 2, true);
  });
  collectAndWait();
  expectIdle();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "A coordinated run holds the motors: the velocity recording ended.");
  EXPECT_EQ(fixture.ui().calls("saveFileName").size(), 1u);
}

TEST_F(VelocityRecorderTest, TheWindowStaysOpenWhileArmed) {
  open(2);
  fixture.ui().queueFileName(std::nullopt);
  bool refused = false;
  after(100, [&] {
    refused = !window->close() && window->isVisible();
    moveMotor1(100);
  });
  collectAndWait();
  EXPECT_TRUE(refused);
  const auto notices = boxes();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text,
            "The velocity recording is under way: it ends when the motors have moved and "
            "stopped.");
}

}  // namespace
}  // namespace tavlo::devices
