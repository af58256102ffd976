// Tuner: the servo-gain tuning utility, a dialog program of its own.
#include <QApplication>
#include <memory>

#include "platform/ui/qt_ui_services.h"
#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/tuner_app.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_profile.h"

// Sets up Qt, the user interface services, the clock, the device and the profile, then runs
// InitInstance and returns its result as the exit code.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tuner");
  tavlo::setUiServices(std::make_shared<tavlo::QtUiServices>());
  tuner::SteadyLinkClock clock;
  tuner::CSerialDevice device(clock);
  tuner::TunerProfile profile;
  const int exitCode = tuner::CTunerApp::InitInstance(tuner::TunerLink{device, profile, {}});
  // Cleared while the QApplication still exists, as main's locals are destroyed only after the
  // return.
  tavlo::setUiServices(nullptr);
  return exitCode;
}
