// Discovery, type names, addresses, selection, creation and termination of the EBC control,
// checked against the simulated library's journal.
#include <gtest/gtest.h>

#include "ebcio/hei_loader.h"
#include "ebcio/tests/ebc_fixture.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/source_paths.h"

namespace vrel::testing {
namespace {

using tavlo::MemberKind;
using tavlo::Variant;

// Runs the control against the simulated library and checks both what its members return and which
// library calls they made, read from the journal. Tests pass their devices to control, which has
// discovery done unless its second argument is false; those tests call BrowseDevices themselves.
// Forced results and counts apply to a coming library call, so they are set just before the step
// they are meant for. Clearing the journal marks off the calls of a single step.
TEST_F(EbcTest, ListsTheEbcDevicesAndClosesOthersAgain) {
  SimDevice ecom = t1hDevice("10.0.0.8");
  ecom.moduleKind = 1;
  auto c = control({ecom, t1hDevice()}, false);

  // MAXDEVICES by reference through the member table receives the count before the filter.
  Variant args[] = {Variant(int16_t{3}), Variant(int32_t{100})};
  EXPECT_EQ(tavlo::invokeMember(*c, "BrowseDevices", MemberKind::Method, args).toLong(), 1);
  EXPECT_EQ(args[1].toLong(), 2);
  EXPECT_EQ(c->NumberDevices(), 1);
  EXPECT_EQ(c->devices()[0].TypeName, "T1H-EBC");
  EXPECT_EQ(c->GetDeviceIP(0), " 10. 0. 0. 7") << "the listed device is the EBC";

  EXPECT_EQ(sim_.calls("PASCAL_HEIOpenDevice").size(), 2u);
  const auto closes = sim_.calls("PASCAL_HEICloseDevice");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0], "PASCAL_HEICloseDevice device=0 -> 0x0");
  EXPECT_EQ(sim_.deviceOpenCount(0), 0);
  EXPECT_EQ(sim_.deviceOpenCount(1), 1);
  EXPECT_EQ(sim_.calls("PASCAL_HEIQueryDevices")[0],
            "PASCAL_HEIQueryDevices capacity=100 version=3 count=2 -> 0x0");
  const auto transport = sim_.calls("PASCAL_HEIOpenTransport");
  ASSERT_EQ(transport.size(), 1u);
  EXPECT_EQ(transport[0], "PASCAL_HEIOpenTransport kind=4 protocol=3 version=3 address=0 -> 0x0");
  EXPECT_EQ(sim_.calls("PASCAL_HEISetQueryTimeout")[0],
            "PASCAL_HEISetQueryTimeout timeout=2000 -> 0x0");
}

TEST_F(EbcTest, NoEbcOnTheNetworkListsNothing) {
  SimDevice ecom = t1hDevice();
  ecom.moduleKind = 1;
  // The second network does answer the query with one device, but its module kind keeps it off the
  // list.
  for (const auto& network : {std::vector<SimDevice>{}, std::vector<SimDevice>{ecom}}) {
    auto c = control(network, false);
    EXPECT_EQ(c->BrowseDevices(), 0);
    EXPECT_EQ(c->NumberDevices(), 0);
  }
}

TEST_F(EbcTest, TypeNamesByFamily) {
  // Family 7 stands for a number without a name of its own, which gives "0EBC".
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "HA-EBC"}, {2, "H2-EBC"}, {3, "H3-EBC"}, {4, "H4-EBC"}, {10, "T1H-EBC"}, {7, "0EBC"}};
  std::vector<SimDevice> network;
  for (const auto& [family, name] : cases)
    network.push_back(deviceOfFamily(family));
  auto c = control(network);
  ASSERT_EQ(c->NumberDevices(), static_cast<int32_t>(cases.size()));
  // Devices are listed in network order, so index i pairs each with its case.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(c->devices()[i].TypeName, cases[i].second) << "family " << cases[i].first;
}

// The 42-byte read comes first and is enough to list the device; a failure of the 44-byte read
// after it costs only the type name.
TEST_F(EbcTest, TypeNameIsEmptyWhenTheFullDefinitionCannotBeRead) {
  auto c = control({t1hDevice()}, false);
  // The second definition read (44 bytes, for the name) fails.
  sim_.setNextResult("PASCAL_HEIReadDeviceDef", 0x0005, 1);
  EXPECT_EQ(c->BrowseDevices(), 1);
  EXPECT_EQ(c->devices()[0].TypeName, "");
  const auto reads = sim_.calls("PASCAL_HEIReadDeviceDef");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], "PASCAL_HEIReadDeviceDef device=0 size=42 -> 0x0");
  EXPECT_EQ(reads[1], "PASCAL_HEIReadDeviceDef device=0 size=44 -> 0x5");
}

