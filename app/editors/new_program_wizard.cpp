// The New Program wizard's pages, its load, its options and its field checks.
#include "app/editors/new_program_wizard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "app/editors/bcd_services.h"
#include "app/editors/dataset_tree_nodes.h"
#include "app/shell/axis_value_format.h"
#include "app/shell/field_checks.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"

namespace tavlo::editors {
namespace {

// The marker of an argument not given: the configured display unit.
constexpr int16_t kConfiguredUnit = -31913;

// Makes a heading that wraps, so a long sentence does not force the dialog wide. The label has no
// parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* boldLabel(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

QLabel* pageText(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

// A value field and the unit shown after it.
struct FieldWithUnit {
  QLineEdit* field;
  QLabel* unit;
};

// A page that asks for the speed and acceleration of the motion, each with its unit.
void fillMotionPage(QWidget* page, const QString& text, FieldWithUnit speed,
                    FieldWithUnit acceleration) {
  // Giving the page to the layout's constructor installs the layout on it. Widgets added to it,
  // also through the nested grid, become children of the page and are deleted with it.
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(pageText(text));
  auto* grid = new QGridLayout;
  int row = 0;
  for (const auto& [caption, value] :
       {std::pair{"Speed", speed}, std::pair{"Acceleration", acceleration}}) {
    // One row for each value: the caption in column 0, the field in column 1 and the unit in
    // column 2, so Speed stands in row 0 and Acceleration in row 1.
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(value.field, row, 1);
    grid->addWidget(value.unit, row, 2);
    ++row;
  }
  // Column 3 holds nothing and takes the spare width, which keeps caption, field and unit close
  // together on the left.
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
}

// Sets the object name and hands the same pointer back with its own type, so that a widget can be
// created and named in one expression of the constructor's initializer list.
template <class T>
T* named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QPushButton* button(const char* name, const QString& text) {
  auto* b = named(new QPushButton(text), name);
  // Enter belongs to the program name (Finish), never to a focused button.
  b->setAutoDefault(false);
  return b;
}

// Nodes can't be edited in place: a double click in the dispensing tree adds a path, and the names
// shown come from the stored datasets.
QTreeWidget* datasetTree(const char* name) {
  auto* tree = named(new QTreeWidget, name);
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return tree;
}

// A field's number as the user typed it, in the user's locale.
std::optional<double> typedValue(const QLineEdit& field) {
  return shell::typedNumber(field.text());
}

// Fetches the conversion service anew at each call, through the service locator of the shell
// state, so the wizard keeps no reference of its own to it.
korrin::Measurement& measurement() {
  return shell::required(shell::required(shell::shellState().serviceLocator).measurement());
}

}  // namespace

// The widgets are created without a parent. buildPages() puts them into layouts, which hand them
// to a page or to the dialog, so Qt deletes them with it. buildPages() has to run before load(),
// because load() shows the first page and fills widgets whose signals are connected by then.
NewProgramWizard::NewProgramWizard(QWidget* owner)
    : QDialog(owner),
      wizardTab_(named(new QStackedWidget, "wizardTab")),
      cmdCancel_(button("cmdCancel", "Cancel")),
      cmdNext_(button("cmdNext", "Next")),
      cmdFinish_(button("cmdFinish", "Finish")),
      optMMP_(named(new QRadioButton("Coordinated Motor Motion (MMP) Program"), "optMMP")),
      optBCD_(named(new QRadioButton("Binary Coded Decimal (BCD) Program"), "optBCD")),
      optSMP_(named(new QRadioButton("Drivon (SMP) Program"), "optSMP")),
      cmbMotors_(named(new QComboBox, "cmbMotors")),
      txtProgramName_(named(new QLineEdit, "txtProgramName")),
      lblSuffix_(named(new QLabel, "lblSuffix")),
      optBlank_(named(new QRadioButton("Blank template"), "optBlank")),
      optDispensing_(named(new QRadioButton("Dispensing application from the existing paths"),
                           "optDispensing")),
      optPalletizing_(
          named(new QRadioButton("Palletizing application in uniform two dimensional grid"),
                "optPalletizing")),
      optMMPPickAndPlace_(named(new QRadioButton("Pick and Place application with home, pick "
                                                 "and selection of place points"),
                                "optMMPPickAndPlace")),
      treeData_(datasetTree("treeData")),
      cmdDispensingAdd_(button("cmdDispensingAdd", ">>")),
      cmdDispensingRemove_(button("cmdDispensingRemove", "<<")),
      lstPaths_(named(new QListWidget, "lstPaths")),
      txtX_(named(new QLineEdit, "txtX")),
      txtY_(named(new QLineEdit, "txtY")),
      txtXdelta_(named(new QLineEdit, "txtXdelta")),
      txtYdelta_(named(new QLineEdit, "txtYdelta")),
      txtSpeedAbsolute_(named(new QLineEdit, "txtSpeedAbsolute")),
      txtAccelerationAbsolute_(named(new QLineEdit, "txtAccelerationAbsolute")),
      lblSpeedUnit_(named(new QLabel, "lblSpeedUnit")),
      lblAccelerationUnit_(named(new QLabel, "lblAccelerationUnit")),
      optBCDSelect_(
          named(new QRadioButton("Select from the existing collection of points"), "optBCDSelect")),
      optBCDBlank_(named(new QRadioButton("Blank template"), "optBCDBlank")),
      bcdTreeData_(datasetTree("bcdTreeData")),
      mmpPickAndPlaceTreeData_(datasetTree("mmpPickAndPlaceTreeData")),
      txtMMPHome_(named(new QLineEdit, "txtMMPHome")),
      cmdMMPHome_(button("cmdMMPHome", ">>")),
      txtMMPPick_(named(new QLineEdit, "txtMMPPick")),
      cmdMMPPick_(button("cmdMMPPick", ">>")),
      txtMMPPlaces_(named(new QLineEdit, "txtMMPPlaces")),
      cmdMMPPlaces_(button("cmdMMPPlaces", ">>")),
      optSMPBlank_(named(new QRadioButton("Blank template"), "optSMPBlank")),
      txtSpeedPercentage_(named(new QLineEdit, "txtSpeedPercentage")),
      txtAccelerationPercentage_(named(new QLineEdit, "txtAccelerationPercentage")) {
  setObjectName("frmProgramsets");
  setWindowTitle("Create New Program");
  buildPages();
  setUpFieldChecks();
  load();
}

NewProgramWizard::~NewProgramWizard() = default;

// Keeps the Application whose program windows refusedAsOpen() searches and through which
// openProgram() starts a new multi-motor or single-motor program. As long as none is set,
// refusedAsOpen() refuses nothing.
void NewProgramWizard::init(std::shared_ptr<shell::Application> application) {
  application_ = std::move(application);
}

int NewProgramWizard::page() const {
  return wizardTab_->currentIndex();
}

// Lays out the pages and connects the signals. What depends on the motors, the configuration or
// the datasets is left to load(), so this part needs none of these services.
void NewProgramWizard::buildPages() {
  std::vector<QWidget*> pages;
  // The pages are added in the order of the Page enum, so a page's index in wizardTab_ equals its
  // enum value; page() and showPage() rely on that. PercentageMotionPage ends the loop, so a page
  // added behind it must also move this bound.
  for (int i = 0; i <= PercentageMotionPage; ++i) {
    auto* page = new QWidget;
    page->setObjectName("wizardPage" + QString::number(i));
    pages.push_back(page);
    wizardTab_->addWidget(page);
  }

  // 0: the kind of program and its name.
  {
    // The group is exclusive: checking one kind unchecks the other two, which lets kind() test the
    // buttons one after the other.
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* option : {optMMP_, optBCD_, optSMP_})
      kinds->addButton(option);
    optMMP_->setToolTip(
        "Korrin Program is written in Basic using the data in selected Dataset and run on host "
        "computer.");
    optBCD_->setToolTip(
        "BCD Program is generated and downloaded to individual motors from the points in the "
        "Dataset.");
    auto* layout = new QVBoxLayout(pages[KindPage]);
    layout->addWidget(boldLabel("Create programs that run on separate Tavlo Control Unit or PC"));
    layout->addWidget(optMMP_);
    layout->addSpacing(12);
    layout->addWidget(boldLabel("Create programs that run on the integrated motor control"));
    layout->addWidget(optBCD_);
    auto* smp = new QHBoxLayout;
    smp->addWidget(optSMP_);
    smp->addWidget(cmbMotors_, 1);
    layout->addLayout(smp);
    layout->addSpacing(12);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel("Program Name"));
    name->addWidget(txtProgramName_, 1);
    name->addWidget(lblSuffix_);
    layout->addLayout(name);
    layout->addStretch(1);
  }
  // 1: the multi-motor task.
  {
    auto* layout = new QVBoxLayout(pages[TaskPage]);
    layout->addWidget(
        pageText("From the following list, select the task you would like to accomplish."));
    for (QRadioButton* option : {optBlank_, optDispensing_, optPalletizing_, optMMPPickAndPlace_})
      layout->addWidget(option);
    layout->addStretch(1);
  }
  // 2: the dispensing paths.
  {
    cmdDispensingAdd_->setToolTip("Add the selected path to the path list.");
    cmdDispensingRemove_->setToolTip("Remove the selected path from the path list.");
    auto* layout = new QVBoxLayout(pages[DispensingPathsPage]);
    layout->addWidget(
        pageText("Add the path(s) from the left dataset tree to the path list on the right for "
                 "creating the appended path."));
    auto* row = new QHBoxLayout;
    row->addWidget(treeData_, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdDispensingAdd_);
    buttons->addWidget(cmdDispensingRemove_);
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addWidget(lstPaths_, 1);
    layout->addLayout(row, 1);
  }
  // 3: the palletizing grid.
  {
    auto* layout = new QVBoxLayout(pages[GridPage]);
    layout->addWidget(
        pageText("Please input the X and Y dimensions of the region and the distance in X and Y "
                 "directions between each cells."));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("X length"), 0, 0);
    grid->addWidget(txtX_, 0, 1);
    grid->addWidget(new QLabel("Y length"), 1, 0);
    grid->addWidget(txtY_, 1, 1);
    grid->addWidget(new QLabel("X Delta"), 2, 0);
    grid->addWidget(txtXdelta_, 2, 1);
    grid->addWidget(new QLabel("Y Delta"), 3, 0);
    grid->addWidget(txtYdelta_, 3, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
  }
  // 4: speed and acceleration of a dispensing run.
  {
    fillMotionPage(pages[AbsoluteMotionPage], "Select Speed and Acceleration for the motion",
                   {txtSpeedAbsolute_, lblSpeedUnit_},
                   {txtAccelerationAbsolute_, lblAccelerationUnit_});
  }
  // 5: the BCD task.
  {
    auto* layout = new QVBoxLayout(pages[BcdTaskPage]);
    layout->addWidget(
        pageText("From the following list, select the task you would like to accomplish."));
    layout->addWidget(optBCDSelect_);
    layout->addWidget(optBCDBlank_);
    layout->addStretch(1);
  }
  // 6: the BCD program's points.
  {
    auto* layout = new QVBoxLayout(pages[BcdPointsPage]);
    layout->addWidget(
        pageText("Select collection of independent points or those contained in a path."));
    layout->addWidget(bcdTreeData_, 1);
  }
  // 7: home, pick and places.
  {
    auto* layout = new QVBoxLayout(pages[PickAndPlacePage]);
    layout->addWidget(
        pageText("Pick and Place : Please select home and pick position. Any collection of "
                 "points can be selected as ordered places to which the slide will move."));
    auto* row = new QHBoxLayout;
    row->addWidget(mmpPickAndPlaceTreeData_, 1);
    auto* choices = new QGridLayout;
    int line = 0;
    // Each choice takes two grid rows: its text across both columns, then the button and the field
    // side by side. Home uses rows 0 and 1, pick rows 2 and 3, places rows 4 and 5; line ends at
    // 6, the empty row that gets the stretch.
    for (const auto& [text, field, take] :
         {std::tuple{"Select Initial Home position", txtMMPHome_, cmdMMPHome_},
          std::tuple{"Select Pick place", txtMMPPick_, cmdMMPPick_},
          std::tuple{"Select Points (in bold) as ordered collection", txtMMPPlaces_,
                     cmdMMPPlaces_}}) {
      // The fields only show the name of what was taken. The choice itself is held in homeNode_,
      // pickNode_ and placeNodes_, so typed text would no longer match it.
      field->setReadOnly(true);
      choices->addWidget(pageText(text), line++, 0, 1, 2);
      choices->addWidget(take, line, 0);
      choices->addWidget(field, line++, 1);
    }
    choices->setRowStretch(line, 1);
    row->addLayout(choices, 1);
    layout->addLayout(row, 1);
  }
  // 8: the single-motor task.
  {
    auto* layout = new QVBoxLayout(pages[SingleMotorTaskPage]);
    layout->addWidget(
        pageText("From the following list, select the task you would like to accomplish."));
    layout->addWidget(optSMPBlank_);
    layout->addStretch(1);
  }
  // 9: speed and acceleration in percent of each slide's catalogue values.
  {
    fillMotionPage(
        pages[PercentageMotionPage], "Select Speed and Acceleration percentage for the motion",
        {txtSpeedPercentage_, new QLabel("%")}, {txtAccelerationPercentage_, new QLabel("%")});
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdCancel_);
  buttons->addWidget(cmdNext_);
  buttons->addWidget(cmdFinish_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wizardTab_, 1);
  layout->addLayout(buttons);
  resize(620, 440);

  connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdNext_, &QPushButton::clicked, this, [this] { next(); });
  connect(cmdFinish_, &QPushButton::clicked, this, [this] { finish(); });
  // The name field is on the first page, where load() leaves Finish enabled, so Enter may call
  // finish() directly. As button() turns autoDefault off, the dialog does not press a button for
  // the same key as well.
  connect(txtProgramName_, &QLineEdit::returnPressed, this, [this] { finish(); });

  // Options act when the user picks them; selecting one from the program does not.
  connect(optMMP_, &QRadioButton::clicked, this, [this] {
    updateSuffix();
    cmdNext_->setEnabled(true);
  });
  connect(optBCD_, &QRadioButton::clicked, this, [this] {
    updateSuffix();
    cmdNext_->setEnabled(true);
  });
  connect(optSMP_, &QRadioButton::clicked, this, [this] {
    updateSuffix();
    cmdNext_->setEnabled(true);
  });
  // This also fires while fillMotors() fills the box. updateSuffix() goes by the checked kind, so
  // a change of motor alters the suffix only when the single-motor kind is chosen.
  connect(cmbMotors_, &QComboBox::currentIndexChanged, this, [this] { updateSuffix(); });
  // A blank program needs no further page, so Next goes off. prepareTexts() leaves the texts alone
  // on the task page, so Finish writes from the empty texts set here.
  connect(optBlank_, &QRadioButton::clicked, this, [this] {
    task_ = ProgramTask::Blank;
    prepared_ = {};
    cmdNext_->setEnabled(false);
  });
  // The three generated tasks differ only in the value they store. It is captured by value as t,
  // so each connection keeps its own task after the loop has ended. Finish later passes task_ to
  // the step that fills in the speeds.
  for (const auto& [option, task] : {std::pair{optDispensing_, ProgramTask::Dispensing},
                                     std::pair{optPalletizing_, ProgramTask::Palletizing},
                                     std::pair{optMMPPickAndPlace_, ProgramTask::PickAndPlace}})
    connect(option, &QRadioButton::clicked, this, [this, t = task] {
      task_ = t;
      cmdNext_->setEnabled(true);
    });
  // The blank BCD and single-motor templates have no page after them, so Next is off and Finish
  // does the work. Selecting points does need another page.
  connect(optBCDBlank_, &QRadioButton::clicked, this, [this] { cmdNext_->setEnabled(false); });
  connect(optBCDSelect_, &QRadioButton::clicked, this, [this] { cmdNext_->setEnabled(true); });
  connect(optSMPBlank_, &QRadioButton::clicked, this, [this] { cmdNext_->setEnabled(false); });

  connect(treeData_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { dispensingNodeClicked(item); });
  connect(treeData_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { dispensingNodeDoubleClicked(item); });
  // Selecting in the list offers Remove and withdraws Add; dispensingNodeClicked() does the
  // reverse for the tree. So the enabled button tells which side was clicked last.
  connect(lstPaths_, &QListWidget::itemClicked, this, [this] {
    cmdDispensingRemove_->setEnabled(true);
    cmdDispensingAdd_->setEnabled(false);
  });
  connect(cmdDispensingAdd_, &QPushButton::clicked, this, [this] { addSelectedPath(); });
  connect(cmdDispensingRemove_, &QPushButton::clicked, this, [this] { removeSelectedPath(); });
  // Qt reports a changed check state before the click that caused it, so this remembers the place
  // for the itemClicked handler that follows.
  connect(mmpPickAndPlaceTreeData_, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { placeToggled_ = item; });
  // Without the test, ticking a box would count as a click on a point, and
  // pickAndPlaceNodeClicked() would then remove the check boxes of the whole group. The exchange
  // also clears the mark, so the next click on the same point's text counts again.
  connect(mmpPickAndPlaceTreeData_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // A click on a place's check box ticks it; it is no click on the point.
    if (std::exchange(placeToggled_, nullptr) == item) return;
    pickAndPlaceNodeClicked(item);
  });
  connect(cmdMMPHome_, &QPushButton::clicked, this, [this] { takeHomeOrPick(true); });
  connect(cmdMMPPick_, &QPushButton::clicked, this, [this] { takeHomeOrPick(false); });
  connect(cmdMMPPlaces_, &QPushButton::clicked, this, [this] { takePlaces(); });
  connect(bcdTreeData_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { bcdNodeClicked(item); });
}

