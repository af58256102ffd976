// The Ethernet drive settings dialog offscreen: the checks of its boxes when the focus leaves
// them (and the button the user went to not acting), Save handing the texts back as typed,
// Cancel, and the close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/shell/ethernet_configuration_dialog.h"
#include "app/shell/login_dialog.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// The dialog under test is bound to a login dialog that is never loaded or shown here: it serves
// as the holder of five address texts and the cancel flag. The tests act on the boxes through real
// key and mouse events, then compare the owner's fields with the values set at the start.
class EthernetConfigurationDialogTest : public ::testing::Test {
 protected:
  EthernetConfigurationDialogTest() {
    fixture.setUpShellState();
    owner.isCancelled = false;
    // This text differs from the MAC address given to init, while the other four match theirs. A
    // write back of unchanged boxes would therefore show in this field alone.
    owner.macAddress = "before";
    owner.motorAddress = "1";
    owner.ipAddress = "192.168.70.156";
    owner.netmaskAddress = "255.255.255.0";
    owner.gatewayAddress = "192.168.70.1";
    dialog.init("00-1A-2B-3C-4D-5E", "1", "192.168.70.156", "255.255.255.0", "192.168.70.1");
    dialog.show();
    dialog.activateWindow();
    // Focus changes reach the boxes only in an active window, so the tests' focus checks depend on
    // this wait. A constructor cannot use ASSERT, so a timeout is recorded and the test still runs
    // on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, 5000));
  }
  template <class T>
  T* control(const char* name) {
    return ShellFixture::control<T>(&dialog, name);
  }
  // Returns a copy of the message boxes recorded so far. The record grows until clearCalls, so a
  // count covers everything since then.
  std::vector<HeadlessUiServices::Call> boxes() { return fixture.ui().calls("messageBox"); }
  // Puts the text into the box as the user would, with the focus in it.
  void type(const char* box, const QString& text) {
    auto* edit = control<QLineEdit>(box);
    // Taking the focus also takes it from the box that had it, and so runs that other box's check.
    edit->setFocus();
    edit->selectAll();
    // The selection is deleted explicitly because typing an empty text sends no keys, and the old
    // content would otherwise stay.
    edit->del();
    QTest::keyClicks(edit, text);
  }
  // The order is fixed: MAC, motor, IP, netmask, gateway. Index 0 is thus the MAC address.
  std::vector<std::string> ownerTexts() const {
    return {owner.macAddress, owner.motorAddress, owner.ipAddress, owner.netmaskAddress,
            owner.gatewayAddress};
  }

  ShellFixture fixture;
  LoginDialog owner;
  // Declared after the owner it refers to, so that it is destroyed before it.
  EthernetConfigurationDialog dialog{owner};
};

TEST_F(EthernetConfigurationDialogTest, LoadedFromInit) {
  EXPECT_EQ(dialog.windowTitle(), "Ethernet Configuration");
  EXPECT_EQ(control<QLabel>("lblMacAddress")->text(), "Mac address : 00-1A-2B-3C-4D-5E");
  EXPECT_EQ(control<QLineEdit>("txtMotorAddress")->text(), "1");
  EXPECT_EQ(control<QLineEdit>("txtIPAddress")->text(), "192.168.70.156");
  EXPECT_EQ(control<QLineEdit>("txtNetmaskAddress")->text(), "255.255.255.0");
  EXPECT_EQ(control<QLineEdit>("txtGatewayAddress")->text(), "192.168.70.1");
  testing::keepScreenshot(dialog, "frmEthernetConfiguration");
}

