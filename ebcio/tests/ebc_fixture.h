// Shared set-up of the EBC control tests: settings folders of their own (so no HEI library is
// configured and the control runs on the simulated one), recording UI services, the simulated
// library's test handle, and helpers to make devices and controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ebcio/ebc_comm.h"
#include "platform/headless_ui_services.h"
#include "platform/ui_services.h"
#include "testsupport/simulated_hei.h"
#include "testsupport/temp_folder.h"

namespace vrel::testing {

using tavlo::testing::SimDevice;

// A T1H EBC device with an input slot (5A 01) and an output slot (00 80).
inline SimDevice t1hDevice(const std::string& ip = "10.0.0.7") {
  SimDevice d;
  d.family = 10;
  d.ip = ip;
  d.name = "T1H";
  d.ioSlots = {{false, 0x5A, 0x01}, {true, 0x00, 0x80}};
  return d;
}

inline SimDevice deviceOfFamily(int family, int moduleKind = 0) {
  SimDevice d = t1hDevice();
  d.family = family;
  d.moduleKind = moduleKind;
  return d;
}

class EbcTest : public ::testing::Test {
 protected:
  EbcTest() : ui_(std::make_shared<tavlo::HeadlessUiServices>()) { tavlo::setUiServices(ui_); }
  ~EbcTest() override { tavlo::setUiServices(nullptr); }

  // A control on a network of these devices, discovered when browse is set.
  std::shared_ptr<EBCComm> control(const std::vector<SimDevice>& devices, bool browse = true) {
    EXPECT_TRUE(sim_.load(devices));
    auto c = std::make_shared<EBCComm>();
    if (browse) c->BrowseDevices();
    sim_.clearJournal();
    return c;
  }

  // The texts of the message boxes shown so far.
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& call : ui_->calls()) {
      if (call.kind == "messageBox") texts.push_back(call.text);
    }
    return texts;
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  std::shared_ptr<tavlo::HeadlessUiServices> ui_;
  tavlo::testing::SimulatedHei sim_;
};

}  // namespace vrel::testing
