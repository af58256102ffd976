// What the tuner's commands reach the motors through: the process's one serial device, the
// profile that holds the port marker, and the link's time limits. The program makes the real
// ones at its start; tests make their own on an emulated chain.
#pragma once

#include <memory>

#include "tuner/drivon_interface.h"
#include "tuner/link_limits.h"

namespace tuner {

class CSerialDevice;
class TunerProfile;

struct TunerLink {
  CSerialDevice& device;
  TunerProfile& profile;
  LinkLimits limits;

  // A link object for one command, its port not yet open.
  std::unique_ptr<CDrivonInterface> makeInterface() const {
    return std::make_unique<CDrivonInterface>(device, profile, limits);
  }
};

}  // namespace tuner
