// The BCD editor's window: set-up, loading and saving the program, filling the table, the
// generated programs and their view, the common values, the per-point switch, configuration
// events and closing.
#include "app/editors/bcd_program_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/editors/bcd_services.h"
#include "app/editors/code_view.h"
#include "app/editors/font_setting.h"
#include "app/editors/toolbar_icons.h"
#include "app/editors/view_colouring.h"
#include "app/shell/axis_value_format.h"
#include "app/shell/field_checks.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/single_motor_program.h"
#include "library/script/program_data.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::editors {
namespace {

// Shows one BCD program as a table of points and as the program generated for each motor, and
// keeps the program file, the table and the generated programs in step. init reads the file into
// breadcrumb_ and values_, finds nodes_ through the breadcrumb and ends in fill, which rebuilds
// the table and calls regenerate, which in turn shows the first motor's program. A changed common
// value goes into values_ first, then through save and regenerate; the per-point switch refills
// the whole table instead. The constructor creates and connects the controls before setUp gives
// them their settings and starting state.
constexpr const char* kWindowStateName = "BCD";

QLineEdit* newField(const char* name) {
  auto* field = new QLineEdit;
  field->setObjectName(name);
  field->setMaximumWidth(60);
  return field;
}

// Works on a copy of the control's palette and changes the Text role alone, so the other colours
// stay. In the common fields red means typed but not yet accepted, and black means the text stands
// for the stored value.
void setTextColour(QWidget& control, const QColor& colour) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::Text, colour);
  control.setPalette(palette);
}

}  // namespace

// The two cell editors are children of the table's viewport, so nodeList_ has to be declared
// before them in the class: members are initialised in the order of their declaration, not in the
// order of this list.
BcdProgramForm::BcdProgramForm(QWidget* parent)
    : QMainWindow(parent),
      tbBCD_(new QToolBar("BCD")),
      tbBCD2_(new QToolBar("Points")),
      status_(new QLabel),
      bcdTab_(new QTabWidget),
      nodeList_(new QTableWidget),
      frmCustom_(new QGroupBox("Common values (mode, speed, acceleration) for all points")),
      cmbMode_(new QComboBox),
      lblSpeed_(new QLabel("V% = ")),
      txtSpeed_(newField("txtSpeed")),
      lblAcceleration_(new QLabel("A% = ")),
      txtAcceleration_(newField("txtAcceleration")),
      chkDifferentValues_(new QCheckBox("Assign different values per point")),
      txtEditCell_(new QLineEdit(nodeList_->viewport())),
      cmbEditCell_(new QComboBox(nodeList_->viewport())),
      cmbMotors_(new QComboBox),
      smIDE_(new CodeView) {
  setObjectName("frmBCDProgramming");
  setWindowTitle(kCaption);
  // Above the other windows from its first layout on (the flag is set before the first showing,
  // so it never moves or resizes the window).
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  resize(820, 560);
  buildToolbars();
  auto* tablePage = new QWidget;
  auto* codePage = new QWidget;
  buildTableView(tablePage);
  buildCodeView(codePage);
  bcdTab_->setObjectName("bcdTab");
  bcdTab_->addTab(tablePage, "Table View");
  bcdTab_->addTab(codePage, "Code View");
  setCentralWidget(bcdTab_);
  statusBar()->setObjectName("sbBCD");
  status_->setObjectName("status");
  statusBar()->addWidget(status_, 1);
  // Connected after both pages are in, because adding the first page already changes the current
  // tab and would run tabChanged during construction.
  connect(bcdTab_, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });
  // The checks watch the window's controls, so they come once every control is in place.
  auto* checks = new shell::FieldChecks(*this);
  // An empty text means the field is valid, and just then is the value taken over. The check
  // therefore also saves the program and generates it again; it is more than a test.
  checks->add(txtSpeed_, [this] {
    std::string fault = commonFieldFault(*txtSpeed_, "Common Velocity");
    if (fault.empty()) acceptCommonField(*txtSpeed_, values_.speed);
    return fault;
  });
  checks->add(txtAcceleration_, [this] {
    std::string fault = commonFieldFault(*txtAcceleration_, "Common Acceleration");
    if (fault.empty()) acceptCommonField(*txtAcceleration_, values_.acceleration);
    return fault;
  });
  setUp();
}

