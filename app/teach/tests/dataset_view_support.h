// Helpers of the dataset view's tests: slides of a known range, the plant's extra arc and
// linear paths, pixels of the view's image, and pointer events sent straight to the surface.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/teach/dataset_view.h"
#include "app/teach/drawing_surface.h"
#include "app/teach/tests/datasets_window_fixture.h"
#include "library/motorlink/imotor.h"
#include "library/settings/motor_data.h"

namespace tavlo::testing {

// More paths in "Spare" (dataset 3), in counts (400 counts per mm on the fixture's slides):
// arcs of radius 10 mm around 0 from (10, 0) to (0, 10) the other way round (Back), from (0, 10)
// to (10, 0) with the direction point on the chord (Chord: the runs go clockwise, the short
// way, away from the centre's side), with everything on one line (Flat, which no run can
// make), a full circle (Circle); a linear path of one point (One) and an empty one (Empty).
inline constexpr const char* kViewPlant = R"(
INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES
  (13, 'Back', 2, 3), (14, 'Chord', 2, 3), (15, 'Flat', 2, 3), (16, 'Circle', 2, 3),
  (17, 'One', 1, 3), (18, 'Empty', 1, 3);
INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey,
                  orderNumber, speed, acceleration, mode) VALUES
  (100, 'center', 0, 0, 0, 0, 0, 0, 0, 0, 13, 3, 1, 10, 10, 0),
  (101, 'start', 4000, 0, 0, 0, 0, 0, 0, 0, 13, 3, 2, 10, 10, 0),
  (102, 'end', 0, 4000, 0, 0, 0, 0, 0, 0, 13, 3, 3, 10, 10, 0),
  (103, 'direction', -2828, -2828, 0, 0, 0, 0, 0, 0, 13, 3, 4, 10, 10, 0),
  (104, 'pitch', 0, 0, 0, 0, 0, 0, 0, 0, 13, 3, 5, 10, 10, 0),
  (105, 'rotations', 1, 0, 0, 0, 0, 0, 0, 0, 13, 3, 6, 10, 10, 0),
  (110, 'center', 0, 0, 0, 0, 0, 0, 0, 0, 14, 3, 1, 10, 10, 0),
  (111, 'start', 0, 4000, 0, 0, 0, 0, 0, 0, 14, 3, 2, 10, 10, 0),
  (112, 'end', 4000, 0, 0, 0, 0, 0, 0, 0, 14, 3, 3, 10, 10, 0),
  (113, 'direction', 2000, 2000, 0, 0, 0, 0, 0, 0, 14, 3, 4, 10, 10, 0),
  (114, 'pitch', 0, 0, 0, 0, 0, 0, 0, 0, 14, 3, 5, 10, 10, 0),
  (115, 'rotations', 1, 0, 0, 0, 0, 0, 0, 0, 14, 3, 6, 10, 10, 0),
  (120, 'center', 0, 0, 0, 0, 0, 0, 0, 0, 15, 3, 1, 10, 10, 0),
  (121, 'start', 4000, 0, 0, 0, 0, 0, 0, 0, 15, 3, 2, 10, 10, 0),
  (122, 'end', -4000, 0, 0, 0, 0, 0, 0, 0, 15, 3, 3, 10, 10, 0),
  (123, 'direction', 8000, 0, 0, 0, 0, 0, 0, 0, 15, 3, 4, 10, 10, 0),
  (124, 'pitch', 0, 0, 0, 0, 0, 0, 0, 0, 15, 3, 5, 10, 10, 0),
  (125, 'rotations', 1, 0, 0, 0, 0, 0, 0, 0, 15, 3, 6, 10, 10, 0),
  (130, 'center', 0, 0, 0, 0, 0, 0, 0, 0, 16, 3, 1, 10, 10, 0),
  (131, 'start', 4000, 0, 0, 0, 0, 0, 0, 0, 16, 3, 2, 10, 10, 0),
  (132, 'end', 4000, 0, 0, 0, 0, 0, 0, 0, 16, 3, 3, 10, 10, 0),
  (133, 'direction', 0, 4000, 0, 0, 0, 0, 0, 0, 16, 3, 4, 10, 10, 0),
  (134, 'pitch', 0, 0, 0, 0, 0, 0, 0, 0, 16, 3, 5, 10, 10, 0),
  (135, 'rotations', 1, 0, 0, 0, 0, 0, 0, 0, 16, 3, 6, 10, 10, 0),
  (140, 'only', 2000, 2000, 0, 0, 0, 0, 0, 0, 17, 3, 1, 10, 10, 0);
)";

inline const QRgb kBlue = qRgb(0, 0, 255);
inline const QRgb kRed = qRgb(255, 0, 0);
inline const QRgb kGrey = qRgb(192, 192, 192);
inline const QRgb kBlack = qRgb(0, 0, 0);
inline const QRgb kWhite = qRgb(255, 255, 255);

// Gives every motor the range [-half, half] in mm (stroke 2 x half, homed positively with the
// offset -half) and redraws.
inline void setSymmetricRange(DatasetWindowFixture& fx, int motors, double half = 10) {
  for (int i = 1; i <= motors; ++i) {
    auto record = fx.configuration().motorsData()->itemAs<korrin::MotorData>(i);
    record->setEffectiveStroke(2 * half);
    record->setPositiveHomingOffset(-half);
    fx.configuration().storeConfigValue("simulation_isHomed_" + std::to_string(i), "1");
  }
  fx.view().refreshGraphics();
}

// The view's image and the pixel of a view position.
inline const QImage& viewImage(DatasetWindowFixture& fx) {
  return fx.view().surface().image();
}
inline QPoint pixelOf(DatasetWindowFixture& fx, double x, double y) {
  return fx.view().mapping().toPixel(x, y);
}
// True when a pixel within `reach` of the place has the colour.
inline bool colourNear(const QImage& image, QPoint at, QRgb colour, int reach = 2) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (image.valid(p) && (image.pixel(p) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  return false;
}
inline int countColour(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
  return count;
}

// Ticks an item without the window's check handling (the test redraws itself).
inline void tick(DatasetWindowFixture& fx, const char* key, bool checked = true) {
  fx.tree().setChecked(fx.item(QString::fromLatin1(key)), checked);
}

// A pointer event sent straight to the drawing surface at a pixel.
inline void sendPointer(DatasetWindowFixture& fx, QEvent::Type type, QPoint pixel,
                        Qt::MouseButton button, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers keys = Qt::NoModifier) {
  teach::DrawingSurface& surface = fx.view().surface();
  QMouseEvent event(type, QPointF(pixel), surface.mapToGlobal(QPointF(pixel)), button, buttons,
                    keys);
  QApplication::sendEvent(&surface, &event);
}

inline int32_t motorPositionOf(DatasetWindowFixture& fx, int motor) {
  return fx.slides().motors()->itemAs<korrin::IMotor>(motor)->position();
}

// Ends the test program when a step does not return within its time (a loop that never ends).
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fputs("watchdog: the step did not return in time\n", stderr);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace tavlo::testing
