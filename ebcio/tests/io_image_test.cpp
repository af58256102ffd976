// Reading and parsing the I/O image, the point queries on it, and the write path.
#include <gtest/gtest.h>

#include "ebcio/tests/ebc_fixture.h"
#include "platform/member_table.h"

namespace vrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using tavlo::MemberKind;
using tavlo::Variant;

// Feeds byte streams through the simulated library and checks the image HostParseIOData builds
// from them: slot kinds, data tags, and the low (A) and high (B) eight points of each slot. The
// later tests use that image through the control's point calls. A query reads it afresh, while a
// write changes the kept image, sends the slot's bytes and reads the image back. Tests set states
// or inject results after control has browsed and cleared the journal, so the journal shows only
// the calls under test.
Module module(Bytes slot, Bytes data, Bytes a, Bytes b) {
  return Module{std::move(slot), std::move(data), std::move(a), std::move(b)};
}

// After B1 00, the pair 00 01 selects the first slot and 03 02 brings its two state bytes, 5A for
// A and 01 for B. Then 00 02 selects the second slot, 04 02 brings 00 and 80, and FF ends the
// stream. The kinds come out as 0x31 and 0x42, and A and B each keep one spare zero at the end.
const Bytes kT1hStream = {0xB1, 0x00, 0x00, 0x01, 0x03, 0x02, 0x5A, 0x01,
                          0x00, 0x02, 0x04, 0x02, 0x00, 0x80, 0xFF};

TEST_F(EbcTest, ParsesImageStreams) {
  struct Case {
    const char* what;
    // The family matters because tag 0x00 takes a slot byte on family 10, stands alone on family 2
    // and ends the parse on family 1.
    int family;  // 10: "T1H-EBC", 2: "H2-EBC", 1: "HA-EBC"
    Bytes stream;
    // Low bits mark a failure: 0x0102 leaves the image empty without a message. 0x1000 has none of
    // them, so the stream is parsed and the module status is read as well.
    int32_t readResult;
    Module expected;
    bool message;
    const char* statusRead;  // the module-status read expected, or null
  };
  // Repeated 0x31 items fill A, then B, and then overwrite B: 05, 06, 09 leaves 05 and 09. Skipped
  // values are rounded up to whole units, so count 3 under tag 0x05 passes over four bytes and
  // count 5 under 0x08 passes over eight. What was parsed before an unknown tag or a subscript
  // error is kept.
  const std::vector<Case> cases = {
      {"the T1H stream of two slots", 10, kT1hStream, 0,
       module({0x31, 0x42}, {}, {0x5A, 0x00, 0x00}, {0x01, 0x80, 0x00}), false, nullptr},
      {"tag 0x03 with count 0, then the next tag",
       10,
       {0x00, 0x01, 0x03, 0x00, 0x31, 0x07, 0xFF},
       0,
       module({0x31}, {0x00, 0x31}, {0x00, 0x07}, {}),
       false,
       nullptr},
      {"0x31 items fill A, then B",
       10,
       {0x00, 0x01, 0x31, 0x05, 0x31, 0x06, 0x31, 0x09, 0xFF},
       0,
       module({0x00}, {0x00, 0x31}, {0x00, 0x05}, {0x00, 0x09}),
       false,
       nullptr},
      {"the one-byte 0x00 of an H2 device",
       2,
       {0x31, 0x05, 0x00, 0x31, 0x06, 0x00, 0xFF},
       0,
       module({0x00}, {0x31}, {0x05}, {0x06}),
       false,
       nullptr},
      {"skipped 16- and 32-bit values",
       10,
       {0x05, 0x03, 1, 2, 3, 4,    0x06, 0x01, 1, 2, 0x08, 0x05, 1,    2,   3,
        4,    5,    6, 7, 8, 0x09, 0x01, 1,    2, 3, 4,    0x31, 0x44, 0xFF},
       0,
       module({}, {0x31}, {}, {0x44}),
       false,
       nullptr},
      {"0x07 returns to slot 0",
       10,
       {0x00, 0x03, 0x07, 0x00, 0x31, 0x21, 0xFF},
       0,
       module({0x00}, {0x31}, {0x21}, {}),
       false,
       nullptr},
      {"an unknown tag ends the parse",
       10,
       {0x00, 0x01, 0x03, 0x02, 0x11, 0x22, 0x42, 0x31, 0x05},
       0,
       module({0x31}, {}, {0x11, 0x00}, {0x22, 0x00}),
       false,
       nullptr},
      {"tag 0x00 of another family ends the parse",
       1,
       {0x31, 0x05, 0x00, 0x01, 0x31, 0x06, 0xFF},
       0,
       module({}, {0x31}, {0x05}, {}),
       false,
       nullptr},
      {"no 0xFF: the zeros after it run to the buffer's end",
       10,
       {0x00, 0x01, 0x03, 0x02, 1, 2},
       0,
       module({0x31}, {}, {0x01, 0x00}, {0x02, 0x00}),
       true,
       nullptr},
      {"0x03 before any slot",
       10,
       {0x31, 0x05, 0x03, 0x02, 0x01, 0x02, 0xFF},
       0,
       module({}, {0x31}, {0x05}, {}),
       true,
       nullptr},
      {"a read with low bits set", 10, kT1hStream, 0x0102, module({}, {}, {}, {}), false, nullptr},
      {"a success that asks for the status", 10, kT1hStream, 0x1000,
       module({0x31, 0x42}, {}, {0x5A, 0x00, 0x00}, {0x01, 0x80, 0x00}), false,
       "PASCAL_HEIReadModuleStatus device=0 size=1023 flag=1 head=B1 00 -> 0x0"},
  };
  for (const Case& k : cases) {
    SimDevice device = deviceOfFamily(k.family);
    auto c = control({device});
    // Drops earlier UI calls, so that the message count below covers the parse alone.
    ui_->clearCalls();
    sim_.setImage(0, k.stream);
    if (k.readResult) sim_.setNextResult("PASCAL_HEIReadIO", k.readResult);
    EXPECT_EQ(c->HostParseIOData(0), k.expected) << k.what;
    EXPECT_EQ(messages().size(), k.message ? 1u : 0u) << k.what;
    if (k.message) {
      EXPECT_EQ(messages()[0], "HostParseIOData: Error: Subscript out of range") << k.what;
    }
    const auto status = sim_.calls("PASCAL_HEIReadModuleStatus");
    if (k.statusRead) {
      EXPECT_EQ(status, std::vector<std::string>{k.statusRead}) << k.what;
    } else {
      EXPECT_TRUE(status.empty()) << k.what;
    }
  }
}

