/*
 * Checks Configuration against a real SQLite file: what it caches, how it writes settings, motor
 * records and simulated inputs, and how it reports trouble. A test calls load() first, then acts
 * through config() and the records it hands out, and compares the outcome with what sqlite3 reads
 * from the file or what the log holds. Getters answer from the cache, so a row changed through
 * query() stays unseen until reload(), while stores meet rows and triggers added that way at once.
 * Refused writes show in the log, bad conversions and missing items as AutomationError numbers.
 */
#include "library/settings/configuration.h"

#include <gtest/gtest.h>

#include "library/context/library.h"
#include "library/foundation/no_value.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/motor.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/simulation_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/recording_link.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::loadFreshSettings;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

class ConfigurationTest : public ::testing::Test {
 protected:
  TempLibrary lib;
  std::string path;
  Configuration& config() const { return *lib.library().configuration(); }
  // Has to run before query(), which would otherwise get an empty path. The extra SQL takes effect
  // before the settings are read, so its rows are in the cache without a reload().
  void load(const std::string& extraSql = {}) { path = loadFreshSettings(lib, extraSql); }
  // Adds the closing semicolon, so callers leave it off, also after the END of a trigger. The
  // output has '|' between columns and a newline after a row.
  std::string query(const std::string& sql) const { return sqlite3Cli(path, sql + ";"); }
  bool logged(const std::string& part) const {
    return lib.logText().find(part) != std::string::npos;
  }
  // Turns the outcome into a number to compare: 0 when the call returns, else the number of the
  // AutomationError. An exception of another type is not caught here and fails the test.
  int errorOf(const std::function<void()>& call) const {
    try {
      call();
    } catch (const tavlo::AutomationError& e) {
      return e.number();
    }
    return 0;
  }
};

TEST_F(ConfigurationTest, CachedValuesWithDefaults) {
  load("INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM2'), ('empty', '');");
  // PORT finds the row 'port' because keys ignore letter case. The default stands in for an absent
  // key, not for a stored empty text.
  EXPECT_EQ(config().getConfigValue("PORT", "x"), "COM2");
  EXPECT_EQ(config().getConfigValue("empty", "default"), "") << "an empty value is a value";
  EXPECT_EQ(config().getConfigValue("absent", "default"), "default");
  EXPECT_EQ(config().portName(), "COM2");
  std::vector<tavlo::Variant> args{tavlo::Variant("absent")};
  EXPECT_EQ(
      tavlo::invokeMember(config(), "getConfigValue", tavlo::MemberKind::Method, args).toString(),
      "");
  // Nothing is read from the table after the load.
  query("UPDATE Config SET keyValue = 'COM7' WHERE keyName = 'port'");
  EXPECT_EQ(config().portName(), "COM2");
  config().reload();
  EXPECT_EQ(config().portName(), "COM7");
}

TEST_F(ConfigurationTest, StoreUpdatesOrInsertsAndRemoveDeletes) {
  load("INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM2');");
  config().storeConfigValue("ioIP", "10.0.0.5");
  EXPECT_EQ(query("SELECT keyValue FROM Config WHERE keyName = 'ioIP'"), "10.0.0.5\n");
  config().storeConfigValue("Port", "COM3");
  EXPECT_EQ(query("SELECT keyName, keyValue FROM Config WHERE keyName = 'port'"), "port|COM3\n");
  EXPECT_EQ(config().getConfigValue("port"), "COM3");
  config().setCycleCount(42);
  EXPECT_EQ(query("SELECT keyValue FROM Config WHERE keyName = 'cycleCount'"), "42\n");
  EXPECT_EQ(config().cycleCount(), 42);

  config().removeConfigValue("IOIP");
  EXPECT_EQ(query("SELECT count(*) FROM Config WHERE keyName = 'ioIP'"), "0\n");
  EXPECT_EQ(config().getConfigValue("ioIP", "gone"), "gone");
  const size_t before = lib.logText().size();
  config().removeConfigValue("never stored");
  EXPECT_EQ(lib.logText().size(), before) << "no statement, no line";
}

