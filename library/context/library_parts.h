// The parts of the library: what fills each slot of the start routine and the database
// bootstrap, what the slides create with themselves, and the load steps of the hidden hosts.
// registerLibraryParts is the one place where a subsystem plugs its class in; the start routine
// and the bootstrap only walk the slots in their order, and an empty slot creates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundation/hidden_host.h"
#include "library/motion/linear_slides.h"
#include "platform/dispatch.h"

namespace korrin {

// The library's singletons in the order of their creation.
enum class LibrarySlot : int {
  // Created by the start routine, after Utils, User and Log.
  Coordinates,
  PathCache,
  Measurement,
  Ethernet,
  ProgramData,
  Calibration,
  SingleMotorProgram,
  Commands,
  DevCommands,
  Error,
  DataImporter,
  Excel,
  LinearSlides,
  Server,
  // Created by each database bootstrap, after the database, the configuration and the datasets.
  Hmi,
  Vision,
  Serial,
  External,
  // The external I/O: the real module, or in its place the simulated one when the configuration
  // asks for simulated motors. Whichever the bootstrap creates is the IOData singleton.
  IOData,
  IODataSimulation,
};
inline constexpr size_t kLibrarySlotCount = static_cast<size_t>(LibrarySlot::IODataSimulation) + 1;

// The name of a slot ("Coordinates", "IODataSimulation").
std::string_view slotName(LibrarySlot slot);

// The hidden hosts in the order the bootstrap loads them.
enum class HiddenHostSlot : int { frmInvisible1, frmInvisible2, frmInvisible };
inline constexpr size_t kHiddenHostCount = 3;
std::string_view hiddenHostName(HiddenHostSlot host);

class LibraryParts {
 public:
  using Factory = std::function<std::shared_ptr<tavlo::Dispatch>(const LibraryParts&)>;

  // Puts a class into a slot (replacing what filled it); an empty factory empties it.
  void fill(LibrarySlot slot, Factory factory);
  const Factory& factory(LibrarySlot slot) const { return factories_[index(slot)]; }
  bool isFilled(LibrarySlot slot) const { return static_cast<bool>(factory(slot)); }

  // Adds a load step to a hidden host, after the steps added before.
  void addLoadStep(HiddenHostSlot host, std::string what, HiddenHost::LoadStep step);
  struct LoadStep {
    std::string what;
    HiddenHost::LoadStep run;
  };
  const std::vector<LoadStep>& loadSteps(HiddenHostSlot host) const {
    return loadSteps_[static_cast<size_t>(host)];
  }

  // What LinearSlides creates with itself: the repair sequence and the coordinated-motion
  // drivers.
  LinearSlides::Parts slides;

 private:
  static size_t index(LibrarySlot slot) { return static_cast<size_t>(slot); }
  std::array<Factory, kLibrarySlotCount> factories_;
  std::array<std::vector<LoadStep>, kHiddenHostCount> loadSteps_;
};

// The one registration point: fills every slot whose class exists, the slides' parts and the
// hosts' load steps, each in its order.
void registerLibraryParts(LibraryParts& parts);

}  // namespace korrin
