// frmDatasets ("Create Datasets"): the window in which users keep their taught positions. A
// splitter holds on its left the toolbar (tbDataset), the dataset tree (treeData) and a one-panel
// status bar (sbDataset, panel "status"), and on its right the view (DatasetView). The window
// loads when it is first shown or given its Application, follows the configuration's changes
// (every source but its own "dataset" rebuilds the tree and redraws), and stores its place and
// the splitter's share when it closes.
//
// The editing operations create, insert, update and delete datasets, paths and points through
// the library's datasets, change the tree item by item, keep the view current, raise the
// configuration's "dataset" event and tell the open program windows (Application.refreshMMPs).
// They raise their failures to the caller; the window's own event handlers trap what reaches
// them (an Error line and a box) so that the window stays usable. A store the library refuses
// (its log line says why) changes nothing else; a change stored while the tree could not follow
// rebuilds the tree from the library.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/window_registry.h"
#include "library/foundation/event.h"

class QAction;
class QSplitter;
class QStatusBar;
class QTimer;
class QTreeWidgetItem;

namespace korrin {
class DataSet;
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo {
class Collection;
}  // namespace tavlo

namespace tavlo::shell {
class MainWindowOperations;
}  // namespace tavlo::shell

namespace tavlo::teach {

class DatasetTree;
class DatasetView;
class WrappingToolbar;

class DatasetsWindow : public QWidget, public shell::DatasetWindow {
 public:
  static constexpr const char* kCaption = "Create Datasets";
  // The per-user setting of the splitter's share (section "State").
  static constexpr const char* kSplitterSetting = "DatasetSplitter";
  // The share of the width the tree's pane takes when none is stored, and the least.
  static constexpr int kDefaultSplitterPercent = 30;
  static constexpr int kMinimumSplitterPercent = 5;

  // Makes the view of the right-hand pane; by default a DatasetView.
  using ViewMaker = std::function<DatasetView*(DatasetsWindow&)>;

  explicit DatasetsWindow(const ViewMaker& makeView = {}, QWidget* parent = nullptr);
  ~DatasetsWindow() override;

  // Keeps the Application (not its life: it ends with the main window) for the program
  // windows' notices, and loads the window when it has not loaded yet.
  void init(std::shared_ptr<shell::Application> application) override;
  // The view's position marker (the main window's monitor with "Visual Trace").
  void movePosition(double x, double y) override;
  bool isLoaded() const { return loaded_; }
  // On its way out: its unload has begun, or the program has taken it off the screen (the main
  // window's unload hides every window, after the motor connection has ended, before it goes).
  // The view draws nothing then.
  bool isClosing() const { return unloaded_ || hiddenByProgram_; }

  // Rebuilds the tree from the library's datasets; nothing is checked afterwards.
  void refreshTree();

  // ---- Editing (they raise their failures).
  // Creates, inserts or updates one point. node none: the motors' positions. mode: 2 (Ctrl)
  // adjusts an arc path's "center" or "end"; any other value acts as 0. dataset and path none:
  // the tree's selection decides. Afterwards node refers to the stored (or computed) point.
  void createNode(std::shared_ptr<korrin::Node>& node, int16_t mode,
                  const std::shared_ptr<korrin::DataSet>& dataset,
                  const std::shared_ptr<korrin::NodePath>& path);
  // A new dataset with its "Points" and "Paths" items, selected.
  void createDataset();
  // A new linear path in the dataset (none: the selection's); when a path is selected, its end
  // point (an arc's end moved onto its circle) becomes the first point, unless
  // skipSelectedPathEnd. The new path is selected. A path the library refuses raises.
  std::shared_ptr<korrin::NodePath> createLinearPath(
      const std::shared_ptr<korrin::DataSet>& dataset, bool skipSelectedPathEnd = false);
  // A new arc path in the selection's dataset with its six named points, "start" at the end of
  // the path selected before. A path or point the library refuses raises.
  std::shared_ptr<korrin::NodePath> createArcPath();
  // Deletes the selected dataset, path or point after the user confirms.
  void deleteSelected();