TEST_F(ConfigurationTest, TwoRowsOfOneKeyAreUpdatedTogetherAndNoRowIsAdded) {
  load();
  // Rows that differ in letter case only, made after the load.
  query("INSERT INTO Config (keyName, keyValue) VALUES ('mode', 'a'), ('MODE', 'b')");
  // The cache was filled before these rows existed, so the store cannot learn from it that Mode is
  // there and has to go by the rows its update hits. If 2 changed rows counted as a miss, these
  // rounds would insert further rows.
  for (const char* value : {"x", "y", "z"})
    config().storeConfigValue("Mode", value);
  EXPECT_EQ(query("SELECT keyValue FROM Config WHERE keyName = 'mode'"), "z\nz\n");
  EXPECT_TRUE(logged("] The configuration key Mode is stored in 2 rows"));
}

TEST_F(ConfigurationTest, AFailedWriteLeavesTheCacheAsTheTable) {
  load("INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM2');");
  // RAISE(ABORT, ...) makes SQLite fail an UPDATE of Config with the text 'locked', the part after
  // the arrow in the log. The setter itself does not throw.
  query("CREATE TRIGGER locked BEFORE UPDATE ON Config BEGIN SELECT RAISE(ABORT, 'locked'); END");
  config().setPortName("COM9");
  EXPECT_TRUE(logged("] Can't save the configuration data in the database.-->locked\r\n"));
  EXPECT_EQ(config().portName(), "COM2") << "the value that was not stored is not kept";
  EXPECT_EQ(query("SELECT keyValue FROM Config WHERE keyName = 'port'"), "COM2\n");
}

TEST_F(ConfigurationTest, TheReportingStoreTellsWhyItDidNotWrite) {
  load("INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM2');");
  EXPECT_EQ(config().storeConfigValueReporting("ioIP", "10.0.0.5"), std::nullopt);
  EXPECT_EQ(config().getConfigValue("ioIP"), "10.0.0.5");
  query("CREATE TRIGGER locked BEFORE UPDATE ON Config BEGIN SELECT RAISE(ABORT, 'locked'); END");
  const std::optional<std::string> failure = config().storeConfigValueReporting("port", "COM9");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("locked"), std::string::npos) << *failure;
  EXPECT_TRUE(logged("] Can't save the configuration data in the database.-->locked\r\n"));
  EXPECT_EQ(config().portName(), "COM2");
}

TEST_F(ConfigurationTest, DuplicateKeyRowsStopTheLoad) {
  // The DELETE clears other rows so that the inserted ones decide the outcome. Port clashes with
  // port because keys ignore letter case, and reading ends there: COM1, read before the clash,
  // stays, while the row 'later' behind it is not reached.
  load(
      "DELETE FROM Config WHERE keyName NOT IN ('dbVersion', 'softwareMotors'); "
      "INSERT INTO Config (keyName, keyValue) "
      "VALUES ('unit', '2'), ('port', 'COM1'), ('Port', 'COM2'), ('later', 'x');");
  EXPECT_TRUE(
      logged("] Can't load the configuration data from the database.-->This key is "
             "already associated with an element of this collection\r\n"))
      << lib.logText();
  EXPECT_EQ(config().portName(), "COM1");
  EXPECT_EQ(config().getConfigValue("later", "absent"), "absent");
}

TEST_F(ConfigurationTest, UnitConversionsAndGridSteps) {
  load();
  struct Case {
    const char* stored;  // nullptr: the key is absent
    int error;
    double grid;
  };
  // Blanks around a number are accepted, so ' 2 ' gives the same step as '2'. An empty text fails
  // with 13, as 'mm' and an absent key do, instead of counting as 0. 70000 is numeric but too
  // large and fails with 6. Units 4 and 7 are read without an error and have the step 0.
  const Case cases[] = {{"1", 0, 100},   {"2", 0, 1},     {"3", 0, 0.1}, {"4", 0, 0},
                        {"7", 0, 0},     {" 2 ", 0, 1},   {"", 13, 0},   {"mm", 13, 0},
                        {"70000", 6, 0}, {nullptr, 13, 0}};
  for (const Case& c : cases) {
    if (c.stored)
      config().storeConfigValue("unit", c.stored);
    else
      config().removeConfigValue("unit");
    EXPECT_EQ(errorOf([&] { config().unit(); }), c.error) << (c.stored ? c.stored : "absent");
    EXPECT_EQ(errorOf([&] { config().gridIncrement(); }), c.error);
    if (!c.error) {
      EXPECT_EQ(config().gridIncrement(), c.grid) << c.stored;
    }
  }
  // The last case removed the row, so this store has to insert it again.
  config().setUnit(3);
  EXPECT_EQ(query("SELECT keyValue FROM Config WHERE keyName = 'unit'"), "3\n");
  EXPECT_EQ(errorOf([&] { config().cycleCount(); }), 13);
  // cycleCount accepts a wider range than unit, but 3000000000 lies beyond the 32-bit maximum of
  // 2147483647 and fails with 6.
  config().storeConfigValue("cycleCount", "3000000000");
  EXPECT_EQ(errorOf([&] { config().cycleCount(); }), 6);
}

