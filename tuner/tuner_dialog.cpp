// The main dialog: its controls and menus, its commands and their workers.
#include "tuner/tuner_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tuner/field_check.h"
#include "tuner/serial_exception.h"
#include "tuner/tuner_chart.h"
#include "tuner/tuner_messages.h"
#include "tuner/tuner_setup_dialog.h"
#include "tuner/tuner_windows.h"
#include "tuner/tuning_run.h"

namespace tuner {
namespace {

// Starts with a line break because failCommand appends it directly to the error's text.
constexpr const char* kConnectionHint = "\nCheck the connections to the motor(s).";
constexpr const char* kRunHint =
    "\nCheck the connections to the motor(s), or try a lower tuning baudrate in setup dialog "
    "box.";
constexpr const char* kNotForAllMotors = "Command not possible to execute for all motors.";
// Both the entry's text and what allSelected compares with, so the two cannot drift apart.
constexpr const char* kAllMotors = "all";
constexpr const char* kUnknownMotor = "unknown";

// The error's own text; empty when it gives none.
std::string errorText(std::exception_ptr error) {
  // Throwing the error again brings back its type. The serial error has a handler of its own
  // because its text comes from GetErrorMessage and not from what.
  try {
    std::rethrow_exception(error);
  } catch (const CSerialException& e) {
    return e.GetErrorMessage();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // failCommand puts "Unknown Exception." in place of the empty text.
    return {};
  }
}

QPushButton* commandButton(const char* text, const char* name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  // The fields take Enter for themselves: no button presses itself.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

// The settings are loaded before anything is built, because the chart is set up from them. The
// menus come after the controls, whose layout takes the menu bar and whose Setup button they
// connect.
CTunerDlg::CTunerDlg(const TunerLink& link, QWidget* parent)
    : QDialog(parent), link_(link), handover_(link.device, link.limits) {
  setObjectName("tunerDialog");
  setWindowTitle(kCaption);
  setWindowIcon(tunerIcon());
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  settings_.load(link_.profile);
  buildControls();
  buildMenus();
  waitWindow_ = new WaitWindow(this);
  fillUnknownMotor();
  showGains();
  chartSetUp();
  // At least 900 by 480, more where the controls need it. On a first start OnInitDialog stores
  // this size as the window's minimum.
  resize(sizeHint().expandedTo(QSize(900, 480)));
  const std::optional<int32_t> minWidth = link_.profile.number(profile::kWindowMinWidth);
  const std::optional<int32_t> minHeight = link_.profile.number(profile::kWindowMinHeight);
  if (minWidth && minHeight) setMinimumSize(*minWidth, *minHeight);
}

CTunerDlg::~CTunerDlg() = default;

void CTunerDlg::buildControls() {
  auto* motorLabel = new QLabel("Address m&otor:");
  motorCombo_ = new QComboBox;
  motorCombo_->setObjectName("motorCombo");
  motorCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  motorCombo_->setMinimumContentsLength(16);
  motorLabel->setBuddy(motorCombo_);
  // activated comes only from a choice by the user, not from setCurrentIndex. So filling the
  // selector neither changes the stored default motor nor reads gains.
  connect(motorCombo_, &QComboBox::activated, this, [this](int index) { onMotorActivated(index); });
  auto* motorRow = new QHBoxLayout;
  motorRow->addWidget(motorLabel);
  motorRow->addWidget(motorCombo_, 1);

  auto* gainsBox = new QGroupBox("Tuning Values");
  auto* gainsGrid = new QGridLayout(gainsBox);
  for (size_t i = 0; i < kGainFields.size(); ++i) {
    auto* label = new QLabel(kGainFields[i].label);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString("edit") + kGainFields[i].name);
    edit->setMaximumWidth(110);
    label->setBuddy(edit);
    gainsGrid->addWidget(label, static_cast<int>(i), 0, Qt::AlignRight);
    gainsGrid->addWidget(edit, static_cast<int>(i), 1);
    // The same index serves kGainFields, gainEdits_ and gains_; showGains and takeOverGains rely
    // on that.
    gainEdits_[i] = edit;
  }

  auto* historyLabel = new QLabel("&Chart History");
  historyList_ = new QTreeWidget;
  historyList_->setObjectName("historyList");
  historyList_->setColumnCount(1);
  historyList_->setHeaderHidden(true);
  historyList_->setRootIsDecorated(false);
  historyList_->setSelectionMode(QAbstractItemView::SingleSelection);
  historyList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  historyList_->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
  historyLabel->setBuddy(historyList_);
  // The pointer can be null, when no entry is current.
  connect(historyList_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { showEntry(current); });
  // Qt sends this for changes made by code as well as for a label edited by the user.
  connect(historyList_, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { onLabelEdited(item); });
  connect(historyList_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

  setupButton_ = commandButton("Set&up...", "setupButton");
  // Initialize and Set Tuning also work with "all" selected and are not switched off, so their
  // buttons need no member. Get Tuning and Run Tuner are kept for enableMotorButtons.
  auto* initButton = commandButton("Initiali&ze", "initializeButton");
  getButton_ = commandButton("Get Tu&ning", "getTuningButton");
  auto* setButton = commandButton("Set &Tuning", "setTuningButton");
  runButton_ = commandButton("&Run Tuner", "runTunerButton");
  connect(initButton, &QPushButton::clicked, this, [this] { OnInitialize(); });
  connect(getButton_, &QPushButton::clicked, this, [this] { OnGetTuning(); });
  connect(setButton, &QPushButton::clicked, this, [this] { OnSetTuning(); });
  connect(runButton_, &QPushButton::clicked, this, [this] { OnRunTuner(); });
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {setupButton_, initButton, getButton_, setButton, runButton_})
    buttons->addWidget(button);
  buttons->addStretch();
  auto* historyRow = new QHBoxLayout;
  historyRow->addWidget(historyList_, 1);
  historyRow->addLayout(buttons);

  auto* left = new QVBoxLayout;
  left->addLayout(motorRow);
  left->addWidget(gainsBox);
  left->addWidget(historyLabel);
  left->addLayout(historyRow, 1);

  chart_ = new TunerChart;
  chart_->setMinimumSize(240, 180);
  // Set on the dialog, this layout makes the widgets in its nested layouts children of the dialog,
  // which then deletes them. That is why they were created without a parent.
  auto* main = new QHBoxLayout(this);
  main->addLayout(left);
  main->addWidget(chart_, 1);
}

void CTunerDlg::buildMenus() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName("menuBar");
  // Needs the layout made by buildControls; before that layout() is null.
  layout()->setMenuBar(bar);
  const auto entry = [](QMenu* menu, const char* text, const char* name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
  };

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("fileMenu");
  newAction_ = entry(file, "&New", "newAction");
  openAction_ = entry(file, "&Open...", "openAction");
  saveAction_ = entry(file, "&Save", "saveAction");
  saveAsAction_ = entry(file, "Save &As...", "saveAsAction");
  file->addSeparator();
  QAction* exitAction = entry(file, "E&xit", "exitAction");
  connect(newAction_, &QAction::triggered, this, [this] { OnNew(); });
  connect(openAction_, &QAction::triggered, this, [this] { OnOpen(); });
  connect(saveAction_, &QAction::triggered, this, [this] { OnSave(); });
  connect(saveAsAction_, &QAction::triggered, this, [this] { OnSaveAs(); });
  // Closing the window asks as Exit does.
  connect(exitAction, &QAction::triggered, this, &QDialog::close);

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("editMenu");
  copyAction_ = entry(edit, "&Copy", "copyAction");
  connect(copyAction_, &QAction::triggered, this, [this] { OnCopy(); });

