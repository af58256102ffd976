// The login dialog: its controls, the loading steps, the handlers that write single settings
// into the chosen file, the login, and the Ethernet drive exchange.
#include "app/shell/login_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "app/shell/drive_exchange.h"
#include "app/shell/drive_reply.h"
#include "app/shell/ethernet_configuration_dialog.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/profile.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/screen_placement.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/shell/version_info.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/script/ethernet.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/serial_port_access.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::shell {
namespace {
// Runs the program's login dialog. load fills the lists from stored settings; since the controls
// are connected to handlers, a motor count, profile or connection selected by load or by the user
// is written back to the chosen database file at once. login tries the accounts that need no
// database, then loads the database and checks the others against it. Drive search and
// configuration only send a request and return; the answer arrives later through the callbacks of
// exchange_. Cancelling, closing and logging in meet in endDialog, which fixes the one outcome
// that run returns.
const ServiceLocator& locator() {
  const auto& l = shellState().serviceLocator;
  if (!l) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *l;
}

// The entry that a stored number selects: 0 for the empty text, else its whole-number value,
// which must name an entry of the list.
int storedEntry(const std::string& value, int count) {
  // In a list of 9 entries, "" gives 0 and "8" gives 8, while "9" and "-1" raise error 380.
  if (tavlo::trimBlanks(value).empty()) return 0;
  const int entry = tavlo::Variant(value).toInteger();
  if (entry < 0 || entry >= count) throw tavlo::AutomationError(380, "Invalid property value");
  return entry;
}

// Runs a handler; a failure is logged, since it cannot travel back through the window system.
template <class F>
void guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error, "Login dialog error -> " + tavlo::descriptionOf(e));
  }
}

// Fills a list with its signals blocked and nothing selected, so that the selection made
// afterwards fires the list's handler.
void refill(QComboBox& list, const QStringList& entries) {
  const QSignalBlocker blocker(list);
  list.clear();
  list.addItems(entries);
  // addItems on an empty list selects its first entry by itself. Without this line a later
  // setCurrentIndex(0) would change nothing and the handler would not run.
  list.setCurrentIndex(-1);
}

// The status icons "greenball" and "redball".
QPixmap statusBall(const QColor& color) {
  QPixmap ball(14, 14);
  ball.fill(Qt::transparent);
  QPainter painter(&ball);
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient starts up and left of the ball's centre at (7, 7), light there and dark towards
  // the rim, which makes the disc look round.
  QRadialGradient shade(QPointF(5, 5), 8);
  shade.setColorAt(0, color.lighter(170));
  shade.setColorAt(1, color.darker(130));
  painter.setBrush(shade);
  painter.setPen(color.darker(160));
  painter.drawEllipse(QRectF(1, 1, 12, 12));
  return ball;
}

const korrin::Ethernet& ethernetRequests() {
  // An object of another type makes the cast return null and ends in the same error as a missing
  // one. The local pointer is dropped on return.
  const auto ethernet = std::dynamic_pointer_cast<korrin::Ethernet>(locator().ethernet());
  if (!ethernet) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  // The library keeps its singleton alive as long as it runs.
  return *ethernet;
}

// A path as a shell reads it: in single quotes when it holds more than plain characters.
std::string shellWord(const std::string& text) {
  // An empty text counts as not plain and becomes '', so it still forms one word of the command.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes the quoting, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a failed login on a database without any account tells the user.
std::string noAccountMessage(const std::string& database) {
  return "The settings database " + database +
         " holds no account yet, so no one can log in with it. An administrator makes the "
         "first account with the command\n\ntavlo-accounts user " +
         shellWord(database) +
         " NAME expert\n\nand NAME then logs in with the password given there.";
}

}  // namespace

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frmLogin");
  addLoadedForm(this);
  buildControls();
}

