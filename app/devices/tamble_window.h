// frmTamble, "Tamble Testing": a customer screen that tests a Tamble actuator as motor 1 without
// the motor link. It opens the library's generic serial port on the number of the configured
// motor port and writes raw command lines: power, speed and acceleration, moves to a minimum or
// maximum position, stop, and a load test that moves between the two with a wait at each end,
// counting the moves. Its "Serial Terminal" button opens frmSerial on the same port.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlo::shell {
class FieldChecks;
}

namespace tavlo::devices {

class TambleWindow : public QWidget {
 public:
  // Loads the window: opens the port (a port that does not open is told, and the buttons that
  // would move the actuator are disabled), fills the boxes, restores the saved place.
  TambleWindow();
  // Unloads as closing does when the window goes without a close (the main window's unload).
  ~TambleWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void addFieldChecks();
  void openConnection();
  void resetBoxes();
  // The moving buttons by the state of the port and of the load test.
  void updateButtons();

  void moveToBox(QLineEdit* target);
  void startLoadTest();
  void stop();
  void resetCounter();
  void showSerialTerminal();

  // Writes the five lines of a move to the position in the box; the boxes' checked values are
  // sent as decimal whole numbers. A box that fails its check or a line that does not go out
  // raises an error, and nothing more is written.
  void sendMove(const QLineEdit* target);
  // Writes one command line; a line that does not go out raises the port's failure.
  void writeLine(const std::string& line);
  // Waits with events flowing until the time has passed or the stop flag is set.
  void waitUnlessStopped(double seconds);
  void countMove();
  void setStatus(const QString& text);
  // The message of the box's failing check, or an empty text.
  std::string fieldFault(const QLineEdit* box) const;
  // Logs the end, stops a running load test, closes the port and stores the place; once.
  void unload();

  QLineEdit* txtMin_ = nullptr;
  QLineEdit* txtMax_ = nullptr;
  QLineEdit* txtT_ = nullptr;
  QLineEdit* txtA_ = nullptr;
  QLineEdit* txtV_ = nullptr;
  QLineEdit* txtWait_ = nullptr;
  QPushButton* cmdMoveMin_ = nullptr;
  QPushButton* cmdMoveMax_ = nullptr;
  QPushButton* cmdStop_ = nullptr;
  QPushButton* cmdStartLoadTest_ = nullptr;
  QPushButton* cmdReset_ = nullptr;
  QPushButton* cmdSerialTerminal_ = nullptr;
  QLabel* lblIteration_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  shell::FieldChecks* checks_ = nullptr;

  int32_t moves_ = 0;
  bool stopFlag_ = false;
  bool portOpen_ = false;
  bool loadTestRunning_ = false;
  bool unloaded_ = false;
};

}  // namespace tavlo::devices