// Brings the wizard to its first page with default values. An exception in the middle is logged as
// a warning and the dialog still opens, with whatever had been filled up to then.
void NewProgramWizard::load() {
  // 1.
  optMMP_->setChecked(true);
  // setChecked() emits no clicked signal, so the handler that would set the suffix does not run.
  // Setting kind and suffix before the try block keeps the two in step even when the rest of the
  // load fails.
  lblSuffix_->setText(".mmp");
  try {
    // 2. and 3.
    fillMotors();
    showPage(KindPage);
    cmdNext_->setEnabled(true);
    cmdCancel_->setEnabled(true);
    cmdFinish_->setEnabled(true);
    prepared_ = {};
    // 4. and 5.
    fillTrees();
    lstPaths_->clear();
    cmdDispensingAdd_->setEnabled(false);
    cmdDispensingRemove_->setEnabled(false);
    // These are plain numbers in the display unit, the unit in which the field checks compare the
    // lengths with the stroke.
    txtX_->setText("100");
    txtY_->setText("100");
    txtXdelta_->setText("10");
    txtYdelta_->setText("10");
    // 6. to 9.
    computeMotionBounds();
    // Ten percent is the same share that computeMotionBounds() puts into the absolute fields, so
    // both motion pages start at a tenth of the maximum.
    txtSpeedPercentage_->setText("10");
    txtAccelerationPercentage_->setText("10");
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't prepare the New Program wizard -> " + descriptionOf(e));
  }
  // Placed after the try block, so the three buttons are off after a failed load too.
  // pickAndPlaceNodeClicked() enables those that fit the clicked node.
  for (QPushButton* take : {cmdMMPHome_, cmdMMPPick_, cmdMMPPlaces_})
    take->setEnabled(false);
}

