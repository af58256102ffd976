// The dataset window in process, offscreen, on the real library: the shell's direct start up to
// the Application (a settings file with a small plant of stored positions, the user logged in,
// the slides in virtual mode or on the motor-chain emulator with the motors the test asks for,
// typed by their slides), the Application with a real multi-motor program window open (whose
// re-registrations tell what the window passed on), and the window itself, opened through the
// window registry as the main window opens it, with a view that records its calls.
//
// The plant: the global dataset "Global" (key 1) with own points Home, Work and Far (key 40000,
// above 32767) and an independent path Loose with point q; "Pallet" (key 2) with own points P1
// and P2, the linear path Line of five points a..e and the arc path Arc with its six named
// points; the empty dataset "Spare" (key 3).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTreeWidgetItem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editors/multi_motor_program_form.h"
#include "app/shell/application.h"
#include "app/shell/threaded_window.h"
#include "app/shell/window_registry.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/user.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "library/settings/sql_connection.h"
#include "platform/gui_thread_calls.h"
#include "platform/headless_ui_services.h"
#include "platform/long_operation_gate.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

inline constexpr const char* kDatasetPlant = R"(
INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Pallet'), (3, 'Spare');
INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES
  (10, 'Line', 1, 2), (11, 'Arc', 2, 2), (12, 'Loose', 0, 1);
INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey,
                  orderNumber, speed, acceleration, mode) VALUES
  (1, 'Home', 1000, 2000, 400, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10, 0),
  (2, 'Work', 3000, 1000, 0, 0, 0, 0, 0, 0, 0, 1, 2, 10, 10, 0),
  (40000, 'Far', 5000, 6000, 0, 0, 0, 0, 0, 0, 0, 1, 3, 10, 10, 0),
  (3, 'P1', 4000, 8000, 0, 0, 0, 0, 0, 0, 0, 2, 1, 10, 10, 0),
  (4, 'P2', 8000, 8000, 0, 0, 0, 0, 0, 0, 0, 2, 2, 10, 10, 0),
  (5, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 10, 2, 1, 10, 10, 0),
  (6, 'b', 1000, 0, 0, 0, 0, 0, 0, 0, 10, 2, 2, 10, 10, 0),
  (7, 'c', 2000, 1000, 0, 0, 0, 0, 0, 0, 10, 2, 3, 10, 10, 0),
  (8, 'd', 3000, 1000, 0, 0, 0, 0, 0, 0, 10, 2, 4, 10, 10, 0),
  (9, 'e', 4000, 2000, 0, 0, 0, 0, 0, 0, 10, 2, 5, 10, 10, 0),
  (20, 'center', 0, 0, 0, 0, 0, 0, 0, 0, 11, 2, 1, 10, 10, 0),
  (21, 'start', 4000, 0, 0, 0, 0, 0, 0, 0, 11, 2, 2, 10, 10, 0),
  (22, 'end', 0, 4000, 0, 0, 0, 0, 0, 0, 11, 2, 3, 10, 10, 0),
  (23, 'direction', 2828, 2828, 0, 0, 0, 0, 0, 0, 11, 2, 4, 10, 10, 0),
  (24, 'pitch', 0, 0, 0, 0, 0, 0, 0, 0, 11, 2, 5, 10, 10, 0),
  (25, 'rotations', 1, 0, 0, 0, 0, 0, 0, 0, 11, 2, 6, 10, 10, 0),
  (30, 'q', 500, 500, 0, 0, 0, 0, 0, 0, 12, 1, 1, 10, 10, 0);
)";

// Sets Qt's default locale for the life of the scope.
class ScopedQtLocale {
 public:
  explicit ScopedQtLocale(const QLocale& locale) : saved_(QLocale()) {
    QLocale::setDefault(locale);
  }
  ~ScopedQtLocale() { QLocale::setDefault(saved_); }
  ScopedQtLocale(const ScopedQtLocale&) = delete;
  ScopedQtLocale& operator=(const ScopedQtLocale&) = delete;

 private:
  QLocale saved_;
};

// A view that records the window's calls (and still does what the view does); the calls the
// view makes to itself while it draws are not recorded.
class RecordingView : public teach::DatasetView {
 public:
  explicit RecordingView(teach::DatasetsWindow& window) : DatasetView(window) {}
  void refreshGraphics() override {
    record("refreshGraphics", [&] { DatasetView::refreshGraphics(); });
  }
  void hideCrosshair() override {
    ++crosshairHidden;
    DatasetView::hideCrosshair();
  }
  void plotAll(bool show) override {
    record("plotAll " + flag(show), [&] { DatasetView::plotAll(show); });
  }
  void plotDataset(QTreeWidgetItem* item, bool show) override {
    record("plotDataset " + keyOf(item) + " " + flag(show),
           [&] { DatasetView::plotDataset(item, show); });
  }
  void plotNodes(QTreeWidgetItem* item, bool show) override {
    record("plotNodes " + keyOf(item) + " " + flag(show),
           [&] { DatasetView::plotNodes(item, show); });
  }
  void plotPaths(QTreeWidgetItem* item, bool show) override {
    record("plotPaths " + keyOf(item) + " " + flag(show),
           [&] { DatasetView::plotPaths(item, show); });
  }
  void plotNode(const std::shared_ptr<korrin::Node>& node, bool show) override {
    record("plotNode " + (node ? node->name() : std::string("none")) + " " + flag(show),
           [&] { DatasetView::plotNode(node, show); });
  }
  void plotPath(const std::shared_ptr<korrin::NodePath>& path, bool show) override {
    record("plotPath " + (path ? path->name() : std::string("none")) + " " + flag(show),
           [&] { DatasetView::plotPath(path, show); });
  }