TEST_F(EthernetConfigurationDialogTest, EachBoxIsCheckedWhenTheFocusLeavesIt) {
  struct Case {
    const char* box;
    QString text;
    const char* message;  // null: passes
  };
  // The motor address fails only when blank or empty. The others need four numeric parts up to
  // 255: 300 and 256 are too large, "192.168.70" has three parts, "192.168.70.1.5" has five, and
  // "x" is no number. Blanks around an address are accepted.
  const Case cases[] = {
      {"txtMotorAddress", "   ", "Motor Address is invalid."},
      {"txtMotorAddress", "", "Motor Address is invalid."},
      {"txtMotorAddress", "7", nullptr},
      {"txtMotorAddress", "any text", nullptr},
      {"txtIPAddress", "192.168.70.300", "IP Address is invalid."},
      {"txtIPAddress", "192.168.70", "IP Address is invalid."},
      {"txtIPAddress", "192.168.70.1.5", "IP Address is invalid."},
      {"txtIPAddress", "192.168.x.1", "IP Address is invalid."},
      {"txtIPAddress", " 10.0.0.1 ", nullptr},
      {"txtNetmaskAddress", "255.256.255.0", "Netmask Address is invalid."},
      {"txtNetmaskAddress", "255.255.255.0", nullptr},
      {"txtGatewayAddress", "1.2.3", "Gateway Address is invalid."},
      {"txtGatewayAddress", "192.168.70.254", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " '" + c.text.toStdString() + "'");
    fixture.ui().clearCalls();
    type(c.box, c.text);
    auto* box = control<QLineEdit>(c.box);
    QTest::keyClick(box, Qt::Key_Tab);
    // A snapshot: it keeps the boxes caused by the Tab key even after the clicks below add more.
    const auto shown = boxes();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.message);
      EXPECT_EQ(shown[0].icon, static_cast<int>(MessageIcon::Exclamation));
      EXPECT_EQ(QApplication::focusWidget(), box);
      // The button the user goes to does not act either, Cancel included.
      for (const char* button : {"cmdSave", "Cancel"}) {
        // The click first pulls the focus out of the invalid box, which shows the message again
        // and returns the focus, so the button's own action must not follow.
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << button;
        EXPECT_EQ(QApplication::focusWidget(), box);
      }
      // One box from the Tab key and one from each of the two clicks.
      EXPECT_EQ(boxes().size(), 3u);
      // Save would have replaced "before" with the MAC address, so this text shows that it did not
      // run; the flag below shows the same for Cancel.
      EXPECT_EQ(ownerTexts()[0], "before");
      EXPECT_FALSE(owner.isCancelled);
      // Put back a passing text so the next case starts from a valid box.
      type(c.box, c.box == std::string("txtMotorAddress") ? "1" : "10.0.0.1");
      QTest::keyClick(box, Qt::Key_Tab);
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_NE(QApplication::focusWidget(), box);
    }
  }
}

TEST_F(EthernetConfigurationDialogTest, SaveHandsTheTextsBackAsTyped) {
  // Set beforehand so that the false expected below can only come from Save.
  owner.isCancelled = true;
  // Each call moves the focus on and so checks the box before it; the netmask is checked when Save
  // is clicked. The blanks must pass these checks and still be there in the result.
  type("txtMotorAddress", " 3 ");
  type("txtIPAddress", " 192.168.70.3");
  type("txtNetmaskAddress", "255.255.255.0 ");
  // A box never visited is handed over untested.
  control<QLineEdit>("txtGatewayAddress")->setText("not checked");
  QTest::mouseClick(control<QPushButton>("cmdSave"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(owner.isCancelled);
  // The MAC address cannot be edited: it is the one given to init.
  EXPECT_EQ(ownerTexts(), (std::vector<std::string>{"00-1A-2B-3C-4D-5E", " 3 ", " 192.168.70.3",
                                                    "255.255.255.0 ", "not checked"}));
  // Silence despite the unusable gateway text shows that Save runs no check of its own: only a box
  // losing the focus is tested.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(EthernetConfigurationDialogTest, CancelMarksTheOwnerAndKeepsItsTexts) {
  // A valid address, since an invalid one would stop the click on Cancel from acting.
  type("txtIPAddress", "10.1.1.1");
  QTest::mouseClick(control<QPushButton>("Cancel"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(owner.isCancelled);
  EXPECT_EQ(ownerTexts(), (std::vector<std::string>{"before", "1", "192.168.70.156",
                                                    "255.255.255.0", "192.168.70.1"}));
}

TEST_F(EthernetConfigurationDialogTest, TheCloseBoxChangesNothing) {
  // Both starting values are needed: with false alone, a close that resets the flag would look
  // like one that leaves it as it was.
  for (bool cancelledBefore : {false, true}) {
    owner.isCancelled = cancelledBefore;
    // Does nothing in the first round, when the dialog is already visible; in the second it brings
    // back the dialog closed by the first.
    dialog.show();
    type("txtIPAddress", "10.1.1.1");
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(owner.isCancelled, cancelledBefore);
    EXPECT_EQ(ownerTexts(), (std::vector<std::string>{"before", "1", "192.168.70.156",
                                                      "255.255.255.0", "192.168.70.1"}));
  }
}

}  // namespace
}  // namespace tavlo::shell
