// frmSerial, "Serial Terminal": command lines typed into its request box go out on the library's
// generic serial port as the direct motor test screen opened it, and what the device has sent
// by then is listed below, split into lines. Its port list and Open/Close buttons stay disabled:
// the terminal always uses the port of the test screen.
#pragma once

#include <QWidget>

class QCloseEvent;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavlo::shell {
class TerminalList;
}

namespace tavlo::devices {

class SerialTerminalWindow : public QWidget {
 public:
  SerialTerminalWindow();
  ~SerialTerminalWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  // Lists and sends the request box's text, then lists what has arrived.
  void sendRequest();
  void listReplies(const QString& received);
  // Stores the place; once.
  void unload();

  QComboBox* cmbSerialPorts_ = nullptr;
  QPushButton* cmdOpen_ = nullptr;
  QPushButton* cmdClose_ = nullptr;
  QLineEdit* txtRequest_ = nullptr;
  shell::TerminalList* lstResponse_ = nullptr;
  QPushButton* cmdSerialTerminalClear_ = nullptr;
  bool unloaded_ = false;
};

}  // namespace tavlo::devices
