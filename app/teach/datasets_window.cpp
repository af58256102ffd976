// The dataset window's frame: its parts, loading and unloading, the toolbar and its removals,
// the splitter's share, the configuration's changes and the trap of its event handlers.
#include "app/teach/datasets_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>
#include <vector>

#include "app/shell/application.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_view.h"
#include "app/teach/grid_options_dialog.h"
#include "app/teach/teach_services.h"
#include "app/teach/toolbar_pictures.h"
#include "app/teach/wrapping_toolbar.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::teach {

namespace {

// The toolbar's buttons in their order: key, caption, tool tip, picture.
struct ToolbarButton {
  // Becomes the object name of the button's action, by which toolbarButton finds it. It must stay
  // unique among the window's actions and match the strings used in buildToolbar and
  // removeToolbarButtons.
  const char* key;
  const char* caption;
  const char* tip;
  const char* picture;
};
constexpr ToolbarButton kToolbarButtons[] = {
    {"createDataset", "Create Dataset", "Create new dataset", "details"},
    {"createPath", "Create Path", "Create new path", "freeform"},
    {"teachPath", "Teach Path", "Teach path by manually moving the motors by hand", "properties"},
    {"createPoints", "Create Point", "Create current motor position as a point", "icons"},
    {"runSelected", "Run Selected", "Run selected path or point", "play"},
    {"deleteSelected", "Delete Selected", "Delete selected dataset or path or point", "delete"},
};

}  // namespace

// Builds the parts from the inside out and leaves the stored settings, the tree's content and the
// first drawing to load, which runs at the first show or in init.
DatasetsWindow::DatasetsWindow(const ViewMaker& makeView, QWidget* parent) : QWidget(parent) {
  setObjectName("frmDatasets");
  setWindowTitle(QString::fromLatin1(kCaption));
  // Closing unloads the window; the next opening loads a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(960, 640);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("spltDataset");
  splitter_->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  // Made without a parent: splitter_->addWidget below takes ownership of it, and the order of the
  // two addWidget calls puts it on the left.
  treePane_ = new QWidget;
  treePane_->setObjectName("pctDataset");
  auto* paneLayout = new QVBoxLayout(treePane_);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(0);
  toolbar_ = new WrappingToolbar(treePane_);
  toolbar_->setObjectName("tbDataset");
  tree_ = new DatasetTree(treePane_);
  statusBar_ = new QStatusBar(treePane_);
  statusBar_->setObjectName("sbDataset");
  statusBar_->setSizeGripEnabled(false);
  shell::addStatusPanel(*statusBar_, "status", 1);
  paneLayout->addWidget(toolbar_);
  paneLayout->addWidget(tree_, 1);
  paneLayout->addWidget(statusBar_);
  treePane_->setMinimumWidth(40);

  // The maker runs when the toolbar, tree and status bar exist but view_ is still null, so a
  // view's constructor may use tree() but must not reach for view().
  view_ = makeView ? makeView(*this) : new DatasetView(*this);
  splitter_->addWidget(treePane_);
  splitter_->addWidget(view_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { splitterMoved(); });

  // Only made and connected here. No tick comes until something starts the timer.
  teachTimer_ = new QTimer(this);
  teachTimer_->setObjectName("teachTimer");
  connect(teachTimer_, &QTimer::timeout, this, [this] { teachTick(); });

  // Must follow both addWidget calls: buildToolbar watches splitter_->handle(1), the bar between
  // the first and second pane, and the tree's viewport.
  buildToolbar();
  connectTree();
}

// After a normal close the unload has already run and this call returns at once. It does the work
// for a window destroyed without a close event; the child widgets still exist here, since
// QWidget's destructor deletes them later.
DatasetsWindow::~DatasetsWindow() {
  unload();
}

