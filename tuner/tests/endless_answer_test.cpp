// Motor lines that never stop talking, on a pseudo-terminal peer: one that chatters from the
// start (no drain finds its silence) and one that answers a command with a line that has no end
// (no CR). Each command ends with the error within the link's deadline, the window stays usable
// and the port is released as after any error. A run whose position replies have no end fails
// the same way, after the motor is put back.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/posix_serial_port.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/scripted_serial_port.h"
#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/serial_exception.h"
#include "tuner/tests/fake_link_clock.h"
#include "tuner/tests/tuner_chain_fixture.h"
#include "tuner/tuner_dialog.h"
#include "tuner/tuning_run.h"

namespace tuner {
namespace {

using Clock = std::chrono::steady_clock;

// A line that sends digits without a CR, 64 bytes a millisecond: from the start, or once it has
// heard a command with text (a lone CR, the probe, does not start it). It stops when the test
// ends, or at the latest after a minute, so that a link that waits for its end fails the test
// rather than hanging it.
class EndlessPeer {
 public:
  enum class Start { AtOnce, AfterCommand };

  explicit EndlessPeer(Start start) : start_(start), thread_([this] { run(); }) {}
  ~EndlessPeer() {
    stop_ = true;
    thread_.join();
  }
  EndlessPeer(const EndlessPeer&) = delete;
  EndlessPeer& operator=(const EndlessPeer&) = delete;

  const std::string& port() const { return line_.slaveName(); }

 private:
  void run() {
    const int master = line_.masterHandle();
    const auto end = Clock::now() + std::chrono::minutes(1);
    bool talking = start_ == Start::AtOnce;
    std::string heard;
    const std::string digits(64, '7');
    while (!stop_ && Clock::now() < end) {
      pollfd wait{master, static_cast<short>(POLLIN | (talking ? POLLOUT : 0)), 0};
      if (::poll(&wait, 1, 1) <= 0) continue;
      if (wait.revents & POLLIN) {
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) heard.append(buffer, static_cast<size_t>(n));
        // A command: text before its CR (a lone CR is the probe).
        const size_t cr = heard.find('\r');
        if (cr != std::string::npos && cr > 1) talking = true;
        if (cr != std::string::npos) heard.erase(0, cr + 1);
      }
      if (talking && (wait.revents & POLLOUT)) {
        if (::write(master, digits.data(), digits.size()) < 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  Start start_;
  tavlo::testing::PseudoTerminal line_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST(EndlessAnswerTest, ACommandEndsWithTheErrorAndReleasesThePort) {
  struct Case {
    const char* what;
    EndlessPeer::Start start;
  };
  const Case cases[] = {{"a line that chatters", EndlessPeer::Start::AtOnce},
                        {"a reply without CR", EndlessPeer::Start::AfterCommand}};
  for (const Case& c : cases) {
    tavlo::testing::ScopedSettingsFolders folders;
    testing::ScopedUserFolders userFolders;
    auto ui = std::make_shared<tavlo::HeadlessUiServices>();
    tavlo::setUiServices(ui);
    EndlessPeer peer(c.start);
    SteadyLinkClock clock;
    CSerialDevice device(clock);
    TunerProfile profile;
    profile.setText(profile::kPortName, peer.port());
    LinkLimits limits = testing::shortLimits();
    limits.answerDeadlineMs = 300;
    {
      CTunerDlg dialog(TunerLink{device, profile, limits});
      dialog.show();
      const auto started = Clock::now();
      dialog.findChild<QPushButton*>("getTuningButton")->click();
      const auto took = Clock::now() - started;

      EXPECT_EQ(testing::boxTexts(*ui),
                std::vector<std::string>{std::string(kEndlessAnswer) +
                                         "\nCheck the connections to the motor(s)."})
          << c.what;
      // The deadline is 300 ms; a loaded machine may add to it, not a minute.
      EXPECT_LT(took, std::chrono::seconds(10)) << c.what;
      // Released as after any error: closed, the marker back at 0, free for other programs.
      EXPECT_FALSE(device.isOpen()) << c.what;
      EXPECT_EQ(profile.number(profile::kIsPortOpenedByDRI), 0) << c.what;
      int error = 0;
      EXPECT_NE(tavlo::PosixSerialPort::open(peer.port(), error), nullptr) << c.what;
      // The window answers: its commands are there to be used again.
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_TRUE(dialog.findChild<QPushButton*>("getTuningButton")->isEnabled());
      EXPECT_EQ(dialog.findChild<QComboBox*>("motorCombo")->currentText(), "unknown");
    }
    tavlo::setUiServices(nullptr);
  }
}

TEST(EndlessAnswerTest, ARunWhosePositionRepliesHaveNoEndFailsAfterPuttingTheMotorBack) {
  tavlo::testing::ScopedSettingsFolders folders;
  auto ui = std::make_shared<tavlo::HeadlessUiServices>();
  tavlo::setUiServices(ui);
  tavlo::testing::ScriptedSerialLine line;
  line.setEcho(nullptr);
  // A motor that is off and reads 1 for every value, and answers a position with digits only.
  line.onWrite([&line](std::string_view written) {
    if (written.ends_with("Ra\r")) line.feed("1\r");
    if (written == "RP\r") line.feed(std::string(1000, '7'));
  });
  testing::FakeLinkClock clock;
  CSerialDevice device(clock, line.opener());
  TunerProfile profile;
  TuningRequest request;
  request.address = 1;
  request.samples = 3;
  std::vector<std::string> positions;
  std::vector<std::string> times;
  EXPECT_THROW(TuningRun(TunerLink{device, profile, {}}, "COM1", request, positions, times),
               EndlessAnswerError);
  EXPECT_LE(positions.at(0).size(), LinkLimits{}.maxLineBytes);
  // The servo off and the position-error limit back, at 9600 baud.
  const std::string written = line.written();
  const size_t sampled = written.rfind("RP\r");
  ASSERT_NE(sampled, std::string::npos);
  const std::string after = written.substr(sampled);
  EXPECT_NE(after.find("BAUD9600\r"), std::string::npos);
  EXPECT_NE(after.find("OFF\r"), std::string::npos);
  EXPECT_NE(after.find("E=1\r"), std::string::npos);
  EXPECT_FALSE(device.isOpen());
  tavlo::setUiServices(nullptr);
}

}  // namespace
}  // namespace tuner
