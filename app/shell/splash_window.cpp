// The splash window.
#include "app/shell/splash_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "app/shell/qt_text.h"
#include "app/shell/screen_placement.h"
#include "app/shell/shell_state.h"
#include "app/shell/version_info.h"

namespace tavlo::shell {

// Builds the start-up window: slidePicture paints the slide into a pixmap, and the constructor
// sets it beside the title and version, above a rule and the warning. Positions and extents in the
// picture are shares of the requested size, so it scales with it, while pen widths and corner
// radii stay fixed. The parts are painted back to front, later ones covering the edges of earlier
// ones.
QPixmap SplashWindow::slidePicture(const QSize& size) {
  QPixmap pixmap(size);
  // A new pixmap starts with undefined pixels; the transparent fill clears them and lets the
  // window's background show around the slide.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = size.width();
  const double h = size.height();
  // Rail with its end plates.
  QLinearGradient rail(0, h * 0.55, 0, h * 0.8);
  // The gradient runs downwards in picture coordinates, not relative to the shape: at a height of
  // 140 it goes from 77 to 112.
  rail.setColorAt(0, QColor(205, 210, 218));
  rail.setColorAt(1, QColor(140, 148, 160));
  // This outline pen stays in force for the rail, the end plates, the carriage and the motor body.
  p.setPen(QPen(QColor(70, 78, 90), 1.5));
  p.setBrush(rail);
  p.drawRoundedRect(QRectF(w * 0.04, h * 0.55, w * 0.74, h * 0.22), 4, 4);
  p.setBrush(QColor(90, 98, 110));
  // The plates are drawn after the rail to cover its rounded ends; the right one ends at 0.80 of
  // the width, exactly where the motor begins.
  p.drawRect(QRectF(w * 0.02, h * 0.5, w * 0.04, h * 0.32));
  p.drawRect(QRectF(w * 0.76, h * 0.5, w * 0.04, h * 0.32));
  // Carriage.
  QLinearGradient carriage(0, h * 0.3, 0, h * 0.56);
  carriage.setColorAt(0, QColor(255, 176, 64));
  carriage.setColorAt(1, QColor(214, 120, 20));
  p.setBrush(carriage);
  // The lower edge, at 0.56 of the height, reaches just past the rail's top at 0.55, so the
  // carriage sits on the rail without a gap.
  p.drawRoundedRect(QRectF(w * 0.3, h * 0.32, w * 0.22, h * 0.24), 5, 5);
  // Motor on the right end.
  QLinearGradient motor(0, h * 0.4, 0, h * 0.9);
  motor.setColorAt(0, QColor(80, 90, 105));
  motor.setColorAt(1, QColor(35, 40, 50));
  p.setBrush(motor);
  p.drawRoundedRect(QRectF(w * 0.8, h * 0.44, w * 0.17, h * 0.44), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 220, 120));
  // Both sides are taken from the width, which keeps this a circle whatever the picture's
  // proportions.
  p.drawEllipse(QRectF(w * 0.86, h * 0.52, w * 0.04, w * 0.04));
  // Motion arrow above the carriage.
  p.setPen(QPen(QColor(30, 90, 170), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w * 0.24, h * 0.18), QPointF(w * 0.58, h * 0.18));
  p.setBrush(QColor(30, 90, 170));
  p.setPen(Qt::NoPen);
  const QPointF tip(w * 0.62, h * 0.18);
  // The head's base at 0.57 lies behind the line's end at 0.58, so the two join without a gap.
  p.drawPolygon(QPolygonF({tip, QPointF(w * 0.57, h * 0.1), QPointF(w * 0.57, h * 0.26)}));
  return pixmap;
}

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen) {
  setObjectName("frmSplash");
  addLoadedForm(this);
  setWindowTitle(qtText(programVersion().productName));

  auto* picture = new QLabel;
  picture->setObjectName("imgLogo");
  picture->setPixmap(slidePicture(QSize(220, 140)));

  // The label copies the window title, so the title has to be set before this.
  auto* title = new QLabel(windowTitle());
  title->setObjectName("lbTitle");
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
  titleFont.setBold(true);
  title->setFont(titleFont);

  // The version from the program's version information.
  auto* version = new QLabel(QString::fromStdString(productNameAndVersion()));
  version->setObjectName("lblVersion");

  auto* disclaimer = new QLabel(
      "Warning: Electric slides may create rapid motion without warning.  Keep hands away while "
      "power is applied to avoid injury.");
  disclaimer->setObjectName("lblDisclaimer");
  disclaimer->setWordWrap(true);
  disclaimer->setTextFormat(Qt::PlainText);
  disclaimer->setStyleSheet("color: #a01010;");

  auto* names = new QVBoxLayout;
  names->addStretch(1);
  names->addWidget(title);
  names->addWidget(version);
  names->addStretch(1);
  auto* head = new QHBoxLayout;
  head->addWidget(picture);
  head->addSpacing(16);
  head->addLayout(names, 1);

  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  auto* frame = new QFrame;
  frame->setObjectName("fraMain");
  frame->setFrameShape(QFrame::Box);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(18, 18, 18, 18);
  inner->addLayout(head);
  inner->addWidget(line);
  inner->addWidget(disclaimer);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  // The width is fixed first because the height of the word-wrapped warning depends on it;
  // centring comes last, once the size is settled.
  setFixedWidth(620);
  adjustSize();
  centerOnScreen(*this);
}

}  // namespace tavlo::shell
