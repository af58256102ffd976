// The setup dialog offscreen: its fields in tab order, the port list and the ports it adds to
// the profile, the range of every number (message, focus, the dialog stays open), OK storing the
// settings and Cancel reading the profile back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/headless_ui_services.h"
#include "testsupport/screenshot.h"
#include "testsupport/temp_folder.h"
#include "tuner/tests/message_boxes.h"
#include "tuner/tuner_profile.h"
#include "tuner/tuner_setup_dialog.h"

namespace tuner {
namespace {

// The fixture runs the real setup dialog against a temporary profile and headless UI services that
// record message boxes. A test opens the dialog, edits its controls, clicks OK or Cancel, then
// compares the profile, the settings and the recorded boxes. Profile and settings belong to the
// fixture and outlive each dialog, so a reopened dialog starts from what the last one left.
class TunerSetupTest : public ::testing::Test {
 protected:
  TunerSetupTest() { tavlo::setUiServices(ui); }
  ~TunerSetupTest() override {
    // The dialog goes first, while the UI services are still installed. Left to member
    // destruction, it would outlive their removal.
    setup.reset();
    tavlo::setUiServices(nullptr);
  }
  void open() {
    // The new dialog is built before the assignment deletes the previous one. Control pointers
    // taken from the earlier dialog dangle after this.
    setup = std::make_unique<CTunerSetupDlg>(settings, profile);
    setup->show();
  }
  // Looks a control up by type and object name. A miss records a failure but still returns null,
  // so a caller that dereferences the result crashes.
  template <class T>
  T* control(const char* name) {
    T* found = setup->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QStringList ports() {
    QStringList names;
    auto* combo = control<QComboBox>("portCombo");
    for (int i = 0; i < combo->count(); ++i)
      names << combo->itemText(i);
    return names;
  }
  // Changes only the edit text and adds no list entry, as when a user types a name.
  void typePort(const QString& name) { control<QComboBox>("portCombo")->setEditText(name); }
  void pressOk() { QTest::mouseClick(control<QPushButton>("okButton"), Qt::LeftButton); }
  std::vector<std::string> boxes() { return testing::boxTexts(*ui); }

  // Members are built in this order, so the folders must stay above the profile.
  tavlo::testing::ScopedSettingsFolders folders;
  std::shared_ptr<tavlo::HeadlessUiServices> ui = std::make_shared<tavlo::HeadlessUiServices>();
  TunerProfile profile;
  TunerSettings settings;
  std::unique_ptr<CTunerSetupDlg> setup;
};

TEST_F(TunerSetupTest, ShowsTheSettingsInTabOrder) {
  settings.peakVelocity = -5;
  settings.baudIndex = 1;
  settings.autoScale = true;
  open();
  EXPECT_EQ(setup->windowTitle(), "Setup");
  EXPECT_EQ(control<QLineEdit>("peakVelocity")->text(), "-5");
  EXPECT_EQ(control<QLineEdit>("samples")->text(), "100");
  EXPECT_EQ(control<QComboBox>("baudCombo")->currentText(), "19200");
  EXPECT_TRUE(control<QCheckBox>("autoScale")->isChecked());
  EXPECT_EQ(control<QComboBox>("portCombo")->currentText(), "COM1");
  EXPECT_EQ(ports(), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
  const char* order[] = {"peakVelocity", "peakAcceleration", "positionOffset", "samples",
                         "maxMotors",    "autoInitialize",   "autoGettuning",  "autoSettuning",
                         "autoScale",    "cancelButton",     "okButton",       "portCombo",
                         "baudCombo"};
  // Tab keys go to the application's focus widget, which is null without an active window, so the
  // test stops here if activation fails.
  setup->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(setup.get(), 5000));
  setup->findChild<QWidget*>(order[0])->setFocus();
  for (size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* expected = setup->findChild<QWidget*>(order[i]);
    QWidget* focused = QApplication::focusWidget();
    // Focus may sit on a child of the named control, such as the line edit inside an editable
    // combo box, so the parent is accepted too.
    EXPECT_TRUE(focused == expected || focused->parentWidget() == expected) << order[i];
  }
  tavlo::testing::keepScreenshot(*setup, "tuner-setup-dialog");
}

TEST_F(TunerSetupTest, ANewPortNameIsStoredAndListedNextTime) {
  open();
  typePort("COM7");
  control<QLineEdit>("samples")->setText("250");
  control<QCheckBox>("autoInitialize")->setChecked(true);
  control<QComboBox>("baudCombo")->setCurrentIndex(0);
  pressOk();
  EXPECT_FALSE(setup->isVisible());
  EXPECT_EQ(profile.text(profile::kPortName), "COM7");
  EXPECT_EQ(profile.port(1), "COM7");
  EXPECT_EQ(profile.number(profile::kSamples), 250);
  EXPECT_EQ(profile.number(profile::kAutoInitialize), 1);
  EXPECT_EQ(profile.number(profile::kBaudIndex), 0);
  // OK also writes values the test never edited, here the default port address.
  EXPECT_EQ(profile.number(profile::kPortAddressNum), 1016);
  EXPECT_EQ(settings.samples, 250);
  EXPECT_EQ(settings.portName, "COM7");

  open();
  EXPECT_EQ(ports(), (QStringList{"COM1", "COM2", "COM3", "COM4", "COM7"}));
  EXPECT_EQ(control<QComboBox>("portCombo")->currentText(), "COM7");
  // Names the list holds, in any case, add nothing.
  for (const char* name : {"com2", "Com7"}) {
    // The name is stored as typed, "com2" for instance, but the match against the list ignores
    // case, so slot 2 stays unset.
    typePort(name);
    pressOk();
    EXPECT_EQ(profile.text(profile::kPortName), name);
    EXPECT_FALSE(profile.port(2)) << name;
    open();
  }
  // A free slot between used ones is taken first; with all 99 used, nothing is added.
  profile.setPort(2, "/dev/ttyUSB0");
  // The dialog was opened before these slot changes, so OK has to go by the slots as they are when
  // it is pressed. The new name belongs in slot 1, not in slot 3 after the last used one.
  profile.setPort(1, "");
  typePort("/dev/ttyACM3");
  pressOk();
  EXPECT_EQ(profile.port(1), "/dev/ttyACM3");
  for (int slot = 1; slot <= CTunerSetupDlg::kPortSlots; ++slot)
    profile.setPort(slot, "P" + std::to_string(slot));
  open();
  // With no slot left, the name still becomes the current port, and no slot is overwritten and no
  // message appears.
  typePort("COM9");
  pressOk();
  EXPECT_EQ(profile.text(profile::kPortName), "COM9");
  for (int slot = 1; slot <= CTunerSetupDlg::kPortSlots; ++slot)
    EXPECT_EQ(profile.port(slot), "P" + std::to_string(slot));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(TunerSetupTest, NumbersOutsideTheirRangesKeepTheDialogOpen) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;  // null: taken
  };
  // Each limit is tried on both sides. The signed fields stop at -2147483647, so -2147483648 is
  // refused although it fits in an int32_t, and 2147483648 is one too large for that type.
  const Case cases[] = {
      {"peakVelocity", "-2147483648",
       "Please enter an integer between -2147483647 and 2147483647."},
      {"peakVelocity", "1.5", "Please enter an integer between -2147483647 and 2147483647."},
      {"peakVelocity", "-2147483647", nullptr},
      {"peakAcceleration", "-1", "Please enter an integer between 0 and 2147483647."},
      {"peakAcceleration", "2147483648", "Please enter an integer between 0 and 2147483647."},
      {"peakAcceleration", "0", nullptr},
      {"positionOffset", "x", "Please enter an integer between -2147483647 and 2147483647."},
      {"positionOffset", "2147483647", nullptr},
      {"samples", "0", "Please enter an integer between 1 and 1000."},
      {"samples", "1001", "Please enter an integer between 1 and 1000."},
      {"samples", "1000", nullptr},
      {"maxMotors", "0", "Please enter an integer between 1 and 120."},
      {"maxMotors", "121", "Please enter an integer between 1 and 120."},
      {"maxMotors", "", "Please enter an integer between 1 and 120."},
      {"maxMotors", "120", nullptr},
  };
  for (const Case& c : cases) {
    // A refused case leaves its dialog open, so each case starts with a new one and the bad text
    // does not carry over.
    open();
    ui->clearCalls();
    auto* field = control<QLineEdit>(c.field);
    field->setText(c.text);
    // Samples gets a valid 77 unless it is the field under test. In the first case a bad peak
    // velocity must keep that 77 out of the profile, which shows that nothing is stored before
    // every field passes.
    control<QLineEdit>("samples")->setText(c.field == std::string("samples") ? c.text : "77");
    const std::optional<int32_t> storedBefore = profile.number(profile::kSamples);
    pressOk();
    if (c.message) {
      EXPECT_EQ(boxes(), std::vector<std::string>{c.message}) << c.field << " " << c.text;
      EXPECT_TRUE(setup->isVisible()) << c.field << " " << c.text;
      // This asks for the focus within the dialog, which does not depend on the window being
      // active.
      EXPECT_EQ(setup->focusWidget(), field) << c.field;
      EXPECT_EQ(profile.number(profile::kSamples), storedBefore) << "nothing is stored";
    } else {
      EXPECT_TRUE(boxes().empty()) << c.field << " " << c.text;
      EXPECT_FALSE(setup->isVisible()) << c.field << " " << c.text;
    }
  }
}

TEST_F(TunerSetupTest, CancelReadsTheProfileBack) {
  profile.setNumber(profile::kSamples, 40);
  profile.setNumber(profile::kPositionOffset, 900);
  CTunerSetupDlg::LoadSettings(settings, profile);
  // A shown run put its own values in force.
  settings.samples = 7;
  // Profile, settings and edit field now hold different sample counts: 40, 7 and 55. Ending at 40
  // proves that Cancel reloads from the profile, rather than keeping the run's value or taking the
  // typed one.
  settings.positionOffset = 123;
  open();
  control<QLineEdit>("samples")->setText("55");
  QTest::mouseClick(control<QPushButton>("cancelButton"), Qt::LeftButton);
  EXPECT_FALSE(setup->isVisible());
  EXPECT_EQ(settings.samples, 40);
  EXPECT_EQ(settings.positionOffset, 900);
  EXPECT_EQ(profile.number(profile::kSamples), 40);
}

}  // namespace
}  // namespace tuner
