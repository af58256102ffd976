// MoviePlayer: what the animation window needs of a player: it loads a movie by its path, plays
// it and hands it named text variables; the movie may answer with a command and its arguments.
#pragma once

#include <QString>
#include <QWidget>

namespace tavlo::teach {

class MoviePlayer : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  virtual void loadMovie(const QString& path) = 0;
  virtual void play() = 0;
  virtual void setVariable(const QString& name, const QString& value) = 0;

 Q_SIGNALS:
  // Sent by the movie; the window shows the arguments.
  void command(const QString& command, const QString& arguments);
};

}  // namespace tavlo::teach
