// frmEthernetConfiguration: the small dialog in which the user edits the network settings that
// the login dialog is about to send to one Ethernet drive (motor address, IP address, netmask,
// gateway), with the drive's MAC address shown for reference. It sends and stores nothing: Save
// writes the values back into the login dialog's public members, Cancel marks the login
// dialog's isCancelled, and the close box changes nothing.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlo::shell {

class LoginDialog;

class EthernetConfigurationDialog : public QDialog {
 public:
  // The login dialog owns the dialog and receives its result.
  explicit EthernetConfigurationDialog(LoginDialog& owner);

  // Keeps the five values for the dialog's loading and shows them; shows nothing by itself.
  void init(const std::string& macAddress, const std::string& motorAddress,
            const std::string& ipAddress, const std::string& netmaskAddress,
            const std::string& gatewayAddress);

 private:
  void buildControls();
  void save();
  void cancel();

  LoginDialog& owner_;
  std::string macAddress_;
  QLabel* lblMacAddress_;
  QLineEdit* txtMotorAddress_;
  QLineEdit* txtIPAddress_;
  QLineEdit* txtNetmaskAddress_;
  QLineEdit* txtGatewayAddress_;
  QPushButton* cmdSave_;
  QPushButton* cancel_;
};

}  // namespace tavlo::shell
