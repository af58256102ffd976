#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

constexpr const char* kKey = "SOFTWARE\\Marrek\\DRIEngine\\IDRIComm";

TEST(SettingsStoreTest, KeyPathNamesFileAndSection) {
  testing::ScopedSettingsFolders folders;
  EXPECT_EQ(SettingsStore::filePathOf(kKey, SettingsScope::User),
            folders.userFolder() + "/Marrek/DRIEngine.ini");
  EXPECT_EQ(SettingsStore::filePathOf(kKey, SettingsScope::Machine),
            folders.machineFolder() + "/Marrek/DRIEngine.ini");
  EXPECT_EQ(SettingsStore::sectionOf(kKey), "IDRIComm");
}

TEST(SettingsStoreTest, UserKeyFirstMachineOnlyWhenUserKeyCannotBeOpened) {
  testing::ScopedSettingsFolders folders;
  EXPECT_FALSE(SettingsStore::openUserThenMachine(kKey)) << "neither key exists";

  SettingsKey machine = SettingsStore::create(kKey, SettingsScope::Machine);
  machine.setNumber("TxMaxRetry", 7);
  machine.setText("LogFileName", "/tmp/m.log");
  ASSERT_TRUE(machine.sync());
  auto opened = SettingsStore::openUserThenMachine(kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->number("txmaxretry"), 7);

  // A user key that exists hides the machine key entirely, even for values it lacks.
  SettingsKey user = SettingsStore::create(kKey, SettingsScope::User);
  user.setNumber("EchoTimeoutMul", 3);
  ASSERT_TRUE(user.sync());
  opened = SettingsStore::openUserThenMachine(kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->number("EchoTimeoutMul"), 3);
  EXPECT_FALSE(opened->number("TxMaxRetry"));
  EXPECT_FALSE(opened->text("LogFileName"));

  // A user file holding only other sections does not count as the key.
  testing::ScopedSettingsFolders fresh;
  SettingsKey other =
      SettingsStore::create("SOFTWARE\\Marrek\\DRIEngine\\Other", SettingsScope::User);
  other.setNumber("x", 1);
  ASSERT_TRUE(other.sync());
  SettingsKey machine2 = SettingsStore::create(kKey, SettingsScope::Machine);
  machine2.setNumber("TxMaxRetry", 9);
  ASSERT_TRUE(machine2.sync());
  opened = SettingsStore::openUserThenMachine(kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->number("TxMaxRetry"), 9);
}

TEST(SettingsStoreTest, TextsAndNumbersRoundTrip) {
  testing::ScopedSettingsFolders folders;
  SettingsKey key = SettingsStore::create("Software\\Tavlo\\tavlo\\State", SettingsScope::User);
  key.setText("InteractiveDatabase", "data, copy.mdb");
  key.setText("weird", "not a number");
  key.setNumber("neg", -5);
  ASSERT_TRUE(key.sync());
  auto again = SettingsStore::open("Software\\Tavlo\\tavlo\\State", SettingsScope::User);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->text("interactivedatabase"), "data, copy.mdb");
  EXPECT_FALSE(again->number("weird"));
  EXPECT_EQ(again->number("neg"), -5);
  again->remove("NEG");
  EXPECT_FALSE(again->text("neg"));
}

}  // namespace
}  // namespace tavlo
