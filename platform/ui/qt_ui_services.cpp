// Qt implementation of the UI services.
#include "platform/ui/qt_ui_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioDevice>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QStringList>
#include <QUrl>

namespace tavlo {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The patterns of one filter entry: "*.txt;*.csv" (or with blanks) gives *.txt and *.csv.
QStringList filterPatterns(const QString& patterns) {
  // Built once and shared by later calls. A run of separators counts as one, so "*.txt; *.csv"
  // gives two patterns.
  static const QRegularExpression separators("[;,\\s]+");
  return patterns.split(separators, Qt::SkipEmptyParts);
}

// One entry of a Qt name filter: the description, followed by its patterns in parentheses unless
// the description already ends by naming them ("Text files (*.txt)" stays as it stands); Qt reads
// the patterns from the last parenthesised part.
QString qtFilterEntry(const QString& description, const QString& patterns) {
  const QString shown = description.trimmed();
  const QStringList wanted = filterPatterns(patterns);
  if (shown.endsWith(')')) {
    // The text inside the last parentheses is compared as a list, so separators do not matter but
    // the order does. In "Text files (*.txt)" the parenthesis opens at 11 of 18 characters, and
    // mid(12, 5) gives "*.txt".
    const qsizetype open = shown.lastIndexOf('(');
    if (open >= 0 && filterPatterns(shown.mid(open + 1, shown.size() - open - 2)) == wanted)
      return shown;
  }
  // Reached also when the parentheses hold something else: "Logs (old)" with "*.log" becomes "Logs
  // (old) (*.log)", and Qt takes the last part.
  const QString named = "(" + wanted.join(' ') + ")";
  return shown.isEmpty() ? named : shown + " " + named;
}

// "Text files|*.txt|All (*.*)|*.*" becomes "Text files (*.txt);;All (*.*)".
QString qtFilter(const std::string& filter) {
  const QStringList parts = qs(filter).split('|');
  QStringList out;
  // The parts are taken in pairs of description and patterns. A last part without a partner is
  // ignored, so an empty filter, which splits into one empty part, gives an empty result.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // A filter may end with an empty pair ("...|*.ext||"): it names no entry.
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
    out << qtFilterEntry(parts[i], parts[i + 1]);
  }
  return out.join(";;");
}

// Where a file dialog starts: the folder, with the file name when the request gives one.
QString startPath(const FileDialogRequest& request) {
  return request.fileName.empty() ? qs(request.directory)
                                  : qs(request.directory) + "/" + qs(request.fileName);
}

// Owns the QProcess. Destroying a QProcess kills a program that still runs, so the handle must be
// kept for as long as the program should live.
class QtProcess : public ProcessHandle {
 public:
  explicit QtProcess(std::unique_ptr<QProcess> process) : process_(std::move(process)) {}
  // QProcess updates its state while Qt processes events or during one of its wait calls, so a
  // loop that polls this without either does not see the program end.
  bool running() override { return process_->state() != QProcess::NotRunning; }
  bool waitForExit(std::chrono::milliseconds timeout) override {
    // waitForFinished returns false for a process that has already ended, which would look like a
    // timeout.
    if (!running()) return true;
    return process_->waitForFinished(static_cast<int>(timeout.count()));
  }
  // Meaningful only once the program has ended by itself.
  int exitCode() override { return process_->exitCode(); }
  void terminate() override {
    // kill() ends the program at once, without a chance to clean up. The wait of up to one second
    // lets Qt take note of the end, so that running() is false afterwards.
    process_->kill();
    process_->waitForFinished(1000);
  }

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace

QWidget* QtUiServices::dialogParent() const {
  // Without a set parent the dialog goes over the window that is active at the time of the call.
  // If the application has none, the result is null and the dialog has no parent.
  return parent_ ? parent_ : QApplication::activeWindow();
}

std::string_view QtUiServices::boxTitle(std::string_view title) const {
  // The result may point into untitledBoxTitle_ or into the caller's text, so it is meant for use
  // at once; the callers turn it into a QString straight away.
  return title.empty() ? std::string_view(untitledBoxTitle_) : title;
}

namespace {

// A message box of the services: text, title, icon and the button set.
void prepareMessageBox(QMessageBox& box, std::string_view text, std::string_view title,
                       MessageButtons buttons, MessageIcon icon) {
  box.setText(qs(text));
  box.setWindowTitle(qs(title));
  switch (icon) {
    case MessageIcon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MessageIcon::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    // A new QMessageBox has no icon, so there is nothing to set.
    case MessageIcon::None:
      break;
  }
  QMessageBox::StandardButtons set;
  switch (buttons) {
    case MessageButtons::Ok:
      set = QMessageBox::Ok;
      break;
    case MessageButtons::OkCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MessageButtons::AbortRetryIgnore:
      set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
    case MessageButtons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case MessageButtons::YesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      break;
    case MessageButtons::RetryCancel:
      set = QMessageBox::Retry | QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(set);
}

// Serves both ways of showing a box: the value exec() returns and the standard button found by the
// finished handler.
MessageAnswer answerOf(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Abort:
      return MessageAnswer::Abort;
    case QMessageBox::Retry:
      return MessageAnswer::Retry;
    case QMessageBox::Ignore:
      return MessageAnswer::Ignore;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    // Besides the Cancel button, this takes in any value that is not listed, so a box closed
    // without a choice counts as cancelled.
    default:
      return MessageAnswer::Cancel;
  }
}

// A box opened without a nested event loop; closing it drops its answer.
class QtOpenDialog : public OpenDialog {
 public:
  explicit QtOpenDialog(QDialog* dialog) : dialog_(dialog) {}
  void close() override {
    // The dialog deletes itself after closing and QPointer then turns null, so closing a box that
    // the user has already answered does nothing. The handle does not own the dialog: dropping it
    // leaves the box open.
    if (!dialog_) return;
    // Must come before close(), which emits finished and would otherwise report a cancel to the
    // caller.
    QObject::disconnect(dialog_, &QDialog::finished, nullptr, nullptr);
    dialog_->close();
  }

