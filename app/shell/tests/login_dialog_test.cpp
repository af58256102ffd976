// The login dialog on real settings files, rows checked with the sqlite3 shell: the database
// list, the settings written before the login, the login itself and its failures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cerrno>
#include <fstream>

#include "app/shell/login_dialog.h"
#include "app/shell/state_settings.h"
#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_schema.h"
#include "platform/serial_port_access.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// Each test prepares settings files and stored choices first, then opens a dialog that reads them,
// drives its controls, and checks the result in the files, the stored state, the recorded message
// boxes and the log. Rows are read back without the dialog's help, so it cannot confirm its own
// mistakes.
class LoginDialogTest : public ::testing::Test {
 protected:
  LoginDialogTest() { fixture.setUpShellState(); }

  // A dialog loaded and shown, as Main shows it (without its modal loop).
  std::unique_ptr<LoginDialog> openDialog() {
    auto dialog = std::make_unique<LoginDialog>();
    // The dialog fills its lists and choices from the settings here, so files and rows must be in
    // place before openDialog is called.
    dialog->load();
    dialog->show();
    return dialog;
  }
  template <class T>
  T* control(LoginDialog& dialog, const char* name) {
    return ShellFixture::control<T>(&dialog, name);
  }
  // Types both texts and presses OK. It returns when the click has been handled, so outcome,
  // message boxes and log can be checked right after it.
  void logIn(LoginDialog& dialog, const std::string& name, const std::string& password) {
    auto* user = control<QLineEdit>(dialog, "txtUserName");
    auto* secret = control<QLineEdit>(dialog, "txtPassword");
    // Both boxes are emptied first, as a second attempt on the same dialog would otherwise add to
    // the texts of the first.
    user->clear();
    secret->clear();
    QTest::keyClicks(user, QString::fromStdString(name));
    QTest::keyClicks(secret, QString::fromStdString(password));
    QTest::mouseClick(control<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
  }
  // A second settings file in the data folder, with Config values set.
  std::string addDatabase(const std::string& name, const std::string& sql = {}) {
    // The file must lie in the data folder to appear in the dialog's list, and must exist before
    // the dialog is loaded. The full path is returned for reading the file later.
    const std::string path = fixture.file("data/" + name);
    korrin::createSettingsDatabase(path);
    if (!sql.empty()) testing::sqlite3Cli(path, sql);
    return path;
  }
  // Only builds the SQL and runs nothing, so several results can be joined into one script.
  // Deleting first makes it work with or without an existing row, and leaves exactly one. The
  // texts are inserted as given, so they must not contain a single quote.
  static std::string setConfig(const std::string& key, const std::string& value) {
    return "DELETE FROM Config WHERE keyName = '" + key +
           "'; INSERT INTO Config (keyName, keyValue) VALUES ('" + key + "', '" + value + "');";
  }
  // Reads any settings file by its path through the sqlite3 shell. The shell ends its output with
  // a newline, which is stripped; a missing row and an empty value therefore both give an empty
  // string.
  std::string configOf(const std::string& path, const std::string& key) {
    std::string v =
        testing::sqlite3Cli(path, "SELECT keyValue FROM Config WHERE keyName = '" + key + "';");
    while (!v.empty() && v.back() == '\n')
      v.pop_back();
    return v;
  }
  QStringList entries(QComboBox* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
      all << list->itemText(i);
    return all;
  }
  std::vector<HeadlessUiServices::Call> boxes() { return fixture.ui().calls("messageBox"); }

  ShellFixture fixture;
};

TEST_F(LoginDialogTest, TheControlsAreNamedAndThePasswordIsMasked) {
  auto dialog = openDialog();
  EXPECT_EQ(dialog->objectName(), "frmLogin");
  EXPECT_EQ(dialog->windowTitle(), "Login - Tavlo Operating Software");
  EXPECT_EQ(control<QLineEdit>(*dialog, "txtPassword")->echoMode(), QLineEdit::Password);
  // Each entry's index equals its number of virtual motors, with "None" at 0. The other tests rely
  // on this when they select by index and expect the same number in the file.
  EXPECT_EQ(entries(control<QComboBox>(*dialog, "cmbSimulation")),
            (QStringList{"None", "1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(entries(control<QComboBox>(*dialog, "cmbProfile")),
            (QStringList{"Complete Tavlo OS", "Vandry/Oskel Programming"}));
  auto* tabs = control<QTabWidget>(*dialog, "loginTab");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabText(0), "Login Information");
  EXPECT_EQ(tabs->tabText(1), "Connection Configuration");
  for (const char* name : {"optSerial", "optEthernet"})
    control<QRadioButton>(*dialog, name);
  for (const char* name : {"cmdOK", "cmdCancel", "cmdFind", "cmdConfigure"})
    control<QPushButton>(*dialog, name);
}

TEST_F(LoginDialogTest, DataMdbIsRestoredFromItsCopyAndListedLast) {
  // The marker goes in before the rename, so finding it later proves that data.mdb came from the
  // copy and was not created empty.
  fixture.sql(setConfig("marker", "from the copy"));
  std::filesystem::rename(fixture.database(), fixture.file("data/data.mdb.bak"));
  addDatabase("plant.mdb");
  addDatabase("cell.mdb");
  // Only ".mdb" in small letters counts, and names compare as Linux compares them.
  {
    // With a comparison that ignores case, this file would pass for data.mdb: the restore would be
    // skipped, or would overwrite it. Its content is checked again below.
    std::ofstream(fixture.file("data/DATA.MDB")) << "someone else's file";
    std::ofstream(fixture.file("data/other.MDB")) << "x";
  }
  auto dialog = openDialog();
  const QStringList listed = entries(control<QComboBox>(*dialog, "cmbDatabase"));
  // The two small-letter files and the restored data.mdb; both names in capitals are left out.
  // Only the last place is fixed, so the order of the other two is not tested.
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(listed.last(), "data.mdb");
  EXPECT_TRUE(listed.contains("plant.mdb"));
  EXPECT_TRUE(listed.contains("cell.mdb"));
  EXPECT_EQ(testing::TempLibrary::readAll(fixture.file("data/DATA.MDB")), "someone else's file");
  EXPECT_EQ(fixture.configValue("marker"), "from the copy");
  // The stored choice "data.mdb" (the default) is selected.
  EXPECT_EQ(control<QComboBox>(*dialog, "cmbDatabase")->currentText(), "data.mdb");
}

TEST_F(LoginDialogTest, AStoredChoiceIsSelectedByItsExactName) {
  addDatabase("Plant.mdb");
  saveState("InteractiveDatabase", "Plant.mdb");
  // This dialog is a temporary, destroyed at the end of the statement, so it is gone before the
  // stored choice changes and the next one opens.
  EXPECT_EQ(openDialog()->findChild<QComboBox*>("cmbDatabase")->currentText(), "Plant.mdb");
  // Differs from the file only in the case of its first letter, so it matches nothing and the
  // dialog falls back to the first entry.
  saveState("InteractiveDatabase", "plant.mdb");
  auto dialog = openDialog();
  auto* list = control<QComboBox>(*dialog, "cmbDatabase");
  EXPECT_EQ(list->currentIndex(), 0);
  // Selecting stores the choice.
  EXPECT_EQ(getState("InteractiveDatabase"), list->itemText(0).toStdString());
}

TEST_F(LoginDialogTest, ChoosingADatabaseStoresItAndRereadsOnlyItsVirtualMotors) {
  // The two files differ in all three values, 2, 1 and ethernet against 5, 0 and serial, so each
  // control shows which file it was read from.
  fixture.sql(setConfig("softwareMotors", "2") + setConfig("profile", "1") +
              setConfig("connection", "ethernet"));
  const std::string other =
      addDatabase("other.mdb", setConfig("softwareMotors", "5") + setConfig("profile", "0") +
                                   setConfig("connection", "serial"));
  auto dialog = openDialog();
  auto* list = control<QComboBox>(*dialog, "cmbDatabase");
  ASSERT_EQ(list->currentText(), "data.mdb");
  EXPECT_EQ(control<QComboBox>(*dialog, "cmbSimulation")->currentIndex(), 2);
  EXPECT_TRUE(control<QRadioButton>(*dialog, "optEthernet")->isChecked());

  // Changing the index from code raises the same change signal as a user's choice, so the dialog
  // reacts here at once.
  list->setCurrentIndex(list->findText("other.mdb"));
  EXPECT_EQ(getState("InteractiveDatabase"), "other.mdb");
  EXPECT_EQ(control<QComboBox>(*dialog, "cmbSimulation")->currentIndex(), 5);
  // Still 1 from data.mdb, although the chosen file says 0: of the three values only the motor
  // count is read again.
  EXPECT_EQ(control<QComboBox>(*dialog, "cmbProfile")->currentIndex(), 1);
  EXPECT_TRUE(control<QRadioButton>(*dialog, "optEthernet")->isChecked());
  // The opposite direction: the choices kept on screen must not be written into the newly chosen
  // file either.
  EXPECT_EQ(configOf(other, "profile"), "0");
  EXPECT_EQ(configOf(other, "connection"), "serial");
}

TEST_F(LoginDialogTest, VirtualMotorsAreWrittenAtOnceAndCloseTheConnectionTab) {
  auto dialog = openDialog();
  auto* motors = control<QComboBox>(*dialog, "cmbSimulation");
  auto* tabs = control<QTabWidget>(*dialog, "loginTab");
  EXPECT_TRUE(tabs->isTabEnabled(1));
  // Index 3 stands for three virtual motors. With these no connection is used, so the second tab
  // is disabled until the choice returns to "None".
  motors->setCurrentIndex(3);
  EXPECT_EQ(fixture.configValue("softwareMotors"), "3");
  EXPECT_FALSE(tabs->isTabEnabled(1));
  motors->setCurrentIndex(0);
  EXPECT_EQ(fixture.configValue("softwareMotors"), "0");
  EXPECT_TRUE(tabs->isTabEnabled(1));
  // Nothing was loaded: the choices went into the file alone.
  EXPECT_FALSE(dialog->isDatabaseLoaded());
  EXPECT_EQ(fixture.library().library().configuration(), nullptr);
}

TEST_F(LoginDialogTest, ProfileAndConnectionChoicesAreWrittenIntoTheFile) {
  auto dialog = openDialog();
  // Loading selected the serial connection and wrote it.
  EXPECT_TRUE(control<QRadioButton>(*dialog, "optSerial")->isChecked());
  EXPECT_EQ(fixture.configValue("connection"), "serial");
  control<QComboBox>(*dialog, "cmbProfile")->setCurrentIndex(1);
  EXPECT_EQ(fixture.configValue("profile"), "1");
  // The connection page has to be in front, since widgets on a hidden page count as invisible and
  // the visibility checks below would fail.
  control<QTabWidget>(*dialog, "loginTab")->setCurrentIndex(1);
  QTest::mouseClick(control<QRadioButton>(*dialog, "optEthernet"), Qt::LeftButton);
  EXPECT_EQ(fixture.configValue("connection"), "ethernet");
  EXPECT_TRUE(control<QWidget>(*dialog, "frmEthernetSetting")->isVisible());
  EXPECT_FALSE(control<QWidget>(*dialog, "frmSerialSetting")->isVisible());
  QTest::mouseClick(control<QRadioButton>(*dialog, "optSerial"), Qt::LeftButton);
  EXPECT_EQ(fixture.configValue("connection"), "serial");
  EXPECT_TRUE(control<QWidget>(*dialog, "frmSerialSetting")->isVisible());
}

TEST_F(LoginDialogTest, AnUnknownConnectionSelectsNeitherOption) {
  // A value that is neither serial nor ethernet. Opening the dialog must leave it in the file, and
  // must not replace it with the serial default written when there is no choice.
  fixture.sql(setConfig("connection", "usb"));
  auto dialog = openDialog();
  EXPECT_FALSE(control<QRadioButton>(*dialog, "optSerial")->isChecked());
  EXPECT_FALSE(control<QRadioButton>(*dialog, "optEthernet")->isChecked());
  EXPECT_EQ(fixture.configValue("connection"), "usb");
}

TEST_F(LoginDialogTest, AnEmptyNameOrPasswordShowsItsBox) {
  auto dialog = openDialog();
  // One round for each missing half. The same dialog serves both, as this failure leaves it open.
  for (const auto& [name, password] :
       {std::pair<std::string, std::string>{"", "x"}, {"anna", ""}}) {
    fixture.ui().clearCalls();
    logIn(*dialog, name, password);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "User Name or Password is empty");
    EXPECT_EQ(shown[0].title, "Login Error");
    EXPECT_EQ(shown[0].icon, 0);
    // The empty text is caught before the settings file is loaded, so the choice of database is
    // still open.
    EXPECT_FALSE(dialog->isDatabaseLoaded());
    EXPECT_TRUE(dialog->isVisible());
  }
}

TEST_F(LoginDialogTest, APrivateAccountLogsInAndTheDatabaseIsLoadedAfterwards) {
  auto dialog = openDialog();
  // Written to the file before the login. The loaded configuration showing 4 further down proves
  // that the file was read after this write.
  control<QComboBox>(*dialog, "cmbSimulation")->setCurrentIndex(4);
  logIn(*dialog, ShellFixture::kDeveloper, ShellFixture::kDeveloperPassword);
  EXPECT_EQ(dialog->outcome(), LoginDialog::Outcome::LoggedIn);
  EXPECT_TRUE(dialog->isLoggedIn());
  EXPECT_TRUE(dialog->isDatabaseLoaded());
  EXPECT_FALSE(dialog->isVisible());
  korrin::Library& library = fixture.library().library();
  EXPECT_EQ(library.user()->userRole(), korrin::UserRoles::DEVELOPER);
  ASSERT_NE(library.configuration(), nullptr);
  EXPECT_EQ(library.configuration()->getConfigValue("softwareMotors"), "4");
  EXPECT_TRUE(boxes().empty());
  // The password is never written to the log.
  EXPECT_EQ(fixture.logText().find(ShellFixture::kDeveloperPassword), std::string::npos);
}

// A fresh settings database holds no account: the failed login names the database and the
// command that makes the first account, in the message and the log.
TEST_F(LoginDialogTest, ADatabaseWithoutAccountsSaysHowToMakeTheFirstOne) {
  // Has the tables but no rows for accounts. The full path is kept because the message quotes it,
  // while the list shows only the file name.
  const std::string fresh = addDatabase("fresh.mdb");
  auto dialog = openDialog();
  auto* list = control<QComboBox>(*dialog, "cmbDatabase");
  list->setCurrentIndex(list->findText("fresh.mdb"));
  logIn(*dialog, ShellFixture::kExpert, ShellFixture::kExpertPassword);
  const auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  // The path appears twice: in the sentence, and inside the command to be copied.
  const std::string expected =
      "The settings database " + fresh +
      " holds no account yet, so no one can log in with it. An administrator makes the first "
      "account with the command\n\ntavlo-accounts user " +
      fresh + " NAME expert\n\nand NAME then logs in with the password given there.";
  EXPECT_EQ(shown[0].text, expected);
  EXPECT_EQ(shown[0].title, "Login Error");
  EXPECT_NE(fixture.logText().find("holds no account yet"), std::string::npos);
  EXPECT_FALSE(dialog->isLoggedIn());
  EXPECT_TRUE(dialog->isVisible());
}

// A serial port that this user may not open (the access check answers as for a user outside the
// port's group) is named in the status bar and the log, with the group to join; virtual motors
// need no port, and the message goes.
TEST_F(LoginDialogTest, APortTheUserMayNotOpenIsNamedWithItsGroup) {
  // An ordinary file stands in for a serial device. The replaced check refuses every path, so the
  // file's real permissions play no part.
  const std::string device = fixture.file("ttyUSB5");
  std::ofstream(device).put('\n');
  // The check is swapped when this object is built and put back in its destructor, so a failing
  // ASSERT cannot leave the refusal active for later tests. It is declared before the dialog and
  // so outlives it.
  struct RefusedAccess {
    tavlo::DeviceAccessCheck before =
        tavlo::replaceDeviceAccessCheck([](const char*) { return EACCES; });
    ~RefusedAccess() { tavlo::replaceDeviceAccessCheck(before); }
  } refused;
  auto dialog = openDialog();
  // No virtual motors, because the port matters only then.
  control<QComboBox>(*dialog, "cmbSimulation")->setCurrentIndex(0);
  auto* ports = control<QComboBox>(*dialog, "cmbSerialPorts");
  // Appended at the end, so count minus one selects it, and the selection makes the dialog test
  // the port.
  ports->addItem(QString::fromStdString(device));
  ports->setCurrentIndex(ports->count() - 1);
  auto* status = dialog->findChild<QLabel*>("message");
  ASSERT_NE(status, nullptr);
  // Asked from the same function the dialog's text depends on, as the group's name can differ
  // between machines.
  const std::string group = tavlo::serialPortGroup(device);
  EXPECT_EQ(status->text().toStdString(),
            device + ": permission denied, only the group " + group + " may open it");
  // The status bar has room for the short form only; the tip holds the full text with the command
  // to run, so only its fixed parts are searched for.
  const std::string tip = status->toolTip().toStdString();
  EXPECT_NE(tip.find("The serial port " + device + " cannot be opened: permission denied"),
            std::string::npos)
      << tip;
  EXPECT_NE(tip.find("sudo adduser "), std::string::npos) << tip;
  testing::keepScreenshot(*dialog, "login-port-refused");
  EXPECT_NE(fixture.logText().find("The serial port " + device + " cannot be opened"),
            std::string::npos);

  // Three virtual motors. The port itself stays selected and refused, so the emptied texts are due
  // to the motors alone.
  control<QComboBox>(*dialog, "cmbSimulation")->setCurrentIndex(3);
  EXPECT_EQ(status->text(), "");
  EXPECT_EQ(status->toolTip(), "");
}

TEST_F(LoginDialogTest, AWrongPasswordLoadsTheDatabaseOnceAndLocksTheList) {
  auto dialog = openDialog();
  logIn(*dialog, ShellFixture::kExpert, "wrong");
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Invalid Login or Password, please try again!");
  EXPECT_EQ(shown[0].title, "Login Error");
  // To judge this account's password the file had to be loaded, so it counts as loaded though the
  // login failed. The list is locked from then on, because another choice could no longer take
  // effect.
  EXPECT_TRUE(dialog->isDatabaseLoaded());
  EXPECT_FALSE(dialog->isLoggedIn());
  EXPECT_FALSE(control<QComboBox>(*dialog, "cmbDatabase")->isEnabled());
  EXPECT_TRUE(dialog->isVisible());
  // The name is left selected, so the next key typed replaces it.
  EXPECT_EQ(control<QLineEdit>(*dialog, "txtUserName")->selectedText().toStdString(),
            ShellFixture::kExpert);

  // A second attempt does not load the file again: a value changed meanwhile is not seen.
  const auto configuration = fixture.library().library().configuration();
  fixture.sql(setConfig("unit", "3"));
  logIn(*dialog, ShellFixture::kExpert, ShellFixture::kExpertPassword);
  EXPECT_EQ(dialog->outcome(), LoginDialog::Outcome::LoggedIn);
  EXPECT_EQ(fixture.library().library().configuration(), configuration);
  EXPECT_EQ(fixture.library().library().user()->userName(), ShellFixture::kExpert);
  // The word is the password typed in the first attempt, so it must not occur in any log text, the
  // failure's own message included.
  EXPECT_EQ(fixture.logText().find("wrong"), std::string::npos);
}

TEST_F(LoginDialogTest, SameDatabaseDecidesWhetherTheBatchDatabaseFollows) {
  // The batch database follows the login's choice when the row is missing, empty or exactly
  // "true". Any other text keeps the old one, "TRUE" too, since the comparison respects case.
  const struct {
    const char* sameDatabase;  // null: no row
    const char* batchAfter;
  } table[] = {{nullptr, "data.mdb"},
               {"", "data.mdb"},
               {"true", "data.mdb"},
               {"false", "old.mdb"},
               {"TRUE", "old.mdb"}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.sameDatabase ? row.sameDatabase : "(none)");
    // The row is always removed first, so that the null case really has no row, as opposed to one
    // with an empty value.
    fixture.sql("DELETE FROM Config WHERE keyName = 'sameDatabase';" +
                (row.sameDatabase ? setConfig("sameDatabase", row.sameDatabase) : ""));
    // Reset in each round; otherwise the "data.mdb" stored by an earlier round would pass for this
    // round's result.
    saveState("BatchDatabase", "old.mdb");
    auto dialog = openDialog();
    logIn(*dialog, ShellFixture::kExpert, ShellFixture::kExpertPassword);
    ASSERT_EQ(dialog->outcome(), LoginDialog::Outcome::LoggedIn);
    EXPECT_EQ(getState("BatchDatabase"), row.batchAfter);
  }
}

