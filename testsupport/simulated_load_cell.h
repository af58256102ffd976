// Tests' handle on the simulated load-cell driver library: the same loaded copy that the
// library under test opens through its setting (the file beside the test program), reached
// through its test exports: results to give, readings to serve and the journal of calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/library_beside_test.h"
#include "testsupport/simulated_load_cell_exports.h"

namespace tavlo::testing {

class SimulatedLoadCell {
 public:
  // Loads the library and resets it.
  SimulatedLoadCell();
  ~SimulatedLoadCell();
  SimulatedLoadCell(const SimulatedLoadCell&) = delete;
  SimulatedLoadCell& operator=(const SimulatedLoadCell&) = delete;

  // The library file beside the test program.
  static std::string libraryFile();

  void reset();
  void setLoadResult(int32_t result);
  void setFieldResult(int32_t write, int32_t result);
  void setAddressResult(int32_t result);
  void setReadError(int32_t error);
  void setReading(uint8_t device, uint8_t channel, float value, uint8_t network = 1,
                  uint8_t module = 1);
  std::vector<SimLoadCellCall> calls() const;
  // The calls of one kind, in order.
  std::vector<SimLoadCellCall> calls(int32_t kind) const;
  bool loaded() const;

 private:
  LibraryBesideTest library_;
};

}  // namespace tavlo::testing
