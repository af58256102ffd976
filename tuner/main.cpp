// Tuner: the servo-gain tuning utility, a dialog program of its own.
#include <QApplication>
#include <memory>

#include "platform/ui/qt_ui_services.h"
#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/tuner_dialog.h"
#include "tuner/tuner_profile.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tuner");
  tavlo::setUiServices(std::make_shared<tavlo::QtUiServices>());
  tuner::SteadyLinkClock clock;
  tuner::CSerialDevice device(clock);
  tuner::TunerProfile profile;
  tuner::CTunerDlg dialog(tuner::TunerLink{device, profile, {}});
  dialog.exec();
  tavlo::setUiServices(nullptr);
  return 0;
}
