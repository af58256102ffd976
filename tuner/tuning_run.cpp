// The steps of a tuning run.
#include "tuner/tuning_run.h"

#include <span>

#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_messages.h"

namespace tuner {
namespace {

constexpr uint8_t kCr = 0x0D;

constexpr const char* kMotorOnWarning =
    "WARNING: Motor is NOT OFF!\nContinuing will disrupt motor functioning!";
constexpr const char* kPowerLostMessage = "Motor lost power and was reset while running tuner.";

int32_t tuningRate(int32_t baudIndex) {
  if (baudIndex == 0) return 9600;
  if (baudIndex == 1) return 19200;
  return 38400;
}

// Runs a step whose failure is of no concern: the run is on its way out anyway.
template <class Step>
void bestEffort(Step step) {
  try {
    step();
  } catch (...) {
  }
}

class Run {
 public:
  Run(CDrivonInterface& link, const TuningRequest& request)
      : link_(link), clock_(link.clock()), request_(request) {}

  RunEnd run(const std::string& portName, std::vector<std::string>& positionTexts,
             std::vector<std::string>& timeTexts);

 private:
  void sleep(int64_t ms) { clock_.sleep(ms); }
  void send(const std::string& text) { link_.SendCommand(request_.address, text); }
  // The chain and the port back at 9600 baud.
  void backToBaseRate() {
    sleep(50);
    link_.SendCommand(0, "BAUD9600");
    sleep(50);
    link_.WaitIdle();
    link_.SetBaudRate(9600);
  }
  // Servo off and the position-error limit as it was, once the chain runs at 9600 again; for a
  // run that ends before its own closing steps did it.
  void tightenMotor(bool chainAtBaseRate) {
    if (!chainAtBaseRate) bestEffort([&] { backToBaseRate(); });
    bestEffort([&] { send("OFF"); });
    bestEffort([&] { send("E=" + savedE_); });
  }
  // Starts the move and samples the position; false when a wait for the motor ran out.
  bool sample(std::vector<std::string>& positionTexts, std::vector<int64_t>& times);
  // Waits for count bytes within the byte limit and reads them.
  bool take(std::span<uint8_t> bytes);

  CDrivonInterface& link_;
  LinkClock& clock_;
  const TuningRequest& request_;
  std::string savedE_;
};

bool Run::take(std::span<uint8_t> bytes) {
  if (!link_.waitForBytes(static_cast<int32_t>(bytes.size()), link_.limits().byteMs)) return false;
  link_.ReadBytes(bytes);
  return true;
}

bool Run::sample(std::vector<std::string>& positionTexts, std::vector<int64_t>& times) {
  const bool echo = link_.echo();
  const int64_t limit = link_.limits().byteMs;
  link_.WriteBytes("G\r");
  if (echo) {
    // The echo of the start, byte by byte; each read returns within the read time-out.
    const int64_t start = clock_.now();
    for (;;) {
      if (clock_.now() - start > limit) return false;
      uint8_t byte = 0;
      if (link_.ReadBytes(std::span<uint8_t>(&byte, 1)) == 1 && byte == kCr) break;
    }
  }
  for (size_t i = 0; i < positionTexts.size(); ++i) {
    link_.WriteBytes("RP\r");
    if (echo) {
      uint8_t echoed[3];
      if (!take(echoed)) return false;
    }
    uint8_t byte = 0;
    if (!take(std::span<uint8_t>(&byte, 1))) return false;
    const int64_t lineStart = clock_.now();
    std::string& text = positionTexts[i];
    text.assign(1, static_cast<char>(byte));
    for (;;) {
      if (!take(std::span<uint8_t>(&byte, 1))) return false;
      if (byte == kCr) break;
      if (text.size() >= link_.limits().maxLineBytes ||
          clock_.now() - lineStart > link_.limits().answerDeadlineMs)
        link_.EndlessAnswer();
      text += static_cast<char>(byte);
    }
    times[i] = clock_.now();
  }
  return true;
}

RunEnd Run::run(const std::string& portName, std::vector<std::string>& positionTexts,
                std::vector<std::string>& timeTexts) {
  // 1-2: the chain and the port to the tuning rate.
  link_.Open(portName);
  sleep(10);
  link_.WaitIdle();
  const int32_t rate = tuningRate(request_.baudIndex);
  link_.SendCommand(0, "BAUD" + std::to_string(rate));
  sleep(10);
  link_.WaitIdle();
  link_.SetBaudRate(rate);
  sleep(10);

  // 3-5: the motor, and whether the chain echoes.
  link_.SetAddress(request_.address);
  link_.WaitIdle();
  link_.SelectAddress(request_.address);
  link_.SetEcho(link_.Probe());
  link_.WriteByte(kCr);
  link_.WriteByte(kCr);
  link_.PurgeAll();

  // 6-7: the position-error limit to put back, and the servo that must be off.
  savedE_ = link_.GetValue("E");
  send("a=Bo");
  if (link_.GetValue("a") != "1" &&
      askTuner(kMotorOnWarning, tavlo::MessageButtons::OkCancel, tavlo::MessageIcon::Exclamation) ==
          tavlo::MessageAnswer::Cancel) {
    backToBaseRate();
    return RunEnd::Cancelled;
  }

  // 8: the move, with a position-error limit wide enough for any gains.
  send("MP");
  send("ZS");
  send("P=" + std::to_string(request_.positionOffset));
  send("A=" + std::to_string(request_.peakAcceleration));
  send("V=" + std::to_string(request_.peakVelocity));
  send("O=0");
  send("E=30000");

  // 9-12: sampling, then the servo off and the limit back.
  const size_t samples = static_cast<size_t>(std::max(request_.samples, 1));
  std::vector<int64_t> times(samples, 0);
  bool sampled = false;
  try {
    positionTexts.assign(samples, std::string());
    timeTexts.assign(samples, std::string());
    link_.WaitIdle();
    link_.SelectAddress(request_.address);
    link_.WaitIdle();
    sampled = sample(positionTexts, times);
    if (sampled) {
      send("E=0");
      send("OFF");
      send("E=" + savedE_);
    }
  } catch (...) {
    tightenMotor(false);
    throw;
  }
  if (!sampled) {
    try {
      backToBaseRate();
      sleep(50);
    } catch (...) {
      tightenMotor(false);
      throw;
    }
    tightenMotor(true);
    showTunerMessage(kPowerLostMessage);
    return RunEnd::PowerLost;
  }

  // 13: back at 9600, where the motor must still answer.
  sleep(50);
  link_.SendCommand(0, "BAUD9600");
  sleep(50);
  link_.WaitIdle();
  link_.SetBaudRate(9600);
  sleep(50);
  link_.WaitIdle();
  link_.GetValue("E");

  // 14: times from the first sample.
  for (size_t i = 0; i < samples; ++i)
    timeTexts[i] = std::to_string(times[i] - times[0]);
  return RunEnd::Sampled;
}

}  // namespace

RunEnd TuningRun(const TunerLink& link, const std::string& portName, const TuningRequest& request,
                 std::vector<std::string>& positionTexts, std::vector<std::string>& timeTexts) {
  const std::unique_ptr<CDrivonInterface> drivon = link.makeInterface();
  return Run(*drivon, request).run(portName, positionTexts, timeTexts);
}

}  // namespace tuner