TEST_F(EbcTest, QueryCapacityAndReportedCounts) {
  std::vector<SimDevice> three(3, t1hDevice());
  struct Case {
    const char* what;
    int32_t maxDevices;
    // Without a forced count the query writes back 3, the size of the network, even when the
    // capacity is 2 or 0.
    std::optional<int32_t> reported;  // the count the query writes back, when forced
    const char* capacity;
    int32_t listed;
  };
  // The capacity handed to the library is held between 0 and 101, so 500 becomes 101 and -7
  // becomes 0. The count that comes back is limited as well: 500 lists only the 3 records filled,
  // and -4 or 40000, which is above the 16-bit maximum of 32767, lists none.
  const std::vector<Case> cases = {
      {"more devices than asked for", 2, std::nullopt, "capacity=2", 2},
      {"a capacity above the buffer", 500, std::nullopt, "capacity=101", 3},
      {"a count beyond the records filled", 100, 500, "capacity=100", 3},
      {"a negative count", 100, -4, "capacity=100", 0},
      {"a count beyond 16 bits", 100, 40000, "capacity=100", 0},
      {"a negative capacity", -7, std::nullopt, "capacity=0", 0},
  };
  for (const Case& k : cases) {
    auto c = control(three, false);
    if (k.reported) sim_.setNextQueryCount(*k.reported);
    int32_t maxDevices = k.maxDevices;
    EXPECT_EQ(c->BrowseDevices(3, maxDevices), k.listed) << k.what;
    EXPECT_EQ(c->NumberDevices(), k.listed) << k.what;
    // The caller's variable receives the raw count, even one that the listing did not accept, such
    // as -4.
    EXPECT_EQ(maxDevices, k.reported.value_or(3)) << k.what << ": the count reported comes back";
    const auto query = sim_.calls("PASCAL_HEIQueryDevices");
    ASSERT_EQ(query.size(), 1u);
    EXPECT_NE(query[0].find(k.capacity), std::string::npos) << k.what << ": " << query[0];
    // The number of opens shows that no record outside the offered buffer was used.
    EXPECT_LE(sim_.calls("PASCAL_HEIOpenDevice").size(),
              static_cast<size_t>(std::clamp(k.maxDevices, 0, 101)))
        << k.what << ": no record beyond those offered";
  }
}

TEST_F(EbcTest, DeviceAddresses) {
  auto c = control({t1hDevice("10.0.0.7"), t1hDevice("192.168.100.254")});
  // A blank stands before each of the four numbers, the first one included.
  EXPECT_EQ(c->GetDeviceIP(0), " 10. 0. 0. 7");
  EXPECT_EQ(c->GetDeviceIP(1), " 192. 168. 100. 254");
  EXPECT_EQ(c->GetDeviceIP(-1), "");
  EXPECT_EQ(c->GetDeviceIP(2), "");
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadSetupData").size(), 2u) << "no read for an absent device";
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadSetupData")[0],
            "PASCAL_HEIReadSetupData device=0 item=16 size=4 -> 0x0");

  // After a failed read the four address bytes are zero, so the text is a zero address and not the
  // empty text of an absent device.
  sim_.setNextResult("PASCAL_HEIReadSetupData", 0x0007);
  EXPECT_EQ(c->GetDeviceIP(0), " 0. 0. 0. 0");
}

TEST_F(EbcTest, CreationValues) {
  auto c = control({}, false);
  // -1 means that nothing is selected, since 0 is a valid device and slot number.
  EXPECT_EQ(c->SelectedDevice(), -1);
  EXPECT_EQ(c->SelectedSlot(), -1);
  EXPECT_EQ(c->SelectedIndex(), 0);
  EXPECT_EQ(c->ScanInterval(), 500);
  EXPECT_FALSE(c->scanTimer().isActive());
  EXPECT_EQ(c->NumberDevices(), 0);
  // Creating the control opens the library, before any discovery.
  EXPECT_EQ(sim_.libraryOpenCount(), 1);
}

TEST_F(EbcTest, SelectingAHigherDeviceReadsItsImage) {
  auto c = control({t1hDevice(), t1hDevice(), t1hDevice()});
  // The selection goes from -1 to 2 and so upwards, which triggers a read; the later change from 2
  // to 1 does not.
  c->setSelectedDevice(2);
  EXPECT_EQ(c->SelectedDevice(), 2);
  const auto reads = sim_.calls("PASCAL_HEIReadIO");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0], "PASCAL_HEIReadIO device=2 size=1200 head=B1 00 -> 0x0");
  EXPECT_EQ(c->storedImage(2).MySlotStatesA, (std::vector<uint8_t>{0x5A, 0x00, 0x00}));

  // Empties the journal so that the check for reads below concerns the second selection alone.
  sim_.clearJournal();
  c->setSelectedDevice(1);
  EXPECT_EQ(c->SelectedDevice(), 1);
  EXPECT_TRUE(sim_.calls("PASCAL_HEIReadIO").empty());
  // Storing the image of device 2 also made entries for 0 and 1, which hold no slots until their
  // own device is read.
  EXPECT_TRUE(c->storedImage(1).MySlot.empty()) << "an entry made by resizing stays empty";
}