TEST_F(EbcTest, PointQueriesReadTheImageAfreshEachTime) {
  auto c = control({t1hDevice()});
  c->setSelectedDevice(0);
  sim_.clearJournal();
  struct Case {
    int16_t index, slot;
    bool expected;
  };
  // Slot 0 holds 5A 01: bit 1 of 5A is set and bit 0 is clear. Slot 1 holds 00 80, where point 15
  // is bit 7 of the high byte. Point 16 and slot 5 lie outside the image and give false.
  for (const Case& k : std::vector<Case>{
           {1, 0, true}, {0, 0, false}, {15, 1, true}, {16, 1, false}, {3, 5, false}}) {
    // The arguments are passed by reference, so each call gets its own copies. Device -1 asks for
    // the selected device and comes back as 0.
    int16_t index = k.index, slot = k.slot, device = -1;
    EXPECT_EQ(c->GetDeviceInput(index, slot, device), k.expected) << k.index << "," << k.slot;
    int16_t outIndex = k.index, outSlot = k.slot, outDevice = 0;
    // The same answer is expected from both calls, whichever kind of slot is asked.
    EXPECT_EQ(c->GetDeviceOutput(outIndex, outSlot, outDevice), k.expected);
    EXPECT_EQ(device, 0) << "the device used comes back";
  }
  // Five cases with two queries each; points outside the image cost a read too.
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadIO").size(), 10u) << "one read per query";

  // Clears slot 0 behind the control's back; an answer from the kept image would still be true.
  sim_.setStates(0, 0, 0x00, 0x00);
  int16_t index = 1, slot = 0, device = 0;
  EXPECT_FALSE(c->GetDeviceInput(index, slot, device)) << "a change is read at once";
}

TEST_F(EbcTest, PointQueriesOfAFailedReadAreFalse) {
  auto c = control({t1hDevice()});
  sim_.setNextResult("PASCAL_HEIReadIO", 0x0040);
  int16_t index = 1, slot = 0, device = 0;
  EXPECT_FALSE(c->GetDeviceInput(index, slot, device));
  EXPECT_TRUE(messages().empty());
  // A failed read leaves an empty image in store, not the previous states.
  EXPECT_EQ(c->storedImage(0), Module{});
}

TEST_F(EbcTest, PointQueryOfADeviceNotListedReadsNothing) {
  auto c = control({t1hDevice()});
  // With one device listed, 0 is the only valid number. The check comes before any read.
  int16_t index = 1, slot = 0, device = 1;
  EXPECT_FALSE(c->GetDeviceInput(index, slot, device));
  device = -1;  // no selection yet
  EXPECT_FALSE(c->GetDeviceInput(index, slot, device));
  EXPECT_TRUE(sim_.calls("PASCAL_HEIReadIO").empty());
}

