// The main window's log-out question when it is asked to close: every user but the developer
// answers the log-out dialog, which opens without a nested event loop, so a program run or a wait
// under way goes on while it is up. OK lets the close go on from the main loop; Cancel keeps the
// window and every program as they are.
#include <QTimer>

#include "app/shell/logout_dialog.h"
#include "app/shell/main_window.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/user.h"

namespace tavlo::shell {

bool MainWindow::askToLogOut() {
  const auto& locator = shellState().serviceLocator;
  const auto user = locator ? locator->user() : nullptr;
  if (user && user->userRole() == korrin::UserRoles::DEVELOPER) return true;
  // A close asked for again while the dialog is up asks nothing more.
  if (logoutDialog_) return false;
  isLogout_ = false;
  logoutDialog_ = new LogoutDialog(this, *this);
  connect(logoutDialog_, &QDialog::finished, this, &MainWindow::logoutAnswered);
  logoutDialog_->open();
  return false;
}

void MainWindow::logoutAnswered() {
  if (logoutDialog_) logoutDialog_->deleteLater();
  logoutDialog_ = nullptr;
  if (!isLogout_) return;
  logoutConfirmed_ = true;
  QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::closeWithoutLogout() {
  logoutConfirmed_ = true;
  if (logoutDialog_) logoutDialog_->reject();
  close();
}

}  // namespace tavlo::shell
