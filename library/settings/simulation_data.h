// SimulationData: the simulated-input rules of one motor (table Simulation). A rule such as
// "2N1" makes an input follow output 1 of motor 2, inverted; one blank means not simulated.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class SimulationData : public tavlo::Dispatch {
 public:
  SimulationData();

  // The motor key of the record (the motor whose inputs are simulated).
  int16_t key() const { return key_; }
  void setKey(int16_t value) { key_ = value; }
  // The rule of input Index (1 to 12; 0 is kept but never stored) without outer blanks; an
  // index outside 0 to 12 fails with 9.
  std::string simulatedInputs(int16_t Index) const;
  // Stores the rule unchanged; an index outside 0 to 12 fails with 9 and stores nothing.
  void setSimulatedInputs(int16_t Index, const std::string& value);
  // Writes the twelve rules to the motor's row of the running library's database (inserted
  // when missing). Failures are logged, never raised.
  void save();
  // save that tells whether the row was written: false after the same log line, with the
  // failure's description in description.
  bool saveReporting(std::string& description);

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int16_t key_ = 0;
  std::array<std::string, 13> rules_;
};

}  // namespace korrin
