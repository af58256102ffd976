// The list of a command terminal and its clicks.
#include "app/shell/terminal_list.h"

#include <QLineEdit>

#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"

namespace tavlo::shell {

// Keeps a terminal's history as list items tagged with their kind and lets mouse clicks drive the
// request box. Both handlers take the kind from the item's data through kindOf, so add must tag
// each entry, which is why the three public adders go through it. Until attach has run,
// requestBox_ is null and the clicks do nothing; the box is held by plain pointer and must outlive
// them.
TerminalList::TerminalList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!requestBox_ || !item) return;
    requestBox_->setText(kindOf(*item) == TerminalEntry::Request ? item->text() : QString());
  });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    // The selected entry is the one sent again (none selected: nothing).
    const QListWidgetItem* item = currentItem();
    if (!requestBox_ || !item || kindOf(*item) != TerminalEntry::Request) return;
    const QString text = item->text();
    windowLog(korrin::LogLevel::info, "Re-executing the command " + utf8(text));
    // The box is filled before send_ runs, because send_ takes no argument and sends what the box
    // holds.
    requestBox_->setText(text);
    if (send_) send_();
  });
}

void TerminalList::attach(QLineEdit& requestBox, std::function<void()> send) {
  requestBox_ = &requestBox;
  send_ = std::move(send);
}

QListWidgetItem* TerminalList::add(const QString& text, TerminalEntry kind) {
  // Passing the list as parent appends the item and makes the list its owner.
  auto* item = new QListWidgetItem(text, this);
  item->setData(kEntryKindRole, static_cast<int>(kind));
  return item;
}

QListWidgetItem* TerminalList::addRequest(const QString& text) {
  QListWidgetItem* item = add(text, TerminalEntry::Request);
  item->setForeground(QColor(0, 0, 255));
  return item;
}

QListWidgetItem* TerminalList::addReply(const QString& text) {
  return add(text, TerminalEntry::Reply);
}

QListWidgetItem* TerminalList::addReceived(const QString& text, const QString& tip) {
  QListWidgetItem* item = add(text, TerminalEntry::Received);
  item->setToolTip(tip);
  item->setForeground(QColor(128, 0, 128));
  return item;
}

TerminalEntry TerminalList::kindOf(const QListWidgetItem& item) {
  return static_cast<TerminalEntry>(item.data(kEntryKindRole).toInt());
}

bool TerminalList::removeOldestReceived() {
  for (int i = 0; i < count(); ++i) {
    if (kindOf(*item(i)) != TerminalEntry::Received) continue;
    // takeItem only detaches the item and gives up ownership, hence the delete. Returning at once
    // avoids going on with shifted rows.
    delete takeItem(i);
    return true;
  }
  return false;
}

}  // namespace tavlo::shell