TEST_F(ConfigurationTest, ConfigChangedReachesListenersThatCallBack) {
  load();
  std::vector<std::string> heard;
  int unitInside = 0;
  // The listener reloads and reads the configuration while the event is still being raised, so
  // raising must stand a call back into the same object.
  auto connection = config().configChanged.connect([&](const std::string& source) {
    heard.push_back(source);
    config().reload();
    unitInside = config().unit();
  });
  config().raiseConfigChangedEvent("dataset");
  config().saveData(false);
  config().saveData(true);
  EXPECT_EQ(heard, (std::vector<std::string>{"dataset", "config"}));
  EXPECT_EQ(unitInside, 2);
}

TEST_F(ConfigurationTest, SlideCatalogueAndMotorOne) {
  load();
  const auto& slides = *config().slidesData();
  ASSERT_EQ(slides.count(), 32);
  EXPECT_EQ(slides.itemAs<SlideData>(1)->model(), "VD40");
  EXPECT_EQ(slides.itemAs<SlideData>("6")->pitch(), 19.05);
  EXPECT_EQ(slides.itemAs<SlideData>(32)->model(), "OZ45");
  const auto& models = *config().distinctSlidesData();
  ASSERT_EQ(models.count(), 4);
  EXPECT_EQ(models.item(3).toString(), "OZ15");
  EXPECT_EQ(models.item("vd60").toString(), "VD60");
  EXPECT_EQ(config().MOTOR_X_PITCH(), 10);
  EXPECT_EQ(config().MOTOR_X_TYPE(), 2);
  EXPECT_EQ(config().availablePorts()->count(), 9);
  EXPECT_EQ(config().availablePorts()->item("9").toString(), "COM9");
  // The order matters: a first record without a slide gives 91, and once the collection is empty
  // the missing record itself gives 9.
  config().motorsData()->itemAs<MotorData>(1)->setSlideData(nullptr);
  EXPECT_EQ(errorOf([&] { config().MOTOR_X_PITCH(); }), 91);
  config().motorsData()->clear();
  EXPECT_EQ(errorOf([&] { config().MOTOR_X_TYPE(); }), 9);
}

TEST_F(ConfigurationTest, SaveDataWritesEveryMotorAndTheReloadReadsItBack) {
  load();
  auto& motors = *config().motorsData();
  ASSERT_EQ(motors.count(), 8);
  // Values that differ per motor would show a row written under the wrong key: motor 2 gets kp
  // 1002 and offset -1, motor 8 gets 1008 and -4.
  for (int32_t i = 1; i <= 8; ++i) {
    auto record = motors.itemAs<MotorData>(i);
    record->setName("Axis " + std::to_string(i));
    record->setTuningValue(MotorConstants::KP, 1000 + i);
    record->setNegativeHomingOffset(-0.5 * i);
    record->setEffectiveStroke(NO_VALUE);
  }
  auto second = motors.itemAs<MotorData>(2);
  second->setSlideData(config().slidesData()->itemAs<SlideData>("31"));
  // A label is replaced by removing it and adding the new one at position 5, so the labels behind
  // it keep their columns.
  second->inputLabels()->remove(5);
  second->inputLabels()->add(tavlo::Variant("Door closed"), std::nullopt, 5);
  config().saveData(false);
  // NO_VALUE is stored as the number -31913 and not as NULL; the reload below reads it back as
  // NO_VALUE.
  EXPECT_EQ(query("SELECT motorKey, name, slideKey, in5, kp, negativeHomingOffset, "
                  "effectiveStroke FROM Motor WHERE motorKey IN (2, 8)"),
            "2|Axis 2|31|Door closed|1002|-1|-31913\n8|Axis 8|1|In5|1008|-4|-31913\n");
  config().reload();
  const auto reloaded = config().motorsData()->itemAs<MotorData>(2);
  EXPECT_NE(reloaded, second) << "a reload makes new records";
  EXPECT_EQ(reloaded->name(), "Axis 2");
  EXPECT_EQ(reloaded->slideData()->model(), "OZ15");
  EXPECT_EQ(reloaded->inputLabels()->item(5).toString(), "Door closed");
  EXPECT_EQ(reloaded->tuningValue(1), 1002);
  EXPECT_EQ(reloaded->effectiveStroke(), NO_VALUE);
  EXPECT_EQ(reloaded->negativeHomingOffset(), -1.0);
}

