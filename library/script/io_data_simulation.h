// IODataSimulation: the external digital I/O of virtual mode. The points come from table IO as
// for the real module; their states live in memory: an output keeps what was set (false until
// then), an input keeps the state of its point object, and the module always counts as found.
#pragma once

#include <cstdint>

#include "library/script/io_data_base.h"

namespace korrin {

class IODataSimulation final : public IODataBase {
 public:
  // Loads the points, then reads the module settings of the configuration (a setting that is
  // no number fails the creation with 13).
  IODataSimulation();

  // Always true; a written value is kept but never read back.
  bool externalDeviceFound() const override { return true; }
  // The state of the point at that position of its collection; nothing is sent or stored. A
  // position outside the collection fails with the collection's error and changes nothing.
  bool getInputState(int16_t inputNumber) override;
  bool getOutputState(int16_t outputNumber) override;
  void setOutputState(int16_t outputNumber, bool state) override;

  const tavlo::ClassInfo& classInfo() const override;
};

}  // namespace korrin
