// The motor list of the slide configuration window: a drop-down list that tells its window when
// it is about to open, before the user can pick another motor, and when it has closed.
#pragma once

#include <QComboBox>
#include <functional>

namespace tavlo::devices {

class MotorList : public QComboBox {
 public:
  using QComboBox::QComboBox;

  std::function<void()> aboutToOpen;
  std::function<void()> closed;

  void showPopup() override {
    if (aboutToOpen) aboutToOpen();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (closed) closed();
  }
};

}  // namespace tavlo::devices
