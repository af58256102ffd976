// Tests' handle on the simulated HEI library: the same loaded copy that the EBC control uses
// (the library file beside the test program), reached through its test exports: the network
// to serve, state bytes and raw image streams, injected results, open counts and the journal
// of every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/library_beside_test.h"

namespace tavlo::testing {

// One device of a simulated network, written as the device file's JSON.
struct SimDevice {
  int family = 10;
  int moduleKind = 0;
  int variant = 0;
  std::string hardwareAddress = "00:E0:62:00:00:01";
  std::string ip = "10.0.0.7";
  int moduleId = 1;
  std::string name = "EBC";
  std::string description;
  struct Slot {
    bool output = false;
    int first = 0;
    int second = 0;
  };
  std::vector<Slot> ioSlots;
};

// The device file text of a network.
std::string simNetworkJson(const std::vector<SimDevice>& devices);

class SimulatedHei {
 public:
  // Loads the library and resets it: no devices, nothing injected, empty journal.
  SimulatedHei();
  ~SimulatedHei();
  SimulatedHei(const SimulatedHei&) = delete;
  SimulatedHei& operator=(const SimulatedHei&) = delete;

  // The library file (beside the test program, where the control finds it too).
  static std::string libraryFile();

  void reset();
  // Serves these devices; false when the text cannot be used.
  bool load(const std::vector<SimDevice>& devices);
  bool loadText(const std::string& json);
  bool loadFile(const std::string& path);
  std::string describe();

  bool setStates(int device, int slot, int first, int second);
  // first | second << 8, or -1.
  int states(int device, int slot);
  void setImage(int device, const std::vector<uint8_t>& stream);
  void clearImage(int device);
  // The result of the call of the function after `skip` further calls of it.
  void setNextResult(const std::string& function, int32_t result, int skip = 0);
  void setNextQueryCount(int32_t count);

  // Every call since the last clear, one line each ("PASCAL_HEIReadIO device=0 ... -> 0x0").
  std::vector<std::string> journal();
  // The lines of one function.
  std::vector<std::string> calls(const std::string& function);
  void clearJournal();
  int libraryOpenCount();
  int transportOpenCount();
  int deviceOpenCount(int device);

 private:
  LibraryBesideTest library_;
};

}  // namespace tavlo::testing
