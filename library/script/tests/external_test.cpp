// The load cell through the simulated driver library, loaded with dlopen from the file that the
// setting names: the fifteen field writes in order, the failures that answer False or 0 with
// their log lines, the message box after a failed driver start, readings, and loading again
// after FinalizeLoadCell.
#include "library/script/external.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/script/tests/log_recorder.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/simulated_load_cell.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::SimulatedLoadCell;
using tavlo::testing::TempLibrary;

// Compares the bits, not the values: unlike ==, it tells 0 from -0 and accepts a NaN equal to
// itself. It shows that a factor reached the driver as exactly the float expected.
bool sameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class ExternalTest : public ::testing::Test {
 protected:
  // The body runs after all the members are constructed, so the simulated driver is the configured
  // one before a test creates its External.
  ExternalTest() : log_(lib_.library()) { configure(SimulatedLoadCell::libraryFile()); }

  // A test may call this again to replace the file name, as long as it does so before the External
  // that should see it tries to load the driver.
  void configure(const std::string& file) {
    tavlo::SettingsKey key =
        tavlo::SettingsStore::create(kLoadCellSettingsKey, tavlo::SettingsScope::User);
    key.setText("DriverLibrary", file);
    key.sync();
  }
  // InitializeLoadCell as a script calls it, with the defaults of the left-out arguments.
  static bool initialize(External& external, std::vector<tavlo::Variant> args) {
    // Going through the member table is what fills in left-out arguments; the direct C++ calls in
    // these tests pass all five.
    return tavlo::invokeMember(external, "InitializeLoadCell", tavlo::MemberKind::Method, args)
        .toBool();
  }
  std::vector<std::string> errors() const { return log_.at(LogLevel::Error); }

  // The setting of the driver library as the user finds it in the test's settings folders.
  static std::string driverSetting() {
    // Both the developer log line and the message box are searched for this wording, so it has to
    // match the library's text exactly, folders included.
    return "DriverLibrary in section [LoadCell] of Marrek/korrin.ini in the user's configuration "
           "folder " +
           tavlo::SettingsStore::folder(tavlo::SettingsScope::User) + " or the machine's " +
           tavlo::SettingsStore::folder(tavlo::SettingsScope::Machine);
  }

  // The order of these members matters: log_ is constructed from lib_, so lib_ must come first,
  // and it is then also destroyed after log_.
  TempLibrary lib_;
  testing::LogRecorder log_;
  SimulatedLoadCell sim_;
};

TEST_F(ExternalTest, LoadsTheDriverAndWritesTheFifteenFieldsInOrder) {
  External external;
  ASSERT_TRUE(initialize(external, {tavlo::Variant(int16_t{2}), tavlo::Variant(int16_t{3})}));
  const std::vector<SimLoadCellCall> calls = sim_.calls();
  // One load and fifteen field writes.
  ASSERT_EQ(calls.size(), 16u);
  EXPECT_EQ(calls[0].kind, SIM_LOAD_CELL_LOAD);
  struct Expected {
    int32_t page;
    int32_t field;
    float value;
  };
  // Rows stand in the order of the writes. The fifth row and the last two hold the defaults of the
  // three optional arguments, which this call leaves out.
  const Expected expected[] = {
      {-3, 1, 16},         {-3, 5, 4},        {-3, 2, 5},     {-3, 3, 1},  {-3, 4, 0.016666f},
      {-4, 1, 350},        {-4, 5, 45.3592f}, {-4, 2, 5000},  {-4, 6, 0},  {-4, 3, 4.5f},
      {-4, 7, 0.0000441f}, {-4, 4, 0},        {-4, 8, 0.32f}, {-20, 6, 0}, {-20, 5, 2.204f},
  };
  // Index 0 is the load, so write i is found at i + 1.
  for (size_t i = 0; i < 15; ++i) {
    const SimLoadCellCall& c = calls[i + 1];
    EXPECT_EQ(c.kind, SIM_LOAD_CELL_SET_FIELD);
    // The device and the channel are the two arguments; network 1 and module 1 are the same for
    // both.
    EXPECT_EQ((std::vector<int>{c.network, c.device, c.module, c.channel}),
              (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(c.page, expected[i].page) << i;
    EXPECT_EQ(c.field, expected[i].field) << i;
    EXPECT_TRUE(sameFloat(c.value, expected[i].value)) << i << ": " << c.value;
  }
  EXPECT_TRUE(errors().empty());

  // Loaded once: the next channel only writes its fields, with the factors given.
  ASSERT_TRUE(external.InitializeLoadCell(4, 0, 1.5f, 3.25f, 0.5));
  const std::vector<SimLoadCellCall> more = sim_.calls();
  // 16 earlier calls and 15 new writes. The new writes start at index 16, so 20 is the fifth write
  // and 29 and 30 are the last two, the places of the optional arguments.
  ASSERT_EQ(more.size(), 31u);
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_LOAD).size(), 1u);
  EXPECT_TRUE(sameFloat(more[20].value, 0.5f));
  EXPECT_TRUE(sameFloat(more[29].value, 1.5f));
  EXPECT_TRUE(sameFloat(more[30].value, 3.25f));
}

