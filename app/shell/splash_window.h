// frmSplash: the start-up window with a picture of the slides, the product's title and version
// and the safety notice. Not modal; Main shows it for two seconds before the login.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace tavlo::shell {

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SplashWindow(QWidget* parent = nullptr);

  // The picture: a slide with its carriage and motor, drawn here.
  static QPixmap slidePicture(const QSize& size);
};

}  // namespace tavlo::shell
