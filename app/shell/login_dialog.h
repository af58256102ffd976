// frmLogin: the login dialog of the interactive start. The user chooses the settings database
// (a ".mdb" file of the data folder), looks at and changes single settings of that file before
// it is loaded (virtual motors, profile, connection type), chooses the serial port and logs in;
// the dialog loads the chosen database once, checks the user and stores the login settings.
// Its second page finds the Ethernet drives of the local network and sends a chosen drive its
// addresses (drive_exchange.h). Boxes go through the platform's UI services.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace tavlo::shell {

class DriveExchange;

class LoginDialog : public QDialog {
  Q_OBJECT

 public:
  // How the dialog ended: a successful login (the start-up goes on), the user's choice to end
  // the program (Cancel, closing the window), or a failure of the login steps.
  enum class Outcome { LoggedIn, Cancelled, Failed };

  explicit LoginDialog(QWidget* parent = nullptr);

  // The loading steps: the database list (restoring "data.mdb" from its copy when it is
  // missing), the settings read from the chosen file, the port list. Failures reach the caller.
  void load();
  // Shows the dialog modally until it ends.
  Outcome run();

  Outcome outcome() const { return outcome_; }
  bool isLoggedIn() const { return isLoggedIn_; }
  bool isDatabaseLoaded() const { return isDatabaseLoaded_; }

  // Written back by the Ethernet drive configuration dialog.
  bool isCancelled = false;
  std::string macAddress;
  std::string motorAddress;
  std::string ipAddress;
  std::string netmaskAddress;
  std::string gatewayAddress;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public Q_SLOTS:
  void reject() override;

 private:
  void buildControls();
  std::string chosenDatabase() const;
  std::string chosenDatabasePath() const;
  void fillDatabaseList();
  void fillSimulationList();
  void fillProfileList();
  void fillSerialPortList();
  void selectConnection();
  void resetEthernetSettings();

  void databaseChosen();
  void simulationChosen();
  void profileChosen();
  void serialChosen();
  void ethernetChosen();
  void driveClicked();
  // The Ethernet drive exchange.
  void findDrives();
  void configureDrive();
  void driveReplied(const QByteArray& datagram);
  void replyTimedOut(const std::string& message);
  void exchangeFailed(const std::string& description);
  void showLoginStatus(const std::string& message, bool isError, bool isSuccess);
  // Shows (and logs once) why this user may not open the chosen serial port, when the motors
  // are real and connected through it; clears that message once the port may be opened.
  void checkPortAccess();
  void login();
  void loadChosenDatabase();
  void loginFailed(const std::string& description);
  void endDialog(Outcome outcome);

  QTabWidget* loginTab_;
  QLineEdit* txtUserName_;
  QLineEdit* txtPassword_;
  QComboBox* cmbDatabase_;
  QComboBox* cmbSimulation_;
  QComboBox* cmbProfile_;
  QRadioButton* optSerial_;
  QRadioButton* optEthernet_;
  QGroupBox* frmSerialSetting_;
  QGroupBox* frmEthernetSetting_;
  QComboBox* cmbSerialPorts_;
  // The port problem shown in the status bar, empty when none is.
  std::string portProblem_;
  QPushButton* cmdFind_;
  QListWidget* lstEthernetDrives_;
  QPushButton* cmdConfigure_;
  QStatusBar* sbMessage_;
  QLabel* messageIcon_;
  DriveExchange* exchange_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;

  bool isLoggedIn_ = false;
  bool isDatabaseLoaded_ = false;
  Outcome outcome_ = Outcome::Cancelled;
  bool ending_ = false;
};

}  // namespace tavlo::shell