BcdProgramForm::~BcdProgramForm() = default;

void BcdProgramForm::buildToolbars() {
  tbBCD_->setObjectName("tbBCD");
  tbBCD_->setMovable(false);
  tbBCD_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  addToolBar(tbBCD_);
  const struct {
    const char* caption;
    const char* key;
    const char* picture;
    const char* tip;
    void (BcdProgramForm::*command)();
  } buttons[] = {
      {"Download Program", "build_download", "download",
       "Build and Download BCD Program for All Motors.", &BcdProgramForm::buildAndDownloadAll},
      {"Run Program", "run", "run", "Run Downloaded Program on All Motors.",
       &BcdProgramForm::runAll},
      {"Stop Program", "stop", "stop", "Stop the Running Program on All Motors.",
       &BcdProgramForm::stopAll},
  };
  for (const auto& button : buttons) {
    QAction* action = tbBCD_->addAction(toolbarIcon(button.picture), button.caption);
    action->setObjectName(button.key);
    action->setToolTip(button.tip);
    // The member pointer is copied into the handler, since button refers to an element of a local
    // array that is gone by the time the action is triggered.
    connect(action, &QAction::triggered, this,
            [this, command = button.command] { (this->*command)(); });
  }
}

void BcdProgramForm::buildTableView(QWidget* page) {
  tbBCD2_->setObjectName("tbBCD2");
  tbBCD2_->setMovable(false);
  tbBCD2_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto add = [this](const char* caption, const char* key, void (BcdProgramForm::*command)()) {
    QAction* action = tbBCD2_->addAction(caption);
    action->setObjectName(key);
    action->setToolTip({});
    connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    return action;
  };
  createButton_ = add("Create Point", "create", &BcdProgramForm::createOrUpdatePoint);
  runButton_ = add("Run Selected", "run", &BcdProgramForm::runSelected);
  deleteButton_ = add("Delete Point", "delete", &BcdProgramForm::deletePoint);

  frmCustom_->setObjectName("frmCustom");
  cmbMode_->setObjectName("cmbMode");
  lblSpeed_->setObjectName("lblSpeed");
  lblAcceleration_->setObjectName("lblAcceleration");
  chkDifferentValues_->setObjectName("chkDifferentValues");
  auto* common = new QHBoxLayout(frmCustom_);
  common->addWidget(cmbMode_);
  common->addWidget(lblSpeed_);
  common->addWidget(txtSpeed_);
  common->addWidget(lblAcceleration_);
  common->addWidget(txtAcceleration_);
  common->addWidget(chkDifferentValues_);
  common->addStretch(1);

  nodeList_->setObjectName("nodeList");
  nodeList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  nodeList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The table opens no editor of its own. Cells are edited through txtEditCell_ and cmbEditCell_,
  // which lie over the viewport.
  nodeList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  nodeList_->verticalHeader()->hide();
  // The filter sits on the viewport and not on the table, because in a Qt scroll area the mouse
  // events over the cells go to the viewport.
  nodeList_->viewport()->installEventFilter(this);
  txtEditCell_->setObjectName("txtEditCell");
  cmbEditCell_->setObjectName("cmbEditCell");

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  top->addWidget(tbBCD2_);
  top->addSpacing(10);
  top->addWidget(frmCustom_, 1);
  layout->addLayout(top);
  layout->addWidget(nodeList_, 1);

  // activated, clicked and, below, textEdited are sent for the user's actions alone. fill can
  // therefore set the same controls from values_ without starting another save or turning the
  // fields red.
  connect(cmbMode_, &QComboBox::activated, this, [this](int index) { commonModeChosen(index); });
  connect(chkDifferentValues_, &QCheckBox::clicked, this, [this] { differentValuesClicked(); });
  for (QLineEdit* field : {txtSpeed_, txtAcceleration_})
    connect(field, &QLineEdit::textEdited, this,
            [field] { setTextColour(*field, QColor(255, 0, 0)); });
  // The row and column are read when Return is pressed, so the one connection serves whichever
  // cell is being edited at that moment.
  connect(txtEditCell_, &QLineEdit::returnPressed, this,
          [this] { commitCellEdit(editRow_, editColumn_); });
}