TEST_F(LoginDialogTest, ThePortIsStoredAfterTheLoginAndADevicePathIsKept) {
  // COM3 is the third of nine fixed entries, index 2. A device path is not among them, so it is
  // added behind COM9 at index 9. Without a stored port nothing is selected, index -1.
  const struct {
    const char* stored;  // null: no row
    QStringList extra;
    int selected;
  } table[] = {{"COM3", {}, 2}, {"/dev/ttyUSB0", {"/dev/ttyUSB0"}, 9}, {nullptr, {}, -1}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.stored ? row.stored : "(none)");
    fixture.sql("DELETE FROM Config WHERE keyName = 'port';" +
                (row.stored ? setConfig("port", row.stored) : ""));
    auto dialog = openDialog();
    auto* ports = control<QComboBox>(*dialog, "cmbSerialPorts");
    QStringList expected{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    expected += row.extra;
    EXPECT_EQ(entries(ports), expected);
    EXPECT_EQ(ports->currentIndex(), row.selected);
    logIn(*dialog, ShellFixture::kExpert, ShellFixture::kExpertPassword);
    ASSERT_EQ(dialog->outcome(), LoginDialog::Outcome::LoggedIn);
    // The login writes the port back, and a device path must come through unchanged. With nothing
    // selected the value read is empty.
    EXPECT_EQ(fixture.configValue("port"), row.stored ? row.stored : "");
  }
}

