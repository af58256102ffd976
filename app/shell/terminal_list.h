// The list of a command terminal: the requests the user sent, the replies read after them and
// the lines received unasked, newest last. The kind of an entry lives in its data (the colour
// only shows it): a click on a request copies its text into the terminal's request box, a click
// on any other entry empties the box, and a double click on a request sends it again.
#pragma once

#include <QListWidget>
#include <functional>

class QLineEdit;

namespace tavlo::shell {

enum class TerminalEntry { Request = 1, Reply = 2, Received = 3 };

class TerminalList : public QListWidget {
 public:
  // The item data role that holds an entry's TerminalEntry.
  static constexpr int kEntryKindRole = Qt::UserRole + 1;

  explicit TerminalList(QWidget* parent = nullptr);

  // The request box the clicks fill and the terminal's sending of the box's text, which a
  // double click on a request runs after putting the request into the box.
  void attach(QLineEdit& requestBox, std::function<void()> send);

  // Requests are blue (0, 0, 255), replies in the list's colour, received lines purple
  // (128, 0, 128) with their tip. Each returns the new last entry.
  QListWidgetItem* addRequest(const QString& text);
  QListWidgetItem* addReply(const QString& text);
  QListWidgetItem* addReceived(const QString& text, const QString& tip);

  static TerminalEntry kindOf(const QListWidgetItem& item);
  // Removes the oldest received entry; false when the list holds none.
  bool removeOldestReceived();

 private:
  QListWidgetItem* add(const QString& text, TerminalEntry kind);

  QLineEdit* requestBox_ = nullptr;
  std::function<void()> send_;
};

}  // namespace tavlo::shell