void DatasetsWindow::buildToolbar() {
  for (const ToolbarButton& button : kToolbarButtons) {
    QAction* action = toolbar_->addButton(toolbarPicture(button.picture), button.caption);
    action->setObjectName(button.key);
    action->setToolTip(button.tip);
  }
  connect(toolbarButton("createDataset"), &QAction::triggered, this,
          [this] { handle("Can't create the dataset", [this] { createDataset(); }); });
  // Shared by the button itself and the menu's default entry, so both do the same. The null
  // dataset leaves the choice to the tree's selection.
  auto linearPath = [this] {
    handle("Can't create the path", [this] { createLinearPath(nullptr); });
  };
  QAction* createPath = toolbarButton("createPath");
  connect(createPath, &QAction::triggered, this, linearPath);
  auto* pathMenu = new QMenu(this);
  pathMenu->setObjectName("createPathMenu");
  QAction* linear = pathMenu->addAction("Create Linear Path (default)");
  linear->setObjectName("tbDropdownLinear");
  connect(linear, &QAction::triggered, this, linearPath);
  QAction* arc = pathMenu->addAction("Create Arc Path");
  arc->setObjectName("tbDropdownArc");
  connect(arc, &QAction::triggered, this,
          [this] { handle("Can't create the arc path", [this] { createArcPath(); }); });
  createPath->setMenu(pathMenu);
  // MenuButtonPopup splits the button: a click on its face triggers the linear path, and only the
  // arrow opens the menu.
  if (QToolButton* button = toolbar_->buttonFor(createPath))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  QAction* teachPath = toolbarButton("teachPath");
  teachPath->setCheckable(true);
  // For a checkable action triggered carries the new state, true when pressed in. It comes from
  // the user's clicks and not from setChecked, so code that releases the button does not come back
  // through here.
  connect(teachPath, &QAction::triggered, this, [this](bool pressed) {
    handle("Can't teach the path", [this, pressed] { teachPathToggled(pressed); });
  });
  createPointsButton_ = toolbarButton("createPoints");
  connect(createPointsButton_, &QAction::triggered, this, [this] {
    handle("Can't create the point", [this] {
      // Left empty to ask createNode for the motors' positions. It is a named variable because
      // createNode takes the point by reference and writes the resulting one back.
      std::shared_ptr<korrin::Node> fromMotors;
      createNode(fromMotors, keyModeOfClick(), nullptr, nullptr);
    });
  });
  connect(toolbarButton("runSelected"), &QAction::triggered, this,
          [this] { handle("Can't run the selection", [this] { runSelected(); }); });
  connect(toolbarButton("deleteSelected"), &QAction::triggered, this,
          [this] { handle("Can't delete the selection", [this] { deleteSelected(); }); });

  // The pointer over the toolbar (its buttons included), the tree, the splitter's bar or the
  // window's own free space hides the view's crosshair.
  std::vector<QWidget*> watched{toolbar_, tree_->viewport(), splitter_->handle(1), this};
  // Takes the toolbar's child widgets as they are now. A button added after this would not hide
  // the crosshair.
  for (QWidget* child : toolbar_->findChildren<QWidget*>())
    watched.push_back(child);
  for (QWidget* widget : watched) {
    // Without tracking, a widget gets mouse moves only while a button is held down, and the filter
    // would miss plain hovering.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
  }
}

QAction* DatasetsWindow::toolbarButton(const QString& key) const {
  return findChild<QAction*>(key);
}

// The two keys add up as bits: Shift and Ctrl together give 3, which differs from the 2 of Ctrl
// alone.
int16_t DatasetsWindow::keyModeOfClick() {
  const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
  int16_t mode = 0;
  if (keys & Qt::ShiftModifier) mode += 1;
  if (keys & Qt::ControlModifier) mode += 2;
  return mode;
}

// ---- Loading and unloading.

void DatasetsWindow::init(std::shared_ptr<shell::Application> application) {
  // Stored before the load and also when the window is already loaded, so a later init replaces
  // the Application. The member is a weak pointer and does not prolong its life.
  application_ = application;
  if (!loaded_) handle("Can't load the dataset window", [this] { load(); });
}

void DatasetsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Clears the flag before any drawing, because isClosing() is true while it is set and the view
  // then draws nothing. The old value tells a return to the screen from a first show, whose
  // drawing load does itself.
  const bool shownAgain = std::exchange(hiddenByProgram_, false);
  if (!loaded_) handle("Can't load the dataset window", [this] { load(); });
  applySplitterPercent();
  // Redraws skipped while it was off the screen are made up for.
  if (shownAgain && loaded_ && !unloaded_) view_->refreshGraphics();
}

void DatasetsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide comes from the window system, such as minimising, and must not make
  // isClosing() true. Only a hide by the program sets the flag.
  if (!event->spontaneous()) hiddenByProgram_ = true;
}

