// The list view of uniform rows.
#include "app/shell/uniform_list_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace tavlo::shell {
namespace {

// Room left and right of a row's text.
constexpr int kTextMargin = 4;

}  // namespace

// The row height is measured here because rowAt divides by it and the scroll ranges multiply by
// it.
UniformListView::UniformListView(QWidget* parent) : QAbstractItemView(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  measureRowHeight();
}

void UniformListView::setModel(QAbstractItemModel* model) {
  QAbstractItemView::setModel(model);
  // The scroll range must follow the row count after a removal, so this listens to rowsRemoved,
  // which is emitted once the rows are gone. The content width is left as it was; reset computes
  // it afresh.
  if (model)
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
      updateGeometries();
      viewport()->update();
    });
  reset();
}

int UniformListView::rowCount() const {
  return model() ? model()->rowCount(rootIndex()) : 0;
}

// The taller of the plain and bold heights is used so that a bold row fits the common height. With
// 15 and 16 pixels, for example, every row is 16 + 2 = 18 high.
void UniformListView::measureRowHeight() {
  QFont bold = font();
  bold.setBold(true);
  rowHeight_ = std::max(QFontMetrics(font()).height(), QFontMetrics(bold).height()) + 2;
}

int UniformListView::textWidth(int row) const {
  // Out-of-range rows give 0, so changeEvent can pass longestRow_ while it is still -1.
  if (!model() || row < 0 || row >= rowCount()) return 0;
  const QString text = model()->index(row, 0, rootIndex()).data().toString();
  QFont bold = font();
  bold.setBold(true);
  // Measured in bold whatever the row's own font, plus a margin on both sides: a text 100 pixels
  // wide needs 108.
  return QFontMetrics(bold).horizontalAdvance(text) + 2 * kTextMargin;
}

// Turns a viewport y into a row number. With 18-pixel rows scrolled by 36, y = 20 gives 56 / 18 =
// row 3. The result may lie past the last row, so callers must limit it. Division truncates
// towards zero, so a slightly negative y can still give row 0.
int UniformListView::rowAt(int y) const {
  return (y + verticalOffset()) / rowHeight();
}

QRect UniformListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.column() != 0) return {};
  // The inverse of rowAt: row 3 at offset 36 starts at 54 - 36 = 18. The width is at least the
  // viewport's, so a selected row is highlighted across the whole view.
  return QRect(-horizontalOffset(), index.row() * rowHeight() - verticalOffset(),
               std::max(contentWidth_, viewport()->width()), rowHeight());
}

// Scroll bar values are pixels, as updateGeometries sets them. setValue limits its argument to the
// bar's range, so targets before the start or past the end need no check here.
void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int top = index.row() * rowHeight();
  const int height = viewport()->height();
  QScrollBar& bar = *verticalScrollBar();
  switch (hint) {
    case PositionAtTop:
      bar.setValue(top);
      break;
    case PositionAtBottom:
      bar.setValue(top + rowHeight() - height);
      break;
    case PositionAtCenter:
      bar.setValue(top - (height - rowHeight()) / 2);
      break;
    case EnsureVisible:
      // Scrolls by the least amount, and not at all when the row is fully shown. With 18-pixel
      // rows, a viewport of 100 and the bar at 0, row 5 ends at 108, so the bar moves to 8.
      if (top < bar.value())
        bar.setValue(top);
      else if (top + rowHeight() > bar.value() + height)
        bar.setValue(top + rowHeight() - height);
      break;
  }
}

QModelIndex UniformListView::indexAt(const QPoint& point) const {
  if (!model()) return {};
  const int row = rowAt(point.y());
  // y is tested itself because rowAt can round a small negative value up to row 0. x is not
  // tested: a point beside the text still hits its row.
  if (point.y() < 0 || row < 0 || row >= rowCount()) return {};
  return model()->index(row, 0, rootIndex());
}

QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = rowCount();
  if (rows == 0) return {};
  // Without a current index the movement starts from row 0, so the first Down goes to row 1.
  const int current = currentIndex().isValid() ? currentIndex().row() : 0;
  // At least one row, so the page keys still move in a viewport lower than a row.
  const int page = std::max(1, viewport()->height() / rowHeight());
  int row = current;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      row = current - 1;
      break;
    case MoveDown:
    case MoveNext:
      row = current + 1;
      break;
    case MovePageUp:
      row = current - page;
      break;
    case MovePageDown:
      row = current + page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    default:
      break;
  }
  // Moves past either end stop at the first or last row, and actions not handled above stay on the
  // current one.
  return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int UniformListView::horizontalOffset() const {
  return horizontalScrollBar()->value();
}

