// The network listing over the simulated library: its lines, the calls it makes, and the
// control's own session left as it was.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "ebcio/tests/ebc_fixture.h"

namespace vrel::testing {
namespace {

// Runs EtherQuery over simulated networks and checks its report through lastListing and the
// listingLine signal, which have to agree line by line. The helpers supply a device, the line
// expected for it and a journal cut down to function names. Failures are injected with
// setNextResult after the control has been made, and each injected result serves a single call.
// Most checks use a control that has not browsed; the last test browses first, so that a session
// exists which the listing could disturb.
SimDevice listedDevice(int family, int kind, int variant) {
  SimDevice d = deviceOfFamily(family, kind);
  d.variant = variant;
  d.hardwareAddress = "00:0E:62:01:02:03";
  d.moduleId = 0;
  d.name = "ABCDEFGHIJ";  // ten bytes: no zero byte after it in its item
  d.description = "Cell 4";
  return d;
}

// The device line of a device made by listedDevice.
std::string deviceLine(const std::string& type) {
  // The hardware address is listed in hex without leading zeros, so 00:0E:62:01:02:03 becomes "0 E
  // 62 1 2 3". Callers pad the type to nine characters, as in "H2-EBC" with three blanks, because
  // the listing does.
  return "0 E 62 1 2 3 Type=" + type +
         " ModID= 0 ModIP = 10. 0. 0. 7 ModName=ABCDEFGHIJ ModDesc=Cell 4";
}

// The journal without results: function and arguments.
std::vector<std::string> callNames(const std::vector<std::string>& journal) {
  std::vector<std::string> names;
  // A journal line without a blank is kept whole, since find then returns npos.
  for (const std::string& line : journal)
    names.push_back(line.substr(0, line.find(' ')));
  return names;
}

TEST_F(EbcTest, NetworkListing) {
  struct Injection {
    const char* function;
    int32_t result;
    // Each row passes 0, so the injected result meets the first call of its function: of two
    // devices, the first fails to open and the second is still listed.
    int skip;
  };
  struct Case {
    const char* what;
    std::vector<SimDevice> network;
    std::vector<Injection> injections;
    std::vector<std::string> lines;
  };
  const SimDevice ebc = listedDevice(2, 0, 0);
  // Result codes are listed in hex without a prefix, so 0x101 reads 101 and -2 reads FFFFFFFE. A
  // failed open of library or transport ends the listing, while a failed query still walks the
  // count it returned. An unread definition costs the device its line; a failed close comes after
  // that line. Variant 1 adds "-F" to the type, and family 7 with kind 2 has no name of its own.
  const std::vector<Case> cases = {
      {"no device", {}, {}, {"No Devices Found!"}},
      {"the library does not open",
       {ebc},
       {{"PASCAL_HEIOpen", 0x101, 0}},
       {"Unable to initialize the driver: rc= 101"}},
      {"the transport does not open",
       {ebc},
       {{"PASCAL_HEIOpenTransport", 0x22, 0}},
       {"Unable to open Winsock Transport: rc= 22"}},
      {"a failed query that reports two devices",
       {ebc, ebc},
       {{"PASCAL_HEIQueryDevices", 0x33, 0}},
       {"Error Querying the Network: rc= 33", "Found  2 Device(s)", deviceLine("H2-EBC   "),
        deviceLine("H2-EBC   ")}},
      {"a device that cannot be opened",
       {ebc, ebc},
       {{"PASCAL_HEIOpenDevice", 0x44, 0}},
       {"Found  2 Device(s)", "Unable to open the device: rc= 44", deviceLine("H2-EBC   ")}},
      {"a definition that cannot be read",
       {ebc},
       {{"PASCAL_HEIReadDeviceDef", 0x55, 0}},
       {"Found  1 Device(s)", "Unable to read the device definition: rc= 55"}},
      {"a device that does not close",
       {ebc},
       {{"PASCAL_HEICloseDevice", 0x66, 0}},
       {"Found  1 Device(s)", deviceLine("H2-EBC   "), "unable to close the device: rc= 66"}},
      {"types of family and kind",
       {listedDevice(3, 1, 0), listedDevice(7, 2, 0), listedDevice(2, 0, 1), listedDevice(4, 1, 1)},
       {},
       {"Found  4 Device(s)", deviceLine("H3-ECOM  "), deviceLine("XX-XXXXXX"),
        deviceLine("H2-EBC-F "), deviceLine("H4-ECOM-F")}},
      {"negative results in eight digits",
       {},
       {{"PASCAL_HEICloseTransport", -2, 0}, {"PASCAL_HEIClose", -16, 0}},
       {"No Devices Found!", "Unable to close the Transport: rc= FFFFFFFE",
        "Unable to close the driver: rc= FFFFFFF0"}},
  };
  for (const Case& k : cases) {
    auto c = control(k.network, false);
    // Injected once the control exists, so that no call made during set-up uses up the result.
    for (const Injection& i : k.injections)
      sim_.setNextResult(i.function, i.result, i.skip);
    // The spy has to be attached before the query, because the lines are emitted while EtherQuery
    // runs.
    QSignalSpy spy(c.get(), &EBCComm::listingLine);
    c->EtherQuery();
    EXPECT_EQ(c->lastListing(), k.lines) << k.what;
    // Stops the test on a different count, as the loop below uses the spy's index on k.lines.
    ASSERT_EQ(spy.count(), static_cast<int>(k.lines.size())) << k.what;
    for (int i = 0; i < spy.count(); ++i)
      EXPECT_EQ(spy[i][0].toString().toStdString(), k.lines[static_cast<size_t>(i)]) << k.what;
    EXPECT_TRUE(messages().empty()) << k.what << ": nothing is shown";
  }
}

TEST_F(EbcTest, NetworkListingCallsAndCloses) {
  auto c = control({listedDevice(2, 0, 0)}, false);
  c->EtherQuery();
  // The closes mirror the opens: device, then transport, then library.
  EXPECT_EQ(callNames(sim_.journal()),
            (std::vector<std::string>{
                "PASCAL_HEIOpen", "PASCAL_HEIOpenTransport", "PASCAL_HEIQueryDevices",
                "PASCAL_HEIOpenDevice", "PASCAL_HEIReadSetupData", "PASCAL_HEIReadSetupData",
                "PASCAL_HEIReadSetupData", "PASCAL_HEIReadSetupData", "PASCAL_HEIReadDeviceDef",
                "PASCAL_HEICloseDevice", "PASCAL_HEICloseTransport", "PASCAL_HEIClose"}));
  const auto setup = sim_.calls("PASCAL_HEIReadSetupData");
  ASSERT_EQ(setup.size(), 4u);
  EXPECT_NE(setup[0].find("item=32 size=4"), std::string::npos);
  EXPECT_NE(setup[1].find("item=16 size=4"), std::string::npos);
  EXPECT_NE(setup[2].find("item=22 size=10"), std::string::npos);
  EXPECT_NE(setup[3].find("item=38 size=40"), std::string::npos);
  // The capacity is the number of records offered to the library, and count is what it reported
  // back.
  EXPECT_EQ(sim_.calls("PASCAL_HEIQueryDevices")[0],
            "PASCAL_HEIQueryDevices capacity=20 version=3 count=1 -> 0x0");
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadDeviceDef")[0],
            "PASCAL_HEIReadDeviceDef device=0 size=42 -> 0x0");

