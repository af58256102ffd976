// frmLogout: asks a closing user to log out, and can first keep a copy of the settings database
// in use under a new name in the data folder. OK sets the main window's isLogout to true, Cancel
// to false.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavlo::shell {

class FieldChecks;
class MainWindowOperations;

class LogoutDialog : public QDialog {
 public:
  // The dialog belongs to the main window (owner) and answers through its operations.
  LogoutDialog(QWidget* owner, MainWindowOperations& mainWindow);

  // A database name the user may type: a plain file name (without ".mdb"), neither "." nor "..",
  // with no folder separator and no control character; blanks around it do not count.
  static bool isValidDatabaseName(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The loaded database's file name without ".mdb".
  QString currentName() const;
  void saveAsToggled(bool ticked);
  void confirm();
  // The copy of OK with "Save As" ticked. False keeps the dialog open: the user declined to
  // replace a file, or the copy failed (shown and logged).
  bool copyDatabase();

  MainWindowOperations& mainWindow_;
  QCheckBox* chkSaveAs_ = nullptr;
  QLineEdit* txtDatabase_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  FieldChecks* checks_ = nullptr;
};

}  // namespace tavlo::shell