void DatasetsWindow::load() {
  // Set before the work, so a load that fails halfway is not tried again at the next show, and
  // unload, which does nothing for an unloaded window, still cleans up after it.
  loaded_ = true;
  view_->prepareLoad();
  updatePointMode_ = true;
  copiedNode_.reset();

  korrin::Configuration& config = configuration();
  shell::MainWindowOperations* main = shell::loadedMainWindow();
  // Only the exact text "true" switches the option on; a missing value or "True" leaves it off.
  // The main window's menu mark and the view are set from the same value so that they agree.
  const bool switchAxes = config.getConfigValue("switchAxes", "") == "true";
  if (main) main->setSwitchAxesChecked(switchAxes);
  view_->switchAxes(switchAxes);
  const bool snapToGrid = config.getConfigValue("snapToGrid", "") == "true";
  if (main) main->setSnapToGridChecked(snapToGrid);
  view_->SnaptoGrid(snapToGrid);

  // A grid step of 0 would draw no grid: it becomes 1. Other numbers, an empty value and a text
  // that is no number stay.
  for (const char* key : {"gridh", "gridv"}) {
    const std::string text = config.getConfigValue(key, "");
    double value = 0;
    // The test is on the rounded number: "0.4" and "0.5" both round to 0 and become "1", while
    // "0.6" rounds to 1 and stays as written. This runs before the listener is connected, so
    // storing the value cannot start a rebuild here.
    if (!text.empty() && tavlo::parseNumber(text, value) && tavlo::roundHalfEven(value) == 0)
      config.storeConfigValue(key, "1");
  }

  refreshTree();
  // The handler captures this window, so the connection is kept for unload to cut.
  configListener_ =
      config.configChanged.connect([this](const std::string& source) { configChanged(source); });
  removeToolbarButtons();
  connectGraphicsMenu();
  shell::restoreWindowState("Dataset", *this);

  // With nothing stored the number is 0 and the default of 30 applies. Otherwise 45.5 becomes 46,
  // and 250 is cut to 100 before the cast, which keeps a huge number from overflowing int;
  // setSplitterPercent then limits it to 95.
  const double stored = tavlo::val(shell::getState(kSplitterSetting, ""));
  setSplitterPercent(stored <= 0 ? kDefaultSplitterPercent
                                 : static_cast<int>(std::min(tavlo::roundHalfEven(stored), 100.0)));
  view_->refreshGraphics();
}

// Simulation alone takes away "teachPath". When getTBPresent equals the motor count, "createPath"
// goes too, and "teachPath" only if the first step has not removed it already.
void DatasetsWindow::removeToolbarButtons() {
  korrin::LinearSlides& slides = linearSlides();
  const bool simulation = slides.getIsSimulation();
  if (simulation) toolbar_->removeButton(toolbarButton("teachPath"));
  // A chain of Tamble actuators only (none at all included) moves no coordinated path.
  if (slides.getTBPresent() == motorCount()) {
    toolbar_->removeButton(toolbarButton("createPath"));
    if (!simulation) toolbar_->removeButton(toolbarButton("teachPath"));
  }
}

void DatasetsWindow::closeEvent(QCloseEvent* event) {
  // Comes first so that place and splitter share are saved while the window is still on the
  // screen. The deletion after the close then finds the unload done.
  unload();
  QWidget::closeEvent(event);
}

void DatasetsWindow::unload() {
  // A window that never loaded saves nothing, so the stored place and share stay as they were.
  // Setting unloaded_ next makes isClosing() true for all that follows and lets the work run only
  // once.
  if (!loaded_ || unloaded_) return;
  unloaded_ = true;
  stopTeaching();
  try {
    shell::saveWindowState("Dataset", *this);
    // Stores the percentage and not pixels, so the share fits whatever width the next window has.
    shell::saveState(kSplitterSetting, static_cast<int64_t>(splitterPercent_));
    configListener_.disconnect();
    disconnectGraphicsMenu();
    if (shell::MainWindowOperations* main = shell::loadedMainWindow()) main->clearVisualTrace();
    application_.reset();
  } catch (const std::exception& e) {
    // Logged without a message box, unlike the failures that handle traps.
    shell::windowLog(korrin::LogLevel::DEVELOPER,
                     "Got error while unloading frmDatasets -> " + tavlo::descriptionOf(e));
  }
}

void DatasetsWindow::refreshTree() {
  tree_->refreshTree();
}

void DatasetsWindow::configChanged(const std::string& source) {
  // "dataset" is this window's own announcement of a change it has already shown.
  if (source == "dataset") return;
  handle("Can't refresh the dataset window", [this] {
    // The tree goes first, because the view draws what the tree's check marks choose.
    refreshTree();
    view_->refreshGraphics();
  });
}

// ---- The splitter's share.

void DatasetsWindow::setSplitterPercent(int percent) {
  // Any number is accepted and kept within 5 to 95, so neither pane's share can reach zero.
  splitterPercent_ = std::clamp(percent, kMinimumSplitterPercent, 100 - kMinimumSplitterPercent);
  applySplitterPercent();
}

