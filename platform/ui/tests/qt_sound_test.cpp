// The Qt UI services' looping sound: a file that plays, a missing file and a stop without a
// sound all return at once and stay silent where no audio device exists.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/ui/qt_ui_services.h"
#include "testsupport/source_paths.h"

namespace tavlo {
namespace {

TEST(QtUiServicesSoundTest, LoopingPlayAndStopNeverBlock) {
  QtUiServices ui;
  QElapsedTimer timer;
  timer.start();
  ui.stopSound();
  ui.playSoundLooping(TAVLO_SOURCE_DIR "/data/tavlo.wav");
  ui.playSoundLooping(TAVLO_SOURCE_DIR "/data/tavlo.wav");
  ui.stopSound();
  ui.playSoundLooping("/nonexistent/tavlo.wav");
  ui.stopSound();
  ui.playSound(TAVLO_SOURCE_DIR "/data/tavlo.wav");
  ui.stopSound();
  EXPECT_LT(timer.elapsed(), 5000) << "the sound calls return at once";
}

}  // namespace
}  // namespace tavlo
