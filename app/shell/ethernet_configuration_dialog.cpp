// The Ethernet drive settings dialog: its controls, the checks of its boxes and the write-back.
#include "app/shell/ethernet_configuration_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/field_checks.h"
#include "app/shell/login_dialog.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/utils.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::shell {
namespace {

// Utils of the running library, through the thread's locator.
const korrin::Utils& utils() {
  return required(required(shellState().serviceLocator).utils());
}

}  // namespace

EthernetConfigurationDialog::EthernetConfigurationDialog(LoginDialog& owner)
    : QDialog(&owner), owner_(owner) {
  setObjectName("frmEthernetConfiguration");
  buildControls();
}

// The controls are created without a parent. They become children of the dialog, and are deleted
// with it, once the layouts that hold them are attached to the outer layout.
void EthernetConfigurationDialog::buildControls() {
  setWindowTitle("Ethernet Configuration");
  setModal(true);
  // Closing hides the dialog but keeps the object, so the owner can call init() and show it again.
  setAttribute(Qt::WA_DeleteOnClose, false);

  lblMacAddress_ = new QLabel;
  lblMacAddress_->setObjectName("lblMacAddress");
  txtMotorAddress_ = new QLineEdit;
  txtMotorAddress_->setObjectName("txtMotorAddress");
  txtIPAddress_ = new QLineEdit;
  txtIPAddress_->setObjectName("txtIPAddress");
  txtNetmaskAddress_ = new QLineEdit;
  txtNetmaskAddress_->setObjectName("txtNetmaskAddress");
  txtGatewayAddress_ = new QLineEdit;
  txtGatewayAddress_->setObjectName("txtGatewayAddress");
  cmdSave_ = new QPushButton("Save");
  cmdSave_->setObjectName("cmdSave");
  // Return in a box runs the box's check, not Save.
  cmdSave_->setAutoDefault(false);
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("Cancel");
  // Push buttons in a dialog are auto-default unless told otherwise. With both switched off,
  // Return presses neither of them.
  cancel_->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->setVerticalSpacing(8);
  form->addRow("Motor Address", txtMotorAddress_);
  form->addRow("IP", txtIPAddress_);
  form->addRow("Netmask", txtNetmaskAddress_);
  form->addRow("Gateway", txtGatewayAddress_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdSave_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->addWidget(lblMacAddress_);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setMinimumWidth(320);

  // Each box is checked when the focus leaves it.
  auto* checks = new FieldChecks(*this);
  // Text of blanks alone fails, but no other form is asked for: " 12" passes and is saved with its
  // blank.
  checks->add(
      txtMotorAddress_,
      [this] { return !tavlo::trimBlanks(utf8(txtMotorAddress_->text())).empty(); },
      "Motor Address is invalid.");
  // The returned check outlives this function, so it captures the box pointer by value; the box
  // lives as long as the dialog. Utils is fetched at each check, not when the check is built.
  const auto validIP = [](QLineEdit* box) {
    return [box] { return utils().isValidIP(utf8(box->text())); };
  };
  checks->add(txtIPAddress_, validIP(txtIPAddress_), "IP Address is invalid.");
  // The netmask is held to the same test as the IP and the gateway, with no comparison between the
  // three boxes.
  checks->add(txtNetmaskAddress_, validIP(txtNetmaskAddress_), "Netmask Address is invalid.");
  checks->add(txtGatewayAddress_, validIP(txtGatewayAddress_), "Gateway Address is invalid.");

  connect(cmdSave_, &QPushButton::clicked, this, [this] { save(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

// Call this before each showing: the dialog is reused, and the boxes would otherwise still hold
// the last edits, even cancelled ones. Setting the texts moves no focus and so runs no check; an
// invalid value coming in is shown as it is.
void EthernetConfigurationDialog::init(const std::string& macAddress,
                                       const std::string& motorAddress,
                                       const std::string& ipAddress,
                                       const std::string& netmaskAddress,
                                       const std::string& gatewayAddress) {
  macAddress_ = macAddress;
  lblMacAddress_->setText(qtText("Mac address : " + macAddress));
  txtMotorAddress_->setText(qtText(motorAddress));
  txtIPAddress_->setText(qtText(ipAddress));
  txtNetmaskAddress_->setText(qtText(netmaskAddress));
  txtGatewayAddress_->setText(qtText(gatewayAddress));
}

void EthernetConfigurationDialog::save() {
  // The texts go back as typed; only the box that had the focus was checked on the way here.
  owner_.isCancelled = false;
  owner_.motorAddress = utf8(txtMotorAddress_->text());
  // Taken from the kept member, because the label's text also carries the "Mac address : " prefix.
  owner_.macAddress = macAddress_;
  owner_.ipAddress = utf8(txtIPAddress_->text());
  owner_.netmaskAddress = utf8(txtNetmaskAddress_->text());
  owner_.gatewayAddress = utf8(txtGatewayAddress_->text());
  // The owner's members are complete before the dialog closes, so code that runs when it finishes
  // already sees the new values.
  hide();
  accept();
}

// The owner's address members stay untouched, so the edits are dropped. The Cancel button alone
// leads here: Escape and the close box go through the dialog's own handling and leave isCancelled
// as it was.
void EthernetConfigurationDialog::cancel() {
  owner_.isCancelled = true;
  hide();
  reject();
}

}  // namespace tavlo::shell