void LoginDialog::buildControls() {
  setWindowTitle("Login - " + qtText(programVersion().productName));
  setModal(true);

  loginTab_ = new QTabWidget;
  loginTab_->setObjectName("loginTab");

  // Tab 0: who logs in, and the settings of the chosen database file.
  auto* information = new QWidget;
  txtUserName_ = new QLineEdit;
  txtUserName_->setObjectName("txtUserName");
  txtPassword_ = new QLineEdit;
  txtPassword_->setObjectName("txtPassword");
  // The password field shows no characters.
  txtPassword_->setEchoMode(QLineEdit::Password);
  cmbDatabase_ = new QComboBox;
  cmbDatabase_->setObjectName("cmbDatabase");
  cmbSimulation_ = new QComboBox;
  cmbSimulation_->setObjectName("cmbSimulation");
  cmbProfile_ = new QComboBox;
  cmbProfile_->setObjectName("cmbProfile");
  auto* form = new QFormLayout(information);
  form->setContentsMargins(16, 16, 16, 16);
  form->setVerticalSpacing(10);
  form->addRow("User Name", txtUserName_);
  form->addRow("Password", txtPassword_);
  form->addRow("Database", cmbDatabase_);
  form->addRow("Virtual Motors", cmbSimulation_);
  form->addRow("Profile", cmbProfile_);
  loginTab_->addTab(information, "Login Information");

  // Tab 1: how the motors are connected.
  auto* connection = new QWidget;
  auto* type = new QGroupBox("Select Connection Type");
  optSerial_ = new QRadioButton("Serial");
  optSerial_->setObjectName("optSerial");
  optEthernet_ = new QRadioButton("Ethernet");
  optEthernet_->setObjectName("optEthernet");
  auto* typeRow = new QHBoxLayout(type);
  typeRow->addWidget(optSerial_);
  typeRow->addWidget(optEthernet_);
  typeRow->addStretch(1);

  frmSerialSetting_ = new QGroupBox("Serial Port Setting");
  frmSerialSetting_->setObjectName("frmSerialSetting");
  cmbSerialPorts_ = new QComboBox;
  cmbSerialPorts_->setObjectName("cmbSerialPorts");
  auto* serial = new QVBoxLayout(frmSerialSetting_);
  serial->addWidget(new QLabel("Select a serial port using the following dropdown menu"));
  serial->addWidget(cmbSerialPorts_);
  serial->addStretch(1);

  frmEthernetSetting_ = new QGroupBox("Ethernet Setting");
  frmEthernetSetting_->setObjectName("frmEthernetSetting");
  cmdFind_ = new QPushButton("Search Ethernet Enabled Drives");
  cmdFind_->setObjectName("cmdFind");
  lstEthernetDrives_ = new QListWidget;
  lstEthernetDrives_->setObjectName("lstEthernetDrives");
  cmdConfigure_ = new QPushButton("Configure");
  cmdConfigure_->setObjectName("cmdConfigure");
  auto* ethernet = new QVBoxLayout(frmEthernetSetting_);
  ethernet->addWidget(cmdFind_);
  ethernet->addWidget(lstEthernetDrives_);
  ethernet->addWidget(cmdConfigure_, 0, Qt::AlignRight);
  // The serial group is the one visible at first; serialChosen and ethernetChosen then show one
  // group and hide the other.
  frmEthernetSetting_->hide();

  auto* connectionLayout = new QVBoxLayout(connection);
  connectionLayout->setContentsMargins(16, 16, 16, 16);
  connectionLayout->addWidget(type);
  connectionLayout->addWidget(frmSerialSetting_, 1);
  connectionLayout->addWidget(frmEthernetSetting_, 1);
  loginTab_->addTab(connection, "Connection Configuration");

  cmdOK_ = new QPushButton("OK");
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdCancel_ = new QPushButton("Cancel");
  cmdCancel_->setObjectName("cmdCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);

  sbMessage_ = new QStatusBar;
  sbMessage_->setObjectName("sbMessage");
  sbMessage_->setSizeGripEnabled(false);
  messageIcon_ = new QLabel;
  messageIcon_->setObjectName("messageIcon");
  sbMessage_->addWidget(messageIcon_);
  messageIcon_->hide();
  addStatusPanel(*sbMessage_, "message", 1);

  exchange_ = new DriveExchange(this);
  // Answers to findDrives and configureDrive both arrive here; driveReplied tells them apart by
  // the kind of the reply, not by the request that was sent.
  exchange_->onReply = [this](const QByteArray& datagram) { driveReplied(datagram); };
  exchange_->onTimeout = [this](const std::string& message) { replyTimedOut(message); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 0);
  layout->addWidget(loginTab_, 1);
  layout->addLayout(buttons);
  layout->addWidget(sbMessage_);
  resize(440, 400);
  centerOnScreen(*this);

  // The handlers are connected while the lists are still empty, so the selections that load makes
  // later run them just as the user's do.
  connect(cmbDatabase_, &QComboBox::currentIndexChanged, this,
          [this] { guarded([this] { databaseChosen(); }); });
  // The port check stands outside the guarded write, so it also runs when storing the motor count
  // has failed.
  connect(cmbSimulation_, &QComboBox::currentIndexChanged, this, [this] {
    guarded([this] { simulationChosen(); });
    checkPortAccess();
  });
  connect(cmbSerialPorts_, &QComboBox::currentIndexChanged, this, [this] { checkPortAccess(); });
  connect(cmbProfile_, &QComboBox::currentIndexChanged, this,
          [this] { guarded([this] { profileChosen(); }); });
  // Switching options emits toggled for both buttons, one going off and one going on. Acting only
  // on the latter stores the connection once.
  connect(optSerial_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) guarded([this] { serialChosen(); });
  });
  connect(optEthernet_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) guarded([this] { ethernetChosen(); });
  });
  connect(lstEthernetDrives_, &QListWidget::itemSelectionChanged, this, [this] { driveClicked(); });
  connect(cmdFind_, &QPushButton::clicked, this, [this] { findDrives(); });
  connect(cmdConfigure_, &QPushButton::clicked, this, [this] { configureDrive(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { login(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { endDialog(Outcome::Cancelled); });
  txtUserName_->installEventFilter(this);
  txtPassword_->installEventFilter(this);
}

std::string LoginDialog::chosenDatabase() const {
  // The bare file name without its folder, which is the form the settings calls take; it is empty
  // while nothing is selected.
  return utf8(cmbDatabase_->currentText());
}

std::string LoginDialog::chosenDatabasePath() const {
  const ShellState& state = shellState();
  return state.path(state.dataFolder) + "/" + chosenDatabase();
}

void LoginDialog::load() {
  isLoggedIn_ = false;
  isDatabaseLoaded_ = false;
  // The database comes first, because the steps after it read their settings through
  // chosenDatabase(). Its selection already fills the motor list by way of databaseChosen, and the
  // next line fills it once more.
  fillDatabaseList();
  fillSimulationList();
  fillProfileList();
  selectConnection();
  resetEthernetSettings();
  fillSerialPortList();
  loginTab_->setCurrentIndex(0);
  checkPortAccess();
  // The user starts by typing the name.
  txtUserName_->setFocus();
}

void LoginDialog::fillDatabaseList() {
  const ShellState& state = shellState();
  // Read before the list is filled, since the selection at the end overwrites this state through
  // databaseChosen.
  const std::string stored = getState("InteractiveDatabase", state.defaultDatabase);
  const korrin::Utils& utils = required(locator().utils());
  const std::string folder = state.path(state.dataFolder);

  QStringList names;
  bool listed = false;
  const auto files = utils.getFiles(folder, "mdb");
  for (const tavlo::Variant& file : *files) {
    const std::string name = file.toString();
    // Names compare as the file system compares them: "DATA.MDB" is another file.
    listed = listed || name == state.defaultDatabase;
    names.append(qtText(name));
  }
  const std::string defaultPath = folder + "/" + state.defaultDatabase;
  std::error_code error;
  // With the error code, a failing existence check does not throw but returns false, so the file
  // then counts as absent and is restored from its .bak copy.
  if (!listed && !std::filesystem::exists(defaultPath, error)) {
    // A failed copy is logged by the library; the name is listed all the same.
    utils.copyBinaryFile(defaultPath + ".bak", defaultPath);
    names.append(qtText(state.defaultDatabase));
  }

  refill(*cmbDatabase_, names);
  int selected = cmbDatabase_->findText(qtText(stored), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // When the stored name is no longer in the list, the first entry takes its place and
  // databaseChosen saves that name as the new choice.
  if (selected < 0) selected = 0;
  // The selection fires the list's handler.
  cmbDatabase_->setCurrentIndex(selected);
}

void LoginDialog::fillSimulationList() {
  // "None" stands at index 0 and the number n at index n, so the index itself is the count of
  // virtual motors and is stored as such.
  QStringList entries{"None"};
  for (int n = 1; n <= 8; ++n)
    entries.append(QString::number(n));
  refill(*cmbSimulation_, entries);
  const std::string value =
      required(locator().linearSlides()).preInitializeConfigGet(chosenDatabase(), "softwareMotors");
  // The selection runs simulationChosen, which writes the same value back and sets the state of
  // the connection tab. A stored number outside 0 to 8 throws instead: during load to its caller,
  // after a change of database into the log.
  cmbSimulation_->setCurrentIndex(storedEntry(value, cmbSimulation_->count()));
}

void LoginDialog::fillProfileList() {
  QStringList entries;
  const auto names = required(shellState().profile).profileNames();
  for (const tavlo::Variant& name : *names)
    entries.append(qtText(name.toString()));
  refill(*cmbProfile_, entries);
  const std::string value =
      required(locator().linearSlides()).preInitializeConfigGet(chosenDatabase(), "profile");
  // A profile is stored as its position in the list, not by name, so the stored number is
  // meaningful only while profileNames keeps its order.
  cmbProfile_->setCurrentIndex(storedEntry(value, cmbProfile_->count()));
}

void LoginDialog::selectConnection() {
  const std::string connection =
      required(locator().linearSlides()).preInitializeConfigGet(chosenDatabase(), "connection");
  // Selecting an option runs its handler; any other value selects neither.
  if (connection.empty() || connection == "serial")
    optSerial_->setChecked(true);
  else if (connection == "ethernet")
    optEthernet_->setChecked(true);
}

void LoginDialog::resetEthernetSettings() {
  // Starting values that configureDrive hands to the configuration dialog. They are fields of this
  // object, so they outlast a single configuration.
  motorAddress = "1";
  ipAddress = "192.168.70.156";
  netmaskAddress = "255.255.255.0";
  gatewayAddress = "192.168.70.1";
  cmdConfigure_->setEnabled(false);
  isCancelled = false;
}

void LoginDialog::fillSerialPortList() {
  QStringList ports;
  for (int n = 1; n <= 9; ++n)
    ports.append("COM" + QString::number(n));
  refill(*cmbSerialPorts_, ports);
  const QString stored =
      qtText(required(locator().linearSlides()).preInitializeConfigGet(chosenDatabase(), "port"));
  // With no stored port the list stays without a selection, and its current text is empty.
  if (stored.isEmpty()) return;
  int selected = cmbSerialPorts_->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A port that names no COM entry (a device path such as /dev/ttyUSB0) is offered as it is,
  // so the login stores it back unchanged.
  if (selected < 0) {
    cmbSerialPorts_->addItem(stored);
    selected = cmbSerialPorts_->count() - 1;
  }
  // The selection runs checkPortAccess, so a stored port is checked as soon as it is listed.
  cmbSerialPorts_->setCurrentIndex(selected);
}

void LoginDialog::databaseChosen() {
  // Without a selection there is no name to store.
  if (cmbDatabase_->currentIndex() < 0) return;
  saveState("InteractiveDatabase", chosenDatabase());
  // Only the virtual-motor choice is read again from the new file.
  fillSimulationList();
}

void LoginDialog::simulationChosen() {
  const int motors = cmbSimulation_->currentIndex();
  if (motors < 0) return;
  required(locator().linearSlides())
      .preInitializeConfigSet(chosenDatabase(), "softwareMotors", std::to_string(motors));
  // With virtual motors there is no connection to configure.
  loginTab_->setTabEnabled(1, motors == 0);
}

void LoginDialog::profileChosen() {
  const int profile = cmbProfile_->currentIndex();
  if (profile < 0) return;
  required(locator().linearSlides())
      .preInitializeConfigSet(chosenDatabase(), "profile", std::to_string(profile));
}

void LoginDialog::serialChosen() {
  // The setting is written before the groups are swapped. If the write throws, the visible group
  // stays as it was and guarded logs the failure.
  required(locator().linearSlides())
      .preInitializeConfigSet(chosenDatabase(), "connection", "serial");
  frmSerialSetting_->show();
  frmEthernetSetting_->hide();
}

void LoginDialog::ethernetChosen() {
  // Same order as in serialChosen: a failed write leaves the groups unchanged.
  required(locator().linearSlides())
      .preInitializeConfigSet(chosenDatabase(), "connection", "ethernet");
  frmEthernetSetting_->show();
  frmSerialSetting_->hide();
}

void LoginDialog::driveClicked() {
  // Configuring needs a target, so the button follows the selection.
  cmdConfigure_->setEnabled(!lstEthernetDrives_->selectedItems().isEmpty());
}

void LoginDialog::findDrives() {
  try {
    lstEthernetDrives_->clear();
    // The socket has to be open before the request goes out, since the drives' answers come in
    // through it.
    exchange_->openDriveSocket();
    showLoginStatus("Searching ethernet drives on the network...", false, false);
    exchange_->send(ethernetRequests().getProvisioningProtocol());
    setMousePointer(MousePointer::Hourglass);
    // The method returns while the search is still running. The hourglass stays until driveReplied
    // or replyTimedOut restores the pointer.
    exchange_->startReplyTimer(exchange_->settings().replyTimeoutMs,
                               "Failed to find any ethernet drives on the network.");
  } catch (const std::exception& e) {
    exchangeFailed(tavlo::descriptionOf(e));
  }
}

void LoginDialog::configureDrive() {
  try {
    const QListWidgetItem* selected = lstEthernetDrives_->currentItem();
    // The current item can be unselected: clearSelection below removes the selection but leaves
    // the item current. Without the second test, that drive could be configured again unasked.
    if (!selected || !selected->isSelected()) return;
    exchange_->openDriveSocket();
    showLoginStatus("Configuring the selected ethernet drive...", false, false);
    {
      // The settings dialog receives this dialog itself. After exec the code goes on with this
      // object's own fields: isCancelled, the MAC address and the three network addresses.
      EthernetConfigurationDialog settings(*this);
      settings.init(utf8(selected->text()), motorAddress, ipAddress, netmaskAddress,
                    gatewayAddress);
      settings.exec();
    }
    // Done before the cancel test, so after a cancelled dialog too the user must select a drive
    // again.
    cmdConfigure_->setEnabled(false);
    lstEthernetDrives_->clearSelection();
    if (isCancelled) return;

    const korrin::Utils& utils = required(locator().utils());
    // Tested before any conversion, so a malformed address never reaches the request.
    if (!utils.isValidIP(ipAddress) || !utils.isValidIP(netmaskAddress) ||
        !utils.isValidIP(gatewayAddress)) {
      tavlo::uiServices()->messageBox("Please enter valid ethernet addresses.",
                                      "Invalid ethernet address", tavlo::MessageButtons::Ok,
                                      tavlo::MessageIcon::Exclamation);
      return;
    }
    // Each number with three digits, without the dots; the motor address is not sent.
    const auto digits = [&utils](const std::string& address) {
      return utils.removeCharacters(utils.getNormalizedEthernetAddress(address), ".");
    };
    const std::string request = ethernetRequests().getConfigurationProtocol(
        tavlo::Variant(utils.removeCharacters(macAddress, "-")), tavlo::Variant(digits(ipAddress)),
        tavlo::Variant(digits(netmaskAddress)), tavlo::Variant(digits(gatewayAddress)));
    exchange_->send(request);
    setMousePointer(MousePointer::Hourglass);
    exchange_->startReplyTimer(exchange_->settings().replyTimeoutMs,
                               "Failed to configure the selected ethernet drive.");
  } catch (const std::exception& e) {
    exchangeFailed(tavlo::descriptionOf(e));
  }
}

void LoginDialog::driveReplied(const QByteArray& datagram) {
  // The first answer already ends the hourglass, although further drives may still reply and be
  // added to the list.
  setMousePointer(MousePointer::Default);
  try {
    // The view points into the datagram without copying it, so it may be used only while the
    // datagram exists.
    const DriveReply reply =
        readDriveReply(std::string_view(datagram.constData(), datagram.size()));
    switch (reply.kind) {
      case DriveReply::Kind::Drive: {
        const korrin::Utils& utils = required(locator().utils());
        std::string mac;
        // The dash is put before a byte only when mac already holds text, so there is none at
        // either end: bytes 0A and 1B give 0A-1B.
        for (uint8_t byte : reply.macAddress)
          mac += (mac.empty() ? "" : "-") + utils.getHexFromByte(byte);
        // A drive that answers twice is listed twice.
        lstEthernetDrives_->addItem(qtText(mac));
        // The count is taken from the list after adding, so the status text grows with each answer
        // and includes repeated ones.
        const int count = lstEthernetDrives_->count();
        showLoginStatus(std::to_string(count) +
                            (count > 1 ? " ethernet drives found" : " ethernet drive found"),
                        false, true);
        break;
      }
      case DriveReply::Kind::Configured:
        showLoginStatus("Selected ethernet drive is successfully configured.", false, true);
        break;
      case DriveReply::Kind::Unknown:
        showLoginStatus("Unknown reply received from ethernet drive.", true, false);
        break;
    }
  } catch (const std::exception& e) {
    const std::string description = tavlo::descriptionOf(e);
    tavlo::uiServices()->messageBox(
        "Error receiving data from ethernet drive. Please try again. -> " + description,
        "Try again", tavlo::MessageButtons::Ok, tavlo::MessageIcon::None);
    showLoginStatus("Error receiving data from ethernet drive. Please try again -> " + description,
                    false, false);
  }
}

void LoginDialog::replyTimedOut(const std::string& message) {
  setMousePointer(MousePointer::Default);
  showLoginStatus(message, true, false);
}

void LoginDialog::exchangeFailed(const std::string& description) {
  // The same text for a search and a configuration; the pointer stays as it was.
  const std::string message = "Error in finding ethernet drives -> " + description;
  // Logged first, because the message box holds up the code until the user closes it.
  windowLog(korrin::LogLevel::WARNING, message);
  tavlo::uiServices()->messageBox(message, "", tavlo::MessageButtons::Ok, tavlo::MessageIcon::None);
}

void LoginDialog::showLoginStatus(const std::string& message, bool isError, bool isSuccess) {
  QLabel* panel = statusPanel(*sbMessage_, "message");
  if (panel) panel->setText(qtText(message));
  // An error outranks a success when both are set; with neither, the name is empty and the icon is
  // hidden below. The name is also kept as a property of the label, since a pixmap does not tell
  // which ball it shows.
  const char* icon = isError ? "redball" : isSuccess ? "greenball" : "";
  messageIcon_->setProperty("icon", QString(icon));
  if (*icon) {
    messageIcon_->setPixmap(statusBall(isError ? QColor(200, 30, 30) : QColor(30, 160, 50)));
    messageIcon_->show();
  } else {
    messageIcon_->clear();
    messageIcon_->hide();
  }
}

void LoginDialog::checkPortAccess() {
  // Index 0 is "None", meaning real motors. An unfilled list has index -1 and does not count as
  // that, so nothing is checked before the motor list has a selection.
  const bool realMotors = cmbSimulation_->currentIndex() == 0 && optSerial_->isChecked();
  const std::string port = utf8(cmbSerialPorts_->currentText());
  const std::string problem =
      realMotors && !port.empty() ? tavlo::serialPortAccessProblem(port) : std::string();
  // This runs at many selections, and the comparison lets only a change through. The same problem
  // is therefore logged once in a row, and as long as there is none, a status text from the drive
  // search is not wiped.
  if (problem == portProblem_) return;
  portProblem_ = problem;
  if (problem.empty()) {
    // Reached only when an earlier problem has gone, so the text and the tip it left are taken
    // away.
    showLoginStatus("", false, false);
    if (QLabel* panel = statusPanel(*sbMessage_, "message")) panel->setToolTip({});
    return;
  }
  // The whole text goes to the log and the panel's tip; the panel itself has room for the gist.
  windowLog(korrin::LogLevel::WARNING, problem);
  showLoginStatus(
      port + ": permission denied, only the group " + tavlo::serialPortGroup(port) + " may open it",
      true, false);
  if (QLabel* panel = statusPanel(*sbMessage_, "message")) panel->setToolTip(qtText(problem));
}

void LoginDialog::loadChosenDatabase() {
  // login gets here twice for an account checked against the database, before the check and after
  // it; the second call must not initialise again.
  if (isDatabaseLoaded_) return;
  required(locator().linearSlides()).databaseRelatedInit(chosenDatabase());
  // Set only after the initialisation has returned. From then on the list is locked, because
  // further attempts are checked against the database already loaded.
  isDatabaseLoaded_ = true;
  cmbDatabase_->setEnabled(false);
}

void LoginDialog::login() {
  const std::string name = utf8(txtUserName_->text());
  const std::string password = utf8(txtPassword_->text());
  // Answered before anything is loaded, so an incomplete entry does not lock the database list.
  if (name.empty() || password.empty()) {
    tavlo::uiServices()->messageBox("User Name or Password is empty", "Login Error",
                                    tavlo::MessageButtons::Ok, tavlo::MessageIcon::None);
    return;
  }
  try {
    setMousePointer(MousePointer::Hourglass);
    korrin::User& user = required(locator().user());
    // The privileged accounts need no database; the others are checked against the chosen one.
    if (!user.validatePrivateLogin(name, password)) {
      loadChosenDatabase();
      if (!user.validatePublicLogin(name, password)) {
        // Restored before the message box, so the user does not meet the hourglass while reading
        // it.
        setMousePointer(MousePointer::Default);
        isLoggedIn_ = false;
        std::string message = "Invalid Login or Password, please try again!";
        // A fresh settings database holds no account: no login with it can succeed until an
        // administrator makes the first one, so the dialog says how.
        if (!user.databaseHasAccounts()) {
          message = noAccountMessage(chosenDatabasePath());
          windowLog(korrin::LogLevel::WARNING, message);
        }
        tavlo::uiServices()->messageBox(message, "Login Error", tavlo::MessageButtons::Ok,
                                        tavlo::MessageIcon::None);
        // The dialog stays open for another try, with the old name selected so that typing
        // replaces it.
        txtUserName_->setFocus();
        txtUserName_->selectAll();
        return;
      }
    }
    // A privileged account has not loaded the database yet. The login counts only once it is
    // loaded, so a database that cannot be loaded ends the program as a failed login does.
    loadChosenDatabase();
    // From here the login stands: if one of the steps below throws, loginFailed still ends the
    // dialog as logged in.
    isLoggedIn_ = true;
    setMousePointer(MousePointer::Default);

    korrin::Configuration& configuration = required(locator().configuration());
    // Batch work follows the interactive choice unless the setting says otherwise: empty or "true"
    // copies the name, while "false" leaves BatchDatabase as it was.
    const std::string sameDatabase = configuration.getConfigValue("sameDatabase", "");
    if (sameDatabase.empty() || sameDatabase == "true")
      saveState("BatchDatabase", getState("InteractiveDatabase", shellState().defaultDatabase));
    // The list index is the motor count again, so 4 virtual motors are stored as "4".
    configuration.storeConfigValue("softwareMotors",
                                   std::to_string(cmbSimulation_->currentIndex()));
    configuration.setPortName(utf8(cmbSerialPorts_->currentText()));
    endDialog(Outcome::LoggedIn);
    setMousePointer(MousePointer::Default);
  } catch (const std::exception& e) {
    loginFailed(tavlo::descriptionOf(e));
  }
}

void LoginDialog::loginFailed(const std::string& description) {
  windowLog(korrin::LogLevel::Error, "Got error while logging in -> " + description);
  tavlo::uiServices()->messageBox("Got error while logging in ->" + description, "Login error",
                                  tavlo::MessageButtons::Ok, tavlo::MessageIcon::Critical);
  setMousePointer(MousePointer::Default);
  // Unlike a wrong password, an exception closes the dialog. The outcome depends on how far login
  // came: Failed before isLoggedIn_ was set, LoggedIn after it.
  endDialog(isLoggedIn_ ? Outcome::LoggedIn : Outcome::Failed);
}

void LoginDialog::endDialog(Outcome outcome) {
  // The first outcome wins. A close or reject that arrives while the dialog is already ending must
  // not replace it.
  if (ending_) return;
  ending_ = true;
  // Stored before done, because done ends exec and run then returns this value.
  outcome_ = outcome;
  hide();
  done(outcome == Outcome::LoggedIn ? QDialog::Accepted : QDialog::Rejected);
}

LoginDialog::Outcome LoginDialog::run() {
  // ending_ is not reset here, so a dialog that has already ended, even before run was called, is
  // not opened again and its outcome is returned at once.
  if (!ending_) exec();
  return outcome_;
}

void LoginDialog::reject() {
  // Closing the dialog (its close box, Escape) without a login ends the program.
  endDialog(isLoggedIn_ ? Outcome::LoggedIn : Outcome::Cancelled);
}

void LoginDialog::closeEvent(QCloseEvent* event) {
  event->accept();
  // The close box takes the same path as Escape, so endDialog also decides the outcome here.
  reject();
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
  // A field that gets the focus has its whole text selected.
  if (event->type() == QEvent::FocusIn) {
    // The selection waits for the next turn of the event loop, because the field handles the
    // focus, and the mouse press that may have caused it, only after this filter and would undo
    // it. With the field as context, the call is dropped if the field is destroyed first.
    if (auto* edit = qobject_cast<QLineEdit*>(watched))
      QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
  }
  // The event is only observed, so the field still receives it and gets its focus as usual.
  return QDialog::eventFilter(watched, event);
}

}  // namespace tavlo::shell
