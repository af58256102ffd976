// The wrapping toolbar: its buttons laid out in rows from left to right.
#include "app/teach/wrapping_toolbar.h"

#include <QAction>
#include <QLayout>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace tavlo::teach {

// Places its items in rows, left to right, starting a new row where the width runs out; its
// height follows its width.
class WrappingToolbar::FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(2, 2, 2, 2);
    setSpacing(2);
  }
  // QLayout leaves its items to the subclass, so they are deleted here. takeAt(0) gives null once
  // the list is empty, which ends the loop. The buttons belong to the widget and are not deleted
  // with their items.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0))
      delete item;
  }

  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
  }
  // Ownership of the item passes to the caller, and later items move down by one index. QLayout
  // relies on null for an index out of range, here and in itemAt().
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of arrange(): the height of 0 does no harm because only the left, top and right
  // edges are read.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }
  QSize sizeHint() const override {
    // One row of every button.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
      // Spacing is added after the last button too, so three buttons 40 wide ask for 130 pixels, 2
      // more than their row takes.
      width += item->sizeHint().width() + spacing();
      height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
  }
  QSize minimumSize() const override {
    // The widest button, on a row of its own.
    QSize size;
    for (QLayoutItem* item : items_)
      size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
  }

 private:
  // Lays the items out in the rectangle (when place is set) and gives the height they need.
  int arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const QSize size = item->sizeHint();
      // The first item of a row is placed even if it is too wide, so no row stays empty.
      // QRect::right() is the last pixel inside, hence the + 1: at width 100 the area ends at 98,
      // and two buttons 47 wide just fit, the second from 51 to 98.
      if (x > area.x() && x + size.width() > area.right() + 1) {
        x = area.x();
        y += rowHeight + spacing();
        rowHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + spacing();
      rowHeight = std::max(rowHeight, size.height());
    }
    // The top margin is already in y. Two rows of height 40 give 44 + 40 + 2 = 86, wherever rect
    // lies.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
  }

  std::vector<QLayoutItem*> items_;
};

WrappingToolbar::WrappingToolbar(QWidget* parent) : QWidget(parent) {
  // Giving the layout its parent installs it on the widget, which then deletes it; layout_ is only
  // a reference to it.
  layout_ = new FlowLayout(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

WrappingToolbar::~WrappingToolbar() = default;

QAction* WrappingToolbar::addButton(const QIcon& picture, const QString& caption) {
  // The action is a child of the toolbar, so the caller may connect to it but does not own it.
  auto* action = new QAction(picture, caption, this);
  addAction(action);
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  // A tool button shows only its icon by default, which would hide the caption.
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  layout_->addWidget(button);
  return action;
}

void WrappingToolbar::removeButton(QAction* action) {
  if (QToolButton* button = buttonFor(action)) {
    // The layout's item goes first, then the button at once, so a pointer got earlier from
    // buttonFor() is no longer valid. Without a button, only the action is taken off the widget's
    // list.
    layout_->removeWidget(button);
    delete button;
  }
  removeAction(action);
}

QToolButton* WrappingToolbar::buttonFor(const QAction* action) const {
  for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (button->defaultAction() == action) return button;
  return nullptr;
}

}  // namespace tavlo::teach
