// The log-out dialog and its copy of the settings database.
#include "app/shell/logout_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/shell/field_checks.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/settings/database.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {

constexpr const char* kInvalidName = "Please enter a valid database name.";
constexpr const char* kExtension = ".mdb";

// The database the library has loaded, or null.
std::shared_ptr<korrin::Database> loadedDatabase() {
  const korrin::Library* library = korrin::Library::running();
  return library ? library->database() : nullptr;
}

// A file name of its own in the folder for the copy while it is made: short, whatever the
// length of the new name (a name of the longest legal length leaves no room for more).
std::string temporaryCopyName(const std::string& folder) {
  return folder + "/.tavlo-copy-" + QUuid::createUuid().toString(QUuid::Id128).toStdString() +
         ".part";
}

// Whether the two paths name one file (a target that does not exist names none).
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

LogoutDialog::LogoutDialog(QWidget* owner, MainWindowOperations& mainWindow)
    : QDialog(owner), mainWindow_(mainWindow) {
  setObjectName("frmLogout");
  setWindowTitle("Logout");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(true);

  auto* frame = new QGroupBox("Copy current database with new name", this);
  frame->setObjectName("fraDatabase");
  chkSaveAs_ = new QCheckBox("Save As", frame);
  chkSaveAs_->setObjectName("chkSaveAs");
  txtDatabase_ = new QLineEdit(currentName(), frame);
  txtDatabase_->setObjectName("txtDatabase");
  txtDatabase_->setEnabled(false);
  txtDatabase_->installEventFilter(this);
  auto* extension = new QLabel(kExtension, frame);
  extension->setObjectName("lblExtension");
  auto* row = new QHBoxLayout(frame);
  row->addWidget(chkSaveAs_);
  row->addWidget(txtDatabase_, 1);
  row->addWidget(extension);

  cmdOK_ = new QPushButton("OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdCancel_ = new QPushButton("Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  setMinimumWidth(360);

  connect(chkSaveAs_, &QCheckBox::toggled, this, &LogoutDialog::saveAsToggled);
  connect(cmdOK_, &QPushButton::clicked, this, &LogoutDialog::confirm);
  connect(cmdCancel_, &QPushButton::clicked, this, [this] {
    mainWindow_.setIsLogout(false);
    reject();
  });
  checks_ = new FieldChecks(*this);
  checks_->add(
      txtDatabase_,
      [this] { return !chkSaveAs_->isChecked() || isValidDatabaseName(txtDatabase_->text()); },
      kInvalidName);
}

bool LogoutDialog::isValidDatabaseName(const QString& name) {
  const QString plain = name.trimmed();
  if (plain.isEmpty() || plain == "." || plain == "..") return false;
  for (const QChar ch : plain)
    if (ch == '/' || ch == '\\' || ch.category() == QChar::Other_Control) return false;
  return true;
}

QString LogoutDialog::currentName() const {
  const auto database = loadedDatabase();
  QString name = database ? qtText(database->fileName()) : QString();
  if (name.endsWith(kExtension)) name.chop(4);
  return name;
}

bool LogoutDialog::eventFilter(QObject* watched, QEvent* event) {
  // The whole name is selected when the box gets the focus (after the click that placed the
  // caret).
  if (watched == txtDatabase_ && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, txtDatabase_, [box = txtDatabase_] { box->selectAll(); });
  return QDialog::eventFilter(watched, event);
}

void LogoutDialog::saveAsToggled(bool ticked) {
  txtDatabase_->setEnabled(ticked);
  if (!ticked) txtDatabase_->setText(currentName());
}

void LogoutDialog::confirm() {
  if (!checks_->validateAll()) return;
  if (chkSaveAs_->isChecked() && !copyDatabase()) return;
  mainWindow_.setIsLogout(true);
  accept();
}

bool LogoutDialog::copyDatabase() {
  const std::string dataFolder = shellState().path(shellState().dataFolder);
  const std::string newName = utf8(txtDatabase_->text().trimmed()) + kExtension;
  const std::string target = dataFolder + "/" + newName;
  // The copy stays inside the data folder, whatever the name holds.
  const QString folder = QDir(qtText(dataFolder)).canonicalPath();
  if (folder.isEmpty() || QFileInfo(qtText(target)).absoluteDir().canonicalPath() != folder) {
    tavlo::uiServices()->messageBox(kInvalidName, "", tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::Exclamation);
    txtDatabase_->setFocus();
    return false;
  }
  const auto database = loadedDatabase();
  const std::string source = database ? database->filePath() : std::string();
  if (!source.empty() && sameFile(source, target)) {
    windowLog(korrin::LogLevel::WARNING, "Can't save to the same database as " + source);
    return true;
  }
  if (QFileInfo::exists(qtText(target)) &&
      tavlo::uiServices()->messageBox(
          "The database " + newName + " already exists. Do you want to replace it?", "Logout",
          tavlo::MessageButtons::YesNo,
          tavlo::MessageIcon::Exclamation) != tavlo::MessageAnswer::Yes)
    return false;

  windowLog(korrin::LogLevel::info, "Copying current database " + source + " as " + target);
  // A consistent copy through the library's own connection, into a temporary file of the data
  // folder that replaces the target only once it is complete.
  const std::string part = temporaryCopyName(dataFolder);
  try {
    if (!database) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const auto connection = database->Connection();
    if (!connection) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    std::filesystem::remove(part);
    connection->backUpTo(part);
    std::filesystem::rename(part, target);
  } catch (const std::exception& e) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    const std::string text =
        "Can't copy the database " + source + " to " + target + " -> " + tavlo::descriptionOf(e);
    windowLog(korrin::LogLevel::Error, text);
    tavlo::uiServices()->messageBox(text, "Copy failed", tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::Exclamation);
    return false;
  }
  return true;
}

}  // namespace tavlo::shell
