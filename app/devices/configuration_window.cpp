// The slide configuration window: its pages and controls, the opening, the buttons, the
// Miscellaneous page and the windows it opens.
#include "app/devices/configuration_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/devices/calibration_wizard.h"
#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/devices/motor_list.h"
#include "app/devices/window_place.h"
#include "app/shell/field_checks.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/qt_text.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/motor_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::devices {
namespace {

using shell::qtText;
using shell::utf8;
namespace MC = korrin::MotorConstants;

// load restores the window's place under this key and closeEvent saves it under the same one, so
// both must go on sharing it.
constexpr const char* kWindowName = "Configuration";

// The label is made without a parent; the layout it is added to hands it to the widget that holds
// the layout. Captions that are not changed later pass no name and are not kept in a member.
QLabel* label(const QString& text, const QString& name = {}, const QString& tip = {}) {
  auto* l = new QLabel(text);
  if (!name.isEmpty()) l->setObjectName(name);
  if (!tip.isEmpty()) l->setToolTip(tip);
  return l;
}

// A width of 0 sets no fixed width and leaves the size of the box to the layout.
QLineEdit* textBox(const QString& name, int width = 0) {
  auto* box = new QLineEdit;
  box->setObjectName(name);
  if (width > 0) box->setFixedWidth(width);
  return box;
}

QComboBox* dropDownList(const QString& name) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  list->setEditable(false);
  return list;
}

}  // namespace

// The controls must exist before load fills them, so the order of the two calls matters. With
// WA_DeleteOnClose a close also deletes the window: create it with new, and do not use it after
// close().
ConfigurationWindow::ConfigurationWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmConfiguration");
  setAttribute(Qt::WA_DeleteOnClose);
  buildControls();
  load();
}

// The controls are children of the window through its layouts and tabs, so Qt deletes them; the
// member pointers to them only observe.
ConfigurationWindow::~ConfigurationWindow() = default;

// --- Building ---