int UniformListView::verticalOffset() const {
  return verticalScrollBar()->value();
}

bool UniformListView::isIndexHidden(const QModelIndex&) const {
  return false;
}

void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
  const int rows = rowCount();
  if (rows == 0 || !selectionModel()) return;
  // A rectangle dragged upwards or leftwards can have negative sizes; normalizing puts its top
  // above its bottom, so first cannot exceed last.
  const QRect r = rect.normalized();
  const int first = std::clamp(rowAt(r.top()), 0, rows - 1);
  const int last = std::clamp(rowAt(r.bottom()), 0, rows - 1);
  const QItemSelection selection(model()->index(first, 0, rootIndex()),
                                 model()->index(last, 0, rootIndex()));
  selectionModel()->select(selection, flags);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  // Ranges are cut to the rows in the viewport, so a selection of a whole long list costs no more
  // than its visible part.
  const int firstShown = rowAt(0);
  const int lastShown = rowAt(viewport()->height());
  for (const QItemSelectionRange& range : selection) {
    const int first = std::max(range.top(), firstShown);
    const int last = std::min(range.bottom(), lastShown);
    if (first > last) continue;
    const QRect top = visualRect(model()->index(first, 0, rootIndex()));
    // One rectangle covers the whole run of rows: rows 2 to 4 at 18 pixels make it 54 high.
    region += QRect(top.left(), top.top(), top.width(), (last - first + 1) * rowHeight());
  }
  return region;
}

void UniformListView::updateGeometries() {
  const int height = viewport()->height();
  QScrollBar& vertical = *verticalScrollBar();
  vertical.setSingleStep(rowHeight());
  vertical.setPageStep(height);
  // The largest value puts the last row at the bottom edge: 100 rows of 18 pixels in a viewport of
  // 400 give 1400. When everything fits, the range is 0 to 0.
  vertical.setRange(0, std::max(0, rowCount() * rowHeight() - height));
  QScrollBar& horizontal = *horizontalScrollBar();
  horizontal.setSingleStep(QFontMetrics(font()).averageCharWidth() * 2);
  horizontal.setPageStep(viewport()->width());
  horizontal.setRange(0, std::max(0, contentWidth_ - viewport()->width()));
  QAbstractItemView::updateGeometries();
}

void UniformListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  // Rows inserted under another parent are not shown here and must not affect the width.
  if (parent != rootIndex()) return;
  // The widest row is looked for by length and measured once.
  for (int row = start; row <= end; ++row) {
    const int length =
        static_cast<int>(model()->index(row, 0, rootIndex()).data().toString().size());
    // Counting characters avoids font metrics for rows that set no new record: lengths 10, 8 and
    // 12 measure only the first and third. The starting value of -1 lets even an empty text count.
    if (length > longestLength_) {
      longestLength_ = length;
      longestRow_ = row;
      contentWidth_ = std::max(contentWidth_, textWidth(row));
    }
  }
  updateGeometries();
  viewport()->update();
}

void UniformListView::reset() {
  QAbstractItemView::reset();
  longestRow_ = -1;
  longestLength_ = -1;
  contentWidth_ = 0;
  // Rows already in the model are replayed as one insertion, after the records are cleared, so the
  // width is found by the same code as for appended rows.
  if (model() && rowCount() > 0) rowsInserted(rootIndex(), 0, rowCount() - 1);
  updateGeometries();
  viewport()->update();
}

void UniformListView::paintEvent(QPaintEvent* event) {
  if (!model()) return;
  QPainter painter(viewport());
  const int rows = rowCount();
  // Only rows touching the exposed rectangle are drawn. In an empty model last becomes -1 and the
  // loop does not run.
  const int first = std::max(0, rowAt(event->rect().top()));
  const int last = std::min(rows - 1, rowAt(event->rect().bottom()));
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    option.rect = visualRect(index);
    // The option is shared by all rows, so its state is restored each time; otherwise one row's
    // selected or focus flag would carry over to the next.
    option.state = state;
    if (selectionModel() && selectionModel()->isSelected(index))
      option.state |= QStyle::State_Selected;
    if (index == currentIndex() && hasFocus()) option.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

void UniformListView::scrollContentsBy(int dx, int dy) {
  // Moves the pixels already drawn, so only the uncovered strip needs painting.
  viewport()->scroll(dx, dy);
}

void UniformListView::changeEvent(QEvent* event) {
  QAbstractItemView::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  measureRowHeight();
  // Only the recorded longest row is measured in the new font, which avoids a pass over the whole
  // list.
  contentWidth_ = textWidth(longestRow_);
  updateGeometries();
  viewport()->update();
}

}  // namespace tavlo::shell