  // Told how many of the new path's points the tree shows so far, of how many; events may run
  // in it.
  using PointsShown = std::function<void(int32_t shown, int32_t total)>;
  // A new linear path in the dataset (none: the selection's) holding the points in order, as
  // the main window's import makes it, a point equal to the one before it left out: the path
  // and its points are stored in one transaction (none of them when the library refuses any,
  // which raises), then the tree shows them a run at a time, telling progress after each run;
  // the view redraws and "dataset" is raised once, at the end.
  std::shared_ptr<korrin::NodePath> createPathOfPoints(
      const std::shared_ptr<korrin::DataSet>& dataset, const tavlo::Collection& points,
      const PointsShown& progress = {});
  // The points the tree takes in one run while a new path's points are shown.
  static constexpr int32_t kPointsShownAtOnce = 500;

  // ---- Running and teaching: the toolbar's "runSelected" and "teachPath" come here.
  // Runs the selected path or moves to the selected point at the main window's slider rates;
  // returns when the motion has ended. Failures are logged, not raised.
  void runSelected();
  // Pressed on a linear path: the servos go off and, every teach tick until the button is
  // released, the motors' positions are stored as the tree's selection of that moment says
  // (createNode without dataset or path).
  void teachPathToggled(bool pressed);
  // One teach tick (the teach timer's).
  void teachTick();
  bool isTeaching() const;
  QTimer& teachTimer() const { return *teachTimer_; }
  // The teach timer's period.
  static constexpr int kTeachPeriodMs = 250;

  // ---- State and parts.
  // True: the point operations update the selected point; false: they insert before it.
  bool updatePointMode() const { return updatePointMode_; }
  // The point copied with Ctrl+C (a reference to the library's point), or none.
  const std::shared_ptr<korrin::Node>& copiedNode() const { return copiedNode_; }
  DatasetTree& tree() const { return *tree_; }
  DatasetView& view() const { return *view_; }
  WrappingToolbar& toolbar() const { return *toolbar_; }
  QSplitter& splitter() const { return *splitter_; }
  QStatusBar& statusBar() const { return *statusBar_; }
  // The toolbar button of that key (also a removed one), or null.
  QAction* toolbarButton(const QString& key) const;
  // The tree pane's share of the width, in percent.
  int splitterPercent() const { return splitterPercent_; }
  void setSplitterPercent(int percent);
  // The Shift and Ctrl keys held now as a mode of createNode: 1 Shift, 2 Ctrl, 3 both, else 0.
  static int16_t keyModeOfClick();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The view's pointer handlers trap their failures as the window's own handlers do.
  friend class DatasetView;

  void buildToolbar();
  void connectTree();
  void load();
  void unload();
  void configChanged(const std::string& source);
  void removeToolbarButtons();
  // The main window's graphics menu entries, handled while the window is loaded.
  void connectGraphicsMenu();
  void disconnectGraphicsMenu();
  void applySplitterPercent();
  void splitterMoved();
  void setStatusText(const QString& text);

  // Runs an event handler's work: a failure is logged as an Error line and shown in a box.
  void handle(std::string_view action, const std::function<void()>& work);
  // Runs the tree's part of an operation whose change is already stored: when it fails, the
  // tree is rebuilt from the library and the failure goes on.
  void followStored(const std::function<void()>& steps);
  void rebuildAfterFailure();
  // Tells the open program windows of a change.
  void refreshProgramWindows(const std::shared_ptr<korrin::DataSet>& dataset,
                             const std::shared_ptr<korrin::NodePath>& path,
                             const std::shared_ptr<korrin::Node>& node);
  void raiseDatasetChanged();
  // After points joined a path: the view redraws and "dataset" is raised.
  void announcePathChange();
  void stopTeaching();

  // ---- The tree's events.
  void nodeClick(QTreeWidgetItem* item);
  void nodeCheck(QTreeWidgetItem* item, bool checked);
  bool labelEdited(QTreeWidgetItem* item, const QString& text);
  bool acceptLabel(QTreeWidgetItem* item, const QString& text);
  void escapePressed();
  void copyPressed();
  void pastePressed();

