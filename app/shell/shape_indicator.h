// A filled round indicator (the shape controls of the teach pendant): its fill colour is a
// &HBBGGRR value, readable back for the code and tests that set it.
#pragma once

#include <QFrame>
#include <cstdint>

namespace tavlo::shell {

class ShapeIndicator : public QFrame {
 public:
  // Grey: the colour of an indicator while nothing is monitored.
  static constexpr uint32_t kIdleColor = 0xE0E0E0;

  explicit ShapeIndicator(QWidget* parent = nullptr);

  void setFillColor(uint32_t bgr);
  uint32_t fillColor() const { return fillColor_; }

  QSize sizeHint() const override { return {14, 14}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uint32_t fillColor_ = kIdleColor;
};

}  // namespace tavlo::shell
