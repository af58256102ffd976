// The round indicator of the teach pendant.
#include "app/shell/shape_indicator.h"

#include <QPainter>

#include "app/shell/bgr_color.h"

namespace tavlo::shell {

// Draws a filled circle at a fixed size, taking its colour from a stored BGR value. A new value
// schedules a repaint through update(); an equal one costs nothing.
ShapeIndicator::ShapeIndicator(QWidget* parent) : QFrame(parent) {
  setFixedSize(sizeHint());
}

void ShapeIndicator::setFillColor(uint32_t bgr) {
  if (fillColor_ == bgr) return;
  fillColor_ = bgr;
  update();
}

void ShapeIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(96, 96, 96), 1));
  painter.setBrush(bgrColor(fillColor_));
  // The inset leaves room for the outline: at a width of 20 the ellipse spans 1.5 to 18.5, and its
  // pen reaches 1 to 19.
  painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

}  // namespace tavlo::shell
