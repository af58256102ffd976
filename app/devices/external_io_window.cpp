// The external I/O window: its controls, the point lists, the monitor, saving and discarding.
#include "app/devices/external_io_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/shell/qt_text.h"
#include "app/shell/state_settings.h"
#include "app/shell/tools.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "library/script/io_data_base.h"
#include "library/script/io_point.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
using shell::utf8;

// Edits the external I/O settings and point lists, and can show the live state of the points.
// Renames and count changes go straight into the library's live collections, and save() stores
// them; on closing, unload() reads the stored lists back, which drops what was not saved. Row r of
// the list stands for item r + 1 of the current type's collection, and both are changed together
// to keep that pairing. The list's signals are blocked during the window's own changes, because a
// change signal from an output row switches the real output.
constexpr const char* kWindowName = "EXTIO";
constexpr int kNameColumn = 0;
constexpr int kNumberColumn = 1;
// The largest int16_t, so a number that passes the range check survives the cast to that type.
constexpr int kLargestNumber = 32767;

// The cast gives null when the locator holds no object or one of another kind, and required()
// checks for that before a reference is handed out.
korrin::IIOData& ioData() {
  return shell::required(std::dynamic_pointer_cast<korrin::IIOData>(locator().ioData()));
}

// The live point collection of a type.
tavlo::Collection& pointsOf(int16_t type) {
  return shell::required(ioData().ios(type));
}

void warn(const std::string& text, const std::string& title = {}) {
  uiServices()->messageBox(text, title, MessageButtons::Ok, MessageIcon::Exclamation);
}

}  // namespace

// The in-place editor of the point names: a name is taken only when it passes the check, so a
// refused edit leaves the row and the point as they were.
class PointNameDelegate : public QStyledItemDelegate {
 public:
  // The window is the delegate's parent and so deletes it; the list itself doesn't take ownership
  // of a delegate.
  explicit PointNameDelegate(ExternalIOWindow& window)
      : QStyledItemDelegate(&window), window_(window) {}
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    const auto* box = qobject_cast<QLineEdit*>(editor);
    // The point is renamed first, and the row takes the text only on success. An editor that is
    // not a line edit is ignored.
    if (!box || !window_.renamePoint(index.row(), box->text())) return;
    // Without the block the new text would raise itemChanged, and rowChanged() would send the
    // output's tick to the module because of a mere rename.
    const QSignalBlocker blocker(model);
    model->setData(index, box->text(), Qt::EditRole);
  }

 private:
  ExternalIOWindow& window_;
};

// Apart from restoring the window state, load() catches nothing, so a failure to reach the I/O
// data leaves the constructor and no dialog is made.
ExternalIOWindow::ExternalIOWindow(QWidget* owner) : QDialog(owner) {
  setObjectName("frmExternalIO");
  buildControls();
  load();
}

// Covers a dialog deleted without passing through done(); after done() the call has no effect.
ExternalIOWindow::~ExternalIOWindow() {
  unload();
}

// --- Building ---