// Lists the motors and switches off the programs the chain can't serve. Motors count from 1 and
// the box from 0, so the entry at index 0 is motor 1; updateSuffix() and writeProgram() add the 1
// back.
void NewProgramWizard::fillMotors() {
  const int32_t motors = bcdMotorCount();
  for (int32_t i = 1; i <= motors; ++i)
    cmbMotors_->addItem(QString::fromStdString(bcdMotor(i).name()));
  if (motors > 0) cmbMotors_->setCurrentIndex(0);
  // A single-motor program needs a motor to be made for.
  optSMP_->setEnabled(motors > 0);
  cmbMotors_->setEnabled(motors > 0);
  if (motors == 0) optSMP_->setToolTip("There is no motor on the chain.");
  // Generated grids and pick-and-place programs move motors 1 and 2 with their slides.
  bool twoSlides = motors >= 2;
  // The loop ends at the first motor that fails. A null slide and an exception from the lookup
  // mean the same here: the motor has no usable slide, and both generated tasks are disabled.
  for (int32_t i = 1; twoSlides && i <= 2; ++i) {
    try {
      twoSlides = bcdConfiguration().slideOfMotor(i) != nullptr;
    } catch (const std::exception&) {
      twoSlides = false;
    }
  }
  for (QRadioButton* option : {optPalletizing_, optMMPPickAndPlace_}) {
    // Setting an empty tool tip in the good case clears the explanation, so the text appears only
    // on disabled options.
    option->setEnabled(twoSlides);
    option->setToolTip(twoSlides ? QString()
                                 : "This program needs motors 1 and 2, each "
                                   "with its slide.");
  }
}

