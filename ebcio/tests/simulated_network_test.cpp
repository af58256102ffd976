// The simulated network's device files and the answers of its devices.
#include <gtest/gtest.h>

#include "ebcio/simulated/simulated_network.h"

namespace vrel::sim {
namespace {

// Checks the simulated network from its JSON text to the bytes its devices exchange. parseNetwork
// turns a text into devices or a fault; deviceDefinition, setupItem and imageStream turn a device
// into the bytes it answers with; applyWrite takes a frame and changes the states of an output
// slot. Each test builds its own input, so the tests share no state and can run in any order.
NetworkFile parse(const std::string& text) {
  return parseNetwork(std::span<const char>(text.data(), text.size()));
}

TEST(SimulatedNetworkTest, ReadsADeviceFile) {
  const NetworkFile file = parse(R"({"devices": [{"family": 2, "moduleKind": 1, "variant": true,
      "hardwareAddress": "00:e0:62:0A:0b:0C", "ip": "10.1.2.3", "moduleId": 7, "name": "Press",
      "slots": [{"kind": "output", "states": [1, 2]}, {"kind": "input"}]}, {}]})");
  ASSERT_EQ(file.fault, "");
  ASSERT_EQ(file.devices.size(), 2u);
  const SimulatedDevice& d = file.devices[0];
  const auto def = deviceDefinition(d);
  EXPECT_EQ(def[0], 2);
  EXPECT_EQ(def[2], 1);
  EXPECT_EQ(def[19], 1);
  // The address is given in mixed case, so this also shows that upper and lower case hex digits
  // read the same.
  EXPECT_EQ((std::vector<uint8_t>(def.begin() + 4, def.begin() + 10)),
            (std::vector<uint8_t>{0x00, 0xE0, 0x62, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(*setupItem(d, 16), (std::vector<uint8_t>{10, 1, 2, 3}));
  // The number goes out as four bytes, lowest first.
  EXPECT_EQ(*setupItem(d, 32), (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(setupItem(d, 22)->size(), 10u);
  EXPECT_EQ(setupItem(d, 22)->at(0), 'P');
  EXPECT_FALSE(setupItem(d, 99));
  // After B1 00 each slot gives 00, its number counted from 1, a tag (04 for output, 03 for
  // input), 02 and its two state bytes. The input slot names no states and gets zeros.
  EXPECT_EQ(imageStream(d), (std::vector<uint8_t>{0xB1, 0x00, 0x00, 0x01, 0x04, 0x02, 1, 2, 0x00,
                                                  0x02, 0x03, 0x02, 0, 0, 0xFF}));
  EXPECT_EQ(file.devices[1].family, 10) << "a T1H EBC unless the file says otherwise";
}

TEST(SimulatedNetworkTest, NamesTheFaultOfAFileItCannotUse) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"{ devices: [", "not a JSON document"},
      {"[]", "an object with a list \"devices\""},
      {R"({"devices": [{"family": 300}]})", "device 1: \"family\" must be a whole number"},
      {R"({"devices": [{}, {"ip": "10.0.0"}]})", "device 2: \"ip\" must be a dotted IPv4"},
      {R"({"devices": [{"hardwareAddress": "00:E0"}]})", "\"hardwareAddress\" must be six"},
      {R"({"devices": [{"slots": [{"kind": "analog"}]}]})", "slot 1: \"kind\" must be"},
      {R"({"devices": [{"slots": [{"kind": "input", "states": [1]}]}]})",
       "\"states\" must be a list of two bytes"},
  };
  for (const Case& k : cases) {
    const NetworkFile file = parse(k.text);
    // One bad device empties the whole list, even with a good {} before it.
    EXPECT_TRUE(file.devices.empty()) << k.text;
    EXPECT_NE(file.fault.find(k.fault), std::string::npos) << k.text << ": " << file.fault;
  }
}

TEST(SimulatedNetworkTest, WritesReachOutputSlotsOnly) {
  SimulatedDevice d;
  d.ioSlots = {{false, 0, 0}, {true, 0, 0}};
  // Slot numbers count from 1, so 02 means ioSlots[1].
  const std::vector<uint8_t> toOutput = {0xB1, 0x00, 0x00, 0x02, 0x04, 0x02, 0x08, 0x80, 0xFF};
  EXPECT_TRUE(applyWrite(d, toOutput));
  EXPECT_EQ(d.ioSlots[1].first, 0x08);
  EXPECT_EQ(d.ioSlots[1].second, 0x80);
  const std::vector<std::vector<uint8_t>> refused = {
      {0xB1, 0x00, 0x00, 0x01, 0x04, 0x02, 0x01, 0x01, 0xFF},  // an input slot
      {0xB1, 0x00, 0x00, 0x03, 0x04, 0x02, 0x01, 0x01, 0xFF},  // no such slot
      {0xB1, 0x00, 0x00, 0x02, 0x04, 0x02, 0x01, 0x01},        // no end tag
      {0xB1, 0x00, 0x00, 0x02, 0x04},                          // cut short
  };
  for (const auto& frame : refused) {
    EXPECT_FALSE(applyWrite(d, frame));
    // The third frame would leave 0x01 here if it were applied before its end was checked.
    EXPECT_EQ(d.ioSlots[1].first, 0x08) << "nothing of a refused frame is applied";
  }
}

}  // namespace
}  // namespace vrel::sim
