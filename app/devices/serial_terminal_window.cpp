// The serial terminal: its controls, sending a request on the generic serial port and listing
// what has arrived.
#include "app/devices/serial_terminal_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/devices/window_place.h"
#include "app/shell/qt_text.h"
#include "app/shell/terminal_list.h"
#include "library/foundation/log.h"
#include "library/script/serial.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
using shell::utf8;

constexpr const char* kStateName = "SERIAL";
// A device that never stops sending would hold the reading after a request for ever: beyond this
// many characters the rest waits for the next request.
constexpr qsizetype kMostCharactersPerRequest = 64 * 1024;

}  // namespace

SerialTerminalWindow::SerialTerminalWindow() {
  setWindowFlag(Qt::Window);
  setWindowTitle("Serial Terminal");
  buildControls();
  for (int port = 1; port <= 9; ++port)
    cmbSerialPorts_->addItem(QString("COM%1").arg(port));
  cmbSerialPorts_->setCurrentIndex(0);
  QWidget* const portControls[] = {cmbSerialPorts_, cmdOpen_, cmdClose_};
  for (QWidget* control : portControls)
    control->setEnabled(false);
  restoreWindowPlace(kStateName, *this);
}

SerialTerminalWindow::~SerialTerminalWindow() {
  unload();
}

void SerialTerminalWindow::buildControls() {
  cmbSerialPorts_ = new QComboBox;
  cmbSerialPorts_->setObjectName("cmbSerialPorts");
  cmdOpen_ = pushButton("Open", "cmdOpen");
  cmdClose_ = pushButton("Close", "cmdClose");
  txtRequest_ = new QLineEdit;
  txtRequest_->setObjectName("txtRequest");
  lstResponse_ = new shell::TerminalList;
  lstResponse_->setObjectName("lstResponse");
  // Rows of one height: listing a reply does not measure every row again.
  lstResponse_->setUniformItemSizes(true);
  cmdSerialTerminalClear_ = pushButton("Clear All", "cmdSerialTerminalClear");

  auto* frame = new QGroupBox("Serial Terminal");
  frame->setObjectName("fraSerialTerminal");
  auto* port = new QHBoxLayout;
  port->addWidget(cmbSerialPorts_, 1);
  port->addWidget(cmdOpen_);
  port->addWidget(cmdClose_);
  auto* inside = new QVBoxLayout(frame);
  inside->addLayout(port);
  inside->addWidget(txtRequest_);
  inside->addWidget(lstResponse_, 1);
  auto* clear = new QHBoxLayout;
  clear->addStretch(1);
  clear->addWidget(cmdSerialTerminalClear_);
  inside->addLayout(clear);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(frame);
  resize(360, 420);

  connect(txtRequest_, &QLineEdit::returnPressed, this, [this] { sendRequest(); });
  lstResponse_->attach(*txtRequest_, [this] { sendRequest(); });
  connect(cmdSerialTerminalClear_, &QPushButton::clicked, lstResponse_, &QListWidget::clear);
}

void SerialTerminalWindow::sendRequest() {
  const QString request = txtRequest_->text();
  try {
    QListWidgetItem* row = lstResponse_->addRequest(request);
    QFont bold = row->font();
    bold.setBold(true);
    row->setFont(bold);
    korrin::Serial& serial = serialPort();
    // The port receives the request, CR, CR, CR: each write ends its text with CR.
    serial.WritePort(utf8(request));
    serial.WritePort("\r");
    // Only what has arrived by now is listed; a later reply waits for the next request.
    qsizetype listed = 0;
    for (QString received = qtText(serial.ReadPort());
         !received.isEmpty() && listed < kMostCharactersPerRequest;
         received = qtText(serial.ReadPort())) {
      listReplies(received);
      listed += received.size();
    }
    lstResponse_->scrollToBottom();
    txtRequest_->clear();
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::Error, "Can't execute the command " + utf8(request) + "-->" +
                                                  tavlo::descriptionOf(failure));
  }
}

void SerialTerminalWindow::listReplies(const QString& received) {
  // Each part between CRs is a row as it came; parts of blanks only give none, while a line
  // feed counts as text.
  for (const QString& part : received.split('\r')) {
    const std::string text = utf8(part);
    if (tavlo::trimBlanks(text).empty()) continue;
    lstResponse_->addReply(part);
  }
}

void SerialTerminalWindow::closeEvent(QCloseEvent* event) {
  unload();
  event->accept();
}

void SerialTerminalWindow::unload() {
  // The port stays open: the test screen closes it.
  if (unloaded_) return;
  unloaded_ = true;
  saveWindowPlace(kStateName, *this);
}

}  // namespace tavlo::devices