void BcdProgramForm::buildCodeView(QWidget* page) {
  cmbMotors_->setObjectName("cmbMotors");
  cmbMotors_->setMinimumContentsLength(12);
  smIDE_->setObjectName("smIDE");
  smIDE_->setReadOnly(true);
  smIDE_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* motorRow = new QHBoxLayout;
  motorRow->addWidget(cmbMotors_);
  motorRow->addStretch(1);
  layout->addLayout(motorRow);
  layout->addWidget(smIDE_, 1);
  // Unlike activated, this signal also follows changes made by code. fill and regenerate block it
  // while they touch the list.
  connect(cmbMotors_, &QComboBox::currentIndexChanged, this, [this] { showProgramView(); });
}

// Reading the view settings, restoring the window's place and listening to the configuration each
// have their own try, so a failure in one is logged as a warning and the remaining steps still
// run.
void BcdProgramForm::setUp() {
  try {
    // 1. The program view: black on white, in the font the single-motor editor keeps; an
    // unusable stored size is left aside with a warning.
    QPalette palette = smIDE_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    smIDE_->setPalette(palette);
    const korrin::Configuration& configuration = bcdConfiguration();
    QFont font = smIDE_->font();
    const std::string name = configuration.getConfigValue("smp.font.name", "");
    if (!name.empty()) font.setFamily(QString::fromStdString(name));
    if (const std::optional<int16_t> size = storedFontSize(
            "smp.font.size", configuration.getConfigValue("smp.font.size", ""),
            [](const std::string& line) { shell::windowLog(korrin::LogLevel::WARNING, line); }))
      font.setPointSize(*size);
    smIDE_->setFont(font);
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't set up the BCD program view -> " + descriptionOf(e));
  }
  // 2. Create mode.
  enterCreateMode();
  // 3. and 4.
  try {
    shell::restoreWindowState(kWindowStateName, *this);
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't restore the BCD window's place -> " + descriptionOf(e));
  }
  try {
    // The handler captures this window; closeEvent disconnects it.
    configListener_ = bcdConfiguration().configChanged.connect(
        [this](const std::string& source) { configChanged(source); });
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Can't listen to configuration changes -> " + descriptionOf(e));
  }
  // 5. to 7.
  for (QComboBox* list : {cmbMode_, cmbEditCell_}) {
    // The order of the entries is the numbering of the modes: commonModeChosen stores the index as
    // the mode and fill uses the mode as the index, so Absolute is 0 and Relative is 1. Reordering
    // them would change the meaning of stored programs.
    list->addItems({"Absolute", "Relative"});
    list->setCurrentIndex(0);
  }
  hideCellEditors();
  txtEditCell_->raise();
  cmbEditCell_->raise();
  setTextColour(*txtEditCell_, QColor(255, 0, 0));
  QPalette listPalette = cmbEditCell_->palette();
  for (const QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
    listPalette.setColor(role, QColor(255, 0, 0));
  for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text})
    listPalette.setColor(role, QColor(255, 255, 255));
  cmbEditCell_->setPalette(listPalette);
  cmbEditCell_->setAutoFillBackground(true);
  setTextColour(*txtSpeed_, Qt::black);
  setTextColour(*txtAcceleration_, Qt::black);
}

// ---- Loading and saving.

void BcdProgramForm::init(const std::string& fileName, bool& ok) {
  isInitializing_ = true;
  // Set before anything can throw, so the caller sees false after an exception as well as after a
  // load that returned false.
  ok = false;
  try {
    ok = [&] {
      fileName_ = fileName;
      return load();
    }();
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't load the BCD program " + fileName + " -> " + descriptionOf(e));
  }
  isInitializing_ = false;
}

