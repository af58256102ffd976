// The painted slides: the picture chosen by the movie's name, the variables as numbers in the C
// locale, and each carriage placed at position / stroke along its track.
#include "app/teach/slide_animation_player.h"

#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/number_text.h"

namespace tavlo::teach {
namespace {

constexpr int kMargin = 30;
constexpr double kCarriageLength = 28;
constexpr double kCarriageWidth = 18;
// How far beyond the end of its track the red mark of a carriage outside the stroke lies.
constexpr double kEndMarkDistance = 20;
const QColor kBackground(236, 240, 244);
const QColor kRail(96, 100, 108);
const QColor kLabel(40, 40, 48);

SlideAnimationPlayer::Layout layoutOfMovie(const QString& path) {
  const QString name = QFileInfo(path).completeBaseName().toLower();
  if (name == "flash1") return SlideAnimationPlayer::Layout::Single;
  if (name == "flash2") return SlideAnimationPlayer::Layout::XY;
  if (name == "flash3") return SlideAnimationPlayer::Layout::XYZ;
  return SlideAnimationPlayer::Layout::Stack;
}

QPointF unitAlong(const QLineF& line) {
  const double length = line.length();
  if (length <= 0) return {1, 0};
  return (line.p2() - line.p1()) / length;
}

}  // namespace

SlideAnimationPlayer::SlideAnimationPlayer(QWidget* parent) : MoviePlayer(parent) {
  setObjectName("flash");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SlideAnimationPlayer::loadMovie(const QString& path) {
  // Only the name counts: the file is neither opened nor checked.
  layout_ = layoutOfMovie(path);
  update();
}

void SlideAnimationPlayer::play() {
  playing_ = true;
  update();
}

void SlideAnimationPlayer::setVariable(const QString& name, const QString& value) {
  variables_[name] = value;
  update();
}

QString SlideAnimationPlayer::variable(const QString& name) const {
  const auto found = variables_.find(name);
  return found == variables_.end() ? QString() : found->second;
}

double SlideAnimationPlayer::number(const QString& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::numeric_limits<double>::quiet_NaN();
  return tavlo::parseDecimal(found->second.trimmed().toStdString())
      .value_or(std::numeric_limits<double>::quiet_NaN());
}

int SlideAnimationPlayer::slideCount() const {
  switch (layout_) {
    case Layout::Single:
      return 1;
    case Layout::XY:
      return 2;
    case Layout::XYZ:
      return 3;
    case Layout::Stack:
      break;
  }
  const double motors = number("nMotors");
  return std::isfinite(motors) ? static_cast<int>(std::clamp(motors, 0.0, 8.0)) : 0;
}

SlideAnimationPlayer::Track SlideAnimationPlayer::placed(QLineF line, int motor) const {
  Track track;
  track.line = line;
  const QString index = QString::number(motor);
  const double stroke = number("l" + index + "var");
  const double position = number("x" + index + "var");
  double share = 0;
  // Without a usable stroke or position the carriage waits at the start of its track.
  if (std::isfinite(position) && std::isfinite(stroke) && stroke > 0) share = position / stroke;
  track.outside = share < 0 || share > 1;
  track.share = std::clamp(share, 0.0, 1.0);
  track.carriage = line.pointAt(track.share);
  return track;
}

std::vector<SlideAnimationPlayer::Track> SlideAnimationPlayer::tracks() const {
  std::vector<Track> result;
  const double left = kMargin;
  const double top = kMargin;
  const double right = width() - kMargin;
  const double bottom = height() - kMargin;
  const double usableWidth = std::max(0.0, right - left);
  const double usableHeight = std::max(0.0, bottom - top);
  const int count = slideCount();
  switch (layout_) {
    case Layout::Stack:
    case Layout::Single: {
      // Horizontal slides one above the other, each in the middle of its row.
      const double row = count > 0 ? usableHeight / count : 0;
      for (int i = 1; i <= count; ++i) {
        const double y = std::round(top + row * (i - 0.5));
        result.push_back(placed(QLineF(left + kMargin, y, right, y), i));
      }
      break;
    }
    case Layout::XY: {
      // A gantry seen from above: the Y slide stands on the X slide's carriage.
      const Track x = placed(QLineF(left, bottom, right, bottom), 1);
      result.push_back(x);
      const double cx = std::round(x.carriage.x());
      result.push_back(placed(QLineF(cx, bottom - kCarriageWidth, cx, top), 2));
      break;
    }
    case Layout::XYZ: {
      // X along the front, Y going back in depth from X's carriage, Z standing on Y's.
      const Track x = placed(QLineF(left, bottom, left + 0.7 * usableWidth, bottom), 1);
      result.push_back(x);
      const QPointF depth(0.3 * usableWidth, -0.3 * usableHeight);
      const Track y = placed(QLineF(x.carriage, x.carriage + depth), 2);
      result.push_back(y);
      const QPointF base = y.carriage - QPointF(0, kCarriageWidth);
      result.push_back(placed(QLineF(base, base - QPointF(0, 0.6 * usableHeight)), 3));
      break;
    }
  }
  return result;
}

void SlideAnimationPlayer::drawRail(QPainter& painter, const Track& track, size_t k) const {
  const QPointF along = unitAlong(track.line);
  const QPointF across(-along.y(), along.x());
  // Only a slanted slide needs smoothing; level and upright ones stay crisp and quick.
  painter.setRenderHint(QPainter::Antialiasing, along.x() != 0 && along.y() != 0);
  // The rail with its two end stops.
  painter.setPen(QPen(kRail, 6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(track.line);
  painter.setPen(QPen(kRail, 3, Qt::SolidLine, Qt::FlatCap));
  for (const QPointF& end : {track.line.p1(), track.line.p2()})
    painter.drawLine(end - across * 9, end + across * 9);
  // The slide's name: a motor number before the start of a stacked slide, the axis letter
  // beyond the end of a gantry's.
  const bool named = layout_ == Layout::XY || layout_ == Layout::XYZ;
  painter.setPen(kLabel);
  const QString label = named ? QString(QChar("XYZ"[k])) : QString::number(k + 1);
  const QPointF at = named ? track.line.p2() + along * 18 : track.line.p1() - along * 36;
  painter.drawText(QRectF(at.x() - 10, at.y() - 10, 20, 20), Qt::AlignCenter, label);
}

void SlideAnimationPlayer::drawCarriage(QPainter& painter, const Track& track) const {
  const QPointF along = unitAlong(track.line);
  const QPointF across(-along.y(), along.x());
  painter.setRenderHint(QPainter::Antialiasing, along.x() != 0 && along.y() != 0);
  // A position outside the stroke: a red bar beyond the end the carriage stops at.
  if (track.outside) {
    const QPointF end = track.share <= 0 ? track.line.p1() - along * kEndMarkDistance
                                         : track.line.p2() + along * kEndMarkDistance;
    painter.setPen(QPen(QColor::fromRgb(kEndMarkColour), 5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(end - across * 12, end + across * 12);
  }
  // The carriage, turned along its track.
  painter.save();
  painter.translate(track.carriage);
  painter.rotate(std::atan2(along.y(), along.x()) * 180 / M_PI);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgb(kCarriageColour));
  painter.drawRect(
      QRectF(-kCarriageLength / 2, -kCarriageWidth / 2, kCarriageLength, kCarriageWidth));
  painter.restore();
}

void SlideAnimationPlayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!playing_) {
    painter.fillRect(rect(), kBackground);
    return;
  }
  const std::vector<Track> drawn = tracks();
  if (layout_ == Layout::Stack || layout_ == Layout::Single) {
    // Level slides keep their rails while the carriages move: the rails are drawn once per size
    // and count, and each frame starts from that picture.
    const RailsKey key{size(), static_cast<int>(drawn.size())};
    if (rails_.isNull() || key != railsKey_) {
      const qreal ratio = devicePixelRatioF();
      rails_ = QPixmap(size() * ratio);
      rails_.setDevicePixelRatio(ratio);
      rails_.fill(kBackground);
      QPainter railPainter(&rails_);
      railPainter.setFont(font());
      for (size_t k = 0; k < drawn.size(); ++k)
        drawRail(railPainter, drawn[k], k);
      railsKey_ = key;
    }
    painter.drawPixmap(0, 0, rails_);
  } else {
    painter.fillRect(rect(), kBackground);
    for (size_t k = 0; k < drawn.size(); ++k)
      drawRail(painter, drawn[k], k);
  }
  for (const Track& track : drawn)
    drawCarriage(painter, track);
}

}  // namespace tavlo::teach
