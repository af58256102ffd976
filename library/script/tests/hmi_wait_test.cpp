// Hmi.WaitForStop on emulated motors (the motor-chain emulator on a pseudo-terminal) with
// libmodbus as the panel: the panel's coil ends the wait and the motor is stopped decelerating;
// a motor that stops first is stopped all the same; the plain form waits for every motor and
// stops nothing; the checks and a failing coil read.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "library/foundation/error_codes.h"
#include "library/script/hmi.h"
#include "library/script/tests/hmi_panel_fixture.h"
#include "library/script/tests/log_recorder.h"
#include "testsupport/error_number.h"

namespace korrin {
namespace {

using tavlo::testing::errorNumber;
using Lines = std::vector<std::string>;

// Drops the RBt lines and keeps the rest in order. How many polls are sent depends on timing, so
// tests compare the remaining lines exactly and look at polls separately.
Lines withoutPolls(const Lines& lines) {
  Lines kept;
  for (const std::string& line : lines)
    if (line != "RBt") kept.push_back(line);
  return kept;
}

class HmiWaitTest : public testing::HmiPanelFixture {
 protected:
  // fx_ belongs to the base fixture, so it exists before log_ attaches to its library. The lines
  // are cleared after the panel starts, so that what a test reads back begins with its own
  // commands.
  HmiWaitTest() : log_(fx_.lib().library()) {
    startPanel();
    fx_.clearLines();
  }

  testing::LogRecorder log_;
};

TEST_F(HmiWaitTest, ThePanelsCoilEndsTheWaitAndTheMotorStopsDecelerating) {
  // The target is far enough away that the move cannot finish within the test, which leaves the
  // coil as the one thing that can end the wait.
  startEmulatedMove(1, 90000000);
  // The panel sets coil address 6 (script number 5) once the wait runs.
  QTimer::singleShot(50, [&] { panel_->post([](modbus_t* c) { modbus_write_bit(c, 6, 1); }); });
  // The call blocks, so the timer has to be armed before it, and it fires because the wait keeps
  // handling Qt events. The last argument picks the stop: true sends X, false sends S.
  hmi_->WaitForStop(1, 5, 1, true);
  const Lines lines = fx_.lines(1);
  EXPECT_EQ(withoutPolls(lines), Lines{"X"});
  // More than two lines means at least two polls beside the single X.
  EXPECT_GT(lines.size(), 2u) << "the motor was polled while it moved";
  EXPECT_EQ(hmi_->coilImage(5), 1);
  EXPECT_EQ(log_.at(LogLevel::DISPLAYONLY),
            (Lines{"Executing WaitForStop command.", "WaitForStop command done."}));
  EXPECT_LT(fx_.chain().motor(1).position, 90000000) << "stopped on its way";
}

TEST_F(HmiWaitTest, AMotorThatStopsFirstIsStoppedAllTheSame) {
  // A short move that ends by itself. Nothing sets coil 7 here, so the wait can end just by the
  // motor coming to rest, and S is still sent.
  startEmulatedMove(2, 2000);
  hmi_->WaitForStop(2, 7, 1, false);
  EXPECT_FALSE(moving(2));
  EXPECT_EQ(withoutPolls(fx_.lines(2)), Lines{"S"});
  EXPECT_EQ(hmi_->coilImage(7), 0);
}

TEST_F(HmiWaitTest, ACoilThatAlreadyHasTheStatusEndsTheWaitAtOnce) {
  // Coil address 1 is script number 0, the same offset of one as above, so the wait for status 0
  // is already met when it begins.
  ASSERT_TRUE(panel_->writeCoil(1, false));
  startEmulatedMove(1, 90000000);
  hmi_->WaitForStop(1, 0, 0, true);
  const Lines lines = fx_.lines(1);
  EXPECT_EQ(withoutPolls(lines), Lines{"X"});
  // A single poll shows that the wait did not go round a second time.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "RBt"), 1);
}

TEST_F(HmiWaitTest, ThePlainFormWaitsForEveryMotorAndStopsNothing) {
  startEmulatedMove(1, 3000);
  startEmulatedMove(3, 6000);
  // An empty argument list selects the plain form, called by name through the member table.
  std::vector<tavlo::Variant> none;
  tavlo::invokeMember(*hmi_, "WaitForStop", tavlo::MemberKind::Method, none);
  EXPECT_FALSE(moving(1));
  EXPECT_FALSE(moving(3));
  // Motor 2 was never started. It is included to show that the plain form sends no stop to an idle
  // motor either.
  for (int m = 1; m <= 3; ++m) {
    const Lines lines = withoutPolls(fx_.lines(m));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "X"), 0) << m;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "S"), 0) << m;
  }
  EXPECT_EQ(log_.at(LogLevel::DISPLAYONLY),
            (Lines{"Executing WaitForStop command.", "WaitForStop command done."}));
}

TEST_F(HmiWaitTest, ChecksTheMotorThenTheStatusAndEndsOnAFailingRead) {
  struct Case {
    int16_t motor;
    int16_t io;
    int16_t status;
    int number;
    std::string description;
  };
  // The second case has a bad motor and a bad status together, and the motor's message is
  // expected, which fixes the order of the checks. In the last case both arguments pass and the
  // coil read itself fails.
  const Case cases[] = {
      {4, 5, 1, ErrorCodes::INVALID_ARGUMENTS, "Motor Index 4 is invalid."},
      {-1, 5, 2, ErrorCodes::INVALID_ARGUMENTS, "Motor Index -1 is invalid."},
      {1, 5, 2, ErrorCodes::INVALID_ARGUMENTS, "Status value can only be 0 or 1."},
      {1, 259, 1, ErrorCodes::HMI_ERROR, "Couldn't read the binary data at address 259"},
  };
  startEmulatedMove(1, 90000000);
  for (const Case& c : cases) {
    // Cleared for each case, so that the display lines hold just the opening line. The closing one
    // is missing because the error leaves the command early.
    log_.clear();
    std::string description;
    EXPECT_EQ(errorNumber([&] { hmi_->WaitForStop(c.motor, c.io, c.status, true); }, &description),
              c.number);
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(log_.at(LogLevel::DISPLAYONLY), Lines{"Executing WaitForStop command."});
  }
  // The move started before the loop must survive all four failures, with neither X nor S sent to
  // the motor.
  EXPECT_EQ(withoutPolls(fx_.lines(1)), Lines{}) << "nothing stopped";
  EXPECT_TRUE(moving(1));
}

}  // namespace
}  // namespace korrin
