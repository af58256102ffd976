// The serial terminal offscreen on the port the direct motor test screen opened ("COM3", the
// emulator's pseudo-terminal): a request goes out with three CRs, what has arrived is listed
// line by line, the rows' clicks and double click, "Clear All", a closed port, and one window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/devices/library_services.h"
#include "app/devices/tests/direct_test_fixture.h"
#include "app/shell/terminal_list.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/script/serial.h"
#include "testsupport/logged_messages.h"
#include "testsupport/screenshot.h"

namespace tavlo::devices {
namespace {

using shell::TerminalEntry;
using shell::TerminalList;
using testing::DirectTestFixture;
using testing::LoggedMessages;

class SerialTerminalTest : public ::testing::Test {
 protected:
  SerialTerminalTest() {
    f.openScreen();
    QTest::mouseClick(DirectTestFixture::control<QPushButton>("cmdSerialTerminal"), Qt::LeftButton);
    terminal = shell::loadedWindow(shell::kSerialTerminalWindow);
    EXPECT_NE(terminal, nullptr);
    list = control<QListWidget>("lstResponse");
    box = control<QLineEdit>("txtRequest");
  }
  template <class T>
  T* control(const char* name) {
    return testing::ShellFixture::control<T>(terminal, name);
  }
  void send(const QString& request) {
    box->setText(request);
    QTest::keyClick(box, Qt::Key_Return);
  }
  // The rows as text, requests marked with ">".
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) {
      const QListWidgetItem& item = *list->item(i);
      const bool request = TerminalList::kindOf(item) == TerminalEntry::Request;
      texts.push_back((request ? ">" : "") + item.text().toStdString());
    }
    return texts;
  }
  // Bytes the device sends, there to be read before the next request.
  void deviceSends(const std::string& bytes) {
    f.peer().sendToPort(bytes);
    ASSERT_TRUE(f.waitForArrival(bytes.size()));
  }
  void clickRow(int row) {
    const QRect place = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
  }

  DirectTestFixture f;
  QWidget* terminal = nullptr;
  QListWidget* list = nullptr;
  QLineEdit* box = nullptr;
};

TEST_F(SerialTerminalTest, LoadsWithThePortControlsOff) {
  EXPECT_TRUE(terminal->isVisible());
  EXPECT_EQ(terminal->windowTitle(), "Serial Terminal");
  auto* ports = control<QComboBox>("cmbSerialPorts");
  ASSERT_EQ(ports->count(), 9);
  EXPECT_EQ(ports->itemText(0), "COM1");
  EXPECT_EQ(ports->itemText(8), "COM9");
  EXPECT_EQ(ports->currentText(), "COM1");
  for (QWidget* control :
       {static_cast<QWidget*>(ports), static_cast<QWidget*>(this->control<QPushButton>("cmdOpen")),
        static_cast<QWidget*>(this->control<QPushButton>("cmdClose"))})
    EXPECT_FALSE(control->isEnabled());
}

TEST_F(SerialTerminalTest, ARequestGoesOutWithThreeCarriageReturnsAndWhatArrivedIsListed) {
  f.peer().clearReceived();
  send("RP");
  EXPECT_EQ(f.written(), "RP\r\r\r");
  EXPECT_EQ(rows(), std::vector<std::string>{">RP"});
  EXPECT_EQ(box->text(), "");
  const QListWidgetItem& request = *list->item(0);
  EXPECT_EQ(request.foreground().color(), QColor(0, 0, 255));
  EXPECT_TRUE(request.font().bold());

  // "OK" then CR gives one row; blank parts none; a part of only a line feed a row of its own.
  deviceSends("OK\r  \r\r\n\r12 34\r");
  send("RW");
  EXPECT_EQ(rows(), (std::vector<std::string>{">RP", ">RW", "OK", "\n", "12 34"}));
  const QListWidgetItem& reply = *list->item(2);
  EXPECT_EQ(TerminalList::kindOf(reply), TerminalEntry::Reply);
  EXPECT_FALSE(reply.font().bold());
  EXPECT_NE(reply.foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(f.written(), "RW\r\r\r");

  // An empty request is listed and sends three CRs.
  send("");
  EXPECT_EQ(rows().back(), ">");
  EXPECT_EQ(f.written(), "\r\r\r");
  testing::keepScreenshot(*terminal, "serial-terminal-requests-and-replies");
}

TEST_F(SerialTerminalTest, RowClicksFillOrEmptyTheBoxAndADoubleClickSendsAgain) {
  deviceSends("OK\r");
  send("RP");
  ASSERT_EQ(rows(), (std::vector<std::string>{">RP", "OK"}));
  f.written();
  clickRow(0);
  EXPECT_EQ(box->text(), "RP");
  clickRow(1);
  EXPECT_EQ(box->text(), "");

  LoggedMessages logged(*shell::shellState().log);
  const QPoint request = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, request);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, request);
  EXPECT_EQ(logged.containing("Re-executing"),
            (std::vector<LoggedMessages::Message>{
                {"Re-executing the command RP", korrin::LogLevel::info}}));
  EXPECT_EQ(rows(), (std::vector<std::string>{">RP", "OK", ">RP"}));
  EXPECT_EQ(f.written(), "RP\r\r\r");
  EXPECT_EQ(box->text(), "");
  // A double click on a reply sends nothing.
  const QPoint reply = list->visualItemRect(list->item(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, reply);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, reply);
  EXPECT_EQ(rows().size(), 3u);

  QTest::mouseClick(control<QPushButton>("cmdSerialTerminalClear"), Qt::LeftButton);
  EXPECT_EQ(list->count(), 0);
}

TEST_F(SerialTerminalTest, OnAClosedPortOnlyTheRequestIsListed) {
  // The test screen closes the port; the terminal stays.
  DirectTestFixture::screen()->close();
  ASSERT_FALSE(serialPort().isOpen());
  LoggedMessages logged(*shell::shellState().log);
  send("RP");
  EXPECT_EQ(rows(), std::vector<std::string>{">RP"});
  EXPECT_EQ(logged.containing("Serial port for").size(), 3u) << "two writes and a read";
  EXPECT_TRUE(logged.containing("Can't execute").empty());
}

TEST_F(SerialTerminalTest, ShownAgainItIsTheSameWindowWithItsList) {
  send("RP");
  QTest::mouseClick(DirectTestFixture::control<QPushButton>("cmdSerialTerminal"), Qt::LeftButton);
  EXPECT_EQ(shell::loadedWindow(shell::kSerialTerminalWindow), terminal);
  EXPECT_EQ(rows(), std::vector<std::string>{">RP"});
  int shown = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "frmSerial" && window->isVisible()) ++shown;
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace tavlo::devices
