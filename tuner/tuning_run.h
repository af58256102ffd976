// The tuning run: one motor moves by the position offset at the peak velocity and acceleration
// while its position is sampled as fast as it answers, the chain running at the tuning rate
// meanwhile. Every way out after the motor was loosened for the move puts its servo off and its
// position-error limit back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuner {

struct TunerLink;

struct TuningRequest {
  int32_t address = 0;
  // 0: 9600, 1: 19200, any other: 38400 baud while the run samples.
  int32_t baudIndex = 2;
  int32_t positionOffset = 500;
  int32_t peakAcceleration = 10000000;
  int32_t peakVelocity = 10000000;
  int32_t samples = 100;
};

enum class RunEnd {
  // The samples are taken and their times set: the run is to be plotted.
  Sampled,
  // The user cancelled at the warning that the motor's servo is on.
  Cancelled,
  // A wait for the motor's answer ran out; the user was told that it lost power.
  PowerLost,
};

// Runs the steps of a tuning run on its own link object, the port named by portName. The sample
// texts are the dialog's: emptied and given one entry per sample once the move is set up; a run
// that ends early leaves what it had. The motor-off warning and the power-loss message are shown
// here. Failures of the link are raised as CSerialException.
RunEnd TuningRun(const TunerLink& link, const std::string& portName, const TuningRequest& request,
                 std::vector<std::string>& positionTexts, std::vector<std::string>& timeTexts);

}  // namespace tuner