TEST_F(ConfigurationTest, SaveDataNamesTheConnectedMotors) {
  load();
  auto& live = *lib.library().linearSlides()->motors();
  auto link = std::make_shared<tavlo::testing::RecordingLink>();
  auto first = std::make_shared<Motor>();
  auto second = std::make_shared<Motor>();
  first->init(1, link, 4000);
  second->init(2, link, 4000);
  first->setName("old");
  second->setName("kept");
  first->setMotorType(4);
  second->setMotorType(4);
  live.add(tavlo::Variant(first), "1");
  live.add(tavlo::Variant(second), "2");
  config().motorsData()->itemAs<MotorData>(1)->setName("Lift");
  // An empty name skips the second motor as a whole: its type stays 4, while the first one's 4
  // becomes the 2 of its slide.
  config().motorsData()->itemAs<MotorData>(2)->setName("");
  config().saveData(false);
  EXPECT_EQ(first->name(), "Lift");
  EXPECT_EQ(first->motorType(), 2) << "read again from its slide";
  EXPECT_EQ(second->name(), "kept") << "a record without a name leaves the motor alone";
  EXPECT_EQ(second->motorType(), 4);
}

TEST_F(ConfigurationTest, SaveDataWithFewerRecordsWritesThemThenFails) {
  load();
  std::vector<std::string> heard;
  auto connection =
      config().configChanged.connect([&](const std::string& s) { heard.push_back(s); });
  // Goes down from the last position, since removing an item moves those behind it. Records 1 to 5
  // remain.
  for (int32_t i = 8; i > 5; --i)
    config().motorsData()->remove(i);
  for (int32_t i = 1; i <= 5; ++i)
    config().motorsData()->itemAs<MotorData>(i)->setName("M" + std::to_string(i));
  // The save fails with 9 once it reaches past the fifth record. The five rows written before that
  // stay written, and the exception comes before the event is raised, so the listener hears
  // nothing.
  EXPECT_EQ(errorOf([&] { config().saveData(true); }), 9);
  EXPECT_EQ(query("SELECT group_concat(name) FROM Motor"), "M1,M2,M3,M4,M5,Motor6,Motor7,Motor8\n");
  EXPECT_TRUE(heard.empty());
}

TEST_F(ConfigurationTest, AMotorWithoutASlideIsSavedWithNone) {
  load("UPDATE Motor SET slideKey = NULL WHERE motorKey = 3;");
  auto third = config().motorsData()->itemAs<MotorData>(3);
  EXPECT_EQ(third->slideData(), nullptr);
  third->setName("Gripper");
  third->setTuningValue(8, 77);
  config().saveData(false);
  EXPECT_EQ(query("SELECT name, slideKey IS NULL, kg FROM Motor WHERE motorKey = 3"),
            "Gripper|1|77\n");
  EXPECT_FALSE(logged("Can't save the motor data"));
}

TEST_F(ConfigurationTest, AMotorWithAnUnknownSlideLoadsWithoutIt) {
  load(
      "UPDATE Motor SET slideKey = 99 WHERE motorKey = 2; UPDATE Motor SET slideKey = -31913 "
      "WHERE motorKey = 4;");
  ASSERT_EQ(config().motorsData()->count(), 8) << "the motors after it load too";
  EXPECT_EQ(config().motorsData()->itemAs<MotorData>(2)->slideData(), nullptr);
  EXPECT_EQ(config().motorsData()->itemAs<MotorData>(4)->slideData(), nullptr);
  EXPECT_TRUE(
      logged("] Motor Motor2 names the slide 99, which the slide catalogue does not "
             "hold. It is loaded without a slide.\r\n"));
  // -31913 counts as no slide chosen, so it gives a null slide like the unknown key 99, but
  // without a log line.
  EXPECT_FALSE(logged("names the slide -31913"));
}

