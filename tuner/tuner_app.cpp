// The process start: the instance lock, the focus message and the main dialog.
#include "tuner/tuner_app.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>

#include "platform/window_messages.h"
#include "tuner/tuner_dialog.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_messages.h"

namespace tuner {

std::string instanceLockPath() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) {
    // The folder of the tuner's profile (Marrek/Tuner.ini) in the user's settings.
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Marrek";
  }
  QDir().mkpath(folder);
  return (folder + "/Tuner InitInstance Mutex.lock").toStdString();
}

bool InstanceLock::acquire(const std::string& path) {
  fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd_.get() < 0) return true;
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
  const bool heldElsewhere = errno == EWOULDBLOCK;
  fd_.reset();
  return !heldElsewhere;
}

int CTunerApp::InitInstance(const TunerLink& link,
                            const std::function<void(CTunerDlg&)>& whenShown) {
  const uint32_t focusMessage = tavlo::registerWindowMessage(kFocusMessageName);
  InstanceLock lock;
  if (!lock.acquire(instanceLockPath())) {
    showTunerMessage(kAlreadyRunning);
    tavlo::postWindowMessage(focusMessage, 0, 0);
    return 0;
  }
  CTunerDlg dialog(link);
  dialog.OnInitDialog();
  // exec shows the window before its loop runs this: the chain is initialized once the user
  // sees the window.
  QTimer::singleShot(0, &dialog, [&dialog, &whenShown] {
    dialog.initializeChainAtStart();
    if (whenShown) whenShown(dialog);
  });
  dialog.exec();
  return 0;
}

}  // namespace tuner