  QMenu* history = bar->addMenu("Histor&y");
  history->setObjectName("historyMenu");
  previousAction_ = entry(history, "&Previous", "previousAction");
  nextAction_ = entry(history, "&Next", "nextAction");
  lastAction_ = entry(history, "&Last", "lastAction");
  history->addSeparator();
  deleteAction_ = entry(history, "&Delete", "deleteAction");
  deleteAllAction_ = entry(history, "Delete &All", "deleteAllAction");
  history->addSeparator();
  editAction_ = entry(history, "&Edit...", "editAction");
  connect(previousAction_, &QAction::triggered, this, [this] { OnPrevious(); });
  connect(nextAction_, &QAction::triggered, this, [this] { OnNext(); });
  connect(lastAction_, &QAction::triggered, this, [this] { OnLast(); });
  connect(deleteAction_, &QAction::triggered, this, [this] { OnDelete(); });
  connect(deleteAllAction_, &QAction::triggered, this, [this] { OnDeleteAll(); });
  connect(editAction_, &QAction::triggered, this, [this] { OnEdit(); });

  QMenu* motor = bar->addMenu("&Motor");
  motor->setObjectName("motorMenu");
  setupAction_ = entry(motor, "&Tuner Setup...", "setupAction");
  motor->addSeparator();
  // Kept in a local variable, as for Set Tuning Values: updateMenuStates does not touch these two.
  QAction* initAction = entry(motor, "&Initialize Daisy Chain", "initializeAction");
  motor->addSeparator();
  getAction_ = entry(motor, "&Get Tuning Values", "getTuningAction");
  motor->addSeparator();
  QAction* setAction = entry(motor, "&Set Tuning Values", "setTuningAction");
  motor->addSeparator();
  runAction_ = entry(motor, "&Run Tuner", "runTunerAction");
  connect(initAction, &QAction::triggered, this, [this] { OnInitialize(); });
  connect(getAction_, &QAction::triggered, this, [this] { OnGetTuning(); });
  connect(setAction, &QAction::triggered, this, [this] { OnSetTuning(); });
  connect(runAction_, &QAction::triggered, this, [this] { OnRunTuner(); });

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("helpMenu");
  QAction* contents = entry(help, "&Contents", "contentsAction");
  help->addSeparator();
  QAction* about = entry(help, "&About...", "aboutAction");
  connect(contents, &QAction::triggered, this, [this] { OnHelpContents(); });
  connect(about, &QAction::triggered, this, [this] { OnAbout(); });

