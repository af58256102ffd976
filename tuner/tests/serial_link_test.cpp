// The tuner's link on a scripted serial line with the clock in the test's hand: the device and
// its line settings, the framing of commands, the drain, line reading, echo checks and the
// probe, reading a value through the variable a, the orders of reading and writing all gains,
// rates, the error texts, failed writes, and closing after a failed open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include "platform/headless_ui_services.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"
#include "tuner/drivon_interface.h"
#include "tuner/serial_device.h"
#include "tuner/serial_exception.h"
#include "tuner/tests/fake_link_clock.h"
#include "tuner/tests/message_boxes.h"
#include "tuner/tuner_profile.h"

namespace tuner {
namespace {

using tavlo::testing::ScriptedSerialLine;
using testing::FakeLinkClock;

// The code a call raised; nullopt when it returned.
std::optional<int32_t> codeOf(const std::function<void()>& call) {
  // CSerialException is the one type caught here. Anything else that a call throws passes through
  // and fails the running test, so a wrong exception type cannot be mistaken for a normal return.
  try {
    call();
  } catch (const CSerialException& e) {
    return e.code();
  }
  return std::nullopt;
}

// The command lines in what was written, each with its address byte (if any) and without CR.
std::vector<std::string> framesOf(const std::string& written) {
  std::vector<std::string> frames;
  std::string frame;
  for (char c : written) {
    if (c == '\r') {
      frames.push_back(frame);
      frame.clear();
    } else {
      frame += c;
    }
  }
  // Bytes after the last CR are dropped with the unfinished frame: "\x81RP\r" gives one entry,
  // while a lone "\x82" gives none. A test about a bare address byte has to compare the raw
  // written bytes instead.
  return frames;
}

// The members are built in the order declared and taken down in reverse. The device is built on
// the clock and the line's opener, the link on the device and the profile. The link has to stay
// last, because its destructor writes to the profile and must run while what it uses still exists.
class SerialLinkTest : public ::testing::Test {
 protected:
  SerialLinkTest() {
    tavlo::setUiServices(ui);
    // The line stays silent after a write unless a test asks for an echo, so a call that waits for
    // one runs into its limit.
    line.setEcho(nullptr);
  }
  ~SerialLinkTest() override { tavlo::setUiServices(nullptr); }

  // Opens the link's port and forgets what the opening did.
  void open() {
    link.Open("COM1");
    line.clearRecord();
  }
  // Drops what the line holds for reading, and the record.
  void discardInput() {
    // Purge(0) is itself counted as an input purge, so the record is cleared after it. In the
    // other order each case would start with inputPurges() at 1.
    device.Purge(0);
    line.clearRecord();
  }
  // Each write is echoed after the delay (nullopt: never) with the bytes given.
  void echoAfter(std::optional<int64_t> delay, std::string echo) {
    line.setEcho(nullptr);
    // A write only books the echo on the clock, at the time of the write plus the delay. The
    // booked event holds its own copy of the bytes, since it can run after this handler has
    // returned.
    line.onWrite([this, delay, echo](std::string_view) {
      if (delay) clock.at(clock.now() + *delay, [this, echo] { line.feed(echo); });
    });
  }
  std::vector<std::string> boxes() const { return testing::boxTexts(*ui); }