TEST_F(EbcTest, SelectionOfADeviceNotListedShowsTheReadError) {
  auto c = control({t1hDevice()});
  // Only device 0 exists. The selection is kept all the same, and the failed read shows up as a
  // message box, not as an exception to the caller.
  c->setSelectedDevice(3);
  EXPECT_EQ(c->SelectedDevice(), 3);
  EXPECT_EQ(messages(), std::vector<std::string>{"HostParseIOData: Error: Subscript out of range"});
}

// The inner block destroys the control at its closing brace, so the journal then holds exactly the
// calls of its termination.
TEST_F(EbcTest, TerminationClosesDevicesTransportAndLibrary) {
  {
    auto c = control({t1hDevice(), t1hDevice()});
    sim_.clearJournal();
  }
  std::vector<std::string> names;
  // Cuts off the result, so that the function, its arguments and the order are compared.
  for (const std::string& line : sim_.journal())
    names.push_back(line.substr(0, line.find(" -> ")));
  // The order runs from the inside out: the devices, then the transport they were opened on, then
  // the library.
  EXPECT_EQ(names, (std::vector<std::string>{"PASCAL_HEICloseDevice device=0",
                                             "PASCAL_HEICloseDevice device=1",
                                             "PASCAL_HEICloseTransport", "PASCAL_HEIClose"}));
  EXPECT_EQ(sim_.libraryOpenCount(), 0);
  EXPECT_EQ(sim_.transportOpenCount(), 0);

  { auto c = control({t1hDevice()}, false); }
  // Without discovery no device or transport was opened, so only the library is closed.
  EXPECT_EQ(sim_.journal(), std::vector<std::string>{"PASCAL_HEIClose -> 0x0"});
}

TEST_F(EbcTest, TerminationIsQuietOnErrors) {
  {
    auto c = control({t1hDevice(), t1hDevice()});
    // Applies to the next close, that of the first device; the rest of the termination must still
    // follow.
    sim_.setNextResult("PASCAL_HEICloseDevice", 0x0003);
  }
  EXPECT_EQ(sim_.calls("PASCAL_HEIClose").size(), 1u) << "a failed close goes on";
}

TEST_F(EbcTest, ANewDiscoveryKeepsEarlierDevicesAndImages) {
  auto c = control({t1hDevice(), t1hDevice()});
  // Stores an image for device 1 before the second discovery, so the test can see that it
  // survives.
  c->setSelectedDevice(1);
  EXPECT_EQ(c->BrowseDevices(), 2);
  EXPECT_TRUE(sim_.calls("PASCAL_HEICloseDevice").empty());
  EXPECT_TRUE(sim_.calls("PASCAL_HEICloseTransport").empty());
  // Discovery opens device 0 once more without closing it first, so its open count goes from 1 to
  // 2.
  EXPECT_EQ(sim_.deviceOpenCount(0), 2) << "earlier devices stay open";
  EXPECT_FALSE(c->storedImage(1).MySlot.empty()) << "stored images keep their numbers";
}

TEST_F(EbcTest, TheDemoDeviceFileListsOneEbcDevice) {
  // The setting must be written before the control exists, because creating the control opens the
  // library and the configured device file is read then.
  tavlo::SettingsKey key =
      tavlo::SettingsStore::create(kHeiSettingsKey, tavlo::SettingsScope::Machine);
  key.setText("DeviceFile", TAVLO_SOURCE_DIR "/data/ebc_demo_devices.json");
  ASSERT_TRUE(key.sync());
  // Built directly and not through control, so that the network comes from the device file and not
  // from a list in the test.
  EBCComm c;
  EXPECT_EQ(c.BrowseDevices(), 1);
  EXPECT_EQ(c.devices()[0].TypeName, "T1H-EBC");
  EXPECT_EQ(c.GetDeviceIP(0), " 192. 168. 0. 7");
  // Reads point 0 of slot 0 as an input, then sets point 0 of slot 1 as an output; slots count
  // from 0 here.
  int16_t index = 0, slot = 0, device = 0;
  EXPECT_TRUE(c.GetDeviceInput(index, slot, device));
  index = 0, slot = 1;
  EXPECT_TRUE(c.SetDeviceOutput(true, index, slot, device));
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace vrel::testing
