// CTunerApp: the start of the tuner's process. One tuner runs per user: the first holds a lock
// file in the user's runtime folder for its whole life (the system frees it when the process
// ends, however it ends); a second start says so, posts DRIFocusWindowMsg and ends. The first
// shows the main dialog, initialized from the profile, until it ends.
#pragma once

#include <functional>
#include <string>

#include "platform/file_descriptor.h"

namespace tuner {

class CTunerDlg;
struct TunerLink;

inline constexpr const char* kFocusMessageName = "DRIFocusWindowMsg";
inline constexpr const char* kAlreadyRunning = "An Instance of the Tuner is already running!";

// The lock file of the single instance: in XDG_RUNTIME_DIR, or, when that is not set, in the
// tuner's folder of the user's settings.
std::string instanceLockPath();

// The held lock of the one running tuner.
class InstanceLock {
 public:
  // Takes the lock; false only when another process holds it. A lock file that cannot be made
  // (a folder that cannot be written) does not keep the tuner from running.
  bool acquire(const std::string& path);

 private:
  tavlo::FileDescriptor fd_;
};

class CTunerApp {
 public:
  // Runs the tuner on the link: the single-instance check, then the main dialog until it ends.
  // whenShown, when given, is called once the dialog runs and the chain's automatic
  // initialization has ended (tests act on it and close it). The
  // process's exit code.
  static int InitInstance(const TunerLink& link,
                          const std::function<void(CTunerDlg&)>& whenShown = {});
};

}  // namespace tuner
