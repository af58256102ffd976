// Drawing the toolbar pictures of the program editors.
#include "app/editors/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace tavlo::editors {
namespace {

// Pictures are painted with QPainter on a transparent square of this side, and the coordinates
// below are written for 24 units, so changing the size alone would not scale them. A lookup by key
// picks a lambda, which drawn() runs on a fresh pixmap and wraps as an icon. Shared shapes such as
// the sheet, disk, arrow and motor are combined by several pictures. Later shapes cover earlier
// ones, so the order of the calls is part of each picture.
constexpr int kSize = 24;
const QColor kInk(40, 40, 48);

QIcon drawn(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap's content is undefined, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return QIcon(pixmap);
}

// Leaves its own pen and brush set on the painter, so callers that draw on afterwards must set
// theirs again.
void sheet(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(QColor(150, 150, 160), 1));
  // Rules start 4 below the top, 3 apart, and stop short of the bottom edge: a sheet from y 2 to
  // 17 gets them at 6, 9 and 12, one from 2 to 10 only at 6.
  for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
    p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

void disk(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(20, 40, 90), 1.2));
  p.setBrush(QColor(55, 95, 170));
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // Side insets are fixed while heights follow the rectangle: an 18 by 18 disk at (3, 3) gets a
  // white field 12 wide and 6.84 high. The lower field is 8 narrower than the disk, so the width
  // must exceed 8.
  p.drawRect(QRectF(r.left() + 3, r.top() + 1.5, r.width() - 6, r.height() * 0.38));
  p.setBrush(QColor(200, 205, 215));
  p.drawRect(
      QRectF(r.left() + 4, r.bottom() - r.height() * 0.35, r.width() - 8, r.height() * 0.35 - 1));
}

// A thick arrow from one point to another.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  // back runs 6 along the arrow and side 5 across it. From (12, 15) to (12, 2) they are (0, -6)
  // and (5, 0), giving a head with corners (12, 2), (17, 8) and (7, 8).
  const QPointF back(std::cos(angle) * 6, std::sin(angle) * 6);
  const QPointF side(-std::sin(angle) * 5, std::cos(angle) * 5);
  p.setPen(QPen(colour, 3.2, Qt::SolidLine, Qt::FlatCap));
  // The shaft ends at the base of the head; drawn to the tip, its 3.2 wide flat end would blunt
  // the point.
  p.drawLine(from, to - back);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({to, to - back + side, to - back - side}));
}

// A curved arrow for undo (pointing left) or redo (pointing right).
void turnArrow(QPainter& p, bool left) {
  QPainterPath path;
  // Mirrors every x about the centre line: the curve starts at x 19 for undo and at x 5 for redo.
  const double s = left ? 1 : -1;
  const double cx = kSize / 2.0;
  path.moveTo(cx + s * 7, 18);
  path.cubicTo(cx + s * 9, 8, cx - s * 2, 5, cx - s * 5, 10);
  p.setPen(QPen(QColor(30, 90, 160), 2.6, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 90, 160));
  // The curve's end lies inside this triangle, which hides the join: for undo, (7, 10) within (3,
  // 13), (10, 12.5) and (6, 6).
  p.drawPolygon(
      QPolygonF({QPointF(cx - s * 9, 13), QPointF(cx - s * 2, 12.5), QPointF(cx - s * 6, 6)}));
}

// The motor: a grey block with its shaft, where programs are uploaded from and downloaded to.
void motor(QPainter& p, double top) {
  p.setPen(QPen(kInk, 1.1));
  p.setBrush(QColor(150, 155, 165));
  p.drawRoundedRect(QRectF(4, top, 16, 6), 1.5, 1.5);
  p.setBrush(QColor(90, 95, 105));
  p.drawRect(QRectF(20, top + 2, 3, 2));
}

}  // namespace

