// The tuner's profile: its file and sections, the run settings' defaults, values read over them,
// and sample and motor counts of a hand-edited file taken within their ranges.
#include <gtest/gtest.h>

#include <QSettings>

#include "testsupport/temp_folder.h"
#include "tuner/tuner_profile.h"

namespace tuner {
namespace {

// These tests point the settings folders at a temporary place, build a TunerProfile there and
// write through its setters. The values are then read back by one of three ways: the profile's own
// getters, a plain QSettings on the ini file, or TunerSettings::load. The folders object has to
// come before the profile, so that the profile never touches the user's real settings and the
// folders outlive it.
TEST(TunerProfileTest, LivesInTheUsersTunerFileWithItsTwoSections) {
  tavlo::testing::ScopedSettingsFolders folders;
  TunerProfile profile;
  EXPECT_EQ(profile.number(profile::kDefaultMotor), std::nullopt);
  profile.setNumber(profile::kDefaultMotor, 3);
  profile.setText(profile::kPortName, "COM7");
  profile.setPort(1, "/dev/ttyUSB0");
  EXPECT_EQ(profile.number(profile::kDefaultMotor, 1), 3);
  EXPECT_EQ(profile.text(profile::kPortName, "COM1"), "COM7");
  EXPECT_EQ(profile.port(1), "/dev/ttyUSB0");
  EXPECT_EQ(profile.port(2), std::nullopt);

  // Opening the ini by path goes round TunerProfile and pins the section and key names on disk, so
  // port slot 1 has to appear as Ports/Port1.
  QSettings file(QString::fromStdString(folders.userFolder() + "/Marrek/Tuner.ini"),
                 QSettings::IniFormat);
  EXPECT_EQ(file.value("Settings/DefaultMotor").toInt(), 3);
  EXPECT_EQ(file.value("Settings/PortName").toString(), "COM7");
  EXPECT_EQ(file.value("Ports/Port1").toString(), "/dev/ttyUSB0");
}

TEST(TunerProfileTest, RunSettingsTakeTheProfilesValuesOverTheirDefaults) {
  tavlo::testing::ScopedSettingsFolders folders;
  TunerProfile profile;
  TunerSettings settings;
  settings.load(profile);
  EXPECT_EQ(settings.portName, "COM1");
  EXPECT_EQ(settings.baudIndex, 2);
  EXPECT_EQ(settings.samples, 100);
  EXPECT_EQ(settings.positionOffset, 500);
  EXPECT_EQ(settings.peakAcceleration, 10000000);
  EXPECT_EQ(settings.peakVelocity, 10000000);
  EXPECT_EQ(settings.maxMotors, 5);
  EXPECT_EQ(settings.portAddressNum, 1016);
  EXPECT_FALSE(settings.autoInitialize || settings.autoGettuning || settings.autoSettuning ||
               settings.autoScale);

  // The same settings object is loaded again, so load has to replace what it already holds. A
  // negative offset and a baud index of 0 must count as stored values, not as missing ones.
  profile.setNumber(profile::kPositionOffset, -250);
  profile.setNumber(profile::kAutoScale, 1);
  profile.setNumber(profile::kBaudIndex, 0);
  profile.setText(profile::kPortName, "/dev/pts/9");
  settings.load(profile);
  EXPECT_EQ(settings.positionOffset, -250);
  EXPECT_TRUE(settings.autoScale);
  EXPECT_EQ(settings.baudIndex, 0);
  EXPECT_EQ(settings.portName, "/dev/pts/9");

  struct Case {
    int32_t samples;
    int32_t maxMotors;
    int32_t takenSamples;
    int32_t takenMaxMotors;
  };
  // Out-of-range values move to the nearest limit instead of back to the default: 2000000000
  // samples become 1000 and -5 becomes 1, while 500 motors become 120.
  const Case cases[] = {
      {0, 0, 1, 1}, {1000, 120, 1000, 120}, {2000000000, 500, 1000, 120}, {-5, -1, 1, 1}};
  for (const Case& c : cases) {
    profile.setNumber(profile::kSamples, c.samples);
    profile.setNumber(profile::kMaxMotors, c.maxMotors);
    settings.load(profile);
    EXPECT_EQ(settings.samples, c.takenSamples) << c.samples;
    EXPECT_EQ(settings.maxMotors, c.takenMaxMotors) << c.maxMotors;
  }
}

}  // namespace
}  // namespace tuner