  // A failing library open: one line and nothing else called.
  sim_.clearJournal();
  sim_.setNextResult("PASCAL_HEIOpen", 0x7);
  c->EtherQuery();
  EXPECT_EQ(callNames(sim_.journal()), std::vector<std::string>{"PASCAL_HEIOpen"});

  // A failing transport: the library is closed, the transport is not.
  sim_.clearJournal();
  sim_.setNextResult("PASCAL_HEIOpenTransport", 0x9);
  c->EtherQuery();
  EXPECT_EQ(
      callNames(sim_.journal()),
      (std::vector<std::string>{"PASCAL_HEIOpen", "PASCAL_HEIOpenTransport", "PASCAL_HEIClose"}));
}

TEST_F(EbcTest, NetworkListingWalksNoMoreThanTheRecordsOffered) {
  auto c = control(std::vector<SimDevice>(25, listedDevice(2, 0, 0)), false);
  c->EtherQuery();
  // One count line and twenty device lines make 21, although the first line still reports all 25.
  ASSERT_EQ(c->lastListing().size(), 21u);
  EXPECT_EQ(c->lastListing()[0], "Found  25 Device(s)");
  EXPECT_EQ(sim_.calls("PASCAL_HEIOpenDevice").size(), 20u);

  // A library that reports more than the table holds.
  sim_.clearJournal();
  // The walk has to be bounded by the twenty records offered; trusting the reported 5000 would
  // read past them.
  sim_.setNextQueryCount(5000);
  c->EtherQuery();
  EXPECT_EQ(c->lastListing()[0], "Found  5000 Device(s)");
  EXPECT_EQ(sim_.calls("PASCAL_HEIOpenDevice").size(), 20u);
}

TEST_F(EbcTest, NetworkListingLeavesTheControlsSessionAsItWas) {
  auto c = control({t1hDevice(), listedDevice(2, 0, 0)});
  c->setSelectedDevice(0);
  c->EtherQuery();
  EXPECT_EQ(c->lastListing().size(), 3u);
  EXPECT_EQ(c->NumberDevices(), 2);
  EXPECT_EQ(c->SelectedDevice(), 0);
  // The listing opens and closes its own session, so the counts fall back to the one opening that
  // belongs to the control.
  EXPECT_EQ(sim_.libraryOpenCount(), 1);
  EXPECT_EQ(sim_.transportOpenCount(), 1);
  EXPECT_EQ(sim_.deviceOpenCount(0), 1);
  int16_t index = 1, slot = 0, device = 0;
  EXPECT_TRUE(c->GetDeviceInput(index, slot, device)) << "the control's devices still answer";
  EXPECT_EQ(c->GetDeviceIP(1), " 10. 0. 0. 7");
}

}  // namespace
}  // namespace vrel::testing