TEST_F(ConfigurationTest, MotorRowsAsTheLoaderReadsThem) {
  load(
      "UPDATE Motor SET out7 = NULL, out10 = NULL, effectiveStroke = NULL WHERE motorKey = 1;"
      "UPDATE Motor SET in3 = NULL WHERE motorKey = 6;"
      "INSERT INTO Motor (motorKey, name) VALUES (0, 'first by key');");
  const auto& motors = *config().motorsData();
  // Rows are read in key order: 0 to 5 load, then row 6 with its NULL in3 ends the load, so 7 and
  // 8 are missing too. Row 0 takes position 1 and moves motor 1 to position 2, which is what key()
  // returns; dbKey() keeps the key of the row.
  ASSERT_EQ(motors.count(), 6) << "the row with a NULL input label stops the load";
  EXPECT_EQ(motors.itemAs<MotorData>(1)->name(), "first by key");
  EXPECT_EQ(motors.itemAs<MotorData>(1)->dbKey(), 0);
  const auto motor1 = motors.itemAs<MotorData>(2);
  EXPECT_EQ(motor1->key(), 2);
  // A NULL output label falls back to Out and its number, where a NULL input label stops the load.
  EXPECT_EQ(motor1->outputLabels()->item(7).toString(), "Out7");
  EXPECT_EQ(motor1->outputLabels()->item(10).toString(), "Out10");
  EXPECT_EQ(motor1->effectiveStroke(), NO_VALUE);
  EXPECT_TRUE(logged("] Can't load the motor data from the database.-->Invalid use of Null"));
}

TEST_F(ConfigurationTest, SimulatedInputs) {
  load("INSERT INTO Simulation (motorKey, in1, in2, in3) VALUES (2, ' 1Y3 ', NULL, '  ');");
  EXPECT_EQ(config().getSimulationData(1), nullptr);
  const auto record = config().getSimulationData(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->simulatedInputs(1), "1Y3");
  EXPECT_EQ(record->simulatedInputs(2), "");
  EXPECT_EQ(record->simulatedInputs(3), "");
  record->setSimulatedInputs(5, "3N2");
  record->save();
  // An empty input is written as one blank; in2 was NULL before the save. The brackets make the
  // blank visible, and a NULL would turn the joined text into NULL.
  EXPECT_EQ(query("SELECT in1, '[' || in2 || ']', in5 FROM Simulation WHERE motorKey = 2"),
            "1Y3|[ ]|3N2\n");
  // A motor without a row: the dialog adds a record; save inserts, a second save updates.
  auto fresh = std::make_shared<SimulationData>();
  fresh->setKey(4);
  config().simulationDataCollection()->add(tavlo::Variant(fresh), "4");
  EXPECT_EQ(config().getSimulationData(4), fresh);
  fresh->setSimulatedInputs(1, "1Y1");
  fresh->save();
  // The second save has to find the row made by the first: a count of 1 shows that it updated
  // instead of inserting again.
  fresh->setSimulatedInputs(1, "1N1");
  fresh->save();
  EXPECT_EQ(query("SELECT count(*), in1, '[' || in12 || ']' FROM Simulation WHERE motorKey = 4"),
            "1|1N1|[ ]\n");
  EXPECT_EQ(errorOf([&] { fresh->setSimulatedInputs(13, "x"); }), 9);
  config().reload();
  EXPECT_EQ(config().getSimulationData(2), record) << "a reload keeps the simulated inputs";
}

TEST_F(ConfigurationTest, SavingSimulatedInputsReportsARowThatIsNotWritten) {
  // The row for motor 2 exists, so both saves below are updates, the statement the trigger blocks.
  load("INSERT INTO Simulation (motorKey, in1) VALUES (2, '1Y3');");
  const auto record = config().getSimulationData(2);
  ASSERT_NE(record, nullptr);
  std::string description;
  record->setSimulatedInputs(1, "3N2");
  EXPECT_TRUE(record->saveReporting(description));
  EXPECT_EQ(description, "");
  // A trigger refuses every write of the table: the row keeps its rule.
  query(
      "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Simulation BEGIN SELECT RAISE(ABORT, "
      "'rules are locked'); END");
  record->setSimulatedInputs(1, "1N1");
  // A refused save does not throw: it returns false, passes SQLite's text on in description and
  // writes a log line. The row keeps 3N2 from the save before.
  EXPECT_FALSE(record->saveReporting(description));
  EXPECT_NE(description.find("rules are locked"), std::string::npos) << description;
  EXPECT_TRUE(logged("Can't save the Simulation data in the database.-->"));
  EXPECT_EQ(query("SELECT in1 FROM Simulation WHERE motorKey = 2"), "3N2\n");
}

}  // namespace
}  // namespace korrin