  tavlo::testing::ScopedSettingsFolders folders;
  std::shared_ptr<tavlo::HeadlessUiServices> ui = std::make_shared<tavlo::HeadlessUiServices>();
  ScriptedSerialLine line;
  FakeLinkClock clock;
  CSerialDevice device{clock, line.opener()};
  TunerProfile profile;
  CDrivonInterface link{device, profile};
};

TEST_F(SerialLinkTest, TheDeviceOpensWithTheChainsSettingsAndPutsTheFoundOnesBack) {
  ASSERT_EQ(device.Open("COM4"), 1);
  EXPECT_EQ(line.openedNames(), std::vector<std::string>{"COM4"});
  EXPECT_EQ(line.lineStatesKept(), 1);
  const tavlo::SerialTimeouts readFirstBytes{tavlo::SerialTimeouts::kReturnAtOnce,
                                             tavlo::SerialTimeouts::kReturnAtOnce, 400, 0, 0};
  EXPECT_EQ(line.timeouts().back(), readFirstBytes);
  const tavlo::SerialLineSettings chain{9600, 8, tavlo::SerialParity::None, 0,
                                        tavlo::SerialFlowControl::None};
  EXPECT_EQ(line.lineSettings().back(), chain);

  struct Rate {
    int32_t code;
    int32_t rate;
  };
  // Codes 12 and 13 stand for 14400 and 28800, so a code is not the rank of its rate. The last
  // three codes lie outside the table on either side: they set 9600, like code 7, and still return
  // 1 rather than an error.
  const Rate rates[] = {{0, 110},    {1, 150},    {2, 300},   {3, 600},   {4, 1200},   {5, 2400},
                        {6, 4800},   {7, 9600},   {8, 19200}, {9, 38400}, {10, 57600}, {11, 115200},
                        {12, 14400}, {13, 28800}, {14, 9600}, {-1, 9600}, {1000, 9600}};
  for (const Rate& r : rates) {
    ASSERT_EQ(device.SetRateCode(r.code), 1) << r.code;
    tavlo::SerialLineSettings expected = chain;
    expected.baudRate = r.rate;
    EXPECT_EQ(line.lineSettings().back(), expected) << "only the rate changes: " << r.code;
  }

  line.setBytesUnsent(7);
  EXPECT_EQ(device.BytesToWrite(), 7);
  line.feed("abc");
  EXPECT_EQ(device.BytesToRead(), 3);
  // The argument picks the direction: 1 drops what is unsent, 0 drops what was received, 2 does
  // both. That is how the three calls add up to two purges on each side.
  EXPECT_EQ(device.Purge(1), 0);
  EXPECT_EQ(device.BytesToWrite(), 0);
  EXPECT_EQ(device.BytesToRead(), 3);
  EXPECT_EQ(device.Purge(0), 0);
  EXPECT_EQ(device.BytesToRead(), 0);
  EXPECT_EQ(device.Purge(2), 0);
  EXPECT_EQ(line.inputPurges(), 2);
  EXPECT_EQ(line.outputPurges(), 2);

  EXPECT_EQ(device.Close(), 0);
  EXPECT_EQ(line.lineStatesRestored(), 1);
  EXPECT_FALSE(line.isOpen());
  // A second Close is among the calls that fail, so a caller of the device cannot close twice and
  // expect 0 both times.
  for (int32_t result :
       {device.Close(), device.BytesToRead(), device.BytesToWrite(), device.SetRateCode(7)})
    EXPECT_EQ(result, -1) << "a closed device fails";

  line.refuseNextOpen(EBUSY);
  EXPECT_EQ(device.Open("COM4"), -1);
  // The refused opening above was for one call only, so this Open gets past it and fails at the
  // settings. By then the found line state has been kept, and it is put back: one restore from the
  // Close above and one from here make 2.
  line.refuseLineSettings(true);
  EXPECT_EQ(device.Open("COM4"), -1);
  EXPECT_EQ(line.lineStatesRestored(), 2) << "a refused setting puts the found line back";
  EXPECT_FALSE(line.isOpen());
}

TEST_F(SerialLinkTest, TransfersBeyondTheDevicesLimitAndFailedWritesShowTheirBox) {
  ASSERT_EQ(device.Open("COM1"), 1);
  // One byte over the limit is enough. Both directions refuse the whole transfer and return -1
  // instead of shortening it to kMaxTransfer.
  std::vector<uint8_t> big(CSerialDevice::kMaxTransfer + 1);
  EXPECT_EQ(device.Read(big), -1);
  EXPECT_EQ(device.Write(big), -1);
  EXPECT_EQ(line.written(), "") << "nothing of a refused write goes out";
  EXPECT_EQ(boxes(), (std::vector<std::string>{"Input buffer overflow error.",
                                               "Too many bytes written out."}));
  for (const auto& call : ui->calls("messageBox")) {
    EXPECT_EQ(call.title, "Tuner");
    EXPECT_EQ(call.icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
  }

  // A failed write: the system's error number in a box, then code -1 for the caller.
  ui->clearCalls();
  // The device was opened directly at the top of the test. It is closed here so that the link
  // makes the opening itself.
  device.Close();
  open();
  line.queueWriteFault({0, EIO});
  std::string message;
  try {
    link.SendText("F");
    FAIL() << "the failed write raised nothing";
  } catch (const CSerialException& e) {
    EXPECT_EQ(e.code(), -1);
    message = e.GetErrorMessage();
  }
  EXPECT_EQ(boxes(),
            std::vector<std::string>{"PutPacket failed.\nError code " + std::to_string(EIO)});
  EXPECT_EQ(message, "Communications error.\nError code: -1");
}

TEST_F(SerialLinkTest, CommandsAreFramedWithTheirAddressByte) {
  open();
  struct Case {
    std::function<void()> send;
    std::string bytes;
  };
  // The address byte is 0x80 plus the address, cut to eight bits: 3 gives 0x83, 127 gives 0xFF and
  // 128 wraps round to 0x00. That last string needs its length of 3, because building it from the
  // literal alone would stop at the zero byte. SendText adds no address byte, and SelectAddress
  // sends no CR.
  const Case cases[] = {
      {[&] { link.SendCommand(0, "WAKE"); }, "\x80WAKE\r"},
      {[&] { link.SendCommand(3, "KP=100"); }, "\x83KP=100\r"},
      {[&] { link.SendCommand(127, "RSP"); }, "\xFFRSP\r"},
      {[&] { link.SendCommand(128, "G"); }, std::string("\x00G\r", 3)},
      {[&] { link.SendText("F"); }, "F\r"},
      {[&] { link.SelectAddress(2); }, "\x82"},
  };
  for (const Case& c : cases) {
    line.clearRecord();
    c.send();
    EXPECT_EQ(line.written(), c.bytes);
  }
}

TEST_F(SerialLinkTest, ACommandWaitsForTheTransmitQueueAndDrainsTheLineFirst) {
  open();
  line.setBytesUnsent(4);
  clock.at(20, [&] { line.setBytesUnsent(0); });
  line.feed("late echo\r");
  link.SendCommand(1, "RP");
  EXPECT_EQ(line.pendingInput(), "") << "what came before the command is drained";
  EXPECT_EQ(line.written(), "\x81RP\r");
  // The queue empties at 20 ms. Only then does the drain start, and its silence must exceed 50 ms,
  // which is first true at 51, so the command goes out at 71.
  EXPECT_EQ(clock.now(), 20 + 51);

  line.setBytesUnsent(4);
  const int64_t start = clock.now();
  // No event empties the queue this time, so the wait runs out and raises code 1. The record was
  // not cleared, which is why the written bytes still show the first command and nothing after it.
  EXPECT_EQ(codeOf([&] { link.SendCommand(1, "RP"); }), 1);
  EXPECT_EQ(clock.now() - start, 3001) << "more than 3000 ms for the transmit queue";
  EXPECT_EQ(line.written(), "\x81RP\r") << "the command did not go out";
}

TEST_F(SerialLinkTest, ADrainLastsUntilTheLineWasSilentForMoreThanItsLimit) {
  open();
  struct Case {
    std::vector<int64_t> traffic;  // ms after the drain's start
    int64_t lasts;
    int purges;
  };
  // Each arrival starts the silence anew. With bytes at 30 and 70 the gap of 40 ms is too short to
  // end the drain, so it lasts to 70 + 51 = 121 and purges twice. With bytes at 30 and 82 it ends
  // at 81, one millisecond before the second byte.
  const Case cases[] = {
      {{}, 51, 0},
      {{0}, 51, 1},
      {{30}, 30 + 51, 1},
      {{30, 70}, 70 + 51, 2},
      {{30, 82}, 30 + 51, 1},  // after the drain ended: left for the next reader
  };
  for (const Case& c : cases) {
    discardInput();
    const int64_t start = clock.now();
    for (int64_t t : c.traffic)
      clock.at(start + t, [&] { line.feed("x"); });
    link.Drain();
    EXPECT_EQ(clock.now() - start, c.lasts);
    EXPECT_EQ(line.inputPurges(), c.purges);
    // Runs the clock past an arrival that the drain did not wait for, so that it cannot fire in
    // the middle of a later case.
    clock.advance(100);
  }
}

TEST_F(SerialLinkTest, ReadsALineUpToCrOrLfEachByteWithinItsLimit) {
  open();
  struct Case {
    std::vector<std::pair<int64_t, std::string>> arrivals;  // ms after the start, bytes
    std::optional<std::string> text;                        // nullopt: code 1
    int64_t firstByteAt;
  };
  // The limit of 3000 ms counts from the byte before, not from the start of the line. Bytes at 10,
  // 3010 and 6010 are exactly 3000 apart and make "123", though the line takes six seconds. A byte
  // at 3012 comes 3002 after the first and is too late.
  const Case cases[] = {
      {{{0, "1234\r"}}, "1234", 0},
      {{{5, "-17\n"}}, "-17", 5},
      {{{0, "\r"}}, "", 0},
      {{{10, "1"}, {3010, "2"}, {6010, "3\r"}}, "123", 10},
      {{{10, "1"}, {3012, "2\r"}}, std::nullopt, 0},
      {{}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    discardInput();
    const int64_t start = clock.now();
    for (const auto& [t, bytes] : c.arrivals)
      clock.at(start + t, [this, bytes = bytes] { line.feed(bytes); });
    // The old content shows that ReadLine replaces the text rather than adding to it. The lone CR
    // must turn it into an empty string.
    std::string text = "stale";
    if (c.text) {
      EXPECT_EQ(link.ReadLine(text) - start, c.firstByteAt);
      EXPECT_EQ(text, *c.text);
    } else {
      EXPECT_EQ(codeOf([&] { link.ReadLine(text); }), 1);
    }
    clock.advance(10000);
  }
}

TEST_F(SerialLinkTest, AnEchoedByteMustComeBackTheSameWithinItsLimit) {
  open();
  struct Case {
    std::optional<int64_t> echoAfter;
    std::string echo;
    std::optional<int32_t> code;
  };
  // An echo after exactly 50 ms still counts and one after 52 is a timeout, code 1. A different
  // byte that comes in time is another failure, code 2, so the two can be told apart.
  const Case cases[] = {
      {0, "\r", std::nullopt},
      {50, "\r", std::nullopt},
      {52, "\r", 1},
      {std::nullopt, "", 1},
      {0, "\n", 2},
  };
  for (const Case& c : cases) {
    discardInput();
    echoAfter(c.echoAfter, c.echo);
    EXPECT_EQ(codeOf([&] { link.WriteByteEcho('\r'); }), c.code) << c.echoAfter.value_or(-1);
    EXPECT_EQ(line.written(), "\r");
    clock.advance(1000);
  }
}

TEST_F(SerialLinkTest, TheProbeTellsWhetherALoneCrComesBackAndNeverRaises) {
  open();
  struct Case {
    std::optional<int64_t> echoAfter;
    std::string echo;
    size_t unsent;
    bool echoes;
  };
  // An unsent byte that never leaves keeps the probe from writing at all. SendCommand raises code
  // 1 in that state, but the probe must turn it into false, as it does with a late, wrong or
  // absent echo.
  const Case cases[] = {
      {0, "\r", 0, true}, {50, "\r", 0, true},          {52, "\r", 0, false},
      {0, "x", 0, false}, {std::nullopt, "", 0, false}, {0, "\r", 1, false},
  };
  for (const Case& c : cases) {
    discardInput();
    line.setBytesUnsent(c.unsent);
    echoAfter(c.echoAfter, c.echo);
    EXPECT_EQ(link.Probe(), c.echoes) << c.echoAfter.value_or(-1) << " " << c.unsent;
    EXPECT_EQ(line.written(), c.unsent ? "" : "\r") << "a lone CR, without address byte";
    clock.advance(5000);
  }
}

TEST_F(SerialLinkTest, GetValueReadsThroughTheVariableAAndPutsItBack) {
  open();
  link.SetAddress(1);
  // The value and the frames must be the same in both modes. With the echo on, the link has to
  // take its own bytes off the line before it reaches the answer.
  for (bool echo : {false, true}) {
    line.clearRecord();
    line.setEcho(echo ? std::function<std::string(std::string_view)>(
                            [](std::string_view b) { return std::string(b); })
                      : nullptr);
    link.SetEcho(echo);
    // The first Ra returns what the variable held, 42, and the second returns E as copied into it,
    // -1500. The 42 is then written back with a=42, so the motor's own use of the variable is not
    // disturbed.
    line.answerInTurn("\x81Ra", {"42\r", "-1500\r"});
    EXPECT_EQ(link.GetValue("E"), "-1500") << echo;
    // The address byte stands in a literal of its own because a hex escape takes in every hex
    // digit that follows: "\x81a" would be read as one escape, not as 0x81 and the letter.
    EXPECT_EQ(framesOf(line.written()), (std::vector<std::string>{"\x81Ra",
                                                                  "\x81"
                                                                  "a=E",
                                                                  "\x81Ra",
                                                                  "\x81"
                                                                  "a=42"}))
        << echo;
  }
}

TEST_F(SerialLinkTest, GetKSAsksTheGainItselfOnlyWhenAReadsExactlyZero) {
  open();
  link.SetAddress(2);
  struct Case {
    std::string throughA;
    std::string ks;
    bool asked;
  };
  // The variable is set to 0 before a=KS, so a reading of 0 may mean that KS is 0 or that the
  // assignment did not take. RKS then settles it, here with 12. The comparison is by text: "00" is
  // also zero but is returned as it stands.
  const Case cases[] = {{"0", "12", true}, {"00", "00", false}, {"7", "7", false}};
  for (const Case& c : cases) {
    line.clearRecord();
    line.answerInTurn("\x82Ra", {"9\r", c.throughA + "\r"});
    line.answer("\x82RKS", "12\r");
    EXPECT_EQ(link.GetKS(), c.ks) << c.throughA;
    std::vector<std::string> expected = {"\x82Ra",
                                         "\x82"
                                         "a=0",
                                         "\x82"
                                         "a=KS",
                                         "\x82Ra"};
    if (c.asked) expected.push_back("\x82RKS");
    expected.push_back(
        "\x82"
        "a=9");
    EXPECT_EQ(framesOf(line.written()), expected) << c.throughA;
  }
}

TEST_F(SerialLinkTest, AllGainsAreReadAndWrittenInTheirOrders) {
  open();
  link.SetAddress(1);
  line.setEcho([](std::string_view b) { return std::string(b); });
  line.answer("\x81Ra", "5\r");
  GainTexts gains;
  link.ReadAllGains(gains);
  EXPECT_TRUE(link.echo()) << "the probe came back";
  std::vector<std::string> read;
  // The filter keeps the copies of gains and passes over a=0 and the restoring a=5. substr(3) then
  // cuts the address byte and "a=", leaving the gain's name.
  for (const std::string& frame : framesOf(line.written()))
    if (frame.starts_with("\x81"
                          "a=K"))
      read.push_back(frame.substr(3));
  EXPECT_EQ(read, (std::vector<std::string>{"KA", "KV", "KD", "KS", "KI", "KL", "KP", "KG"}));
  EXPECT_EQ(gains.size(), 8u);
  EXPECT_EQ(gains["KG"], "5");

  line.clearRecord();
  // The table starts with KP while the motor must get KA first, so the order on the line comes
  // from the link and not from the caller.
  const GainTexts values = {{"KP", "1"}, {"KI", "2"}, {"KD", "3"}, {"KL", "4"},
                            {"KS", "5"}, {"KV", "6"}, {"KA", "7"}, {"KG", "-8"}};
  const size_t sleepsBefore = clock.sleeps().size();
  link.WriteAllGains(values);
  const std::vector<std::string> frames = framesOf(line.written());
  const std::vector<std::string> expectedTail = {"\x81KA=7",
                                                 "\x81KV=6",
                                                 "\x81KD=3",
                                                 "\x81KS=5",
                                                 "\x81KI=2",
                                                 "\x81KL=4",
                                                 "\x81KP=1",
                                                 "\x81KG=-8",
                                                 "\x81"
                                                 "F"};
  ASSERT_GE(frames.size(), expectedTail.size());
  EXPECT_EQ(std::vector<std::string>(frames.end() - 9, frames.end()), expectedTail);
  // If KA were not read at all, this would be the end of the list and the comparison below would
  // fail too.
  const auto readKA = std::find(frames.begin(), frames.end(),
                                "\x81"
                                "a=KA");
  const auto firstGain = std::find(frames.begin(), frames.end(), "\x81KA=7");
  EXPECT_LT(readKA, firstGain) << "KA is read before any gain is sent";
  ASSERT_GT(clock.sleeps().size(), sleepsBefore);
  EXPECT_EQ(clock.sleeps().back(), 50) << "the motor takes the gains after F";

  // A motor that does not answer stops the write before any gain is sent.
  line.clearRecord();
  line.setEcho(nullptr);
  line.answer("\x81Ra", "");
  EXPECT_EQ(codeOf([&] { link.WriteAllGains(values); }), 1);
  for (const std::string& frame : framesOf(line.written()))
    EXPECT_FALSE(frame.starts_with("\x81K")) << frame;
}

TEST_F(SerialLinkTest, SetBaudRateKeepsTheChainsRatesAndTakesAnyOtherAs9600) {
  open();
  struct Case {
    int32_t asked;
    int32_t set;
  };
  // 57600 and 14400 are rates the device itself can set through its codes, yet the link does not
  // pass them on. An unsupported rate raises nothing, so a caller only sees the change in the line
  // settings.
  const Case cases[] = {{2400, 2400},   {4800, 4800},  {9600, 9600},  {19200, 19200},
                        {38400, 38400}, {57600, 9600}, {14400, 9600}, {0, 9600}};
  for (const Case& c : cases) {
    link.SetBaudRate(c.asked);
    EXPECT_EQ(line.lineSettings().back().baudRate, c.set) << c.asked;
  }
}

TEST(SerialExceptionTest, MessagesOfTheCodes) {
  struct Case {
    int32_t code;
    std::string message;
  };
  // Codes without a text of their own, such as 7 and -50, share one message that does not show the
  // number. The negative codes that have a text add the number to it.
  const Case cases[] = {
      {0, "Serial exception occurred."},
      {1, "Communications timeout."},
      {2, "Invalid echo received."},
      {3, "Failed to initialize daisy chain."},
      {4, "Failed to open serial port."},
      {5, "Failed to create compound file storage."},
      {6, "Failed to set timer accuracy."},
      {7, "Unknown RS232 error occurred."},
      {-1, "Communications error.\nError code: -1"},
      {-22,
       "Invalid RS232 address. This usually means that a serial chip is not at the specified "
       "address.\nError code: -22"},
      {-49, "Could not start a thread.\nError code: -49"},
      {-50, "Unknown RS232 error occurred."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSerialException(c.code).GetErrorMessage(), c.message) << c.code;
    EXPECT_STREQ(CSerialException(c.code).what(), c.message.c_str());
  }
}

TEST_F(SerialLinkTest, TheEndOfAnObjectAfterAFailedOpenNeitherRaisesNorClosesAnything) {
  line.refuseNextOpen(ENOENT);
  {
    // The inner scope makes the destructor run right after the failed opening. It must put the
    // marker back to 0 without touching the line, whose state was never kept.
    CDrivonInterface failed(device, profile);
    EXPECT_EQ(codeOf([&] { failed.Open("COM9"); }), -1);
    EXPECT_EQ(failed.openResult(), -1);
    EXPECT_EQ(profile.number(profile::kIsPortOpenedByDRI), 1) << "written whatever the result";
  }
  EXPECT_EQ(profile.number(profile::kIsPortOpenedByDRI), 0);
  EXPECT_EQ(line.lineStatesRestored(), 0);

  // Closing twice: the second close finds nothing to do.
  open();
  EXPECT_EQ(profile.number(profile::kIsPortOpenedByDRI), 1);
  link.Close();
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(line.inputPurges(), 1) << "both directions purged once";
  EXPECT_EQ(line.outputPurges(), 1);
  EXPECT_EQ(profile.number(profile::kIsPortOpenedByDRI), 0);
  EXPECT_EQ(codeOf([&] { link.Close(); }), std::nullopt);
  EXPECT_EQ(line.lineStatesRestored(), 1);

  // What was written goes out before the sending side is purged.
  open();
  line.setBytesUnsent(6);
  const int64_t start = clock.now();
  // This check runs inside Close, while six bytes are still unsent. They leave at 20 ms, so a
  // purge at 5 ms would have thrown them away. The total time has only a lower bound, since the
  // link may notice the empty queue somewhat later.
  clock.at(start + 5, [&] { EXPECT_EQ(line.outputPurges(), 0) << "purged while sending"; });
  clock.at(start + 20, [&] { line.setBytesUnsent(0); });
  link.Close();
  EXPECT_EQ(line.outputPurges(), 1);
  EXPECT_GE(clock.now() - start, 20);

  // A marker left at 1 by a program that ended abruptly closes nothing that is not open.
  profile.setNumber(profile::kIsPortOpenedByDRI, 1);
  EXPECT_EQ(codeOf([&] { link.Close(); }), std::nullopt);
  EXPECT_EQ(profile.number(profile::kIsPortOpenedByDRI), 0);
}

}  // namespace
}  // namespace tuner
