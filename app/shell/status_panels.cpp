// Keyed status-bar panels.
#include "app/shell/status_panels.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/shell/small_images.h"

namespace tavlo::shell {
namespace {

// Keeps a status bar's panels in one strip widget, created when the first panel is added, and
// finds them again by object name instead of keeping a list. The order in the strip's layout is
// the order of the panels. Panels made here paint picture and text together, which a plain QLabel
// does not do, and the picture's key is kept as a property of the label.
constexpr int kPictureSize = 16;
constexpr int kPictureGap = 3;

// A panel label that draws its picture at the left of its text.
class StatusPanel : public QLabel {
 public:
  explicit StatusPanel(QWidget* parent) : QLabel(parent) {}

  void setPicture(const QString& key) {
    // The key is kept as a property so that panelPictureKey can read it from any label without
    // knowing its class.
    setProperty("pictureKey", key);
    picture_ = smallImage(key);
    // The picture changes the size hints, so the layout has to ask for them again; update() alone
    // would only repaint at the old width.
    updateGeometry();
    update();
  }

  QSize sizeHint() const override { return withPicture(QLabel::sizeHint()); }
  QSize minimumSizeHint() const override { return withPicture(QLabel::minimumSizeHint()); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Without a picture the label paints itself as usual, frame included; the branch below has to
    // draw the frame on its own.
    if (picture_.isNull()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    painter.drawPixmap(area.left() + 1, area.top() + (area.height() - kPictureSize) / 2, picture_);
    // The text starts 1 + 16 + 3 = 20 pixels from the left edge, the same amount withPicture adds
    // to the hints; change both together or the text is cut off.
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

// The strip that holds a bar's panels, in order: one widget of the bar, so that adding and
// removing a panel re-lays the strip alone (the bar rebuilds its whole layout for every widget
// added to or removed from it).
constexpr const char* kStripName = "statusPanelStrip";

QWidget* strip(const QStatusBar& bar) {
  return bar.findChild<QWidget*>(kStripName, Qt::FindDirectChildrenOnly);
}

QHBoxLayout& stripLayout(QStatusBar& bar) {
  QWidget* panels = strip(bar);
  if (!panels) {
    panels = new QWidget(&bar);
    panels->setObjectName(kStripName);
    auto* layout = new QHBoxLayout(panels);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    bar.addPermanentWidget(panels, 1);
  }
  // The cast holds because the strip gets its layout only here, and always a QHBoxLayout.
  return *static_cast<QHBoxLayout*>(panels->layout());
}

}  // namespace

QLabel* addStatusPanel(QStatusBar& bar, const QString& key, int stretch) {
  QHBoxLayout& layout = stripLayout(bar);
  // The strip must be the direct parent, since statusPanel searches only its direct children.
  auto* panel = new StatusPanel(layout.parentWidget());
  panel->setObjectName(key);
  panel->setTextFormat(Qt::PlainText);
  panel->setMinimumWidth(40);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  layout.addWidget(panel, stretch);
  return panel;
}

QLabel* statusPanel(const QStatusBar& bar, const QString& key) {
  const QWidget* panels = strip(bar);
  return panels ? panels->findChild<QLabel*>(key, Qt::FindDirectChildrenOnly) : nullptr;
}

bool removeStatusPanel(QStatusBar& bar, const QString& key) {
  QLabel* panel = statusPanel(bar, key);
  if (!panel) return false;
  stripLayout(bar).removeWidget(panel);
  // The panel is deleted at once, so pointers to it obtained earlier from addStatusPanel or
  // statusPanel become invalid.
  delete panel;
  return true;
}

QStringList statusPanelKeys(const QStatusBar& bar) {
  QStringList keys;
  const QWidget* panels = strip(bar);
  if (!panels) return keys;
  const QLayout& layout = *panels->layout();
  // Walks the layout rather than the child list, because the layout defines the order from left to
  // right.
  for (int i = 0; i < layout.count(); ++i)
    if (const QWidget* panel = layout.itemAt(i)->widget()) keys << panel->objectName();
  return keys;
}

void setPanelPicture(QLabel& panel, const QString& pictureKey) {
  if (auto* own = dynamic_cast<StatusPanel*>(&panel)) {
    own->setPicture(pictureKey);
    return;
  }
  // A label not created by addStatusPanel cannot show both, so here the picture replaces its text.
  panel.setProperty("pictureKey", pictureKey);
  panel.setPixmap(smallImage(pictureKey));
}

QString panelPictureKey(const QLabel& panel) {
  return panel.property("pictureKey").toString();
}

}  // namespace tavlo::shell