  connect(setupAction_, &QAction::triggered, this, [this] { OnSetup(); });
  connect(setupButton_, &QPushButton::clicked, this, [this] { OnSetup(); });

  // The states are worked out each time a menu opens, so code that changes the list or the motor
  // does not have to update the menus.
  for (QMenu* menu : {file, edit, history, motor, help})
    connect(menu, &QMenu::aboutToShow, this, [this] { updateMenuStates(); });
}

void CTunerDlg::updateMenuStates() {
  const int entries = historyList_->topLevelItemCount();
  for (QAction* action :
       {saveAction_, saveAsAction_, copyAction_, deleteAction_, deleteAllAction_, editAction_})
    action->setEnabled(entries > 0);
  // With a single entry there is no other one to go to, so these need two.
  for (QAction* action : {previousAction_, nextAction_, lastAction_})
    action->setEnabled(entries >= 2);
  const bool all = allSelected();
  // Follows the same rule as enableMotorButtons does for the buttons; a change to one belongs in
  // the other.
  getAction_->setEnabled(!all);
  runAction_->setEnabled(!all);
}

void CTunerDlg::keyPressEvent(QKeyEvent* event) {
  // Escape does not end the main window, and Enter in a field presses no button.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    // Accepting without passing the key on keeps it from QDialog, which would close on Escape and
    // press a default button on Enter.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// --- Motor selector ---

int32_t CTunerDlg::selectedAddress() const {
  // The index is the address: InitChain puts "all" at 0 and motor n at n. An empty selector has
  // index -1, which becomes 0.
  return std::max(motorCombo_->currentIndex(), 0);
}

bool CTunerDlg::allSelected() const {
  // Goes by the text and not the index, because "unknown" also stands at 0 and must leave Get
  // Tuning and Run Tuner enabled.
  return motorCombo_->currentText().compare(kAllMotors, Qt::CaseInsensitive) == 0;
}

void CTunerDlg::fillUnknownMotor() {
  motorCombo_->clear();
  motorCombo_->addItem(kUnknownMotor);
  motorCombo_->setCurrentIndex(0);
  // Kept in step by hand, since setCurrentIndex does not lead to onMotorActivated.
  selectedIndex_ = 0;
}

void CTunerDlg::enableMotorButtons() {
  const bool all = allSelected();
  getButton_->setEnabled(!all);
  runButton_->setEnabled(!all);
}

void CTunerDlg::onMotorActivated(int index) {
  // Choosing the entry that is already selected also sends the signal; without this it would read
  // the gains again.
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  // Stored as the address, so InitChain selects this motor next time; 0 stands for "all".
  link_.profile.setNumber(profile::kDefaultMotor, index);
  enableMotorButtons();
  if (!settings_.autoGettuning || allSelected()) return;
  try {
    ReadGains();
  } catch (...) {
    showTunerMessage(errorText(std::current_exception()));
  }
}

bool CTunerDlg::refusedForAllMotors() {
  // Index 0 of a list with more entries is "all". The lone "unknown" entry has index 0 too but
  // passes, so a command can be tried with address 0 before the chain is initialized.
  if (motorCombo_->currentIndex() != 0 || motorCombo_->count() <= 1) return false;
  showTunerMessage(kNotForAllMotors);
  return true;
}

// --- Gains ---

bool CTunerDlg::takeOverGains() {
  // A copy takes the checked values, and each good one goes to gains_ at once. When the third
  // field is refused, the first two are therefore already taken over and the rest keep their old
  // values.
  Gains taken = gains_;
  for (size_t i = 0; i < kGainFields.size(); ++i) {
    if (!takeOverWholeNumber(*gainEdits_[i], kGainFields[i].minimum, kGainFields[i].maximum,
                             taken[i]))
      return false;
    gains_[i] = taken[i];
  }
  return true;
}

void CTunerDlg::showGains() {
  for (size_t i = 0; i < kGainFields.size(); ++i)
    gainEdits_[i]->setText(wholeNumberText(gains_[i]));
}

// --- Wait window and failures ---

void CTunerDlg::showWaitWindowForLongRun() {
  // Only a run of more than kQuickSamples samples brings up the wait window; exactly that many
  // does not.
  if (settings_.samples > kQuickSamples) waitWindow_->showCentred();
}

void CTunerDlg::hideWaitWindow() {
  waitWindow_->hide();
}

// The common end of a failed command. The wait window goes first, so that it does not stand beside
// the message, and the port's hand-over resumes last. A silent chain gives "Communications
// timeout." followed by the hint. initializeChainAtStart also comes here, without having suspended
// the hand-over.
void CTunerDlg::failCommand(std::exception_ptr error, const char* hint) {
  hideWaitWindow();
  const std::string text = errorText(error);
  showTunerMessage((text.empty() ? std::string("Unknown Exception.") : text) + hint);
  handover_.resume();
}

// --- Workers ---

void CTunerDlg::ReadGains() {
  // The interface belongs to this call alone and is destroyed on return or when an error is
  // thrown. Errors go to the caller, which reports them.
  const std::unique_ptr<CDrivonInterface> drivon = link_.makeInterface();
  drivon->Open(settings_.portName);
  drivon->SetAddress(selectedAddress());
  GainTexts texts;
  // Reads into a local map first: if this throws, gains_ and the fields still show the old values.
  drivon->ReadAllGains(texts);
  for (size_t i = 0; i < kGainFields.size(); ++i)
    gains_[i] = numberAtStart(texts[kGainFields[i].name]);
  showGains();
}

bool CTunerDlg::WriteGains() {
  const std::unique_ptr<CDrivonInterface> drivon = link_.makeInterface();
  drivon->Open(settings_.portName);
  drivon->SetAddress(selectedAddress());
  // A refused field means nothing is written to the motor. False tells OnSetTuning to leave out
  // its message of success.
  if (!takeOverGains()) {
    hideWaitWindow();
    drivon->Close();
    handover_.resume();
    return false;
  }
  GainTexts texts;
  // Sends every gain, changed or not, as decimal text under its name in kGainFields, the same key
  // ReadGains looks up.
  for (size_t i = 0; i < kGainFields.size(); ++i)
    texts[kGainFields[i].name] = std::to_string(gains_[i]);
  drivon->WriteAllGains(texts);
  return true;
}

void CTunerDlg::InitChain() {
  const std::unique_ptr<CDrivonInterface> drivon = link_.makeInterface();
  drivon->Open(settings_.portName);
  // Cleared only after the port has opened, so a port that cannot be opened leaves the previous
  // list standing.
  motorCombo_->clear();
  std::vector<std::string> replies;
  int32_t found = 0;
  try {
    found = drivon->InitDaisyChain(replies, settings_.maxMotors);
  } catch (...) {
    // The chain is not initialized: the selector says so rather than staying empty, which
    // would address the motors with no valid address.
    fillUnknownMotor();
    throw;
  }
  // Must be the first entry, since selectedAddress takes the index as the address. Two motors give
  // "all", "#1  24576/416" and "#2  24576/416" when both reply 24576/416; the reply of motor i is
  // replies[i - 1].
  motorCombo_->addItem(kAllMotors);
  for (int32_t i = 1; i <= found; ++i)
    motorCombo_->addItem(QStringLiteral("#%1  %2").arg(i).arg(
        QString::fromLatin1(replies[static_cast<size_t>(i - 1)])));
  // With two motors found, a stored 2 selects motor 2, a stored 5 falls back to motor 1 and a
  // stored 0 selects "all". With three motors a stored 5 selects "all", because the fallback to
  // motor 1 is for a chain of two.
  const int32_t preferred = link_.profile.number(profile::kDefaultMotor, 1);
  int32_t entry = 0;
  if (preferred > 0 && preferred <= found)
    entry = preferred;
  else if (found == 2 && preferred != 0)
    entry = 1;
  // This does not send activated, so a fallback is not written over the user's stored motor.
  motorCombo_->setCurrentIndex(entry);
  selectedIndex_ = entry;
  // Closed here because ReadGains opens the same port through an interface of its own.
  drivon->Close();
  if (settings_.autoGettuning) ReadGains();
}

// --- Commands ---

void CTunerDlg::OnInitialize() {
  showWaitWindowForLongRun();
  try {
    // The hand-over is suspended before InitChain opens the port, and resumed on both ways out:
    // below, or in failCommand.
    handover_.suspend(settings_.portName);
    InitChain();
  } catch (...) {
    failCommand(std::current_exception(), kConnectionHint);
    return;
  }
  hideWaitWindow();
  // InitChain may have moved the selection to or from "all", which decides whether Get Tuning and
  // Run Tuner are allowed.
  enableMotorButtons();
  handover_.resume();
}

void CTunerDlg::OnGetTuning() {
  // Refused before the hand-over is suspended, so there is nothing to resume.
  if (refusedForAllMotors()) return;
  try {
    handover_.suspend(settings_.portName);
    ReadGains();
  } catch (...) {
    failCommand(std::current_exception(), kConnectionHint);
    return;
  }
  showTunerMessage("Motor tuning values have been successfully read.",
                   tavlo::MessageIcon::Information);
  handover_.resume();
}

void CTunerDlg::OnSetTuning() {
  try {
    handover_.suspend(settings_.portName);
    // With "all" selected the address is 0; this command is not refused then, unlike Get Tuning
    // and Run Tuner.
    if (WriteGains())
      showTunerMessage("Motor tuning values have been successfully set.",
                       tavlo::MessageIcon::Information);
  } catch (...) {
    failCommand(std::current_exception(), kConnectionHint);
    return;
  }
  handover_.resume();
}

void CTunerDlg::OnRunTuner() {
  if (refusedForAllMotors()) return;
  // Copied before the fields are taken over, so that the comparison below can tell whether the
  // user typed other values than the last ones known.
  const Gains remembered = gains_;
  // Checked before the wait window and the hand-over, so a refused field can simply return.
  if (!takeOverGains()) return;
  showWaitWindowForLongRun();
  try {
    handover_.suspend(settings_.portName);
    // With this setting the gains are written without asking. Otherwise the question comes only
    // when they differ, and any answer but Yes runs the tuner with the gains the motor already
    // has.
    if (settings_.autoSettuning) {
      if (!allSelected()) WriteGains();
    } else if (gains_ != remembered &&
               askTuner("The tuning parameters have been changed.\nDo you want to update the "
                        "motor before running tuner?",
                        tavlo::MessageButtons::YesNo,
                        tavlo::MessageIcon::Question) == tavlo::MessageAnswer::Yes) {
      WriteGains();
    }
    TuningRequest request;
    request.address = selectedAddress();
    request.baudIndex = settings_.baudIndex;
    request.positionOffset = settings_.positionOffset;
    request.peakAcceleration = settings_.peakAcceleration;
    request.peakVelocity = settings_.peakVelocity;
    request.samples = settings_.samples;
    // The run fills positionTexts_ and timeTexts_, which plot then draws. A run that ends in
    // another way than Sampled leaves the chart as it was.
    if (TuningRun(link_, settings_.portName, request, positionTexts_, timeTexts_) ==
        RunEnd::Sampled)
      plot();
  } catch (...) {
    failCommand(std::current_exception(), kRunHint);
    return;
  }
  handover_.resume();
  // Reached only when no error was thrown, and after the port has been handed back.
  recordRun();
}

void CTunerDlg::OnCopy() {
  chart_->copyToClipboard();
}

void CTunerDlg::OnHelpContents() {
  const QString help = QCoreApplication::applicationDirPath() + "/Tuner.html";
  // isFile is false for a missing file and for a folder of that name, so both get the message.
  if (!QFileInfo(help).isFile()) {
    showTunerMessage("The help file " + help.toStdString() + " is not installed.");
    return;
  }
  tavlo::uiServices()->openDocument(help.toStdString());
}

void CTunerDlg::OnAbout() {
  AboutDialog about(this);
  about.exec();
}

void CTunerDlg::OnSetup() {
  CTunerSetupDlg setup(settings_, link_.profile, this);
  setup.exec();
  // The result of exec is not looked at: the chart is set up from the settings however the dialog
  // was left.
  chartSetUp();
}

void CTunerDlg::OnInitDialog() {
  // Runs once, after the constructor and before exec shows the window. It fills missing profile
  // values, restores the window's size and place and loads the working file, but leaves the chain
  // alone.
  link_.profile.setNumber(profile::kVersion, kProfileVersion);
  if (!link_.profile.number(profile::kDefaultMotor))
    link_.profile.setNumber(profile::kDefaultMotor, 1);
  chartSetUp();
  // The automatic initialization waits until the window shows (initializeChainAtStart).
  fillUnknownMotor();

  // The window is not shown yet, so the layout is made to run now; the viewport's width read below
  // would otherwise not be the final one.
  layout()->activate();
  // Leaves room for the vertical scroll bar, so that its appearance does not make the column too
  // wide: a viewport of 200 and a bar of 16 give 184. A very narrow list gives 0, not a negative
  // width.
  listBaseWidth_ = std::max(
      0, historyList_->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  historyList_->setColumnWidth(0, listBaseWidth_);
  positionTexts_.clear();
  timeTexts_.clear();
  currentFile_.clear();
  link_.profile.setText(profile::kMruFile1, "");
  setWindowTitle(kCaption);

  // Only the first start stores a minimum, taken from the size the constructor chose. Later starts
  // keep that one even if the controls would ask for another.
  if (!link_.profile.number(profile::kWindowMinWidth)) {
    link_.profile.setNumber(profile::kWindowMinWidth, width());
    link_.profile.setNumber(profile::kWindowMinHeight, height());
  }
  const std::optional<int32_t> minWidth = link_.profile.number(profile::kWindowMinWidth);
  const std::optional<int32_t> minHeight = link_.profile.number(profile::kWindowMinHeight);
  if (minWidth && minHeight) setMinimumSize(*minWidth, *minHeight);
  // Where the profile holds no place, the current one is the fallback, so the window does not
  // move.
  move(link_.profile.number(profile::kWindowLeft, x()),
       link_.profile.number(profile::kWindowTop, y()));
  // Comes after the minimum is set, so a stored size below it is raised to it.
  resize(link_.profile.number(profile::kWindowWidth, width()),
         link_.profile.number(profile::kWindowHeight, height()));

  const std::string working = workingFilePath();
  // The file is there only when an earlier run did not end by Exit, which deletes it; its entries
  // then come back into the list.
  if (QFileInfo::exists(QString::fromStdString(working))) loadHistoryFile(working);
  // Cleared after the load, so that entries brought back do not count as changes.
  modified_ = false;

  // Only a message: the tuner starts all the same.
  if (!handover_.registered()) showTunerMessage("Unable to register window message.");
  settings_.portName = link_.profile.text(profile::kPortName, "COM1");
}

void CTunerDlg::initializeChainAtStart() {
  if (!settings_.autoInitialize) return;
  // Initializing a chain takes seconds: the user sees the window and why it does not answer.
  waitWindow_->showCentred();
  // Without the hand-over: nothing else holds the port this early. A failure is reported as the
  // Initialize command reports it, and the start goes on.
  try {
    // On an error InitChain has already put "unknown" into the selector when the chain did not
    // answer, so the dialog stays usable.
    InitChain();
    if (settings_.autoGettuning) ReadGains();
  } catch (...) {
    failCommand(std::current_exception(), kConnectionHint);
  }
  hideWaitWindow();
  // Runs after success and after failure alike, because either may have changed the selected
  // entry.
  enableMotorButtons();
}

// --- Chart ---

void CTunerDlg::chartSetUp() {
  // Without samples the chart falls back to its single point; with samples the drawn points stay
  // and only the axes follow the settings.
  chart_->setUp(settings_.autoScale, settings_.positionOffset, positionTexts_.empty());
}

void CTunerDlg::plot() {
  // Draws whatever the two lists hold now, so they must be filled before the call.
  chart_->plot(timeTexts_, positionTexts_, settings_.autoScale, settings_.positionOffset);
}

}  // namespace tuner
