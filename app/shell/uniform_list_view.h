// A list view of one column whose rows all have the height of one line of its font. Rows are
// placed by arithmetic, not laid out one by one, so appending to a long list, scrolling to its
// end and painting cost the same at 10^5 rows as at 10^3. Items are drawn by the view's delegate
// (text, colour and font roles, the tip on hovering) and can be selected like a list's.
#pragma once

#include <QAbstractItemView>

namespace tavlo::shell {

class UniformListView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit UniformListView(QWidget* parent = nullptr);

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void setModel(QAbstractItemModel* model) override;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void reset() override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

 private:
  int rowCount() const;
  int rowHeight() const { return rowHeight_; }
  int rowAt(int y) const;
  // The width of a row's text in the view's font (bold rows a little wider).
  int textWidth(int row) const;
  void measureRowHeight();

  int rowHeight_ = 16;
  // The row of the longest text and the width the rows need.
  int longestRow_ = -1;
  int longestLength_ = -1;
  int contentWidth_ = 0;
};

}  // namespace tavlo::shell