TEST_F(LoginDialogTest, AFileThatIsNoDatabaseFailsTheLogin) {
  // Both kinds of account are needed: the expert's is looked up in the file, while the developer's
  // logs in without it and meets the broken file only in the load that follows.
  for (const char* account : {ShellFixture::kExpert, ShellFixture::kDeveloper}) {
    SCOPED_TRACE(account);
    fixture.ui().clearCalls();
    { std::ofstream(fixture.file("data/broken.mdb")) << "not a settings database\n"; }
    saveState("InteractiveDatabase", "broken.mdb");
    auto dialog = openDialog();
    // The file is listed by its name alone; that it is no database shows only when the login loads
    // it.
    ASSERT_EQ(control<QComboBox>(*dialog, "cmbDatabase")->currentText(), "broken.mdb");
    // One side is made a string so that the texts are compared and not the addresses of two
    // character arrays.
    const std::string password = account == std::string(ShellFixture::kExpert)
                                     ? ShellFixture::kExpertPassword
                                     : ShellFixture::kDeveloperPassword;
    logIn(*dialog, account, password);
    // A failed login ends the program, a privileged account's included.
    EXPECT_EQ(dialog->outcome(), LoginDialog::Outcome::Failed);
    EXPECT_FALSE(dialog->isLoggedIn());
    EXPECT_FALSE(dialog->isVisible());
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the rest of the text depends on the error.
    EXPECT_EQ(shown[0].text.rfind("Got error while logging in ->", 0), 0u);
    // The prefix has 29 characters, so index 29 is the first one after the arrow. The box has no
    // blank there, whereas the log entry checked below has one. A text ending at the arrow would
    // give an empty string here, not an exception.
    EXPECT_NE(shown[0].text.substr(29, 1), " ");
    EXPECT_EQ(shown[0].title, "Login error");
    EXPECT_EQ(shown[0].icon, static_cast<int>(tavlo::MessageIcon::Critical));
    EXPECT_NE(fixture.logText().find("Got error while logging in -> "), std::string::npos);
  }
}

}  // namespace
}  // namespace tavlo::shell
