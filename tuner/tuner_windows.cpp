// The icon, the About box and the wait window.
#include "tuner/tuner_windows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tuner {
namespace {

// Positions and line widths are fractions of the size, so the picture keeps its proportions: the
// step's line is 1 pixel wide at size 16 and 3 at size 48.
QPixmap iconPixmap(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined contents; without this fill the corners outside the rounded square
  // would show them.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 60, 110));
  painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.15, s * 0.15);
  // The step (the commanded position) and the response overshooting and settling on it.
  painter.setPen(QPen(QColor(150, 200, 255), s / 16.0));
  painter.drawLine(QPointF(s * 0.12, s * 0.8), QPointF(s * 0.3, s * 0.8));
  painter.drawLine(QPointF(s * 0.3, s * 0.8), QPointF(s * 0.3, s * 0.35));
  painter.drawLine(QPointF(s * 0.3, s * 0.35), QPointF(s * 0.9, s * 0.35));
  // The y axis points down, so the curve starts low at 0.8, rises past the step's level of 0.35 to
  // 0.22, the overshoot, falls back to 0.36 and ends at 0.35.
  QPainterPath response(QPointF(s * 0.12, s * 0.8));
  response.lineTo(s * 0.3, s * 0.8);
  response.cubicTo(s * 0.38, s * 0.8, s * 0.4, s * 0.15, s * 0.5, s * 0.22);
  response.cubicTo(s * 0.6, s * 0.3, s * 0.65, s * 0.4, s * 0.72, s * 0.36);
  response.lineTo(s * 0.9, s * 0.35);
  painter.setPen(QPen(QColor(255, 200, 60), s / 12.0));
  // Without this the brush of the background would still be set, and drawPath would fill the area
  // under the curve with it.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(response);
  return pixmap;
}

}  // namespace

// Draws the three sizes anew on each call, so that small and large uses get a picture made for
// them instead of a scaled one. It needs a running QApplication, as pixmaps do.
QIcon tunerIcon() {
  QIcon icon;
  for (int size : {16, 32, 48})
    icon.addPixmap(iconPixmap(size));
  return icon;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutDialog");
  setWindowTitle("About Tuner");
  auto* picture = new QLabel;
  picture->setPixmap(tunerIcon().pixmap(32, 32));
  picture->setAlignment(Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel("Drivon Tuning Utility"));
  texts->addWidget(new QLabel("Version 1.015"));
  texts->addStretch();
  auto* ok = new QPushButton("OK");
  ok->setObjectName("ok");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  row->addSpacing(12);
  row->addLayout(texts, 1);
  row->addWidget(ok, 0, Qt::AlignTop);
  setLayout(row);
  // Comes after setLayout, because layout() returns null until then.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Without a frame there is no title bar to close or move it by, and being modeless it lets the
// caller go on to its command.
WaitWindow::WaitWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("waitWindow");
  setModal(false);
  auto* frame = new QLabel("Please wait...");
  frame->setAlignment(Qt::AlignCenter);
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(1);
  frame->setAutoFillBackground(true);
  frame->setMargin(24);
  QFont font = frame->font();
  font.setPointSizeF(font.pointSizeF() * 1.3);
  frame->setFont(font);
  auto* layout = new QVBoxLayout(this);
  // With no margins the label's box line forms the edge of the window.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  // Takes the size the text needs, but at least 220 by 80.
  resize(sizeHint().expandedTo(QSize(220, 80)));
}

void WaitWindow::showCentred() {
  if (QWidget* owner = parentWidget()) {
    const QRect area = owner->frameGeometry();
    // Moved before it is shown, so it does not appear elsewhere first. Around a centre of (500,
    // 400) a window of 220 by 80 goes to (390, 360). Without a parent the position is left to the
    // window system.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  repaint();
  // Handles the pending window events so that the window really appears. User input stays queued,
  // so a click or key cannot start another command from inside this call.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tuner
