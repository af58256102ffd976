/*
 * Checks the settings store, which keeps registry-style keys in INI files, and the checker that
 * tells whether a text is clean INI. Tests that use the store first redirect the user and machine
 * folders to temporary ones, so they start empty and leave real settings alone. Values are set on
 * a key and synced to its file, then looked at through a newly opened key or in the raw file. The
 * checker is tried on hand-made texts and then on a file that the store wrote itself, which ties
 * the two together.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

using namespace std::string_literals;

// Of the four parts the first is dropped, the second names the folder, the third the INI file and
// the fourth the section.
constexpr const char* kKey = "SOFTWARE\\Marrek\\DRIEngine\\IDRIComm";

TEST(SettingsStoreTest, KeyPathNamesFileAndSection) {
  testing::ScopedSettingsFolders folders;
  // Both scopes give the same relative path; only the base folder differs.
  EXPECT_EQ(SettingsStore::filePathOf(kKey, SettingsScope::User),
            folders.userFolder() + "/Marrek/DRIEngine.ini");
  EXPECT_EQ(SettingsStore::filePathOf(kKey, SettingsScope::Machine),
            folders.machineFolder() + "/Marrek/DRIEngine.ini");
  EXPECT_EQ(SettingsStore::sectionOf(kKey), "IDRIComm");
}

// Each value named for people as its file holds it: the value written through the key path stands
// under the named section of the named file in the named folder.
TEST(SettingsStoreTest, AValueIsNamedForPeopleByItsFileAndSection) {
  testing::ScopedSettingsFolders folders;
  const std::string user = folders.userFolder();
  const std::string machine = folders.machineFolder();
  struct Case {
    const char* keyPath;
    const char* value;
    std::optional<SettingsScope> scope;  // none: per user, else machine-wide
    std::string text;
    // Where the value lands when written in the scope (per user when none).
    std::string file;
    const char* section;
    const char* line;
  };
  // The cases differ in the length of the key path. With three parts no section is named and the
  // value goes to [General]. With five, the extra part moves into the value's name, so Window and
  // Left become Window\Left in [State]. The first part may be written SOFTWARE or Software.
  const Case cases[] = {
      {"SOFTWARE\\Marrek\\korrin\\Files", "ProgramFileMiB", std::nullopt,
       "ProgramFileMiB in section [Files] of Marrek/korrin.ini in the user's configuration "
       "folder " +
           user + " or the machine's " + machine,
       user + "/Marrek/korrin.ini", "[Files]", "ProgramFileMiB=x"},
      {"SOFTWARE\\Tavlo\\HEI", "Library", SettingsScope::Machine,
       "Library in section [General] of Tavlo/HEI.ini in the machine's configuration folder " +
           machine,
       machine + "/Tavlo/HEI.ini", "[General]", "Library=x"},
      {"Software\\Marrek\\Tuner\\Settings", "InstallDir", SettingsScope::User,
       "InstallDir in section [Settings] of Marrek/Tuner.ini in the user's configuration folder " +
           user,
       user + "/Marrek/Tuner.ini", "[Settings]", "InstallDir=x"},
      {"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", SettingsScope::Machine,
       "PATH in section [MSINFO] of Microsoft/Shared Tools.ini in the machine's configuration "
       "folder " +
           machine,
       machine + "/Microsoft/Shared Tools.ini", "[MSINFO]", "PATH=x"},
      {"SOFTWARE\\Tavlo\\tavlo\\State\\Window", "Left", SettingsScope::User,
       "Window\\Left in section [State] of Tavlo/tavlo.ini in the user's configuration folder " +
           user,
       user + "/Tavlo/tavlo.ini", "[State]", "Window\\Left=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyPath);
    // Without a scope the text has to name both folders, the user's first, in the order in which
    // openUserThenMachine looks.
    EXPECT_EQ(c.scope ? SettingsStore::describeForPeople(c.keyPath, c.value, *c.scope)
                      : SettingsStore::describeForPeople(c.keyPath, c.value),
              c.text);
    SettingsKey key = SettingsStore::create(c.keyPath, c.scope.value_or(SettingsScope::User));
    key.setText(c.value, "x");
    // The value must be in the file before the stream below opens it.
    ASSERT_TRUE(key.sync());
    std::ifstream in(c.file);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    const size_t section = written.find(std::string(c.section) + "\n");
    ASSERT_NE(section, std::string::npos) << written;
    // The search starts at the section header, and the line breaks on both sides make it match a
    // whole line: a bare Left=x would not be found inside Window\Left=x. The header's own line
    // break can serve as the leading one.
    EXPECT_NE(written.find("\n"s + c.line + "\n", section), std::string::npos) << written;
  }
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
  // The name was written as TxMaxRetry, so this lookup also shows that letter case is ignored.
  EXPECT_EQ(opened->number("txmaxretry"), 7);

  // A user key that exists hides the machine key entirely, even for values it lacks.
  SettingsKey user = SettingsStore::create(kKey, SettingsScope::User);
  user.setNumber("EchoTimeoutMul", 3);
  ASSERT_TRUE(user.sync());
  opened = SettingsStore::openUserThenMachine(kKey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->number("EchoTimeoutMul"), 3);
  // The machine key still holds 7 under this name; an empty answer shows that the two keys are not
  // merged value by value.
  EXPECT_FALSE(opened->number("TxMaxRetry"));
  EXPECT_FALSE(opened->text("LogFileName"));

  // A user file holding only other sections does not count as the key.
  testing::ScopedSettingsFolders fresh;
  // The new folders matter: in the earlier ones the user key from above would still be found, and
  // the machine key would never be reached.
  SettingsKey other =
      SettingsStore::create("SOFTWARE\\Marrek\\DRIEngine\\Other", SettingsScope::User);
  other.setNumber("x", 1);
  ASSERT_TRUE(other.sync());
  SettingsKey machine2 = SettingsStore::create(kKey, SettingsScope::Machine);
  machine2.setNumber("TxMaxRetry", 9);
  ASSERT_TRUE(machine2.sync());
  opened = SettingsStore::openUserThenMachine(kKey);
  ASSERT_TRUE(opened);
  // 9 and not the 7 used earlier, so the number can only come from the machine key in the new
  // folders.
  EXPECT_EQ(opened->number("TxMaxRetry"), 9);
}

TEST(SettingsStoreTest, TextsAndNumbersRoundTrip) {
  testing::ScopedSettingsFolders folders;
  SettingsKey key = SettingsStore::create("Software\\Tavlo\\tavlo\\State", SettingsScope::User);
  // The comma and the space belong to the value and must not split it into a list.
  key.setText("InteractiveDatabase", "data, copy.mdb");
  key.setText("weird", "not a number");
  key.setNumber("neg", -5);
  ASSERT_TRUE(key.sync());
  // A second key object is opened on the synced file, so the checks below do not just read back
  // what the first one holds in memory.
  auto again = SettingsStore::open("Software\\Tavlo\\tavlo\\State", SettingsScope::User);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->text("interactivedatabase"), "data, copy.mdb");
  // A text that is no number gives no value, so a caller can tell it from a stored 0.
  EXPECT_FALSE(again->number("weird"));
  EXPECT_EQ(again->number("neg"), -5);
  // Removal ignores letter case too, and the same key object sees it without a sync.
  again->remove("NEG");
  EXPECT_FALSE(again->text("neg"));
}

TEST(SettingsTextTest, OnlyCleanIniLinesPass) {
  struct Case {
    std::string text;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"[BatchMode]\nenabled=true\n", std::nullopt},
      {"[BatchMode]\r\nenabled=true\r\n", std::nullopt},
      {"; written by hand\n\n  [Batch Mode]  \n\tenabled = true\nlast=1", std::nullopt},
      {"busy\r[BatchMode]\renabled=true\r", "line 1 holds a carriage return that ends no line"},
      {"[BatchMode]\nenabled=true\r", "line 2 holds a carriage return that ends no line"},
      {"[BatchMode]\nenabled=tr\0ue\n"s, "line 2 holds the control character 0x00"},
      {"[BatchMode]\n\x1b[2Jenabled=true\n", "line 2 holds the control character 0x1b"},
      {"[BatchMode]\nenabled=true\x7f\n", "line 2 holds the control character 0x7f"},
      {"[BatchMode]\ncamera busy\nenabled=true\n",
       "line 2 is neither a section header, a comment nor a value \"name=value\""},
      {"[BatchMode]\n =true\n",
       "line 2 is neither a section header, a comment nor a value \"name=value\""},
      {"[BatchMode\nenabled=true\n", "line 1 is no section header \"[name]\""},
      {"[]\nenabled=true\n", "line 1 is no section header \"[name]\""},
      {"[Batch]Mode]\n", "line 1 is no section header \"[name]\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty optional means the text is clean; otherwise the wording and the line number must
    // match exactly.
    EXPECT_EQ(settingsTextProblem(c.text), c.problem);
  }
}

TEST(SettingsTextTest, WhatTheSettingsStoreWritesIsClean) {
  testing::ScopedSettingsFolders folders;
  SettingsKey key = SettingsStore::create(kKey, SettingsScope::Machine);
  key.setText("hash", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
  key.setText("quoted", " \"a\" ; b = c ");
  key.setText("text", "Grüße\tüber zwei, drei");
  // Written raw, this line break would leave "two" on a line of its own with no equals sign, which
  // the checker refuses. The store therefore has to write it in another form.
  key.setText("lines", "one\r\ntwo");
  key.setNumber("number", -7);
  ASSERT_TRUE(key.sync());
  std::ifstream in(key.filePath(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(settingsTextProblem(text), std::nullopt) << text;
  // The value still reads with its line break, so the clean form in the file does not cost the
  // caller any content.
  EXPECT_EQ(key.text("lines"), "one\r\ntwo");
}

}  // namespace
}  // namespace tavlo