TEST_F(EbcTest, SettingAnOutputWritesItsSlotAndReadsTheImageBack) {
  auto c = control({t1hDevice()});
  // Point 3 is bit 3 of the low byte, so 00 becomes 08 while the high byte 80, which holds point
  // 15, has to survive.
  int16_t index = 3, slot = 1, device = 0;
  EXPECT_TRUE(c->SetDeviceOutput(true, index, slot, device));
  std::vector<std::string> lines;
  for (const std::string& line : sim_.journal())
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("PASCAL_HEIReadIO device=0", 0), 0u) << "the first image";
  // Only the output slot is sent: its selector 00 02, then 04 02 with both state bytes, closed by
  // FF. That makes nine bytes; the input slot is left out.
  EXPECT_EQ(lines[1],
            "PASCAL_HEIWriteIO device=0 data=B1 00 00 02 04 02 08 80 FF size=9 replySize=1200 "
            "-> 0x0");
  EXPECT_EQ(lines[2].rfind("PASCAL_HEIReadIO device=0", 0), 0u) << "the read-back";
  // The high byte stands above the low one: 80 and 08 give 0x8008.
  EXPECT_EQ(sim_.states(0, 1), 0x8008);
  EXPECT_EQ(c->storedImage(0).MySlotStatesA[1], 0x08);

  sim_.clearJournal();
  index = 3;
  EXPECT_TRUE(c->SetDeviceOutput(false, index, slot, device));
  EXPECT_EQ(sim_.states(0, 1), 0x8000);
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadIO").size(), 1u) << "only the read-back: the image is kept";
}

TEST_F(EbcTest, AWriteThatAsksForTheStatusReadsIt) {
  auto c = control({t1hDevice()});
  // 0x2000 counts as success, so the call returns true and then reads the status, with a size and
  // flag other than those used after an image read.
  sim_.setNextResult("PASCAL_HEIWriteIO", 0x2000);
  int16_t index = 9, slot = 1, device = 0;
  EXPECT_TRUE(c->SetDeviceOutput(true, index, slot, device));
  EXPECT_EQ(sim_.calls("PASCAL_HEIReadModuleStatus"),
            std::vector<std::string>{
                "PASCAL_HEIReadModuleStatus device=0 size=1200 flag=-1 head=B1 00 -> 0x0"});
}

TEST_F(EbcTest, SetDeviceOutputRefusesWhatItCannotWrite) {
  struct Case {
    const char* what;
    int16_t index, slot, device;
    const char* injectedWrite;  // a failing write, or null
    bool writes;
  };
  // The first four rows are refused before anything is sent. Only -1 stands for the selection, so
  // -2 is an invalid point. The last row passes the checks and fails in the library.
  const std::vector<Case> cases = {
      {"a device not listed", 3, 1, 1, nullptr, false},
      {"a point beyond the slot's 16", 20, 1, 0, nullptr, false},
      {"a negative point", -2, 1, 0, nullptr, false},
      {"a slot beyond the image", 3, 4, 0, nullptr, false},
      {"a failed write", 3, 1, 0, "PASCAL_HEIWriteIO", true},
  };
  for (const Case& k : cases) {
    auto c = control({t1hDevice()});
    if (k.injectedWrite) sim_.setNextResult(k.injectedWrite, 0x0021);
    int16_t index = k.index, slot = k.slot, device = k.device;
    EXPECT_FALSE(c->SetDeviceOutput(true, index, slot, device)) << k.what;
    // The number of writes tells a refusal from a write that was tried and failed; either way the
    // slot keeps its initial 0x8000.
    EXPECT_EQ(sim_.calls("PASCAL_HEIWriteIO").size(), k.writes ? 1u : 0u) << k.what;
    EXPECT_EQ(sim_.states(0, 1), 0x8000) << k.what;
  }
}

TEST_F(EbcTest, LeftOutArgumentsComeBackHoldingTheSelection) {
  auto c = control({t1hDevice(), t1hDevice()});
  c->setSelectedDevice(1);
  c->setSelectedSlot(1);
  c->setSelectedIndex(2);
  sim_.clearJournal();
  // Each -1 is replaced by the selection: index 2, slot 1, device 1. Going through invokeMember
  // shows that the replaced values reach the caller's variables.
  Variant args[] = {Variant(true), Variant(int16_t{-1}), Variant(int16_t{-1}),
                    Variant(int16_t{-1})};
  EXPECT_TRUE(tavlo::invokeMember(*c, "SetDeviceOutput", MemberKind::Method, args).toBool());
  EXPECT_EQ(args[1].toInteger(), 2);
  EXPECT_EQ(args[2].toInteger(), 1);
  EXPECT_EQ(args[3].toInteger(), 1);
  // Point 2 adds 04 to the low byte, giving 0x8004 on the second device.
  EXPECT_EQ(sim_.states(1, 1), 0x8004);

  Variant query[] = {Variant(int16_t{-1}), Variant(int16_t{-1}), Variant::missing()};
  // True only because the call above switched on point 2 of the selected slot.
  EXPECT_TRUE(tavlo::invokeMember(*c, "GetDeviceInput", MemberKind::Method, query).toBool());
  EXPECT_EQ(query[0].toInteger(), 2);
  EXPECT_EQ(query[1].toInteger(), 1);
  EXPECT_TRUE(query[2].isMissing()) << "a left-out argument has no caller's variable";
}

}  // namespace
}  // namespace vrel::testing