  // ---- Parts of createNode.
  void appendToLinearPath(std::shared_ptr<korrin::Node>& node, korrin::DataSet& dataset,
                          const std::shared_ptr<korrin::NodePath>& path);
  void appendToArcPath(std::shared_ptr<korrin::Node>& node, korrin::DataSet& dataset,
                       const std::shared_ptr<korrin::NodePath>& path);
  void appendToOwnPoints(std::shared_ptr<korrin::Node>& node,
                         const std::shared_ptr<korrin::DataSet>& dataset);
  void insertBeforeSelected(std::shared_ptr<korrin::Node>& node,
                            const std::shared_ptr<korrin::DataSet>& dataset,
                            const std::shared_ptr<korrin::Node>& selected,
                            const std::shared_ptr<korrin::NodePath>& selectedPath);
  void updateSelected(const korrin::Node& node, korrin::DataSet& dataset,
                      const std::shared_ptr<korrin::Node>& selected,
                      const std::shared_ptr<korrin::NodePath>& selectedPath);
  // The Ctrl adjustment of an arc path's "center" or "end"; false when refused (box shown).
  bool adjustArcPoint(std::shared_ptr<korrin::Node>& node, const korrin::Node& selected,
                      const korrin::NodePath& arc);
  void refuseArcPoint(const korrin::NodePath& arc);
  QTreeWidgetItem* requiredItem(const QString& key) const;
  // Stores the new path in the dataset (path then refers to the stored one) and adds its item
  // under the dataset's "Paths"; a path the library refuses raises.
  QTreeWidgetItem* storeNewPath(std::shared_ptr<korrin::NodePath>& path, korrin::DataSet& dataset);
  // Held while work lets events flow (a run, the points of an import joining the tree): a close
  // meanwhile defers the window's deletion until the last such work has ended.
  class EventsFlowing {
   public:
    explicit EventsFlowing(DatasetsWindow& window);
    ~EventsFlowing();
    EventsFlowing(const EventsFlowing&) = delete;
    EventsFlowing& operator=(const EventsFlowing&) = delete;
    // False once the window was deleted all the same.
    bool windowAlive() const { return !window_.isNull(); }

   private:
    QPointer<DatasetsWindow> window_;
  };

  // The point items of a path just stored, a run at a time; then the last is scrolled into view.
  void showPointsOfNewPath(const korrin::NodePath& path, const PointsShown& progress,
                           const EventsFlowing& flowing);
  // The end point of the selected path item's path (an arc's end moved onto its circle), or none.
  std::shared_ptr<korrin::Node> endOfSelectedPath() const;
  void deleteDataset(QTreeWidgetItem* item, const std::shared_ptr<korrin::DataSet>& dataset);
  void deletePath(QTreeWidgetItem* item, const std::shared_ptr<korrin::DataSet>& dataset);
  void deletePoint(QTreeWidgetItem* item, const std::shared_ptr<korrin::DataSet>& dataset);

  std::weak_ptr<shell::Application> application_;
  QSplitter* splitter_ = nullptr;
  QWidget* treePane_ = nullptr;
  WrappingToolbar* toolbar_ = nullptr;
  DatasetTree* tree_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  DatasetView* view_ = nullptr;
  QAction* createPointsButton_ = nullptr;

  bool loaded_ = false;
  bool unloaded_ = false;
  // Hidden by the program, not by the window system (minimised): see isClosing.
  bool hiddenByProgram_ = false;
  bool updatePointMode_ = true;
  std::shared_ptr<korrin::Node> copiedNode_;
  int splitterPercent_ = kDefaultSplitterPercent;
  bool applyingSplitter_ = false;
  // Set while a label edit is decided: a rebuild then waits until the editor has closed.
  bool decidingLabel_ = false;
  // Teaching: from a press on a linear path until the release; each tick follows the selection.
  QTimer* teachTimer_ = nullptr;
  bool teaching_ = false;
  bool tickUnderWay_ = false;
  // Work under way that keeps events flowing (EventsFlowing).
  int runsUnderWay_ = 0;
  bool deletionDeferred_ = false;
  korrin::Event<const std::string&>::Connection configListener_;
  std::vector<QMetaObject::Connection> graphicsMenuConnections_;
};

// Registers the window's maker under its form name with the window registry.
void registerDatasetsWindow();

}  // namespace tavlo::teach