// Two ways to have no driver: an empty setting, and a name with no file behind it. Both give the
// same error line; the empty setting also gets a developer line that says where to set it.
TEST_F(ExternalTest, NoDriverOrAMissingLibraryFailsWithoutABox) {
  for (const std::string& file : {std::string(), lib_.file("no-such-driver.so")}) {
    configure(file);
    log_.clear();
    External external;
    EXPECT_FALSE(external.InitializeLoadCell(1, 1, 0, 2.204f, 0.016666));
    EXPECT_EQ(errors(), std::vector<std::string>{"Failed to initialize loadcell."}) << file;
    if (file.empty()) {
      EXPECT_TRUE(log_.has("Load cell: no load-cell driver is configured (" + driverSetting() + ")",
                           LogLevel::DEVELOPER))
          << ::testing::PrintToString(log_.at(LogLevel::DEVELOPER));
    }
  }
  // A box would be shown only when pending events run, so they are run before checking that there
  // is none.
  tavlo::processPendingEvents();
  EXPECT_TRUE(lib_.ui().calls().empty());
  EXPECT_TRUE(sim_.calls().empty());
}

// The simulated driver loads as a file but reports code 5 from its start, unlike a missing
// library, and this is the case that tells the user.
TEST_F(ExternalTest, ADriverThatFailsToStartIsReleasedAndTheUserToldAfterTheCall) {
  sim_.setLoadResult(5);
  External external;
  EXPECT_FALSE(external.InitializeLoadCell(1, 1, 0, 2.204f, 0.016666));
  EXPECT_EQ(errors(), std::vector<std::string>{"Failed to initialize loadcell."});
  EXPECT_TRUE(lib_.ui().calls().empty()) << "the box comes after the call has returned";
  tavlo::processPendingEvents();
  const auto calls = lib_.ui().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "messageBox");
  EXPECT_NE(calls[0].text.find("driver cannot be loaded"), std::string::npos);
  EXPECT_NE(calls[0].text.find("The driver library is named by the setting " + driverSetting() +
                               " (now \"" + SimulatedLoadCell::libraryFile() + "\")."),
            std::string::npos)
      << calls[0].text;
  EXPECT_EQ(calls[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
  EXPECT_TRUE(sim_.calls(SIM_LOAD_CELL_SET_FIELD).empty()) << "no field is written";
  // The failed start is still paired with one close, which leaves nothing loaded and lets the next
  // call start from the beginning.
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_CLOSE).size(), 1u);

  // The next call tries the driver again.
  sim_.setLoadResult(0);
  EXPECT_TRUE(external.InitializeLoadCell(1, 1, 0, 2.204f, 0.016666));
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_LOAD).size(), 2u);
}

TEST_F(ExternalTest, AFieldWriteThatReportsAnErrorFailsTheInitialisation) {
  // The fifth write answers 7; a result other than 0 counts as a failure.
  sim_.setFieldResult(5, 7);
  External external;
  EXPECT_FALSE(external.InitializeLoadCell(1, 2, 0, 2.204f, 0.016666));
  EXPECT_EQ(errors(), std::vector<std::string>{"Failed to initialize loadcell."});
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_SET_FIELD).size(), 5u) << "the writes end at the failure";
  // Numbers beyond a byte fail too.
  log_.clear();
  // The device and the channel must each fit 0 to 255. Cut down to a byte, 256 would become 0 and
  // address another device, so it is refused, as is -1.
  EXPECT_FALSE(external.InitializeLoadCell(256, 2, 0, 2.204f, 0.016666));
  EXPECT_FALSE(external.InitializeLoadCell(1, -1, 0, 2.204f, 0.016666));
  EXPECT_EQ(errors().size(), 2u);
}

