// SlideAnimationPlayer: the animation window's player, painted with QPainter. It opens no file:
// the movie's base name only chooses the picture ("flash1" one horizontal slide, "flash2" an
// X-Y gantry, "flash3" X-Y-Z, any other a stack of horizontal slides), and the variables
// "nMotors", "l<i>var" (stroke in mm) and "x<i>var" (position in mm) place each carriage along
// its track. It never sends a command of its own.
#pragma once

#include <QColor>
#include <QLineF>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <cstddef>
#include <map>
#include <vector>

#include "app/teach/movie_player.h"

class QPainter;

namespace tavlo::teach {

class SlideAnimationPlayer : public MoviePlayer {
  Q_OBJECT

 public:
  enum class Layout { Stack, Single, XY, XYZ };

  // One slide as drawn: its track from position 0 (p1) to its stroke (p2), and the carriage.
  struct Track {
    QLineF line;
    // Where the carriage sits along the track, 0 to 1 (clamped).
    double share = 0;
    // The position lies before the start or beyond the stroke: the carriage stops at the end
    // and the end shows a red mark.
    bool outside = false;
    QPointF carriage;
  };

  explicit SlideAnimationPlayer(QWidget* parent = nullptr);

  void loadMovie(const QString& path) override;
  void play() override;
  void setVariable(const QString& name, const QString& value) override;

  Layout layout() const { return layout_; }
  bool playing() const { return playing_; }
  // The text a variable was last given (empty when never set), and every variable received.
  QString variable(const QString& name) const;
  const std::map<QString, QString>& variables() const { return variables_; }
  // The slides drawn at the present size and values.
  std::vector<Track> tracks() const;

  static constexpr QRgb kCarriageColour = 0xFF1E5AC8;
  static constexpr QRgb kEndMarkColour = 0xFFDC1E1E;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The number of slides drawn: "nMotors", or the layout's own count for the fixed pictures.
  int slideCount() const;
  double number(const QString& name) const;
  Track placed(QLineF line, int motor) const;
  void drawRail(QPainter& painter, const Track& track, size_t k) const;
  void drawCarriage(QPainter& painter, const Track& track) const;

  // What the kept picture of level rails was drawn for.
  struct RailsKey {
    QSize size;
    int count = 0;
    bool operator==(const RailsKey&) const = default;
  };

  Layout layout_ = Layout::Stack;
  bool playing_ = false;
  std::map<QString, QString> variables_;
  QPixmap rails_;
  RailsKey railsKey_;
};

}  // namespace tavlo::teach
