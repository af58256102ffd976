// The simulated load-cell driver: a shared library with the driver's five functions that keeps
// a journal of every call with its arguments, and serves the readings and failure codes that
// tests set through its test exports (SimLoadCell_*).
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "library/script/load_cell_driver.h"
#include "testsupport/simulated_load_cell_exports.h"

namespace {

// The driver functions and the test exports work on one Simulation, which its mutex guards. A
// driver call enters the journal before its outcome is decided, so calls that are made to fail are
// recorded too. LoadChannelAddress gives out a number for a channel, and GetField_flt32 turns that
// number back into the channel to find the reading set for it. Closing the driver forgets the
// addresses but keeps the journal, the readings and the failure codes, which SimLoadCell_Reset
// clears.
struct Channel {
  uint8_t network = 0, device = 0, module = 0, channel = 0;
  auto key() const { return std::make_tuple(network, device, module, channel); }
};

struct Simulation {
  std::mutex mutex;
  std::vector<SimLoadCellCall> journal;
  int32_t loadResult = 0;
  // Failure codes of field writes by their position among the writes since the last reset
  // (from 1).
  std::map<int32_t, int32_t> fieldResults;
  int32_t fieldWrites = 0;
  int32_t addressResult = 0;
  int32_t readError = 0;
  std::map<std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>, float> readings;
  std::vector<Channel> addresses;
  bool loaded = false;
};

Simulation& sim() {
  static Simulation s;
  return s;
}

// The caller must already hold the mutex: std::mutex is not recursive, so this function cannot
// lock it again.
void record(SimLoadCellCall call) {
  sim().journal.push_back(call);
}

}  // namespace

extern "C" {

int32_t Load_instruNet_Driver(void) {
  std::lock_guard lock(sim().mutex);
  record({SIM_LOAD_CELL_LOAD, 0, 0, 0, 0, 0, 0, 0, 0});
  // A failed load also clears the flag left by an earlier successful one.
  sim().loaded = sim().loadResult == 0;
  return sim().loadResult;
}

int32_t SetFieldValue_iNet(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                           int32_t page, int32_t field, float value) {
  std::lock_guard lock(sim().mutex);
  record({SIM_LOAD_CELL_SET_FIELD, network, device, module, channel, page, field, value, 0});
  // The count goes up before the lookup, so the first write after a reset is number 1. A code set
  // for write 2 fails the second write alone.
  const auto failure = sim().fieldResults.find(++sim().fieldWrites);
  return failure == sim().fieldResults.end() ? 0 : failure->second;
}

int32_t LoadChannelAddress(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                           int32_t* address) {
  std::lock_guard lock(sim().mutex);
  record({SIM_LOAD_CELL_ADDRESS, network, device, module, channel, 0, 0, 0, 0});
  if (sim().addressResult != 0) return sim().addressResult;
  // The number given out is the new size of the list plus 1000: 1001 for the first address, 1002
  // for the second. Asking twice for one channel gives two numbers that lead to the same reading.
  sim().addresses.push_back({network, device, module, channel});
  *address = static_cast<int32_t>(sim().addresses.size()) + 1000;
  return 0;
}

float GetField_flt32(int32_t address, int32_t page, int32_t field, int32_t* errorCode) {
  std::lock_guard lock(sim().mutex);
  record({SIM_LOAD_CELL_GET_FIELD, 0, 0, 0, 0, page, field, 0, address});
  const int32_t index = address - 1001;
  *errorCode = sim().readError;
  // With two addresses given out, 1003 becomes index 2 and is refused. The code -1 is used only
  // when the test has set no read error of its own.
  if (index < 0 || index >= static_cast<int32_t>(sim().addresses.size())) {
    if (*errorCode == 0) *errorCode = -1;
    return 0;
  }
  const auto reading = sim().readings.find(sim().addresses[static_cast<size_t>(index)].key());
  // A read error set by the test does not hold back the reading: both are returned. A channel
  // without a reading gives 0.
  return reading == sim().readings.end() ? 0.0f : reading->second;
}

void CloseDriverAndReleaseDriverRam(void) {
  std::lock_guard lock(sim().mutex);
  record({SIM_LOAD_CELL_CLOSE, 0, 0, 0, 0, 0, 0, 0, 0});
  sim().loaded = false;
  sim().addresses.clear();
}

// --- Test exports ---

void SimLoadCell_Reset(void) {
  std::lock_guard lock(sim().mutex);
  Simulation& s = sim();
  s.journal.clear();
  s.loadResult = 0;
  s.fieldResults.clear();
  s.fieldWrites = 0;
  s.addressResult = 0;
  s.readError = 0;
  s.readings.clear();
  s.addresses.clear();
  s.loaded = false;
}

void SimLoadCell_SetLoadResult(int32_t result) {
  std::lock_guard lock(sim().mutex);
  sim().loadResult = result;
}

void SimLoadCell_SetFieldResult(int32_t write, int32_t result) {
  std::lock_guard lock(sim().mutex);
  sim().fieldResults[write] = result;
}

void SimLoadCell_SetAddressResult(int32_t result) {
  std::lock_guard lock(sim().mutex);
  sim().addressResult = result;
}

void SimLoadCell_SetReadError(int32_t error) {
  std::lock_guard lock(sim().mutex);
  sim().readError = error;
}

void SimLoadCell_SetReading(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                            float value) {
  std::lock_guard lock(sim().mutex);
  sim().readings[std::make_tuple(network, device, module, channel)] = value;
}

int32_t SimLoadCell_CallCount(void) {
  std::lock_guard lock(sim().mutex);
  return static_cast<int32_t>(sim().journal.size());
}

int32_t SimLoadCell_Call(int32_t index, SimLoadCellCall* call) {
  std::lock_guard lock(sim().mutex);
  // An index outside the journal leaves *call untouched.
  if (index < 0 || index >= static_cast<int32_t>(sim().journal.size())) return -1;
  *call = sim().journal[static_cast<size_t>(index)];
  return 0;
}

int32_t SimLoadCell_IsLoaded(void) {
  std::lock_guard lock(sim().mutex);
  return sim().loaded ? 1 : 0;
}

}  // extern "C"
