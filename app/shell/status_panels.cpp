// Keyed status-bar panels.
#include "app/shell/status_panels.h"

#include <QPainter>

#include "app/shell/small_images.h"

namespace tavlo::shell {
namespace {

constexpr int kPictureSize = 16;
constexpr int kPictureGap = 3;

// A panel label that draws its picture at the left of its text.
class StatusPanel : public QLabel {
 public:
  explicit StatusPanel(QWidget* parent) : QLabel(parent) {}

  void setPicture(const QString& key) {
    setProperty("pictureKey", key);
    picture_ = smallImage(key);
    updateGeometry();
    update();
  }

  QSize sizeHint() const override { return withPicture(QLabel::sizeHint()); }
  QSize minimumSizeHint() const override { return withPicture(QLabel::minimumSizeHint()); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (picture_.isNull()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    painter.drawPixmap(area.left() + 1, area.top() + (area.height() - kPictureSize) / 2, picture_);
    area.setLeft(area.left() + 1 + kPictureSize + kPictureGap);
    painter.drawText(area, static_cast<int>(alignment()), text());
  }

 private:
  QSize withPicture(QSize size) const {
    if (!picture_.isNull()) size.rwidth() += 1 + kPictureSize + kPictureGap;
    return size;
  }

  QPixmap picture_;
};

}  // namespace

QLabel* addStatusPanel(QStatusBar& bar, const QString& key, int stretch) {
  auto* panel = new StatusPanel(&bar);
  panel->setObjectName(key);
  panel->setTextFormat(Qt::PlainText);
  panel->setMinimumWidth(40);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  bar.addPermanentWidget(panel, stretch);
  return panel;
}

QLabel* statusPanel(const QStatusBar& bar, const QString& key) {
  return bar.findChild<QLabel*>(key, Qt::FindDirectChildrenOnly);
}

bool removeStatusPanel(QStatusBar& bar, const QString& key) {
  QLabel* panel = statusPanel(bar, key);
  if (!panel) return false;
  bar.removeWidget(panel);
  delete panel;
  return true;
}

QStringList statusPanelKeys(const QStatusBar& bar) {
  // Panels are only ever appended, so the order of the bar's children is their order.
  QStringList keys;
  for (const QLabel* panel : bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!panel->objectName().isEmpty()) keys << panel->objectName();
  return keys;
}

void setPanelPicture(QLabel& panel, const QString& pictureKey) {
  if (auto* own = dynamic_cast<StatusPanel*>(&panel)) {
    own->setPicture(pictureKey);
    return;
  }
  panel.setProperty("pictureKey", pictureKey);
  panel.setPixmap(smallImage(pictureKey));
}

QString panelPictureKey(const QLabel& panel) {
  return panel.property("pictureKey").toString();
}

}  // namespace tavlo::shell