// Each tree gets the kinds of node its page works with: paths for dispensing, points for pick and
// place, and both for the BCD page, whose click handler accepts a folder of points as well as a
// path.
void NewProgramWizard::fillTrees() {
  korrin::DataSets& datasets = bcdDataSets();
  const int axes = bcdMotorCount();
  // The points of the pick-and-place tree are made once and copied into the BCD tree.
  DatasetTreeFiller filler;
  filler.fill(*treeData_, datasets,
              {.boldDatasets = true, .paths = true, .expanded = true, .axes = axes});
  filler.fill(*mmpPickAndPlaceTreeData_, datasets,
              {.boldDatasets = true, .points = true, .axes = axes});
  filler.fill(
      *bcdTreeData_, datasets,
      {.boldDatasets = true, .points = true, .paths = true, .pathPoints = true, .axes = axes});
}

// Finds the smallest maximum speed and the smallest maximum acceleration among the motors' slides,
// so that a value within these bounds suits each slide found. Slides with maximum speeds of 500
// and 300 give 300. The two minimums may come from different slides.
void NewProgramWizard::computeMotionBounds() {
  korrin::Configuration& configuration = bcdConfiguration();
  const int32_t motors = bcdMotorCount();
  // Marks that no slide has been read yet. The bounds start at 0, so without this flag no slide's
  // maximum would count as smaller and they would stay 0.
  bool first = true;
  for (int32_t i = 1; i <= motors; ++i) {
    std::shared_ptr<korrin::SlideData> slide;
    try {
      slide = configuration.slideOfMotor(i);
    } catch (const std::exception&) {
      continue;  // a motor record without a slide sets no bound
    }
    if (!slide) continue;
    if (first || slide->maxSpeed() < minMaxSpeed_) minMaxSpeed_ = slide->maxSpeed();
    if (first || slide->maxAcceleration() < minMaxAcceleration_)
      minMaxAcceleration_ = slide->maxAcceleration();
    first = false;
  }
  const korrin::Measurement& units = measurement();
  // With at least one slide found, the fields start at a tenth of the bound, taken after the
  // conversion to the display unit: a converted bound of 300 gives 30. Without a slide there is no
  // bound to derive from, and both fields show 0.
  if (!first) {
    const int16_t unit = configuration.unit();
    txtSpeedAbsolute_->setText(shell::displayNumber(
        0.1 * units.getVelocity(korrin::Units::mm, unit, minMaxSpeed_,
                                configuration.MOTOR_X_PITCH(), configuration.MOTOR_X_TYPE())));
    txtAccelerationAbsolute_->setText(shell::displayNumber(
        0.1 * units.getAcceleration(korrin::Units::mm, unit, minMaxAcceleration_,
                                    configuration.MOTOR_X_PITCH(), configuration.MOTOR_X_TYPE())));
  } else {
    txtSpeedAbsolute_->setText("0");
    txtAccelerationAbsolute_->setText("0");
  }
  // The unit labels are set on either branch, so the page names its units even when no slide was
  // found.
  lblSpeedUnit_->setText(QString::fromStdString(units.getVelocityUnit(1, kConfiguredUnit)));
  lblAccelerationUnit_->setText(
      QString::fromStdString(units.getAccelerationUnit(1, kConfiguredUnit)));
}