  std::vector<std::string> calls;
  int crosshairHidden = 0;

 private:
  template <class Work>
  void record(std::string call, Work work) {
    if (depth_ == 0) calls.push_back(std::move(call));
    ++depth_;
    try {
      work();
    } catch (...) {
      --depth_;
      throw;
    }
    --depth_;
  }
  static std::string flag(bool show) { return show ? "1" : "0"; }
  static std::string keyOf(QTreeWidgetItem* item) {
    return teach::DatasetTree::keyOf(item).toStdString();
  }
  int depth_ = 0;
};

struct DatasetWindowOptions {
  // Virtual motors (emulated ones with `emulated`); 0 connects none.
  int motors = 2;
  // The motors are emulated on a pseudo-terminal, the configured port, instead of simulated.
  bool emulated = false;
  // The motor type of the motors' slides (pitch 10 mm): 1 integrated servo motors; 0 keeps the
  // fresh file's slide (an electric cylinder, of the Tamble family).
  int slideType = 1;
  // The display unit ("unit": 1 dvu, 2 mm, 3 Inch).
  int unit = 2;
  // SQL run on the settings file after the plant, before the library loads it.
  std::string extraSql{};
  // Opens a multi-motor program window with the Application.
  bool programWindow = true;
  // Shows the window (init and show, as the main window opens it).
  bool open = true;
};