// Runs in a fixed order: the breadcrumb leads to the points, and the per-point switch decides the
// limit that fill needs. A false return does not restore the earlier members. When the points are
// not found, fileName_, breadcrumb_ and values_ already belong to the new file and nodes_ is null,
// which is why the handlers test nodes_ as well as the name.
bool BcdProgramForm::load() {
  // 1.
  if (fileName_.empty()) {
    shell::windowLog(korrin::LogLevel::Error, "No file is selected.");
    return false;
  }
  // 2. and 3.
  const std::optional<BcdProgram> program = readBcdProgram(fileName_);
  if (!program) return false;
  breadcrumb_ = program->breadcrumb;
  values_ = program->values;
  // A program read as incomplete is written back at once with the breadcrumb and values now held.
  // This has to come after both assignments, because save takes its data from the members.
  if (!program->complete) save();
  // 4. and 5.
  maxPoints_ = bcdPointLimit(values_.different);
  const korrin::DataSets& datasets = bcdDataSets();
  // The one breadcrumb is resolved three times, for the dataset, the path and the points. The
  // points alone decide whether the load succeeds.
  dataset_ = datasets.getDatasetFromBreadCrumb(breadcrumb_);
  path_ = datasets.getPathFromBreadCrumb(breadcrumb_);
  nodes_ = datasets.getNodesFromBreadCrumb(breadcrumb_);
  // 6.
  if (!nodes_) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Couldn't locate the position data for the BCD program. Invalid data.");
    return false;
  }
  // 7.
  fill();
  return true;
}

// Writes the whole program from the members and never looks at the controls, so a handler must
// update values_ before it calls this.
bool BcdProgramForm::save() {
  return writeBcdProgram(fileName_, breadcrumb_, values_);
}

// ---- The table.

void BcdProgramForm::fill() {
  // A configuration event can arrive before a program is loaded, and there is nothing to show
  // then.
  if (!nodes_) return;
  // While this is set, tabChanged returns at once.
  filling_ = true;
  // 1. and 2.
  txtAcceleration_->setText(QString::number(values_.acceleration));
  txtSpeed_->setText(QString::number(values_.speed));
  setTextColour(*txtSpeed_, Qt::black);
  setTextColour(*txtAcceleration_, Qt::black);
  // A mode outside the list leaves the shown entry alone. With two entries, 2 or -1 is not
  // selected, yet values_.mode keeps it and regenerate passes it on.
  if (values_.mode >= 0 && values_.mode < cmbMode_->count())
    cmbMode_->setCurrentIndex(values_.mode);
  // With values per point the common fields are disabled, as each point then brings its own. A
  // number other than 0 or 1 leaves the controls as they were, and the table gets no per-point
  // columns.
  if (values_.different == 0 || values_.different == 1) {
    const bool perPoint = values_.different == 1;
    chkDifferentValues_->setChecked(perPoint);
    for (QWidget* control : std::initializer_list<QWidget*>{lblSpeed_, txtSpeed_, lblAcceleration_,
                                                            txtAcceleration_, cmbMode_})
      control->setEnabled(!perPoint);
  }
  // 3.
  if (nodes_->count() > maxPoints_) {
    const std::string text = "Maximum allowed points for BCD programming (" +
                             std::to_string(maxPoints_) +
                             ") is exceeded. Remaining points will be skipped.";
    bcdBox(text, "BCD programming limit exceeded", MessageButtons::Ok, MessageIcon::Exclamation);
    shell::windowLog(korrin::LogLevel::WARNING, text);
  }
  // 4. to 6.
  const korrin::LinearSlides& slides = bcdSlides();
  // Without a motors collection the count is 0 and the table keeps just the BCD and name columns,
  // plus the per-point ones when those are on.
  const int32_t motors = slides.motors() ? slides.motors()->count() : 0;
  QStringList headers = {"BCD", "Point Name"};
  {
    // Clearing the list and adding its first entry both change the current index, and each change
    // would load a program view in the middle of the rebuild.
    const QSignalBlocker blocker(cmbMotors_);
    cmbMotors_->clear();
    for (int32_t i = 1; i <= motors; ++i) {
      cmbMotors_->addItem(QString::fromStdString(bcdMotor(i).name()));
      headers << QString::fromStdString(slides.getAxisDefaultName(i));
    }
  }
  // -1 marks a column the table does not have at present.
  speedColumn_ = accelerationColumn_ = modeColumn_ = -1;
  if (values_.different == 1) {
    headers << "Speed (%)"
            << "Acceleration (%)"
            << "Mode";
    // These numbers count columns from one. With 3 motors the headers are BCD, Point Name, three
    // axes and then Speed, so Speed is column 6 here while its index in the Qt table is 5.
    // Acceleration and Mode follow as 7 and 8, in the order in which the headers and the cells are
    // added.
    speedColumn_ = static_cast<int16_t>(motors + 3);
    accelerationColumn_ = static_cast<int16_t>(motors + 4);
    modeColumn_ = static_cast<int16_t>(motors + 5);
  }
  // clear also removes the header items but keeps the table's size, so the rows, the columns and
  // the labels are all set anew.
  nodeList_->clear();
  nodeList_->setRowCount(0);
  nodeList_->setColumnCount(static_cast<int>(headers.size()));
  nodeList_->setHorizontalHeaderLabels(headers);
  // Widths are given in twips, 1440 to the inch. At 96 dots per inch 1000 twips are about 67
  // pixels and 1500 are 100.
  const int narrow = shell::pixelsFromTwips(1000, this, Qt::Horizontal);
  const int wide = shell::pixelsFromTwips(1500, this, Qt::Horizontal);
  for (int column = 0; column < headers.size(); ++column)
    nodeList_->setColumnWidth(column, column == 0 ? narrow : wide);
  // 7.
  const int32_t rows = std::min<int32_t>(nodes_->count(), maxPoints_);
  // Points beyond the limit stay in the dataset but get no row: 40 points with a limit of 32 give
  // 32 rows. regenerate applies the same minimum, so the table and the programs cover the same
  // points.
  nodeList_->setRowCount(rows);
  shell::AxisValueFormat format;
  const korrin::SingleMotorProgram& programs = bcdPrograms();
  for (int32_t r = 1; r <= rows; ++r) {
    // Points and motors are counted from one and table rows from zero, hence r - 1. The BCD column
    // shows that zero-based number too, so the first point is BCD 0.
    const auto point = nodes_->itemAs<korrin::Node>(r);
    int column = 0;
    // Each call fills the next column, because column is captured by reference and moves on. The
    // calls below must keep the order of the headers. The table takes ownership of the new item.
    const auto cell = [&](const QString& text) {
      nodeList_->setItem(r - 1, column++, new QTableWidgetItem(text));
    };
    cell(QString::number(r - 1));
    cell(QString::fromStdString(point->name()));
    for (int16_t i = 1; i <= motors; ++i)
      cell(format.axisText(i, point->axis(i)));
    if (values_.different == 1) {
      cell(QString::number(point->speed()));
      cell(QString::number(point->acceleration()));
      cell(QString::fromStdString(programs.getModeName(point->mode())));
    }
  }
  // 8. to 10.
  nodeList_->clearSelection();
  filling_ = false;
  followRememberedPoints();
  regenerate();
  // Every refill returns to the table, also one started by a change in the dataset window while
  // the code was showing.
  bcdTab_->setCurrentIndex(0);
  // Comes last because regenerate may have put a generated program's path in the title. The tab
  // change cannot be relied on to correct it, as it sends no signal when the table is already in
  // front.
  setWindowTitle(QString::fromStdString(fileName_));
}