void ConfigurationWindow::buildControls() {
  setWindowTitle("Application Configuration");
  configTab_ = new QTabWidget;
  configTab_->setObjectName("configTab");
  // The page builders create the controls that the tab order, the field checks and the connections
  // below use through their member pointers, so both pages must be built first.
  configTab_->addTab(buildSlidesPage(), "Linear Slides");
  configTab_->addTab(buildMiscellaneousPage(), "Miscellaneous");
  cmdOK_ = pushButton("Save Changes", "cmdOK");
  cmdCancel_ = pushButton("Discard Changes", "cmdCancel");
  cmdApply_ = pushButton("Apply Changes", "cmdApply");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  buttons->addWidget(cmdApply_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(configTab_);
  layout->addLayout(buttons);
  // The window follows the size hint of its contents: the user can't resize it, and it adapts when
  // controls are shown or hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder();
  addFieldChecks();

  connect(cmdApply_, &QPushButton::clicked, this, [this] { apply(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { save(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { discard(); });
  // The check boxes are followed through clicked, which setChecked does not emit. The ticks that
  // load sets therefore don't run these handlers; only the user's clicks do.
  connect(chkSimulationMute_, &QCheckBox::clicked, this, [this] { simulationMuteClicked(); });
  connect(chkSameDatabase_, &QCheckBox::clicked, this, [this] { sameDatabaseClicked(); });
  // Selections the window makes itself go through selectDatabase.
  connect(cmbDatabase_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the list has no selection; the test keeps an empty name from being
    // stored.
    if (index >= 0) shell::saveState("BatchDatabase", utf8(cmbDatabase_->itemText(index)));
  });
  connect(cmdCalibrate_, &QPushButton::clicked, this, [this] { calibrateClicked(); });
  connect(cmdExternalIO_, &QPushButton::clicked, this, [this] { externalIOClicked(); });
  // The lists act on the user's selections; the window's own selections call the steps
  // directly, with the lists' signals blocked.
  cmbMotors_->aboutToOpen = [this] { motorListOpening(); };
  // The reset is queued, not done at once, so that a selection change reported just after the list
  // closes still finds the result stored when it opened. The queued call runs when control is back
  // in the event loop, and Qt drops it if the window is deleted first.
  cmbMotors_->closed = [this] {
    QMetaObject::invokeMethod(
        this, [this] { storedAtListOpening_.reset(); }, Qt::QueuedConnection);
  };
  // The position counts from 0 while motors count from 1, since load puts motor i at position i -
  // 1.
  connect(cmbMotors_, &QComboBox::currentIndexChanged, this,
          [this](int position) { motorChosen(position); });
  connect(cmbSlideModel_, &QComboBox::currentIndexChanged, this, [this] { chooseModel(true); });
  connect(cmbPitch_, &QComboBox::currentIndexChanged, this, [this] { chooseStrokeOrPitch(); });
  connect(cmbSlideStroke_, &QComboBox::currentIndexChanged, this,
          [this] { chooseStrokeOrPitch(); });
  // QLineEdit has no double-click signal, so the window watches the input boxes through
  // eventFilter. The output boxes are not watched.
  for (QLineEdit* input : txtInput_)
    input->installEventFilter(this);
}

// Returns a page without a parent; addTab in buildControls takes ownership of it. The motor list
// is a MotorList and not a plain combo box because buildControls needs its aboutToOpen and closed
// hooks.
QWidget* ConfigurationWindow::buildSlidesPage() {
  auto* page = new QWidget;
  cmbMotors_ = new MotorList;
  cmbMotors_->setObjectName("cmbMotors");
  cmbMotors_->setMinimumWidth(140);
  txtMotorName_ = textBox("txtMotorName", 200);
  cmdCalibrate_ = pushButton("Calibrate...", "cmdCalibrate");
  cmdExternalIO_ = pushButton("External IO...", "cmdExternalIO");

  auto* motorRow = new QHBoxLayout;
  motorRow->addWidget(label("Select Motor"));
  motorRow->addWidget(cmbMotors_);
  motorRow->addStretch(1);

  auto* frame = new QGroupBox("Motor Configuration");
  frame->setObjectName("frmMotorConfiguration");
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(label("Name"));
  nameRow->addWidget(txtMotorName_);
  nameRow->addStretch(1);
  nameRow->addWidget(cmdCalibrate_);
  nameRow->addWidget(cmdExternalIO_);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addLayout(nameRow);
  frameLayout->addWidget(buildAttachedSlideFrame());
  frameLayout->addWidget(buildIOFrame());

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(motorRow);
  layout->addWidget(frame);
  return page;
}

// The captions of the pitch, the stroke and the value rows are kept in members so that they can be
// changed after building; "Model" and the two "X" labels stay fixed.
QGroupBox* ConfigurationWindow::buildAttachedSlideFrame() {
  auto* frame = new QGroupBox("Attached Slide");
  frame->setObjectName("frmAttachedSlide");
  cmbSlideModel_ = dropDownList("cmbSlideModel");
  cmbSlideModel_->setMinimumWidth(120);
  cmbPitch_ = dropDownList("cmbPitch");
  cmbPitch_->setMinimumWidth(120);
  cmbSlideStroke_ = dropDownList("cmbSlideStroke");
  cmbSlideStroke_->setMinimumWidth(100);
  lblPitch_ = label("Pitch (mm)", "lblPitch");
  lblStroke_ = label("Stroke(mm)", "lblStroke");
  lblMaxVelocity_ = label("Max Velocity", "lblMaxVelocity");
  lblMaxVelocityValue_ = label({}, "lblMaxVelocityValue");
  lblMaxAcceleration_ = label("Max Acceleration", "lblMaxAcceleration");
  lblMaxAccelerationValue_ = label({}, "lblMaxAccelerationValue");
  lblEffectiveStroke_ = label("Effective Stroke", "lblEffectiveStroke",
                              "Set effective stroke length used in Dataset graphic window");
  txtEffectiveStroke_ = textBox("txtEffectiveStroke", 110);
  lblNegativeHomingOffset_ =
      label("Negative Homing Offset", "lblNegativeHomingOffset", "Set negative homing offset");
  txtNegativeHomingOffset_ = textBox("txtNegativeHomingOffset", 110);
  lblPositiveHomingOffset_ =
      label("Positive Homing Offset", "lblPositiveHomingOffset", "Set positive homing offset");
  txtPositiveHomingOffset_ = textBox("txtPositiveHomingOffset", 110);
  lblTambleStandbyPower_ = label("Standby Power (%)", "lblTambleStandbyPower",
                                 "Set standby power while motor is not moving");
  txtTambleStandbyPower_ = textBox("txtTambleStandbyPower", 110);

  auto* lists = new QGridLayout;
  lists->addWidget(label("Model"), 0, 0);
  lists->addWidget(cmbSlideModel_, 1, 0);
  lists->addWidget(label("X"), 1, 1);
  lists->addWidget(lblPitch_, 0, 2);
  lists->addWidget(cmbPitch_, 1, 2);
  lists->addWidget(label("X"), 1, 3);
  lists->addWidget(lblStroke_, 0, 4);
  lists->addWidget(cmbSlideStroke_, 1, 4);
  // The empty column 5 takes the spare width, which keeps the three lists together on the left.
  lists->setColumnStretch(5, 1);

  auto* values = new QGridLayout;
  values->setHorizontalSpacing(16);
  // Each caption is paired with its value widget, and the order of the pairs is the order of the
  // rows on screen. A new value needs only one more pair here, besides its place in setTabOrder.
  const std::pair<QLabel*, QWidget*> rows[] = {
      {lblMaxVelocity_, lblMaxVelocityValue_},
      {lblMaxAcceleration_, lblMaxAccelerationValue_},
      {lblEffectiveStroke_, txtEffectiveStroke_},
      {lblNegativeHomingOffset_, txtNegativeHomingOffset_},
      {lblPositiveHomingOffset_, txtPositiveHomingOffset_},
      {lblTambleStandbyPower_, txtTambleStandbyPower_},
  };
  int row = 0;
  for (const auto& [caption, value] : rows) {
    values->addWidget(caption, row, 0);
    // The value goes into the row of its caption, and only then does row move on to the next pair.
    values->addWidget(value, row++, 1);
  }
  // The caption column is at least 230 pixels wide, so the value column keeps its place when a
  // caption changes to another text that fits this width.
  values->setColumnMinimumWidth(0, 230);
  values->setColumnStretch(2, 1);

  auto* layout = new QVBoxLayout(frame);
  layout->addLayout(lists);
  layout->addSpacing(6);
  layout->addLayout(values);
  return frame;
}

// The boxes are laid out six to a row, right of the caption column: inputs in rows 0 and 1,
// outputs in rows 2 and 3, the hint in row 4.
QGroupBox* ConfigurationWindow::buildIOFrame() {
  auto* frame = new QGroupBox("IO");
  frame->setObjectName("frmIO");
  auto* grid = new QGridLayout(frame);
  grid->addWidget(label("Input Labels"), 0, 0, Qt::AlignTop);
  grid->addWidget(label("Output Labels"), 2, 0, Qt::AlignTop);
  for (int j = 0; j < 12; ++j) {
    // Names and array positions count from 0. Input 7, for example, is txtInput_7 and lands in row
    // 7 / 6 = 1, column 1 + 7 % 6 = 2.
    txtInput_[j] = textBox(QString("txtInput_%1").arg(j), 84);
    grid->addWidget(txtInput_[j], j / 6, 1 + j % 6);
  }
  for (int j = 0; j < 10; ++j) {
    txtOutput_[j] = textBox(QString("txtOutput_%1").arg(j), 84);
    // Outputs start two rows lower, below the inputs. The last one, j = 9, lands in row 2 + 1 = 3,
    // column 1 + 3 = 4.
    grid->addWidget(txtOutput_[j], 2 + j / 6, 1 + j % 6);
  }
  lblInputSimulate_ = label("Double click on an input to simulate it.", "lblInputSimulate");
  grid->addWidget(lblInputSimulate_, 4, 1, 1, 6);
  grid->setColumnMinimumWidth(0, 100);
  return frame;
}

// Only builds the controls; load sets their values and disables the simulation group when the
// slides are not simulated.
QWidget* ConfigurationWindow::buildMiscellaneousPage() {
  auto* page = new QWidget;
  frmSimulation_ = new QGroupBox("Virtual Motor Simulation");
  frmSimulation_->setObjectName("frmSimulation");
  chkSimulationMute_ = new QCheckBox("Mute motor sound during simulation mode");
  chkSimulationMute_->setObjectName("chkSimulationMute");
  (new QVBoxLayout(frmSimulation_))->addWidget(chkSimulationMute_);

  auto* database = new QGroupBox("Database");
  database->setObjectName("frmDatabase");
  chkSameDatabase_ =
      new QCheckBox("Use the same database for running interactive and batch programs");
  chkSameDatabase_->setObjectName("chkSameDatabase");
  cmbDatabase_ = dropDownList("cmbDatabase");
  cmbDatabase_->setMinimumWidth(160);
  auto* databaseRow = new QHBoxLayout;
  databaseRow->addWidget(cmbDatabase_);
  databaseRow->addWidget(label("Use the selected database for running a  batch program"));
  databaseRow->addStretch(1);
  auto* databaseLayout = new QVBoxLayout(database);
  databaseLayout->addWidget(chkSameDatabase_);
  databaseLayout->addLayout(databaseRow);

  auto* units = new QGroupBox("Select Measurement Units");
  units->setObjectName("frmInternalUnits");
  optDVU_ = new QRadioButton("DRIVON UNIT");
  optDVU_->setObjectName("optDVU");
  optINCH_ = new QRadioButton("INCHES");
  optINCH_->setObjectName("optINCH");
  optMM_ = new QRadioButton("MM");
  optMM_->setObjectName("optMM");
  // The group keeps at most one unit ticked. None is ticked until load or the user picks one, and
  // apply then leaves the configured unit as it is.
  units_ = new QButtonGroup(this);
  auto* unitsLayout = new QHBoxLayout(units);
  for (QRadioButton* option : {optDVU_, optINCH_, optMM_}) {
    units_->addButton(option);
    unitsLayout->addWidget(option);
  }
  unitsLayout->addStretch(1);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(frmSimulation_);
  layout->addWidget(database);
  layout->addWidget(units);
  layout->addStretch(1);
  return page;
}

// This method hides the static QWidget::setTabOrder, which is why the call below is qualified. It
// runs after the layouts are filled because Qt links only widgets that belong to the same window.
void ConfigurationWindow::setTabOrder() {
  // The focus order is the order of the checks of validateAllControls.
  std::vector<QWidget*> order = {cmbMotors_,
                                 txtMotorName_,
                                 cmdCalibrate_,
                                 cmdExternalIO_,
                                 cmbSlideModel_,
                                 cmbPitch_,
                                 cmbSlideStroke_,
                                 txtEffectiveStroke_,
                                 txtNegativeHomingOffset_,
                                 txtPositiveHomingOffset_,
                                 txtTambleStandbyPower_};
  order.insert(order.end(), txtInput_.begin(), txtInput_.end());
  order.insert(order.end(), txtOutput_.begin(), txtOutput_.end());
  order.insert(order.end(), {chkSimulationMute_, chkSameDatabase_, cmbDatabase_, optDVU_, optINCH_,
                             optMM_, cmdOK_, cmdCancel_, cmdApply_});
  // Each call places one widget right after its predecessor, so the pairs must be linked from
  // front to back: first to second, second to third, and so on to the Apply button.
  for (size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

// --- Opening ---

void ConfigurationWindow::load() {
  // While this flag is down, the handlers of the Miscellaneous page return without storing
  // anything. It goes up as the last step of the opening.
  windowLoaded_ = false;
  useSlideDefaults_ = false;
  // The handler captures this, so the connection must end before the window goes; closeEvent
  // disconnects it.
  listenConfigEvents_ = configuration().configChanged.connect(
      [this](const std::string& source) { configChanged(source); });
  cmdCalibrate_->hide();

  // Motor list: the connected motors, or eight when none is connected.
  const int32_t connected = connectedMotorCount();
  const int32_t listed = connected > 0 ? connected : MC::MAX_MOTORS;
  {
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged. With
    // the signals blocked, motorChosen does not run on the half-filled list, and showMotor(1)
    // below shows the page once.
    const QSignalBlocker blocker(cmbMotors_);
    for (int32_t i = 1; i <= listed; ++i)
      cmbMotors_->addItem(qtText(linearSlides().getMotorDefaultName(i)));
    cmbMotors_->setCurrentIndex(0);
  }
  showMotor(1);

  // The configured unit ticks its option; any other value ticks none.
  int16_t unit = 0;
  // A unit that can't be read does not stop the opening: the variable keeps its 0 and the
  // comparisons below go on with that.
  try {
    unit = configuration().unit();
  } catch (const std::exception&) {
  }
  if (unit == korrin::Units::dvu) optDVU_->setChecked(true);
  if (unit == korrin::Units::mm) optMM_->setChecked(true);
  if (unit == korrin::Units::Inch) optINCH_->setChecked(true);

  // A value that was never stored counts as "true", so sharing one database is the default. The
  // comparison is exact: any other text, "True" included, unticks the box.
  const std::string same = configuration().getConfigValue("sameDatabase", "");
  const bool sameDatabase = same.empty() || same == "true";
  chkSameDatabase_->setChecked(sameDatabase);
  // The batch database can be picked by hand only while the two kinds of run don't share one.
  cmbDatabase_->setEnabled(!sameDatabase);
  fillDatabaseList();

  if (linearSlides().getIsSimulation()) {
    lblInputSimulate_->show();
    // Shows the stored choice only; it is passed on to the slides when the user clicks the box.
    chkSimulationMute_->setChecked(shell::getState("simulationMute", "0") == "1");
  } else {
    lblInputSimulate_->hide();
    frmSimulation_->setEnabled(false);
  }

  configTab_->setCurrentIndex(0);
  restoreWindowPlace(kWindowName, *this);
  windowLoaded_ = true;
}

// Opening the window can change the stored batch database: if the stored name is not among the
// files, the first file is selected and stored instead. With no files at all, the stored name
// stays untouched.
void ConfigurationWindow::fillDatabaseList() {
  const std::string dataFolder = shell::shellState().path(shell::shellState().dataFolder);
  const auto files = utils().getFiles(dataFolder, "mdb");
  {
    // Without the blocker, the first addItem would select entry 0, and the list's handler would
    // overwrite "BatchDatabase" before it is read below.
    const QSignalBlocker blocker(cmbDatabase_);
    for (const tavlo::Variant& file : *files)
      cmbDatabase_->addItem(qtText(file.toString()));
  }
  const QString chosen = qtText(shell::getState("BatchDatabase", "data.mdb"));
  // The match is on the whole name and its case, so "Data.mdb" does not find "data.mdb". A miss
  // gives -1, which becomes position 0.
  const int found = cmbDatabase_->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
  selectDatabase(found >= 0 ? found : 0);
}

// The index must be 0 or more. An index past the end, such as 0 on an empty list, changes neither
// the list nor the stored name.
void ConfigurationWindow::selectDatabase(int index) {
  if (index >= cmbDatabase_->count()) return;
  {
    // The signals are blocked so that the name is stored once, below, also when the index was
    // already the current one and no change would be signalled.
    const QSignalBlocker blocker(cmbDatabase_);
    cmbDatabase_->setCurrentIndex(index);
  }
  shell::saveState("BatchDatabase", utf8(cmbDatabase_->itemText(index)));
}

// --- Buttons ---

bool ConfigurationWindow::apply() {
  // The wait pointer lasts until the method returns, on the refusals and failures as well.
  const shell::HourglassScope hourglass;
  // The order matters: the entries are checked, then put into the motor's record in memory, and
  // only then is everything written. A refusal in either of these two steps leaves the unit and
  // the stored data unchanged.
  if (!validateAllControls()) return false;
  if (!storeMotorPage()) return false;
  try {
    // At most one of these runs. The unit is set before saveData so that it is in place when the
    // data is written.
    if (optMM_->isChecked()) configuration().setUnit(korrin::Units::mm);
    if (optINCH_->isChecked()) configuration().setUnit(korrin::Units::Inch);
    if (optDVU_->isChecked()) configuration().setUnit(korrin::Units::dvu);
    // The records are written, and the page refreshed from them by the "config" event.
    useSlideDefaults_ = false;
    configuration().saveData(true);
    useSlideDefaults_ = true;
    // The pitches of motors 1 to 3 are read after saving, so the ratios rest on the slides just
    // stored. A failure here makes apply return false although saveData has already run.
    const auto pitch = [this](int32_t motor) {
      return shell::required(motorRecord(motor).slideData()).pitch();
    };
    linearSlides().setPitchRatios(pitch(1), pitch(2), pitch(3));
  } catch (const std::exception& failure) {
    // The flag is raised on this path too, so a failed save does not leave it down.
    useSlideDefaults_ = true;
    reportFailure(failure, false);
    return false;
  }
  return true;
}

// The window closes only after a successful apply; otherwise it stays open with the entries still
// in place. The close then goes through closeEvent, which reads back the data just saved.
void ConfigurationWindow::save() {
  if (!validateAllControls()) return;
  if (!apply()) return;
  hide();
  close();
}

// Nothing is undone here: the edits in memory are dropped by the reload in closeEvent, which also
// runs when the window is closed by its frame.
void ConfigurationWindow::discard() {
  hide();
  close();
}

void ConfigurationWindow::closeEvent(QCloseEvent* event) {
  // Disconnecting comes before the reload, so a change event raised by the reload can't refresh
  // the page of a closing window.
  listenConfigEvents_.disconnect();
  try {
    configuration().reload();
  } catch (const std::exception& failure) {
    // A failed reload is only logged. The place is still saved and the close still accepted, so
    // the user is never held in the window.
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't reload the configuration -> " + tavlo::descriptionOf(failure));
  }
  shell::saveWindowState(kWindowName, *this);
  event->accept();
}

// --- Miscellaneous page ---

void ConfigurationWindow::simulationMuteClicked() {
  // The choice takes effect on the click: it is stored and passed to the slides at once, without
  // waiting for Apply.
  if (!windowLoaded_) return;
  const bool mute = chkSimulationMute_->isChecked();
  shell::saveState("simulationMute", mute ? "1" : "0");
  linearSlides().setIsSimulationMute(mute);
}

// Acts on the click, not on Apply. Unticking only frees the list and leaves the batch database as
// it was; ticking makes the batch database follow the interactive one.
void ConfigurationWindow::sameDatabaseClicked() {
  if (!windowLoaded_) return;
  if (!chkSameDatabase_->isChecked()) {
    cmbDatabase_->setEnabled(true);
    configuration().storeConfigValue("sameDatabase", "false");
    return;
  }
  cmbDatabase_->setEnabled(false);
  configuration().storeConfigValue("sameDatabase", "true");
  const std::string interactive = shell::getState("InteractiveDatabase", "data.mdb");
  // Stored before the search so that the name holds even if the list is empty, when selectDatabase
  // does nothing. If the list has entries but not this name, selectDatabase replaces it with the
  // first entry.
  shell::saveState("BatchDatabase", interactive);
  const int found =
      cmbDatabase_->findText(qtText(interactive), Qt::MatchExactly | Qt::MatchCaseSensitive);
  selectDatabase(found >= 0 ? found : 0);
}

// --- Windows opened from here ---

void ConfigurationWindow::calibrateClicked() {
  // The checks build on each other: the motor is fetched only once its number is known to be
  // connected, and it is asked to communicate only if its type fits. With two motors connected,
  // for example, the page of motor 3 gets the first refusal.
  const int32_t i = shownMotor_;
  const auto refuse = [](const std::string& text, const char* title) {
    uiServices()->messageBox(text, title, MessageButtons::Ok, MessageIcon::Exclamation);
  };
  try {
    if (i > connectedMotorCount()) {
      refuse("Make sure the motor to be calibrated is connected correctly", "No connected motor");
      return;
    }
    korrin::IMotor& motor = connectedMotor(i);
    // The type is tested as a bit mask, so a motor that has further type bits set passes as well.
    if (!(motor.motorType() & MC::TYPE_TB)) {
      refuse("Motor " + motor.name() + " is not correct type for this calibration process.",
             "Wrong motor type");
      return;
    }
    if (!motor.canCommunicate()) {
      refuse("Can't communicate with the motor " + motor.name() + "!", "Communication failed");
      return;
    }
    // The wizard lives on the stack and exec blocks until it closes, so it is gone before this
    // method returns. The slide it gets is the one listed on the page. The cast loses nothing, as
    // motor numbers run from 1 to 8.
    CalibrationWizard wizard(this);
    wizard.setCalibrationWait(calibrationWait_);
    wizard.init(listedSlide(), static_cast<int16_t>(i));
    wizard.exec();
  } catch (const std::exception& failure) {
    uiServices()->messageBox(
        "Received error while creating calibration form -> " + tavlo::descriptionOf(failure), "",
        MessageButtons::Ok, MessageIcon::Exclamation);
  }
}

void ConfigurationWindow::externalIOClicked() {
  try {
    // The window is shown modally, so this one takes no input until it closes.
    shell::showModal(shell::kExternalIOWindow, this);
  } catch (const std::exception& failure) {
    showOpeningFailure(failure);
  }
}

void ConfigurationWindow::inputDoubleClicked(int input) {
  try {
    // Outside simulation a double click does nothing here, though eventFilter has still consumed
    // it.
    if (!linearSlides().getIsSimulation()) return;
    const int32_t motor = shownMotor_;
    // The label comes from the box and not from the record, so the dialog shows an edit that has
    // not been stored yet.
    const std::string label = utf8(txtInput_[input]->text());
    shell::showModalAs<shell::SimulateInputWindow>(
        shell::kSimulateInputWindow, this, [&](shell::SimulateInputWindow& dialog) {
          // The boxes count from 0 and the dialog gets numbers from 1: the box txtInput_0 opens
          // input 1.
          dialog.init(static_cast<int16_t>(motor), static_cast<int16_t>(input + 1), label);
        });
    // The rule may have changed: the box shows the motor's rules again.
    colourInput(input);
  } catch (const std::exception& failure) {
    showOpeningFailure(failure);
  }
}

void ConfigurationWindow::showOpeningFailure(const std::exception& failure) {
  // A window that cannot be opened (say, one this version does not have) is told and logged.
  const std::string description = tavlo::descriptionOf(failure);
  // Logged before the box is shown, so the entry does not wait for the user to dismiss the
  // message.
  shell::windowLog(korrin::LogLevel::Error, description);
  uiServices()->messageBox(description, "", MessageButtons::Ok, MessageIcon::Exclamation);
}

// Returning true keeps the double click from the text box, so it does not select a word there. All
// other events, single clicks and typing among them, pass on and the boxes stay editable.
bool ConfigurationWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int j = 0; j < static_cast<int>(txtInput_.size()); ++j)
      if (watched == txtInput_[j]) {
        inputDoubleClicked(j);
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tavlo::devices