void ExternalIOWindow::buildControls() {
  setWindowTitle("Configure External Device IO");
  auto lineEdit = [](const QString& name) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    return box;
  };
  cmdNetedit_ = pushButton("Launch Netedit Tool", "cmdNetedit");
  cmdNetedit_->setToolTip("Configure IP address on connected EBC Module");
  lblIPAddress_ = new QLabel("IP Address");
  lblIPAddress_->setObjectName("lblIPAddress");
  txtIP_ = lineEdit("txtIP");
  txtIOInputBlocks_ = lineEdit("txtIOInputBlocks");
  txtIOOutputBlocks_ = lineEdit("txtIOOutputBlocks");
  auto* device = new QGroupBox("Device Configuration");
  auto* deviceGrid = new QGridLayout(device);
  deviceGrid->addWidget(cmdNetedit_, 0, 0, 1, 2);
  deviceGrid->addWidget(lblIPAddress_, 1, 0);
  deviceGrid->addWidget(txtIP_, 1, 1);
  deviceGrid->addWidget(new QLabel("Input Blocks (nearest to power)"), 2, 0);
  deviceGrid->addWidget(txtIOInputBlocks_, 2, 1);
  deviceGrid->addWidget(new QLabel("Output Blocks (chained to input blocks)"), 3, 0);
  deviceGrid->addWidget(txtIOOutputBlocks_, 3, 1);

  cmbIO_ = new QComboBox;
  cmbIO_->setObjectName("cmbIO");
  lblIONumber_ = new QLabel("Enter number of");
  lblIONumber_->setObjectName("lblIONumber");
  txtIONumber_ = lineEdit("txtIONumber");
  chkMonitorIO_ = new QCheckBox("Monitor IO");
  chkMonitorIO_->setObjectName("chkMonitorIO");
  ioList_ = new QTreeWidget;
  ioList_->setObjectName("ioList");
  ioList_->setRootIsDecorated(false);
  ioList_->setHeaderLabels({"Name", "Number"});
  ioList_->header()->resizeSection(kNameColumn, 220);
  // These triggers work only on rows flagged as editable, which fillRows() and setPointCount() do
  // for each row they create.
  ioList_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
  ioList_->setItemDelegateForColumn(kNameColumn, new PointNameDelegate(*this));
  ioList_->setMinimumSize(340, 240);
  cmdOK_ = pushButton("Save Changes", "cmdOK");
  cmdCancel_ = pushButton("Discard changes", "cmdCancel");
  auto* points = new QGroupBox("IO Configuration");
  auto* pointsGrid = new QGridLayout(points);
  pointsGrid->addWidget(new QLabel("Configure"), 0, 0);
  pointsGrid->addWidget(cmbIO_, 0, 1);
  pointsGrid->addWidget(lblIONumber_, 1, 0);
  pointsGrid->addWidget(txtIONumber_, 1, 1);
  pointsGrid->addWidget(chkMonitorIO_, 2, 0, 1, 2);
  pointsGrid->addWidget(ioList_, 3, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  pointsGrid->addLayout(buttons, 4, 0, 1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(device);
  layout->addWidget(points);

  tmrIO_ = new QTimer(this);
  tmrIO_->setObjectName("tmrIO");

  connect(cmbIO_, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
  // The count takes effect on Enter. Merely leaving the box changes no points.
  connect(txtIONumber_, &QLineEdit::returnPressed, this, [this] { setPointCount(); });
  // Every change of the box, also the type change's untick, starts or stops the monitor.
  connect(chkMonitorIO_, &QCheckBox::toggled, this, [this](bool on) { monitorToggled(on); });
  connect(ioList_, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { rowChanged(item); });
  connect(tmrIO_, &QTimer::timeout, this, [this] { monitorTick(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { save(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { discard(); });
  connect(cmdNetedit_, &QPushButton::clicked, this, [this] { launchNetEdit(); });
}

// --- Loading and unloading ---

void ExternalIOWindow::load() {
  korrin::IIOData& io = ioData();
  const auto names = io.ioTypeNames();
  {
    // The first added item would otherwise move the index from -1 to 0 and run typeChanged()
    // during the filling.
    const QSignalBlocker blocker(cmbIO_);
    // Entry 0 of the names is skipped, so that names[1] lands at combo index 0 and currentType()
    // gets the type back as index + 1.
    for (size_t type = 1; type < names.size(); ++type)
      cmbIO_->addItem(qtText(names[type]));
  }
  cmbIO_->setCurrentIndex(0);
  // The index is already 0 by now and setCurrentIndex(0) sends no signal, so the first list is
  // filled by a direct call.
  typeChanged();
  txtIP_->setText(qtText(io.ioIP()));
  txtIOInputBlocks_->setText(QString::number(io.ioInBlocks()));
  txtIOOutputBlocks_->setText(QString::number(io.ioOutBlocks()));
  // Sets the period without starting the timer; ticking the monitor box does that.
  tmrIO_->setInterval(kMonitorPeriodMs);
  // Without a device only monitoring is disabled. The point lists and the settings can still be
  // edited and saved.
  if (!io.externalDeviceFound()) {
    chkMonitorIO_->setEnabled(false);
    lblIPAddress_->setStyleSheet("color: rgb(255, 0, 0);");
    lblIPAddress_->setText("IP Address (invalid)");
  }
  // A window position that can't be restored is no reason to refuse the dialog, so the failure is
  // just logged.
  try {
    shell::restoreWindowState(kWindowName, *this);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::WARNING, "Can't restore the window state of " +
                                                    std::string(kWindowName) + " -> " +
                                                    tavlo::descriptionOf(failure));
  }
}

// accept() and reject() both end here, Escape included, so the timer is stopped and the lists are
// read back before the dialog reports its result.
void ExternalIOWindow::done(int result) {
  unload();
  QDialog::done(result);
}

void ExternalIOWindow::unload() {
  // A normal close comes here from done() and again from the destructor; the flag keeps the second
  // pass from reading the lists and saving the window state again.
  if (unloaded_) return;
  unloaded_ = true;
  tmrIO_->stop();
  try {
    // Replaces the live lists with the stored ones. After a discard this undoes renames and count
    // changes; after a save it runs on lists that were stored just before.
    ioData().loadIOs();
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't read the external IOs back -> " + tavlo::descriptionOf(failure));
  }
  shell::saveWindowState(kWindowName, *this);
}

// --- Point types and lists ---

int16_t ExternalIOWindow::currentType() const {
  return static_cast<int16_t>(cmbIO_->currentIndex() + 1);
}

void ExternalIOWindow::typeChanged() {
  // Unticking comes first: it stops the timer and paints the old rows black before the list is
  // rebuilt for the new type.
  chkMonitorIO_->setChecked(false);
  const bool outputs = currentType() == korrin::IOTypes::DIGITAL_OUTPUT;
  lblIONumber_->setText(outputs ? "Number of Digital Outputs" : "Number of Digital Inputs");
  fillRows();
}

// Rebuilds the list in collection order, which the row-to-point arithmetic of the other methods
// depends on. Output ticks start unchecked whatever the real state, until the monitor reads it.
void ExternalIOWindow::fillRows() {
  const tavlo::Collection& points = pointsOf(currentType());
  const bool outputs = currentType() == korrin::IOTypes::DIGITAL_OUTPUT;
  txtIONumber_->setText(QString::number(points.count()));
  // Setting flags and check states raises itemChanged, which would reach rowChanged() and switch
  // each listed output off.
  const QSignalBlocker blocker(ioList_);
  ioList_->clear();
  for (const tavlo::Variant& entry : points) {
    const auto& point = shell::required(entry.toObjectOf<korrin::IO>());
    auto* row =
        new QTreeWidgetItem(ioList_, {qtText(point.name()), QString::number(point.number())});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    if (outputs) {
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(kNameColumn, Qt::Unchecked);
    }
  }
  // An empty list has no item 0 to scroll to.
  if (ioList_->topLevelItemCount() > 0) ioList_->scrollToItem(ioList_->topLevelItem(0));
}

// Blanks around the number are allowed. "12" gives 12, while an empty box, "1.5", "-1" and "32768"
// each give a warning that names the field, and nullopt.
std::optional<int16_t> ExternalIOWindow::wholeNumber(const QLineEdit& box, const QString& field) {
  bool ok = false;
  const int value = box.text().trimmed().toInt(&ok);
  if (ok && value >= 0 && value <= kLargestNumber) return static_cast<int16_t>(value);
  warn(utf8(field) + " must be a whole number from 0 to " + std::to_string(kLargestNumber) + ".");
  return std::nullopt;
}

// Brings the live collection and the visible list to the typed count in step. Existing points
// below the count keep their names and numbers, and nothing is stored until save().
void ExternalIOWindow::setPointCount() {
  const std::optional<int16_t> wanted = wholeNumber(*txtIONumber_, lblIONumber_->text());
  if (!wanted) return;
  const int16_t type = currentType();
  tavlo::Collection& points = pointsOf(type);
  const int n = *wanted;
  const int rows = ioList_->topLevelItemCount();
  const QSignalBlocker blocker(ioList_);
  if (n <= rows) {
    // The points above n are dropped from the end.
    for (int i = rows; i > n; --i) {
      // With 5 rows and n = 3, i runs 5, 4: row index 4 goes with item 5, then row 3 with item 4.
      // Working from the end keeps the remaining indices valid. A taken item belongs to the
      // caller, hence the delete. When n equals the row count, nothing happens.
      delete ioList_->takeTopLevelItem(i - 1);
      points.remove(i);
    }
  } else {
    const bool outputs = type == korrin::IOTypes::DIGITAL_OUTPUT;
    // With 2 input rows and n = 4 this adds EBC_IN3 and EBC_IN4, numbered 3 and 4. The number
    // equals the place in the list.
    for (int i = rows + 1; i <= n; ++i) {
      auto point = korrin::IO::create();
      point->setName((outputs ? "EBC_OUT" : "EBC_IN") + std::to_string(i));
      point->setIoType(type);
      point->setNumber(static_cast<int16_t>(i));
      auto* row =
          new QTreeWidgetItem(ioList_, {qtText(point->name()), QString::number(point->number())});
      row->setFlags(row->flags() | Qt::ItemIsEditable);
      if (outputs) {
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(kNameColumn, Qt::Unchecked);
      }
      points.add(tavlo::Variant(point));
    }
  }
  ioList_->viewport()->update();
}

// Called by the delegate before the row changes; false tells it to leave the old text. Exceptions
// end here as a warning, because the call comes from inside Qt's editor handling, which must not
// be unwound.
bool ExternalIOWindow::renamePoint(int row, const QString& typed) {
  try {
    const std::string name = utf8(typed);
    if (!utils().isValidVariableName(utf8(typed.trimmed()))) {
      warn("IO name is invalid.");
      return false;
    }
    shell::required(pointsOf(currentType()).itemAs<korrin::IO>(row + 1)).setName(name);
    return true;
  } catch (const std::exception& failure) {
    warn("Can't rename the IO -> " + tavlo::descriptionOf(failure));
    return false;
  }
}

// Only the user's ticks reach here: the window's own changes of the list block its signals.
void ExternalIOWindow::rowChanged(QTreeWidgetItem* item) {
  // Input rows carry no tick and have nothing to switch.
  if (currentType() != korrin::IOTypes::DIGITAL_OUTPUT) return;
  const int row = ioList_->indexOfTopLevelItem(item);
  if (row < 0) return;
  try {
    // The output is addressed by its place in the list, so row 0 switches output 1.
    ioData().setOutputState(static_cast<int16_t>(row + 1),
                            item->checkState(kNameColumn) == Qt::Checked);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't switch the output -> " + tavlo::descriptionOf(failure));
  }
}

// --- The monitor ---

void ExternalIOWindow::monitorToggled(bool on) {
  try {
    if (on) {
      // The first reading comes one period later, not at once.
      tmrIO_->start();
    } else {
      tmrIO_->stop();
      // Black takes away the last green or red, which would otherwise look like a current state.
      paintRows(Qt::black);
    }
  } catch (const std::exception& failure) {
    const std::string text = "Can't monitor external IO's -> " + tavlo::descriptionOf(failure);
    warn(text, "External IO Monitor Error");
    shell::windowLog(korrin::LogLevel::Error, text);
  }
}

// A colour change also raises itemChanged, so without the block repainting an output list would
// send every row's tick to the module.
void ExternalIOWindow::paintRows(const QColor& color) {
  const QSignalBlocker blocker(ioList_);
  for (int i = 0; i < ioList_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = ioList_->topLevelItem(i);
    row->setForeground(kNameColumn, color);
    row->setForeground(kNumberColumn, color);
  }
}

void ExternalIOWindow::monitorTick() {
  try {
    korrin::IIOData& io = ioData();
    const int16_t type = currentType();
    const tavlo::Collection& points = pointsOf(type);
    const int count = points.count();
    // Rows and points are paired by index, and a row that doesn't exist would come back as a null
    // pointer below. When the counts differ, the tick is skipped.
    if (count != ioList_->topLevelItemCount()) return;
    txtIONumber_->setText(QString::number(count));
    const bool outputs = type == korrin::IOTypes::DIGITAL_OUTPUT;
    // The marks set here only show the module's states: no output is switched by them.
    const QSignalBlocker blocker(ioList_);
    for (int n = 1; n <= count; ++n) {
      const auto number = static_cast<int16_t>(n);
      // Outputs are read back from the I/O data too, so a tick the user set is corrected here if
      // the state read differs.
      const bool on = outputs ? io.getOutputState(number) : io.getInputState(number);
      QTreeWidgetItem* row = ioList_->topLevelItem(n - 1);
      // Green stands for on, red for off.
      const QColor color = on ? QColor(0, 255, 0) : QColor(255, 0, 0);
      row->setForeground(kNameColumn, color);
      row->setForeground(kNumberColumn, color);
      if (outputs) row->setCheckState(kNameColumn, on ? Qt::Checked : Qt::Unchecked);
    }
    ioList_->viewport()->update();
  } catch (const std::exception& failure) {
    // A failing read would fail every tick: the monitor stops and says why once.
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't monitor external IO's -> " + tavlo::descriptionOf(failure));
    // Unticking raises toggled, and monitorToggled(false) then stops the timer and paints the rows
    // black.
    chkMonitorIO_->setChecked(false);
  }
}

// --- Saving and discarding ---

void ExternalIOWindow::save() {
  // Both block counts are checked before anything is changed, so a bad output count doesn't leave
  // a new address or input count behind.
  const std::optional<int16_t> inBlocks =
      wholeNumber(*txtIOInputBlocks_, "Input Blocks (nearest to power)");
  if (!inBlocks) return;
  const std::optional<int16_t> outBlocks =
      wholeNumber(*txtIOOutputBlocks_, "Output Blocks (chained to input blocks)");
  if (!outBlocks) return;
  try {
    korrin::IIOData& io = ioData();
    korrin::Configuration& settings = configuration();
    const std::string ip = utf8(txtIP_->text());
    // Compared before setIoIP() overwrites the old address; afterwards the two would be equal and
    // the notice would not appear.
    if (io.ioIP() != ip)
      warn("Any change in IP address will not be effective till application is restarted.",
           "Restart application");
    // Each value is stored after the one before it; a failure stops there and keeps the window.
    std::optional<std::string> failure;
    io.setIoIP(ip);
    // An empty result means success, and a text is the reason for the failure. The later steps run
    // only while it is empty.
    failure = settings.storeConfigValueReporting("ioIP", ip);
    if (!failure) {
      io.setIoInBlocks(*inBlocks);
      failure = settings.storeConfigValueReporting("ioInBlocks", utf8(txtIOInputBlocks_->text()));
    }
    if (!failure) {
      io.setIoOutBlocks(*outBlocks);
      failure = settings.storeConfigValueReporting("ioOutBlocks", utf8(txtIOOutputBlocks_->text()));
    }
    if (!failure) {
      // This type reports a failed save as text. For other implementations saveIOs() returns
      // nothing used here, so a failure shows only if it throws, and the handler below catches
      // that.
      if (auto* stored = dynamic_cast<korrin::IODataBase*>(&io))
        failure = stored->saveIOsReporting();
      else
        io.saveIOs();
    }
    if (failure) {
      // What was stored before the failing step stays stored: if ioInBlocks fails, the new ioIP is
      // already in the settings.
      warn("Can't save the external IO settings -> " + *failure);
      return;
    }
  } catch (const std::exception& failure) {
    warn("Can't save the external IO settings -> " + tavlo::descriptionOf(failure));
    return;
  }
  // Hidden first, so the window is off the screen while accept() runs done() and unload() reads
  // the lists back.
  hide();
  accept();
}

// Restores nothing itself: reject() leads through done() to unload(), which reloads the stored
// lists. An output already switched by a tick is not switched back here.
void ExternalIOWindow::discard() {
  hide();
  reject();
}

// A launch failure goes to the log without a message box, and the dialog stays open.
void ExternalIOWindow::launchNetEdit() {
  try {
    shell::required(shell::shellState().tools).launchTool(shell::ToolIDs::NETEDIT_TOOL);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't launch the network tool -> " + tavlo::descriptionOf(failure));
  }
}

}  // namespace tavlo::devices