// Rebuilds the motor programs from the points and common values in memory, then shows the first
// motor's. A failure is reported here and does not reach the caller, so fill can go on to its last
// steps.
void BcdProgramForm::regenerate() {
  if (!nodes_) return;
  try {
    const int16_t valid = static_cast<int16_t>(std::min<int32_t>(nodes_->count(), maxPoints_));
    bcdProgramData().generateBCD(nodes_, fileName_, valid, values_.different, values_.mode,
                                 values_.speed, values_.acceleration);
  } catch (const std::exception& e) {
    // The programs that could be written are; the user learns which could not.
    const std::string text = "Generate Programs failed -> " + descriptionOf(e);
    shell::windowLog(korrin::LogLevel::Error, text);
    bcdBox(text, "Generate Programs", MessageButtons::Ok, MessageIcon::Exclamation);
  }
  if (cmbMotors_->count() > 0) {
    {
      // The signal is blocked and the view loaded by hand, so it is loaded exactly once: moving
      // from another motor would otherwise load it twice, and staying on the first sends no signal
      // at all although the program behind it has been written again.
      const QSignalBlocker blocker(cmbMotors_);
      cmbMotors_->setCurrentIndex(0);
    }
    showProgramView();
  }
}

void BcdProgramForm::showProgramView() {
  // The index is -1 while the list of motors is empty.
  if (fileName_.empty() || cmbMotors_->currentIndex() < 0) return;
  shell::setMousePointer(shell::MousePointer::Hourglass);
  // List entry 0 is motor 1, so the third entry opens the program of motor 3.
  const std::string program = generatedProgramPath(fileName_, cmbMotors_->currentIndex() + 1);
  // A program that cannot be read leaves the view as it was.
  if (smIDE_->loadPlainText(program)) {
    // The title names the file in view, so it changes only when the text did. The colouring is
    // applied again because the whole text was replaced.
    setWindowTitle(QString::fromStdString(program));
    highlightAll(*smIDE_);
  }
  shell::setMousePointer(shell::MousePointer::Default);
}

