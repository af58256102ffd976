// The main dialog's history of runs: recording a run into the working history file, the list
// of recorded runs and the record shown from it, and the File and History commands that copy,
// delete and relabel runs.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <variant>

#include "platform/compound_file_check.h"
#include "platform/file_replacement.h"
#include "tuner/history_file_bytes.h"
#include "tuner/history_record.h"
#include "tuner/serial_exception.h"
#include "tuner/tuner_dialog.h"
#include "tuner/tuner_messages.h"
#include "tuner/tuning_run.h"

namespace tuner {
namespace {

// The Tuner's log (its standard error): what happens to the user's history files.
Q_LOGGING_CATEGORY(historyLog, "tuner.history")

// Item data of a list entry: the stream's number, the stream's name, the label as stored.
constexpr int kStreamNumberRole = Qt::UserRole;
constexpr int kStreamNameRole = Qt::UserRole + 1;
constexpr int kLabelRole = Qt::UserRole + 2;

constexpr const char* kOpenStreamError = "Error opening stream";

// A stream's name read as a decimal number, as the list keeps it (0 when it is none).
int64_t streamNumber(const std::string& name) {
  int64_t number = 0;
  for (char c : name) {
    if (c < '0' || c > '9' || number > (INT64_MAX - 9) / 10) return number;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string fileNameOf(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// The same file by its place on the disk, whatever the paths say.
bool sameFile(const std::string& a, const std::string& b) {
  const QFileInfo first(QString::fromStdString(a));
  const QFileInfo second(QString::fromStdString(b));
  return first.exists() && second.exists() &&
         first.canonicalFilePath() == second.canonicalFilePath();
}

// Copies a whole history file over another through a new file renamed over it; the failure's
// text.
std::optional<std::string> copyWholeFile(const std::string& from, const std::string& to) {
  const FileBytes read = readHistoryFileBytes(from);
  if (!read.bytes) return unreadableFileText(from, read.fault);
  if (const int error = tavlo::replaceFileContent(to, *read.bytes)) return std::strerror(error);
  return std::nullopt;
}

// Moves the file (a link itself, not what it names) to a name beside it that does not exist
// yet, NAME.damaged-N.tnh: the new name, or the error number.
std::variant<std::string, int> keepAside(const std::string& path) {
  const std::filesystem::path file(path);
  for (int n = 1; n < 10000; ++n) {
    std::filesystem::path aside = file;
    aside.replace_filename(file.stem().string() + ".damaged-" + std::to_string(n) +
                           file.extension().string());
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside.string();
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the renaming that replaces nothing: a new link replaces nothing
    // either.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      ::unlink(path.c_str());
      return aside.string();
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void showStorageFailure() {
  showTunerMessage(CSerialException(5).GetErrorMessage());
}

}  // namespace

// --- The working file ---

std::string CTunerDlg::workingFilePath() const {
  std::string folder = link_.profile.text(profile::kInstallDir, "");
  if (folder.empty()) {
    // Not the top folder of the disk, which a privileged process could write and which Exit
    // deletes from: the user's own data folder.
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
             "/Tuner";
  }
  if (folder.back() != '/') folder += '/';
  return folder + "History.tnh";
}

CompoundElement* CTunerDlg::openHistoryStorage() {
  CompoundElement* history = historyFile_.OpenSubStorage(kHistoryStorage);
  if (!history) {
    historyFile_.CloseFile();
    showStorageFailure();
  }
  return history;
}

// --- Recording ---

void CTunerDlg::reportHistoryFault(const std::string& text) {
  hideWaitWindow();
  qCWarning(historyLog).noquote() << QString::fromStdString(text);
  showTunerMessage(text);
}

void CTunerDlg::recordRun() {
  // Every run is recorded, also one cancelled at the motor-off warning (with the samples on
  // display) and one that ended with the power-loss message (with what it read).
  const std::time_t t = clock_ ? clock_() : std::time(nullptr);
  HistoryRecord record;
  record.label = runLabel(t);
  record.peakAcceleration = settings_.peakAcceleration;
  record.peakVelocity = settings_.peakVelocity;
  record.samples = settings_.samples;
  record.positionOffset = settings_.positionOffset;
  record.autoScale = settings_.autoScale ? 1 : 0;
  if (!takeOverGains()) {
    hideWaitWindow();
    return;
  }
  record.gains = gains_;
  record.pairs.resize(positionTexts_.size());
  for (size_t i = 0; i < record.pairs.size(); ++i)
    record.pairs[i] = {numberAtStart(positionTexts_[i]),
                       i < timeTexts_.size() ? numberAtStart(timeTexts_[i]) : 0};

  const std::string working = workingFilePath();
  bool opened = false;
  bool startedAnew = false;
  std::error_code error;
  if (std::filesystem::symlink_status(working, error).type() !=
      std::filesystem::file_type::not_found) {
    opened = historyFile_.OpenFileQuietly(working);
    if (!opened) {
      const COleFileManager::OpenFailure failure = historyFile_.lastOpenFailure();
      // Held by another program or unreadable for now: the file stays as it is, and so does
      // the run on display.
      if (!failure.damaged) {
        reportHistoryFault(failure.message + "\nThis run was not recorded.");
        return;
      }
      // No history file any more: the user's file is kept under a new name, and the run starts
      // a new working file, rather than every later run being lost.
      const std::variant<std::string, int> aside = keepAside(working);
      if (const int* failed = std::get_if<int>(&aside)) {
        reportHistoryFault(failure.message + "\nIt cannot be kept under another name (" +
                           std::strerror(*failed) + "); this run was not recorded.");
        return;
      }
      reportHistoryFault(failure.message + "\nIt was kept as " + std::get<std::string>(aside) +
                         ", and a new history file was started with this run.");
      startedAnew = true;
    }
  }
  if (!opened) {
    QDir().mkpath(QFileInfo(QString::fromStdString(working)).path());
    if (!historyFile_.CreateFile(working)) {
      hideWaitWindow();
      return;
    }
  }
  CompoundElement* history = historyFile_.OpenSubStorage(kHistoryStorage);
  if (!history) history = historyFile_.CreateSubStorage(kHistoryStorage);
  if (!history) {
    historyFile_.CloseFile();
    failCommand(std::make_exception_ptr(CSerialException(5)), "");
    return;
  }
  // A file with more entries than the check lets through could not be read again.
  if (historyFile_.entryCount() + 1 > tavlo::kMaxCompoundEntries) {
    historyFile_.CloseFile();
    hideWaitWindow();
    showTunerMessage("The history file " + working +
                     " holds the most runs a history file may hold; this run was not recorded. "
                     "Save the history, then start a new one with File > New.");
    return;
  }
  // Two runs within one second: the later takes the next free second as its name (its label
  // keeps the real time), so neither replaces the other.
  int64_t number = t;
  while (history->child(std::to_string(number)))
    ++number;
  const std::string name = std::to_string(number);
  history->children.push_back({name, false, encodeRecord(record), {}});
  if (!historyFile_.Commit()) {
    historyFile_.CloseFile();
    hideWaitWindow();
    showTunerMessage("Error Creating Root Storage File");
    return;
  }
  historyFile_.CloseFile();
  if (startedAnew) {
    // The list follows the new working file; the user's file, if one was open, is not the
    // history of this file any more, so Save asks for a name.
    const bool was = std::exchange(listing_, true);
    historyList_->clear();
    listing_ = was;
    rememberFile("");
    setFileCaption("");
  }
  addEntry(labelText(record.label), name);
  selectEntry(historyList_->topLevelItem(historyList_->topLevelItemCount() - 1));
  hideWaitWindow();
  fitListColumn();
  modified_ = true;
}

void CTunerDlg::addEntry(const QString& label, const std::string& streamName) {
  auto* item = new QTreeWidgetItem({label});
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(0, kStreamNumberRole, static_cast<qlonglong>(streamNumber(streamName)));
  item->setData(0, kStreamNameRole, QString::fromStdString(streamName));
  item->setData(0, kLabelRole, label);
  const bool was = std::exchange(listing_, true);
  historyList_->addTopLevelItem(item);
  listing_ = was;
}

// --- Showing ---

void CTunerDlg::selectEntry(QTreeWidgetItem* item) {
  if (!item) return;
  historyList_->setCurrentItem(item);
  item->setSelected(true);
  historyList_->scrollToItem(item);
  historyList_->setFocus();
}

void CTunerDlg::showEntry(QTreeWidgetItem* item) {
  if (!item || listing_) return;
  if (!historyFile_.OpenFile(workingFilePath())) return;
  CompoundElement* history = openHistoryStorage();
  if (!history) return;
  const CompoundElement* stream =
      history->child(item->data(0, kStreamNameRole).toString().toStdString());
  if (!stream || stream->storage) {
    historyFile_.CloseFile();
    showTunerMessage(kOpenStreamError);
    return;
  }
  const std::optional<HistoryRecord> record = decodeRecord(stream->bytes);
  historyFile_.CloseFile();
  if (!record) {
    showTunerMessage(kIncorrectVersion);
    return;
  }
  showRecord(*record);
}

void CTunerDlg::showRecord(const HistoryRecord& record) {
  // The next run uses the shown run's settings; the profile keeps its own until the setup
  // dialog's OK.
  settings_.peakAcceleration = record.peakAcceleration;
  settings_.peakVelocity = record.peakVelocity;
  settings_.samples =
      std::clamp(record.samples, TunerSettings::kMinSamples, TunerSettings::kMaxSamples);
  settings_.positionOffset = record.positionOffset;
  settings_.autoScale = record.autoScale != 0;
  gains_ = record.gains;
  showGains();
  positionTexts_.clear();
  timeTexts_.clear();
  positionTexts_.reserve(record.pairs.size());
  timeTexts_.reserve(record.pairs.size());
  for (const SamplePair& pair : record.pairs) {
    positionTexts_.push_back(std::to_string(pair.position));
    timeTexts_.push_back(std::to_string(pair.time));
  }
  plot();
  hideWaitWindow();
}

// --- Loading ---

void CTunerDlg::loadHistoryFile(const std::string& chosen) {
  const std::string working = workingFilePath();
  const bool isWorking = chosen == working || sameFile(chosen, working);
  bool opened = false;
  if (isWorking) {
    // Never a copy of the working file onto itself, which would empty it.
    opened = QFileInfo::exists(QString::fromStdString(working)) && historyFile_.OpenFile(working);
  } else {
    // The working file is replaced only by a file that was read whole and found sound; one
    // that is not leaves the working file and the list as they were.
    QDir().mkpath(QFileInfo(QString::fromStdString(working)).path());
    if (!historyFile_.OpenCopyOf(chosen, working)) return;
    opened = true;
  }
  {
    const bool was = std::exchange(listing_, true);
    historyList_->clear();
    listing_ = was;
  }
  if (opened && historyFile_.HasElement(kHistoryStorage)) {
    CompoundElement* history = openHistoryStorage();
    if (!history) return;
    showWaitWindowForLongRun();
    rememberFile(isWorking ? std::string() : chosen);
    // Every run, in the order of their times.
    std::vector<const CompoundElement*> runs;
    runs.reserve(history->children.size());
    for (const CompoundElement& element : history->children)
      runs.push_back(&element);
    std::stable_sort(runs.begin(), runs.end(), [](const auto* a, const auto* b) {
      return streamNumber(a->name) < streamNumber(b->name);
    });
    historyList_->setUpdatesEnabled(false);
    for (const CompoundElement* run : runs) {
      const char* failure = nullptr;
      std::optional<std::string> label;
      if (run->storage)
        failure = kOpenStreamError;
      else if (!(label = decodeRecordLabel(run->bytes)))
        failure = kIncorrectVersion;
      if (failure) {
        historyList_->setUpdatesEnabled(true);
        historyFile_.CloseFile();
        hideWaitWindow();
        showTunerMessage(failure);
        return;
      }
      addEntry(labelText(*label), run->name);
    }
    historyList_->setUpdatesEnabled(true);
  } else {
    rememberFile(isWorking ? std::string() : chosen);
  }
  historyFile_.CloseFile();
  selectEntry(historyList_->topLevelItem(historyList_->topLevelItemCount() - 1));
  hideWaitWindow();
  modified_ = false;
  setFileCaption(isWorking ? std::string() : chosen);
}

void CTunerDlg::rememberFile(const std::string& file) {
  currentFile_ = file;
  link_.profile.setText(profile::kMruFile1, file);
}

void CTunerDlg::setFileCaption(const std::string& file) {
  setWindowTitle(
      file.empty() ? QString(kCaption)
                   : QString("%1 - [%2]").arg(kCaption, QString::fromStdString(fileNameOf(file))));
}

// --- File commands ---

std::optional<std::string> CTunerDlg::chooseHistoryFile(bool save) {
  tavlo::FileDialogRequest request;
  request.filter = kHistoryFilter;
  request.defaultExtension = "tnh";
  return save ? tavlo::uiServices()->saveFileName(request)
              : tavlo::uiServices()->openFileName(request);
}

void CTunerDlg::clearShownRun() {
  positionTexts_.clear();
  timeTexts_.clear();
  chartSetUp();
}

void CTunerDlg::OnNew() {
  positionTexts_.clear();
  timeTexts_.clear();
  {
    const bool was = std::exchange(listing_, true);
    historyList_->clear();
    listing_ = was;
  }
  chartSetUp();
  std::remove(workingFilePath().c_str());
  rememberFile("");
  setWindowTitle(kCaption);
}

bool CTunerDlg::saveChangesFirst() {
  if (!modified_ || historyList_->topLevelItemCount() == 0) return true;
  const std::string question = currentFile_.empty() ? std::string("Do you want to save changes?")
                                                    : "Save changes to " + currentFile_;
  switch (askTuner(question, tavlo::MessageButtons::YesNoCancel, tavlo::MessageIcon::Question)) {
    case tavlo::MessageAnswer::Yes:
      // Unsaved runs are only left once they are saved.
      return OnSave();
    case tavlo::MessageAnswer::No:
      return true;
    default:
      return false;
  }
}

void CTunerDlg::OnOpen() {
  if (!saveChangesFirst()) return;
  const std::optional<std::string> chosen = chooseHistoryFile(false);
  if (!chosen) return;
  loadHistoryFile(*chosen);
  fitListColumn();
}

bool CTunerDlg::saveTo(const std::string& target) {
  if (const std::optional<std::string> failure = copyWholeFile(workingFilePath(), target)) {
    showTunerMessage(*failure);
    return false;
  }
  rememberFile(target);
  setFileCaption(target);
  modified_ = false;
  return true;
}

bool CTunerDlg::OnSave() {
  if (currentFile_.empty()) return OnSaveAs();
  return saveTo(currentFile_);
}

bool CTunerDlg::OnSaveAs() {
  const std::optional<std::string> target = chooseHistoryFile(true);
  return target && saveTo(*target);
}

bool CTunerDlg::OnExit() {
  if (!saveChangesFirst()) return false;
  std::remove(workingFilePath().c_str());
  link_.profile.setNumber(profile::kWindowLeft, x());
  link_.profile.setNumber(profile::kWindowTop, y());
  link_.profile.setNumber(profile::kWindowWidth, width());
  link_.profile.setNumber(profile::kWindowHeight, height());
  return true;
}

void CTunerDlg::closeEvent(QCloseEvent* event) {
  if (!OnExit()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// --- History commands ---

void CTunerDlg::OnPrevious() {
  const int at = historyList_->indexOfTopLevelItem(historyList_->currentItem());
  if (at > 0) selectEntry(historyList_->topLevelItem(at - 1));
}

void CTunerDlg::OnNext() {
  const int at = historyList_->indexOfTopLevelItem(historyList_->currentItem());
  if (at >= 0 && at < historyList_->topLevelItemCount() - 1)
    selectEntry(historyList_->topLevelItem(at + 1));
}

void CTunerDlg::OnLast() {
  selectEntry(historyList_->topLevelItem(historyList_->topLevelItemCount() - 1));
}

void CTunerDlg::OnDelete() {
  QTreeWidgetItem* item = historyList_->currentItem();
  if (!item) return;
  const std::string working = workingFilePath();
  if (!QFileInfo::exists(QString::fromStdString(working)) || !historyFile_.OpenFile(working) ||
      !historyFile_.HasElement(kHistoryStorage)) {
    historyFile_.CloseFile();
    return;
  }
  CompoundElement* history = openHistoryStorage();
  if (!history) return;
  const std::string name = item->data(0, kStreamNameRole).toString().toStdString();
  if (history->child(name) && !historyFile_.DeleteElement(*history, name)) {
    historyFile_.CloseFile();
    showTunerMessage("Error Creating Root Storage File");
    return;
  }
  historyFile_.CloseFile();
  const int at = historyList_->indexOfTopLevelItem(item);
  {
    // No entry is current meanwhile, so the one selected next shows its record.
    const bool was = std::exchange(listing_, true);
    historyList_->setCurrentItem(nullptr);
    delete item;
    listing_ = was;
  }
  modified_ = true;
  const int left = historyList_->topLevelItemCount();
  if (left == 0)
    clearShownRun();
  else
    selectEntry(historyList_->topLevelItem(std::min(at, left - 1)));
  fitListColumn();
}

void CTunerDlg::OnDeleteAll() {
  std::remove(workingFilePath().c_str());
  positionTexts_.clear();
  timeTexts_.clear();
  chartSetUp();
  modified_ = true;
  {
    const bool was = std::exchange(listing_, true);
    historyList_->clear();
    listing_ = was;
  }
  fitListColumn();
}

void CTunerDlg::OnEdit() {
  QTreeWidgetItem* item = historyList_->currentItem();
  if (!item) return;
  historyList_->setFocus();
  historyList_->editItem(item, 0);
}

void CTunerDlg::onLabelEdited(QTreeWidgetItem* item) {
  if (listing_) return;
  const QString stored = item->data(0, kLabelRole).toString();
  const QString edited = item->text(0);
  if (edited == stored) return;
  const auto restore = [&] {
    const bool was = std::exchange(listing_, true);
    item->setText(0, stored);
    listing_ = was;
  };
  // An edit that leaves no text changes nothing.
  if (edited.isEmpty()) {
    restore();
    return;
  }
  if (!historyFile_.OpenFile(workingFilePath())) {
    restore();
    return;
  }
  CompoundElement* history = openHistoryStorage();
  if (!history) {
    restore();
    return;
  }
  CompoundElement* stream = history->child(item->data(0, kStreamNameRole).toString().toStdString());
  // Only the label changes: the stored run (its gains, settings and samples) is written back
  // from its own bytes, whatever the fields show now.
  std::optional<std::string> relabelled;
  if (stream && !stream->storage) relabelled = relabelRecord(stream->bytes, labelBytes(edited));
  if (!relabelled) {
    historyFile_.CloseFile();
    hideWaitWindow();
    restore();
    showTunerMessage(stream && !stream->storage ? kIncorrectVersion : kOpenStreamError);
    return;
  }
  stream->bytes = std::move(*relabelled);
  if (!historyFile_.Commit()) {
    historyFile_.CloseFile();
    restore();
    showTunerMessage("Error Creating Root Storage File");
    return;
  }
  historyFile_.CloseFile();
  {
    const bool was = std::exchange(listing_, true);
    item->setData(0, kLabelRole, edited);
    listing_ = was;
  }
  selectEntry(historyList_->topLevelItem(historyList_->topLevelItemCount() - 1));
  hideWaitWindow();
  modified_ = true;
  fitListColumn();
}

void CTunerDlg::fitListColumn() {
  historyList_->resizeColumnToContents(0);
  historyList_->setColumnWidth(0, std::max(historyList_->columnWidth(0), listBaseWidth_));
}

}  // namespace tuner