// Adds one check for each numeric field. A check returns the text of its complaint, or an empty
// string when the value is accepted. The bounds are read when a check runs and not here, because
// load() computes them only after this method.
void NewProgramWizard::setUpFieldChecks() {
  checks_ = new shell::FieldChecks(*this);
  // The absolute fields hold display-unit values: their bounds are the smallest catalogue
  // values converted to the display unit with motor 1's slide.
  auto displayBound = [this](bool speed) {
    // Both bounds are 0 when computeMotionBounds() found no slide. The bound is then 0 without any
    // conversion, and only a value that rounds to 0 is accepted.
    if (minMaxSpeed_ == 0 && minMaxAcceleration_ == 0) return 0.0;
    korrin::Configuration& configuration = bcdConfiguration();
    const korrin::Measurement& units = measurement();
    return speed
               ? units.getVelocity(korrin::Units::mm, configuration.unit(), minMaxSpeed_,
                                   configuration.MOTOR_X_PITCH(), configuration.MOTOR_X_TYPE())
               : units.getAcceleration(korrin::Units::mm, configuration.unit(), minMaxAcceleration_,
                                       configuration.MOTOR_X_PITCH(), configuration.MOTOR_X_TYPE());
  };
  for (const auto& [field, speed, name] :
       {std::tuple{txtSpeedAbsolute_, true, "Velocity"},
        std::tuple{txtAccelerationAbsolute_, false, "Acceleration"}}) {
    // The loop's bindings are copied into the lambda, the name as a string of its own, because the
    // check runs long after the loop. displayBound is copied too and carries the wizard's pointer.
    checks_->add(
        field,
        [field = field, speed = speed, name = std::string(name), displayBound]() -> std::string {
          // Emptiness is tested before the number is read, so an empty field gets its own message
          // instead of being called no number.
          if (field->text().trimmed().isEmpty()) return name + " field can't be empty";
          const std::optional<double> value = typedValue(*field);
          if (!value) return name + " field is not a number.";
          const double bound = displayBound(speed);
          // The rounded value is compared with the bound, not the typed one. With a bound of 300,
          // an entry of 300.4 rounds to 300 and passes, while 300.6 rounds to 301 and is refused.
          const double whole = std::nearbyint(*value);
          if (whole < 0 || whole > bound)
            return name + " field is out of bounds (0, " +
                   shell::displayNumber(bound).toStdString() + ")";
          return {};
        });
  }
  for (const auto& [field, name, bounds] :
       {std::tuple{txtSpeedPercentage_, "Speed", "Speed (percentage)"},
        std::tuple{txtAccelerationPercentage_, "Acceleration", "Acceleration (percentage)"}}) {
    checks_->add(
        field,
        [field = field, name = std::string(name), bounds = std::string(bounds)]() -> std::string {
          if (field->text().trimmed().isEmpty()) return name + " field can't be empty";
          const std::optional<double> value = typedValue(*field);
          if (!value) return name + " field is not a number.";
          // Percentages are compared as typed, without rounding: 100 passes and 100.4 is refused.
          // Both limits belong to the range.
          if (*value < 0 || *value > 100) return bounds + " field is out of bounds (0, 100).";
          return {};
        });
  }
  // The grid: whole numbers (rounded), not negative; the lengths within the stroke of the slide
  // of motor 1 (X) or 2 (Y) in the display unit.
  for (const auto& [field, name, motor] :
       {std::tuple{txtX_, "X", 1}, std::tuple{txtY_, "Y", 2}, std::tuple{txtXdelta_, "X delta", 0},
        std::tuple{txtYdelta_, "Y delta", 0}}) {
    // The motor number selects the slide whose stroke limits the length. The two deltas carry 0,
    // which means no stroke limit, so they are only checked for being numbers that are not
    // negative.
    checks_->add(field, [field = field, name = std::string(name), motor = motor]() -> std::string {
      if (field->text().trimmed().isEmpty()) return name + " field can't be empty";
      const std::optional<double> value = typedValue(*field);
      if (!value) return name + " field is not a number.";
      const double whole = std::nearbyint(*value);
      if (whole < 0) return name + " field must be positive number.";
      if (motor > 0) {
        korrin::Configuration& configuration = bcdConfiguration();
        const auto slide = configuration.slideOfMotor(motor);
        // The stroke is rounded like the entry, so two whole numbers are compared: a converted
        // stroke of 99.6 counts as 100 and allows an entry of 100. The slide is looked up at each
        // check and so follows the current configuration.
        const double stroke = std::nearbyint(measurement().getPosition(
            korrin::Units::mm, configuration.unit(), shell::required(slide).stroke(),
            slide->pitch(), slide->motorType()));
        if (whole > stroke)
          return name + " field is greater than the stroke length " +
                 shell::displayNumber(stroke).toStdString() + " for the slide.";
      }
      return {};
    });
  }
}