void BcdProgramForm::tabChanged(int index) {
  if (filling_) return;
  // Tab 1 is the code page, by the order in which the constructor adds the pages. Its program is
  // read from disk at each visit, which picks up programs written since the last one.
  if (index == 1)
    showProgramView();
  else
    setWindowTitle(QString::fromStdString(fileName_.empty() ? kCaption : fileName_));
}

// ---- Common values.

std::string BcdProgramForm::commonFieldFault(const QLineEdit& field, const char* name) const {
  const QString text = field.text();
  if (text.trimmed().isEmpty()) return std::string(name) + " field can't be empty";
  const std::optional<double> number = shell::typedNumber(text);
  if (!number) return std::string(name) + " field is not a number.";
  // Both ends are allowed, so 0 and 100 pass while -0.5 and 100.2 do not. Fractions within the
  // range pass as well and are rounded on acceptance.
  if (*number < 0 || *number > 100)
    return std::string(name) + " (percentage) field is out of bounds (0, 100).";
  return {};
}

// The field must have passed commonFieldFault first: the number is taken from the optional without
// a test, and the range check is what makes it fit 16 bits. value refers to a member of values_,
// so save and regenerate see the change. A typed 12.4 is stored as 12, and the field keeps showing
// 12.4 until the next fill.
void BcdProgramForm::acceptCommonField(QLineEdit& field, int16_t& value) {
  setTextColour(field, Qt::black);
  if (fileName_.empty() || !nodes_) return;
  value = static_cast<int16_t>(tavlo::roundHalfEven(*shell::typedNumber(field.text())));
  save();
  regenerate();
}

void BcdProgramForm::commonModeChosen(int index) {
  if (fileName_.empty() || !nodes_) return;
  // The common mode has no column in the table, so saving and generating are enough and no refill
  // is needed.
  values_.mode = static_cast<int16_t>(index);
  save();
  regenerate();
}

// Needs a full refill, unlike the other common values, because the switch changes both the table's
// columns and the number of points allowed.
void BcdProgramForm::differentValuesClicked() {
  values_.different = chkDifferentValues_->isChecked() ? 1 : 0;
  maxPoints_ = bcdPointLimit(values_.different);
  // The editors lie over a cell that may no longer exist once the columns are rebuilt.
  hideCellEditors();
  if (fileName_.empty() || !nodes_) return;
  save();
  fill();
}

void BcdProgramForm::setStatus(const std::string& text) {
  status_->setText(QString::fromStdString(text));
}

// ---- Events and closing.

void BcdProgramForm::configChanged(const std::string& source) {
  // Only the dataset window's changes refill; the editor's own "bcd" and the others do not.
  if (source != "dataset") return;
  // The refill reads the nodes_ found by load; the breadcrumb is not resolved again. A failure is
  // logged and goes no further.
  try {
    fill();
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't show the changed points of " + fileName_ + " -> " + descriptionOf(e));
  }
}

void BcdProgramForm::raiseBcdChanged() {
  // This window listens to the same event, but configChanged ignores "bcd", so announcing a change
  // does not refill its own table.
  bcdConfiguration().raiseConfigChangedEvent("bcd");
}

void BcdProgramForm::closeEvent(QCloseEvent* event) {
  // Disconnected first, so that no later change of the configuration refills a window that is
  // closing.
  configListener_.disconnect();
  // Kept under the name from which setUp restores the place. The close is always accepted without
  // a question, as common values are saved when they are accepted.
  shell::saveWindowState(kWindowStateName, *this);
  event->accept();
}

}  // namespace tavlo::editors
