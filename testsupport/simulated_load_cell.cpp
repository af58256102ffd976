// The handle on the simulated load-cell driver library.
#include "testsupport/simulated_load_cell.h"

namespace tavlo::testing {
namespace {
// Passes the results and readings a test wants to the driver library's exports and copies its
// journal of calls back out. The settings live in the loaded library, shared with the code under
// test, so they are cleared when the handle is made and again when it goes. Set results after
// construction and before the calls they are meant for.
constexpr const char* kLibraryFile = "libSimulatedLoadCell.so";
}  // namespace

std::string SimulatedLoadCell::libraryFile() {
  return LibraryBesideTest::pathOf(kLibraryFile);
}

SimulatedLoadCell::SimulatedLoadCell() : library_(kLibraryFile, "the simulated load-cell driver") {
  reset();
}

SimulatedLoadCell::~SimulatedLoadCell() {
  reset();
}

void SimulatedLoadCell::reset() {
  library_.function<decltype(&SimLoadCell_Reset)>("SimLoadCell_Reset")();
}

void SimulatedLoadCell::setLoadResult(int32_t result) {
  library_.function<decltype(&SimLoadCell_SetLoadResult)>("SimLoadCell_SetLoadResult")(result);
}

// Write positions start at 1 and count from the last reset: write 3 gives the result to the third
// field write, not to the third from now.
void SimulatedLoadCell::setFieldResult(int32_t write, int32_t result) {
  library_.function<decltype(&SimLoadCell_SetFieldResult)>("SimLoadCell_SetFieldResult")(write,
                                                                                         result);
}

void SimulatedLoadCell::setAddressResult(int32_t result) {
  library_.function<decltype(&SimLoadCell_SetAddressResult)>("SimLoadCell_SetAddressResult")(
      result);
}

void SimulatedLoadCell::setReadError(int32_t error) {
  library_.function<decltype(&SimLoadCell_SetReadError)>("SimLoadCell_SetReadError")(error);
}

void SimulatedLoadCell::setReading(uint8_t device, uint8_t channel, float value, uint8_t network,
                                   uint8_t module) {
  // The order differs from this method's, where network and module come last so that they can
  // default to 1. setReading(2, 3, 1.5f) arrives as network 1, device 2, module 1, channel 3.
  library_.function<decltype(&SimLoadCell_SetReading)>("SimLoadCell_SetReading")(
      network, device, module, channel, value);
}

std::vector<SimLoadCellCall> SimulatedLoadCell::calls() const {
  const auto count = library_.function<decltype(&SimLoadCell_CallCount)>("SimLoadCell_CallCount")();
  const auto call = library_.function<decltype(&SimLoadCell_Call)>("SimLoadCell_Call");
  std::vector<SimLoadCellCall> out;
  for (int32_t i = 0; i < count; ++i) {
    SimLoadCellCall c{};
    // A position without a call gives -1 and is left out, so no zero-filled record gets into the
    // result.
    if (call(i, &c) == 0) out.push_back(c);
  }
  return out;
}

std::vector<SimLoadCellCall> SimulatedLoadCell::calls(int32_t kind) const {
  std::vector<SimLoadCellCall> out;
  for (const SimLoadCellCall& c : calls())
    if (c.kind == kind) out.push_back(c);
  return out;
}

bool SimulatedLoadCell::loaded() const {
  return library_.function<decltype(&SimLoadCell_IsLoaded)>("SimLoadCell_IsLoaded")() != 0;
}

}  // namespace tavlo::testing
