// The floating log window's entries.
#include "app/shell/log_list_model.h"

#include <QBrush>
#include <QDateTime>
#include <QFont>

#include "app/shell/log_entry_style.h"
#include "app/shell/qt_text.h"
#include "library/foundation/date_time.h"

namespace tavlo::shell {

// Holds log messages in a vector and serves them to Qt's item views; tip, colour and font are
// worked out in data from the stored time and level at each request. Views learn of changes only
// through the begin and end calls, so changes to the vector stay between them.
LogListModel::LogListModel(QObject* parent) : QAbstractListModel(parent) {}

void LogListModel::append(const QString& message, int16_t level) {
  // The old size is the new row: with 3 entries present, row 3 is announced before the vector
  // grows.
  const int row = static_cast<int>(entries_.size());
  beginInsertRows(QModelIndex(), row, row);
  entries_.push_back({message, QDateTime::currentMSecsSinceEpoch(), level});
  endInsertRows();
}

void LogListModel::clear() {
  beginResetModel();
  entries_.clear();
  // clear alone keeps the vector's capacity.
  entries_.shrink_to_fit();
  endResetModel();
}

int LogListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Entry& entry = entries_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return entry.message;
    case Qt::ToolTipRole:
      return messageReceivedTip(
          qtText(korrin::timeText(QDateTime::fromMSecsSinceEpoch(entry.received).time())));
    case Qt::ForegroundRole: {
      const LogEntryStyle style = floatingListStyle(entry.level);
      // An invalid variant makes the view use its own text colour.
      return style.color ? QVariant(QBrush(*style.color)) : QVariant();
    }
    case Qt::FontRole: {
      if (!floatingListStyle(entry.level).bold) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case kLogLevelRole:
      return entry.level;
    default:
      return {};
  }
}

}  // namespace tavlo::shell