 private:
  QPointer<QDialog> dialog_;
};

// Opens the dialog over its owner (window-modal) or the whole application, deleted once closed.
void openDialog(QDialog* dialog, QWidget* owner) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Modality takes effect when a window is shown, so it is set before show(). A window-modal
  // dialog blocks its owner's windows and leaves the application's other windows usable.
  dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->show();
}

}  // namespace

MessageAnswer QtUiServices::messageBox(std::string_view text, std::string_view title,
                                       MessageButtons buttons, MessageIcon icon) {
  // The box lives on the stack and exec() runs a nested event loop, so timers and other events are
  // still handled before the answer is returned.
  QMessageBox box(dialogParent());
  prepareMessageBox(box, text, boxTitle(title), buttons, icon);
  return answerOf(box.exec());
}

std::shared_ptr<OpenDialog> QtUiServices::showMessageBox(
    QWidget* owner, std::string_view text, std::string_view title, MessageButtons buttons,
    MessageIcon icon, std::function<void(MessageAnswer)> answered) {
  // Allocated with new because the box outlives this call; WA_DeleteOnClose, set in openDialog,
  // frees it. Without an owner it still gets a parent from dialogParent(), but openDialog then
  // blocks the whole application.
  auto* box = new QMessageBox(owner ? owner : dialogParent());
  prepareMessageBox(*box, text, boxTitle(title), buttons, icon);
  // The box is also the context object, so the connection and the captured callback go away with
  // it and the raw pointer in the lambda stays valid whenever it runs. The connection is made
  // before the box is shown.
  QObject::connect(box, &QDialog::finished, box, [box, answered = std::move(answered)] {
    // The answer comes from the clicked button, not from the result code of finished. No button is
    // set when the box was closed in another way, and that gives Cancel.
    QAbstractButton* clicked = box->clickedButton();
    const int button = clicked ? static_cast<int>(box->standardButton(clicked))
                               : static_cast<int>(QMessageBox::Cancel);
    if (answered) answered(answerOf(button));
  });
  openDialog(box, owner);
  return std::make_shared<QtOpenDialog>(box);
}

std::shared_ptr<OpenDialog> QtUiServices::showInputBox(
    QWidget* owner, std::string_view prompt, std::string_view title, std::string_view defaultText,
    std::function<void(std::optional<std::string>)> answered) {
  auto* dialog = new QInputDialog(owner ? owner : dialogParent());
  dialog->setWindowTitle(qs(title));
  dialog->setLabelText(qs(prompt));
  dialog->setTextValue(qs(defaultText));
  // Same lifetime as in showMessageBox: the dialog frees itself, and the callback is tied to it.
  // After close() on the returned handle the callback is not called, not even with nullopt.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, answered = std::move(answered)](int result) {
                     if (!answered) return;
                     // An accepted empty text arrives as an empty string and a cancel as nullopt,
                     // so the caller can tell them apart.
                     if (result == QDialog::Accepted)
                       answered(dialog->textValue().toStdString());
                     else
                       answered(std::nullopt);
                   });
  openDialog(dialog, owner);
  return std::make_shared<QtOpenDialog>(dialog);
}

std::optional<std::string> QtUiServices::inputBox(std::string_view prompt, std::string_view title,
                                                  std::string_view defaultText) {
  // getText returns an empty string on cancel as well as for an accepted empty input; only this
  // flag separates the two.
  bool ok = false;
  const QString text = QInputDialog::getText(dialogParent(), qs(title), qs(prompt),
                                             QLineEdit::Normal, qs(defaultText), &ok);
  if (!ok) return std::nullopt;
  return text.toStdString();
}

