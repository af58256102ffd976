// The dataset window beside the real main window (the shell's direct start): its sliders give
// the run rates, its Stop ends a run, its File menu imports. The settings file holds the dataset
// plant of datasets_window_fixture.h; every motor's slide has pitch 10 mm, 80 mm/s and
// 900 mm/s²; motors are simulated (virtual mode) or emulated on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <memory>
#include <string>
#include <vector>

#include "app/editors/bcd_windows.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/status_panels.h"
#include "app/shell/window_registry.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/datasets_window.h"
#include "app/teach/point_import.h"
#include "app/teach/tests/datasets_window_fixture.h"
#include "library/motorlink/imotor.h"
#include "platform/collection.h"
#include "testsupport/logged_messages.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

struct RunWindowOptions {
  int motors = 2;
  bool emulated = false;
  // The motor type of each motor's slide (1 integrated servo motor, 2 a Tamble actuator).
  std::vector<int16_t> types = {1, 1, 1};
  std::string extraSql{};
  bool open = true;
};

class RunWindowFixture {
 public:
  explicit RunWindowFixture(RunWindowOptions options = {}) {
    teach::registerDatasetsWindow();
    editors::registerBcdWindows();
    teach::registerPointImport();
    ShellFixture::DirectStart start{.motors = options.motors, .emulated = options.emulated};
    start.types = options.types;
    start.types.resize(korrin::Node::kAxisCount, 1);
    start.sql =
        std::string(kDatasetPlant) +
        "UPDATE Config SET keyValue = '2' WHERE keyName = 'unit';"
        "UPDATE Slide SET maxSpeed = 80, maxAcceleration = 900 WHERE model LIKE 'Fixture%';" +
        options.extraSql;
    main_ = &shell_.startDirectly(start);
    log_ = std::make_unique<LoggedMessages>(*shell_.library().library().log());
    setSliders(50, 50);
    if (options.open) open();
  }
  ~RunWindowFixture() {
    if (window_) delete window_.data();
    log_.reset();
    shell_.closeMainWindow();
  }
  RunWindowFixture(const RunWindowFixture&) = delete;
  RunWindowFixture& operator=(const RunWindowFixture&) = delete;

  // Opens the dataset window as the main window's Datasets button does.
  teach::DatasetsWindow& open() {
    QWidget& loaded = shell::loadWindow(shell::kDatasetWindow);
    shell::windowAs<shell::DatasetWindow>(loaded).init(main_->application());
    shell::showWindow(shell::kDatasetWindow, true);
    window_ = dynamic_cast<teach::DatasetsWindow*>(&loaded);
    QCoreApplication::processEvents();
    shell_.ui().clearCalls();
    return *window_;
  }

  void setSliders(int speed, int acceleration) {
    main_->controls().sldPercentageSpeed->setValue(speed);
    main_->controls().sldPercentageAcceleration->setValue(acceleration);
  }

  teach::DatasetsWindow& window() { return *window_; }
  QPointer<teach::DatasetsWindow>& windowPointer() { return window_; }
  teach::DatasetTree& tree() { return window_->tree(); }
  shell::MainWindow& main() { return *main_; }
  ShellFixture& shell() { return shell_; }
  HeadlessUiServices& ui() { return shell_.ui(); }
  LoggedMessages& log() { return *log_; }
  korrin::LinearSlides& slides() { return *shell_.library().library().linearSlides(); }
  korrin::DataSets& dataSets() { return *shell_.library().library().dataSets(); }
  std::shared_ptr<korrin::DataSet> dataset(int key) {
    return dataSets().dataSets()->itemAs<korrin::DataSet>(std::to_string(key));
  }
  std::shared_ptr<korrin::NodePath> path(int datasetKey, int pathKey) {
    return dataset(datasetKey)->paths()->itemAs<korrin::NodePath>(std::to_string(pathKey));
  }
  korrin::IMotor& motor(int index) { return *slides().motors()->itemAs<korrin::IMotor>(index); }
  // Where the motors stand, motor 1 first.
  std::vector<int32_t> positions(int count) {
    std::vector<int32_t> at;
    for (int i = 1; i <= count; ++i)
      at.push_back(motor(i).position());
    return at;
  }

  void select(const QString& key) {
    QTreeWidgetItem* item = tree().itemByKey(key);
    ASSERT_NE(item, nullptr) << key.toStdString();
    tree().selectItem(item);
  }
  QAction& button(const char* key) { return *window_->toolbarButton(key); }
  void runSelected() { button("runSelected").trigger(); }
  // Moves the slides to a stored point as Run Selected does.
  void runTo(const QString& pointKey) {
    select(pointKey);
    runSelected();
  }
  QString statusText() {
    QLabel* panel = shell::statusPanel(window_->statusBar(), "status");
    return panel ? panel->text() : QString();
  }
  // The texts of the Error lines logged so far that hold the text.
  std::vector<std::string> errors(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& message : log_->containing(text))
      if (message.level == korrin::LogLevel::Error) found.push_back(message.text);
    return found;
  }
  std::string sql(const std::string& statements) const { return shell_.sql(statements); }
  std::string logText() const { return shell_.logText(); }

 private:
  ShellFixture shell_;
  shell::MainWindow* main_ = nullptr;
  std::unique_ptr<LoggedMessages> log_;
  QPointer<teach::DatasetsWindow> window_;
};

}  // namespace tavlo::testing