class DatasetWindowFixture {
 public:
  explicit DatasetWindowFixture(DatasetWindowOptions options = {})
      : options_(options), registration_("frmDatasets", [this](QWidget*) {
          return new teach::DatasetsWindow([this](teach::DatasetsWindow& window) {
            view_ = new RecordingView(window);
            return view_;
          });
        }) {
    openGuiThreadCalls();
    prepareGuiThreadCalls();
    setMainEventLoopLevel(1);
    ShellFixture::DirectStart start{.motors = options.motors, .emulated = options.emulated};
    // The fixture's slide (pitch 10 mm) on every motor record.
    if (options.slideType != 0)
      start.types.assign(korrin::Node::kAxisCount, static_cast<int16_t>(options.slideType));
    start.sql = std::string(kDatasetPlant) + "UPDATE Config SET keyValue = '" +
                std::to_string(options.unit) + "' WHERE keyName = 'unit';" + options.extraSql;
    shell_.logInDirectly(start);
    if (options.motors > 0) shell_.connectDirectly(start);
    application_ = std::make_shared<shell::Application>();
    if (options.programWindow) openProgramWindow();
    if (options.open) open();
  }
  ~DatasetWindowFixture() {
    if (window_) delete window_.data();
    if (application_) application_->shutDownPrograms(std::chrono::seconds(10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The Application's end leaves the chain at 9600 baud and closes the port.
    application_.reset();
    shell::setMultiMotorWindowMaker(nullptr);
    openGuiThreadCalls();
  }
  DatasetWindowFixture(const DatasetWindowFixture&) = delete;
  DatasetWindowFixture& operator=(const DatasetWindowFixture&) = delete;

  // A new window (the old one, if any, deleted) with the recording view, given the Application
  // and shown.
  teach::DatasetsWindow& open() {
    if (window_) delete window_.data();
    QWidget& loaded = shell::loadWindow(shell::kDatasetWindow);
    shell::windowAs<shell::DatasetWindow>(loaded).init(application_);
    shell::showWindow(shell::kDatasetWindow);
    window_ = static_cast<teach::DatasetsWindow*>(&loaded);
    QCoreApplication::processEvents();
    ui().clearCalls();
    view_->calls.clear();
    return *window_;
  }
  // Closes the window as the user does (it unloads and goes).
  void close() {
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  teach::DatasetsWindow& window() { return *window_; }
  QPointer<teach::DatasetsWindow>& windowPointer() { return window_; }
  teach::DatasetTree& tree() { return window_->tree(); }
  RecordingView& view() { return *view_; }
  ShellFixture& shell() { return shell_; }
  HeadlessUiServices& ui() { return shell_.ui(); }
  korrin::LinearSlides& slides() { return *shell_.library().library().linearSlides(); }
  korrin::Configuration& configuration() { return *shell_.library().library().configuration(); }
  korrin::DataSets& dataSets() { return *shell_.library().library().dataSets(); }
  std::shared_ptr<korrin::DataSet> dataset(int key) {
    return dataSets().dataSets()->itemAs<korrin::DataSet>(std::to_string(key));
  }
  std::shared_ptr<korrin::NodePath> path(int datasetKey, int pathKey) {
    return dataset(datasetKey)->paths()->itemAs<korrin::NodePath>(std::to_string(pathKey));
  }
  std::shared_ptr<korrin::Node> freePoint(int datasetKey, int pointKey) {
    return dataset(datasetKey)->nodes()->itemAs<korrin::Node>(std::to_string(pointKey));
  }
  std::shared_ptr<shell::Application>& application() { return application_; }
  editors::MultiMotorProgramForm* programWindow() const { return programWindow_; }
  // The prefixes the program window registered since the last call.
  std::vector<std::string> newRegistrations() {
    std::vector<std::string> prefixes;
    if (!programWindow_) return prefixes;
    const auto& all = programWindow_->registrations();
    for (size_t i = registrationsSeen_; i < all.size(); ++i)
      prefixes.push_back(all[i].prefix);
    registrationsSeen_ = all.size();
    return prefixes;
  }

  // The same, joined by blanks.
  std::string newRegistrationText() {
    std::string text;
    for (const std::string& prefix : newRegistrations())
      text += (text.empty() ? "" : " ") + prefix;
    return text;
  }

  // The item of a key; the test fails when there is none.
  QTreeWidgetItem* item(const QString& key) {
    QTreeWidgetItem* found = tree().itemByKey(key);
    EXPECT_NE(found, nullptr) << "no item " << key.toStdString();
    return found;
  }
  // Selects the item of a key as a click does, with the keys held, and runs the click handling.
  void click(const QString& key, Qt::KeyboardModifiers keys = Qt::NoModifier);
  // Selects the item of a key without a click.
  void select(const QString& key) { tree().selectItem(item(key)); }

  // Opens the selected item's label editor as a user does (Esc); null when none opens.
  QLineEdit* openLabelEditor() {
    QTest::keyClick(&tree(), Qt::Key_Escape);
    for (QLineEdit* editor : tree().viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }
  // Edits the selected item's label as a user does: Esc opens the editor, the old text is
  // erased, the new one typed, Enter ends the edit (the editor commits once events run).
  void editLabel(const QString& text) {
    QLineEdit* editor = openLabelEditor();
    ASSERT_NE(editor, nullptr) << "no label editor opened";
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Every item of the tree, depth first: indentation, key, text and "*" for bold.
  std::string treeText() const;

  // The rows of a table, read with the sqlite3 shell.
  std::string sql(const std::string& statements) const { return shell_.sql(statements); }
  std::string logText() const { return shell_.logText(); }
  size_t loggedCount(const std::string& text) const {
    const std::string log = logText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
  }

 private:
  void openProgramWindow() {
    editors::registerMultiMotorProgramWindow();
    const std::string file = shell_.file("programs/Watch.mmp");
    std::ofstream(file, std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
    auto owner = std::make_shared<shell::ThreadedWindow>();
    owner->Initialize(application_, file, false, false);
    programWindow_ = dynamic_cast<editors::MultiMotorProgramForm*>(owner->window());
    ASSERT_NE(programWindow_, nullptr);
    registrationsSeen_ = programWindow_->registrations().size();
  }

  DatasetWindowOptions options_;
  ShellFixture shell_;
  shell::ScopedWindowRegistration registration_;
  std::shared_ptr<shell::Application> application_;
  QPointer<teach::DatasetsWindow> window_;
  RecordingView* view_ = nullptr;
  editors::MultiMotorProgramForm* programWindow_ = nullptr;
  size_t registrationsSeen_ = 0;
};

inline void DatasetWindowFixture::click(const QString& key, Qt::KeyboardModifiers keys) {
  QTreeWidgetItem* target = item(key);
  if (!target) return;
  for (QTreeWidgetItem* parent = target->parent(); parent; parent = parent->parent())
    parent->setExpanded(true);
  tree().scrollToItem(target);
  const QRect place = tree().visualItemRect(target);
  QTest::mouseClick(tree().viewport(), Qt::LeftButton, keys, place.center());
}

inline std::string DatasetWindowFixture::treeText() const {
  std::string text;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    text += std::string(static_cast<size_t>(depth) * 2, ' ') +
            teach::DatasetTree::keyOf(item).toStdString() + " " + item->text(0).toStdString() +
            (item->font(0).bold() ? " *" : "") + "\n";
    for (int i = 0; i < item->childCount(); ++i)
      walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < window_->tree().topLevelItemCount(); ++i)
    walk(window_->tree().topLevelItem(i), 0);
  return text;
}

}  // namespace tavlo::testing