// Keys are matched exactly, including case, and every call paints a new icon. QPixmap needs a
// running GUI application, so call this only after that exists.
QIcon toolbarIcon(std::string_view key) {
  if (key == "open")
    return drawn([](QPainter& p) {
      p.setPen(QPen(QColor(130, 90, 10), 1.2));
      p.setBrush(QColor(240, 200, 90));
      p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8),
                               QPointF(21, 19), QPointF(2, 19)}));
      p.setBrush(QColor(250, 220, 120));
      // The lighter front shares the corner (2, 19) with the back and is painted over it.
      p.drawPolygon(QPolygonF({QPointF(5, 11), QPointF(23, 11), QPointF(20, 19), QPointF(2, 19)}));
    });
  if (key == "save") return drawn([](QPainter& p) { disk(p, QRectF(3, 3, 18, 18)); });
  if (key == "saveas")
    return drawn([](QPainter& p) {
      // Smaller than the "save" disk, leaving the lower right corner for the pencil.
      disk(p, QRectF(2, 2, 16, 16));
      p.setPen(QPen(QColor(200, 120, 20), 3, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(12, 21), QPointF(21, 12));
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawPolygon(QPolygonF({QPointF(10.5, 22.5), QPointF(11, 19.5), QPointF(13.5, 22)}));
    });
  if (key == "print")
    return drawn([](QPainter& p) {
      sheet(p, QRectF(6, 2, 12, 8));
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(170, 175, 185));
      p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
      // Comes after the body, so this sheet lies over it from y 14, while the body covers the
      // lower edge of the first sheet.
      sheet(p, QRectF(6, 14, 12, 8));
    });
  if (key == "cut")
    return drawn([](QPainter& p) {
      p.setPen(QPen(kInk, 1.6));
      p.drawLine(QPointF(7, 3), QPointF(15, 16));
      p.drawLine(QPointF(17, 3), QPointF(9, 16));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(180, 30, 30), 2));
      p.drawEllipse(QPointF(7, 18), 3.2, 3.2);
      p.drawEllipse(QPointF(17, 18), 3.2, 3.2);
    });
  if (key == "copy")
    return drawn([](QPainter& p) {
      sheet(p, QRectF(3, 2, 12, 15));
      sheet(p, QRectF(9, 7, 12, 15));
    });
  if (key == "paste")
    return drawn([](QPainter& p) {
      p.setPen(QPen(QColor(90, 60, 20), 1.2));
      p.setBrush(QColor(180, 130, 60));
      p.drawRoundedRect(QRectF(3, 4, 15, 18), 1.5, 1.5);
      p.setBrush(QColor(120, 120, 130));
      p.drawRect(QRectF(7, 2, 7, 4));
      sheet(p, QRectF(10, 9, 11, 13));
    });
  if (key == "undo") return drawn([](QPainter& p) { turnArrow(p, true); });
  if (key == "redo") return drawn([](QPainter& p) { turnArrow(p, false); });
  if (key == "upload")
    return drawn([](QPainter& p) {
      motor(p, 16);
      arrow(p, QPointF(12, 15), QPointF(12, 2), QColor(30, 130, 70));
    });
  if (key == "download")
    return drawn([](QPainter& p) {
      motor(p, 16);
      arrow(p, QPointF(12, 1), QPointF(12, 15), QColor(30, 90, 160));
    });
  if (key == "build")
    return drawn([](QPainter& p) {
      // A cog wheel.
      QPainterPath cog;
      QTransform eighth;
      eighth.rotateRadians(M_PI / 4);
      for (int i = 0; i < 8; ++i) {
        // Each pass adds a tooth at the top and then turns the whole path by 45 degrees. The first
        // tooth is turned eight times and ends at the top again, the last only once, so the eight
        // are evenly spaced.
        cog.addRect(QRectF(-2, -10, 4, 5));
        cog = eighth.map(cog);
      }
      // The radius of 7 overlaps the teeth, which reach from 5 to 10, so 3 units of each stick
      // out.
      cog.addEllipse(QPointF(0, 0), 7, 7);
      // The cog is built around the origin so that it turns about its own centre; this moves it,
      // and the hole below, to the middle of the picture.
      p.translate(12, 12);
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(110, 115, 130));
      // simplified() merges the overlapping shapes into one outline; without it their inner edges
      // would be stroked and the overlaps left unfilled by the default odd-even rule.
      p.drawPath(cog.simplified());
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(0, 0), 2.8, 2.8);
    });
  if (key == "run")
    return drawn([](QPainter& p) {
      p.setPen(QPen(QColor(10, 90, 30), 1.2));
      p.setBrush(QColor(40, 170, 70));
      p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(20, 12), QPointF(6, 21)}));
    });
  if (key == "stop")
    return drawn([](QPainter& p) {
      p.setPen(QPen(QColor(110, 10, 10), 1.2));
      p.setBrush(QColor(200, 40, 40));
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
    });
  // Reached when no key matched; callers can tell by isNull().
  return QIcon();
}

}  // namespace tavlo::editors
