// Drawing of the dataset window's toolbar pictures, at 16 and 32 pixels.
#include "app/teach/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace tavlo::teach {

namespace {

using Drawing = std::function<void(QPainter&)>;

// Draws on a 16 by 16 grid, scaled to the pixmap's size.
QPixmap drawn(int size, const Drawing& draw) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  draw(p);
  return pixmap;
}

// A sheet with rows of text: a new dataset.
void details(QPainter& p) {
  p.setPen(QPen(QColor(70, 90, 120), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 1.5, 11, 13));
  p.setPen(QPen(QColor(40, 110, 200), 1.2));
  for (double y : {4.5, 7.5, 10.5}) {
    p.drawPoint(QPointF(4.5, y));
    p.drawLine(QPointF(6.5, y), QPointF(11.5, y));
  }
}

// A polyline through points: a new path.
void freeform(QPainter& p) {
  const QPointF points[] = {{2, 13}, {6, 5}, {10, 10}, {14, 3}};
  p.setPen(QPen(QColor(30, 80, 200), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(points, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 40, 40));
  for (const QPointF& point : points)
    p.drawEllipse(point, 1.6, 1.6);
}

// A hand guiding a slide carriage: teaching by moving the motors by hand.
void properties(QPainter& p) {
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(1.5, 10.5, 13, 3));
  p.setBrush(QColor(60, 130, 210));
  p.drawRect(QRectF(5.5, 7.5, 5, 3));
  p.setPen(QPen(QColor(150, 90, 40), 1.2));
  p.setBrush(QColor(240, 200, 150));
  p.drawRoundedRect(QRectF(5, 1.5, 6, 5.5), 2, 2);
  p.drawLine(QPointF(8, 7), QPointF(8, 7.5));
}

// A crosshair over a point: the current position as a point.
void icons(QPainter& p) {
  p.setPen(QPen(QColor(80, 80, 80), 1));
  p.drawLine(QPointF(8, 1), QPointF(8, 15));
  p.drawLine(QPointF(1, 8), QPointF(15, 8));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 80, 200));
  p.drawRect(QRectF(5, 5, 6, 6));
}

// A green triangle: run.
void play(QPainter& p) {
  QPainterPath triangle;
  triangle.moveTo(4, 2);
  triangle.lineTo(14, 8);
  triangle.lineTo(4, 14);
  triangle.closeSubpath();
  p.setPen(QPen(QColor(20, 110, 40), 1));
  p.setBrush(QColor(50, 170, 70));
  p.drawPath(triangle);
}

// A red cross: delete.
void remove(QPainter& p) {
  p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
  p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

}  // namespace

QIcon toolbarPicture(const QString& key) {
  const std::pair<const char*, void (*)(QPainter&)> pictures[] = {
      {"details", details}, {"freeform", freeform}, {"properties", properties},
      {"icons", icons},     {"play", play},         {"delete", remove}};
  for (const auto& [name, draw] : pictures) {
    if (key != QLatin1String(name)) continue;
    QIcon icon;
    icon.addPixmap(drawn(16, draw));
    icon.addPixmap(drawn(32, draw));
    return icon;
  }
  return {};
}

}  // namespace tavlo::teach