std::optional<std::string> QtUiServices::openFileName(const FileDialogRequest& request) {
  QFileDialog dialog(dialogParent(), qs(request.title), startPath(request),
                     qtFilter(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Only a single file that exists can be accepted, so the first selected file is the whole
  // choice.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(qs(request.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

// The same dialog as saveFileChoice, with the chosen filter entry dropped.
std::optional<std::string> QtUiServices::saveFileName(const FileDialogRequest& request) {
  std::optional<SaveFileChoice> choice = saveFileChoice(request);
  if (!choice) return std::nullopt;
  return std::move(choice->fileName);
}

std::optional<SaveFileChoice> QtUiServices::saveFileChoice(const FileDialogRequest& request) {
  const QString filters = qtFilter(request.filter);
  QFileDialog dialog(dialogParent(), qs(request.title), startPath(request), filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(qs(request.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The entry is found by comparing the selected text with the entries given to the dialog. It is
  // counted from 1: with "Text files (*.txt);;All (*.*)", choosing the second gives index 1 and so
  // 2. Without a match, as with an empty selection, the first entry is reported. Of two equal
  // entries the earlier one counts.
  const qsizetype entry = filters.split(";;").indexOf(dialog.selectedNameFilter());
  return SaveFileChoice{dialog.selectedFiles().first().toStdString(),
                        entry < 0 ? 1 : static_cast<int>(entry) + 1};
}

std::optional<PrintChoice> QtUiServices::printDialog(const PrintRequest& request) {
  // The printer carries the settings both ways: the request goes in before the dialog, which
  // writes the user's choice back into it. Nothing is printed here.
  QPrinter printer(QPrinter::HighResolution);
  printer.setCopyCount(request.copies);
  printer.setFromTo(request.fromPage, request.toPage);
  QPrintDialog dialog(&printer, dialogParent());
  dialog.setMinMax(request.minPage, request.maxPage);
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PrintChoice choice;
  choice.copies = printer.copyCount();
  // Tells whether the user asked for a range of pages. The page numbers below are filled in either
  // way, so this flag decides whether they apply.
  choice.pageRange = printer.printRange() == QPrinter::PageRange;
  choice.fromPage = printer.fromPage();
  choice.toPage = printer.toPage();
  choice.printerName = printer.printerName().toStdString();
  // The file name is filled in only for output as PDF; otherwise outputFile keeps its initial
  // value.
  if (printer.outputFormat() == QPrinter::PdfFormat)
    choice.outputFile = printer.outputFileName().toStdString();
  return choice;
}

std::optional<FontChoice> QtUiServices::fontDialog(const FontChoice& initial) {
  QFont font(qs(initial.family));
  // Qt accepts only sizes above zero, so a size of 0 or less means the default size of the font.
  if (initial.pointSize > 0) font.setPointSizeF(initial.pointSize);
  font.setBold(initial.bold);
  font.setItalic(initial.italic);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, dialogParent());
  if (!ok) return std::nullopt;
  return FontChoice{chosen.family().toStdString(), chosen.pointSizeF(), chosen.bold(),
                    chosen.italic()};
}

namespace {

// One sound at a time, as the system's own sound calls play: a new sound replaces the last.
QSoundEffect* soundEffect() {
  static QSoundEffect* effect = nullptr;
  // Made on first use, so the QApplication must exist by then. As its parent the application
  // deletes the effect, while the static pointer is not reset, so no sound may be played after
  // that.
  if (!effect) effect = new QSoundEffect(QApplication::instance());
  return effect;
}

void playFile(std::string_view file, int loops) {
  // Checked before soundEffect(), so that no effect is created on a machine without audio output.
  if (QMediaDevices::audioOutputs().isEmpty()) return;  // no audio device: stay silent
  QSoundEffect* effect = soundEffect();
  effect->stop();
  effect->setSource(QUrl::fromLocalFile(qs(file)));
  effect->setLoopCount(loops);
  effect->play();
}

}  // namespace

void QtUiServices::playSound(std::string_view file) {
  playFile(file, 1);
}

// Plays until stopSound() or until another sound takes its place.
void QtUiServices::playSoundLooping(std::string_view file) {
  playFile(file, QSoundEffect::Infinite);
}

void QtUiServices::stopSound() {
  if (QMediaDevices::audioOutputs().isEmpty()) return;
  soundEffect()->stop();
}

bool QtUiServices::openDocument(std::string_view pathOrUrl) {
  const QString target = qs(pathOrUrl);
  // An absolute path must not be parsed as a URL: in "/tmp/a#1.txt" the part from "#" on would
  // become a fragment and be lost from the file name. Any other text, a relative path included, is
  // parsed as a URL.
  const QUrl url = target.startsWith('/') ? QUrl::fromLocalFile(target) : QUrl(target);
  // True means that the system took the request, not that the document was shown.
  return QDesktopServices::openUrl(url);
}

std::unique_ptr<ProcessHandle> QtUiServices::startProcess(std::string_view program,
                                                          const std::vector<std::string>& args) {
  auto process = std::make_unique<QProcess>();
  QStringList arguments;
  for (const std::string& a : args)
    arguments << qs(a);
  // The arguments go to the program as a list without a shell, so blanks and quotes in them stay
  // as they are and wildcards are not expanded.
  process->start(qs(program), arguments);
  // Blocks the caller for up to five seconds until the program has started. A program that cannot
  // be started, for instance because it does not exist, gives nullptr, so callers have to check
  // the handle.
  if (!process->waitForStarted(5000)) return nullptr;
  return std::make_unique<QtProcess>(std::move(process));
}

}  // namespace tavlo
