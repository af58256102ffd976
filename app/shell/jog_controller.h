// Jogging one motor by hand with two buttons: a quick click moves the motor 100 encoder counts in
// the button's direction; a button held longer than the jog timer's 300 ms runs the motor in
// velocity mode at the sliders' share of its slide's maximum speed and acceleration until the
// press ends. The window that owns the buttons, the one-shot timer and the two sliders makes one
// controller per motor; several controllers may share one timer.
#pragma once

#include <QObject>
#include <cstdint>

class QAbstractButton;
class QSlider;
class QTimer;

namespace tavlo::shell {

class JogController : public QObject {
  Q_OBJECT

 public:
  // The interval of the jog timer: a press shorter than this is a click.
  static constexpr int kHoldMilliseconds = 300;
  // A click moves the motor this many counts.
  static constexpr int32_t kClickStep = 100;

  // motorId: the chain index of the motor (1 to 8). The controller watches the buttons; the
  // timer and sliders stay the window's.
  JogController(int motorId, QAbstractButton& negative, QAbstractButton& positive, QTimer& timer,
                const QSlider& speed, const QSlider& acceleration, QObject* parent = nullptr);
  ~JogController() override;

  int motorId() const { return motorId_; }
  // A button of this controller is held.
  bool pressed() const { return pressed_; }
  // The held button's timer has fired: the motor runs in velocity mode.
  bool continuous() const { return continuous_; }
  // The jog timer's end while a button of this controller is held: the motor starts running.
  void startContinuous();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void press(bool positive);
  // Every end of a press: the mouse button released anywhere, the held button hidden or
  // disabled, its focus lost or its window deactivated. A motor in velocity mode must never
  // outlive its button.
  void release();

  int motorId_;
  QAbstractButton& negative_;
  QAbstractButton& positive_;
  QTimer& timer_;
  const QSlider& speed_;
  const QSlider& acceleration_;
  bool pressed_ = false;
  bool positiveDirection_ = false;
  bool continuous_ = false;
};

}  // namespace tavlo::shell