// Shares out the width without the splitter's bar: of 955 free pixels, 30 percent gives 955 * 30 /
// 100 = 286 on the left and the remaining 669 on the right. Before the layout has given a width it
// does nothing; the share is kept and applied at a later resize or show.
void DatasetsWindow::applySplitterPercent() {
  const int width = splitter_->width() - splitter_->handleWidth();
  if (width <= 0) return;
  const int left = width * splitterPercent_ / 100;
  // While this is set, splitterMoved ignores the splitter. Otherwise a position shifted by
  // rounding or by the tree pane's minimum width could replace the share the user chose.
  applyingSplitter_ = true;
  splitter_->setSizes({left, width - left});
  applyingSplitter_ = false;
}

// Turns a dragged position back into a share. With 955 free pixels, a left pane of 940 is 98
// percent, which is limited to 95, and the bar is moved back to 907; a position within the limits
// stays exactly where the user left it.
void DatasetsWindow::splitterMoved() {
  if (applyingSplitter_) return;
  const int width = splitter_->width() - splitter_->handleWidth();
  if (width <= 0) return;
  const int left = splitter_->sizes().value(0);
  const int percent = static_cast<int>(std::lround(100.0 * left / width));
  const int kept = std::clamp(percent, kMinimumSplitterPercent, 100 - kMinimumSplitterPercent);
  splitterPercent_ = kept;
  if (kept != percent) applySplitterPercent();
}

void DatasetsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The splitter has its new width once the layout has run.
  layout()->activate();
  // The stretch factors alone would give all new width to the view; applying the share again keeps
  // the panes in proportion.
  applySplitterPercent();
}

bool DatasetsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    handle("Can't hide the crosshair", [this] { view_->hideCrosshair(); });
  }
  // The move is only observed: the base class lets the event go on to the widget it was meant for.
  return QWidget::eventFilter(watched, event);
}

// ---- Failures and notices.

void DatasetsWindow::handle(std::string_view action, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    const std::string text = std::string(action) + " -> " + tavlo::descriptionOf(e);
    shell::windowLog(korrin::LogLevel::Error, text);
    tavlo::uiServices()->messageBox(text, kCaption, tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::Exclamation);
  }
}

// Catches everything, not just std::exception, since the library already holds the change and the
// tree must match it. The rebuild traps its own std::exception failures, so the bare throw passes
// on the original one.
void DatasetsWindow::followStored(const std::function<void()>& steps) {
  try {
    steps();
  } catch (...) {
    rebuildAfterFailure();
    throw;
  }
}

void DatasetsWindow::rebuildAfterFailure() {
  // The QPointer becomes null when the window is deleted, so a rebuild that was queued never
  // touches a window that is gone.
  auto rebuild = [window = QPointer<DatasetsWindow>(this)] {
    if (!window) return;
    try {
      window->refreshTree();
      window->view_->refreshGraphics();
    } catch (const std::exception& e) {
      shell::windowLog(korrin::LogLevel::Error,
                       "Can't rebuild the dataset tree -> " + tavlo::descriptionOf(e));
    }
  };
  // An open label editor must close before its item goes.
  if (decidingLabel_)
    QMetaObject::invokeMethod(this, rebuild, Qt::QueuedConnection);
  else
    rebuild();
}

void DatasetsWindow::refreshProgramWindows(const std::shared_ptr<korrin::DataSet>& dataset,
                                           const std::shared_ptr<korrin::NodePath>& path,
                                           const std::shared_ptr<korrin::Node>& node) {
  // Does nothing when no Application was given, when it has ended, or after unload has dropped it.
  if (const auto application = application_.lock()) application->refreshMMPs(dataset, path, node);
}

void DatasetsWindow::raiseDatasetChanged() {
  // This window's own configChanged returns at once for "dataset", so the event does not rebuild
  // the tree that has just been changed item by item.
  configuration().raiseConfigChangedEvent("dataset");
}

void DatasetsWindow::announcePathChange() {
  view_->refreshGraphics();
  raiseDatasetChanged();
}

void DatasetsWindow::setStatusText(const QString& text) {
  if (QLabel* panel = shell::statusPanel(*statusBar_, "status")) panel->setText(text);
}

// The maker ignores the parent it is offered, so the window stands on its own and is deleted by
// its own close. The grid options dialog is registered along with it.
void registerDatasetsWindow() {
  registerGridOptionsDialog();
  shell::registerWindow(shell::kDatasetWindow.formName,
                        [](QWidget*) -> QWidget* { return new DatasetsWindow; });
}

void DatasetsWindow::movePosition(double x, double y) {
  view().movePosition(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace tavlo::teach
