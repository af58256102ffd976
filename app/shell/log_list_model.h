// The entries of the floating log window: every message in the order it arrived, with its level
// and time of arrival. An entry costs its text and a few bytes, and appending one is constant
// work, so the list stays cheap however long it grows.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <vector>

namespace tavlo::shell {

class LogListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit LogListModel(QObject* parent = nullptr);

  // A new last entry, received now.
  void append(const QString& message, int16_t level);
  void clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The text; the tip "Message received at " and the time of day; the colour and weight of the
  // level (floatingListStyle); the level under kLogLevelRole.
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Entry {
    QString message;
    // Milliseconds since the epoch.
    qint64 received;
    int16_t level;
  };
  std::vector<Entry> entries_;
};

}  // namespace tavlo::shell