// Changes the page and nothing else. Which buttons are enabled on the new page is up to the
// caller.
void NewProgramWizard::showPage(int page) {
  wizardTab_->setCurrentIndex(page);
}

// The multi-motor kind is the fallback: optMMP_ itself is not asked, so there is a kind even if no
// option were checked.
NewProgramWizard::Kind NewProgramWizard::kind() const {
  if (optBCD_->isChecked()) return Kind::Bcd;
  if (optSMP_->isChecked()) return Kind::SingleMotor;
  return Kind::MultiMotor;
}

// The label is the one place where the suffix is stored, and finish() builds the file name from
// it. A change of kind or motor therefore has to go through updateSuffix().
std::string NewProgramWizard::suffix() const {
  return lblSuffix_->text().toStdString();
}

void NewProgramWizard::updateSuffix() {
  switch (kind()) {
    case Kind::MultiMotor:
      lblSuffix_->setText(".mmp");
      break;
    case Kind::Bcd:
      lblSuffix_->setText(".bcd");
      break;
    case Kind::SingleMotor:
      // The motor's number is part of the file name: the box's second entry has index 1 and gives
      // "_2.smp". With no motors the index would be -1, but then fillMotors() has disabled this
      // kind.
      lblSuffix_->setText("_" + QString::number(cmbMotors_->currentIndex() + 1) + ".smp");
      break;
  }
}

// Gives the shell a factory under the form's name. Each call creates a new wizard whose parent is
// the given owner, so it starts from freshly loaded values.
void registerNewProgramWizard() {
  shell::registerWindow(shell::kProgramsetsWindow.formName,
                        [](QWidget* owner) -> QWidget* { return new NewProgramWizard(owner); });
}

}  // namespace tavlo::editors