TEST_F(ExternalTest, ReadsAChannelAndAnswersZeroWhenTheAddressOrTheReadFails) {
  External external;
  // Without a driver the failure is logged as a read failure, not as a failure to open the
  // channel.
  EXPECT_EQ(external.GetLoadCellReading(2, 3), 0.0f);
  EXPECT_EQ(errors(), std::vector<std::string>{"Failed to read from channel 3"})
      << "no driver loaded yet";

  ASSERT_TRUE(external.InitializeLoadCell(2, 3, 0, 2.204f, 0.016666));
  sim_.setReading(2, 3, 12.5f);
  EXPECT_EQ(external.GetLoadCellReading(2, 3), 12.5f);
  // A reading takes two driver calls: the first obtains the address from the same four numbers as
  // the field writes, the second reads the field at it.
  const auto addresses = sim_.calls(SIM_LOAD_CELL_ADDRESS);
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ((std::vector<int>{addresses[0].network, addresses[0].device, addresses[0].module,
                              addresses[0].channel}),
            (std::vector<int>{1, 2, 1, 3}));
  const auto reads = sim_.calls(SIM_LOAD_CELL_GET_FIELD);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].page, -6);
  EXPECT_EQ(reads[0].field, 1);

  log_.clear();
  // The reading of 12.5 is still set in the simulation, so 0 shows that the value is dropped when
  // the read reports an error.
  sim_.setReadError(3);
  EXPECT_EQ(external.GetLoadCellReading(2, 3), 0.0f) << "a failed read gives no value";
  EXPECT_EQ(errors(), std::vector<std::string>{"Failed to read from channel 3"});

  log_.clear();
  sim_.setReadError(0);
  sim_.setAddressResult(9);
  EXPECT_EQ(external.GetLoadCellReading(2, 3), 0.0f);
  EXPECT_EQ(errors(), std::vector<std::string>{"Failed to open channel 3"});
  // The two reads are the successful one and the failed one above; the refused address adds none.
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_GET_FIELD).size(), 2u) << "nothing read without an address";
}

TEST_F(ExternalTest, FinalizeClosesTheDriverAndTheNextInitialisationLoadsItAgain) {
  External external;
  ASSERT_TRUE(external.InitializeLoadCell(1, 1, 0, 2.204f, 0.016666));
  tavlo::invokeMember(external, "FinalizeLoadCell", tavlo::MemberKind::Method, {});
  EXPECT_FALSE(sim_.loaded());
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_CLOSE).size(), 1u);
  ASSERT_TRUE(external.InitializeLoadCell(1, 1, 0, 2.204f, 0.016666));
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_LOAD).size(), 2u);
  EXPECT_TRUE(sim_.loaded());
  external.FinalizeLoadCell();
  // The total of two closes is one from the first finalize above and one from this pair. It is
  // checked while the External still exists, so its destructor has no part in it.
  external.FinalizeLoadCell();
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_CLOSE).size(), 2u) << "closing twice closes once";
}

// The loaded driver is shared between External objects. The second is created before the first
// goes, and its existence alone keeps the driver loaded, although it has not initialized a channel
// yet. Creating it after the reset would let the driver close in between.
TEST_F(ExternalTest, TheDriverStaysLoadedForTheNextExternalAndClosesWithTheLast) {
  auto first = std::make_shared<External>();
  ASSERT_TRUE(first->InitializeLoadCell(1, 1, 0, 2.204f, 0.016666));
  auto second = std::make_shared<External>();
  first.reset();
  EXPECT_TRUE(sim_.loaded());
  ASSERT_TRUE(second->InitializeLoadCell(1, 2, 0, 2.204f, 0.016666));
  // The second object writes its fields through the driver that the first one loaded.
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_LOAD).size(), 1u);
  second.reset();
  EXPECT_FALSE(sim_.loaded());
  EXPECT_EQ(sim_.calls(SIM_LOAD_CELL_CLOSE).size(), 1u);
}

}  // namespace
}  // namespace korrin
