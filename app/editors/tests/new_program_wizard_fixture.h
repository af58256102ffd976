// The New Program wizard in process: the direct start of the main program (virtual motors with
// slides, a real Application and main window, the program's own windows registered), a settings
// file with stored data for every road of the wizard, the shipped program and wizard templates,
// and helpers that click and type as a user does.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/editors/new_program_wizard.h"
#include "app/program/program_classes.h"
#include "app/shell/main_window.h"
#include "app/shell/window_registry.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/source_paths.h"

namespace tavlo::testing {

// Dataset Glue (2): free points Home, Pick, P1 to P3; linear paths J1 and J2 that join, Loose
// that joins neither, an arc path Arc, an empty path Empty and a path whose name no program can
// use ("L'x"). Spare (3): no points, no paths. Next (4), named like a keyword: path L1. The global
// dataset (1): one free point G1. One turn of a fixture slide is 4000 counts and 10 mm.
inline constexpr const char* kWizardPlant = R"(
INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Glue'), (3, 'Spare'), (4, 'Next');
INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES
  (10, 'J1', 1, 2), (11, 'J2', 1, 2), (12, 'Loose', 1, 2), (13, 'Arc', 2, 2), (14, 'Empty', 1, 2),
  (15, 'L''x', 1, 2), (16, 'L1', 1, 4);
INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey,
                  orderNumber, speed, acceleration, mode) VALUES
  (1, 'G1', 1000, 1000, 0, 0, 0, 0, 0, 0, 0, 1, 1, 10, 10, 0),
  (2, 'Home', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 10, 10, 0),
  (3, 'Pick', 2000, 6000, 0, 0, 0, 0, 0, 0, 0, 2, 2, 10, 10, 0),
  (4, 'P1', 4000, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 10, 10, 0),
  (5, 'P2', 4000, 4000, 0, 0, 0, 0, 0, 0, 0, 2, 4, 10, 10, 0),
  (6, 'P3', 8000, 4000, 0, 0, 0, 0, 0, 0, 0, 2, 5, 10, 10, 0),
  (20, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 10, 2, 1, 10, 10, 0),
  (21, 'b', 4000, 0, 0, 0, 0, 0, 0, 0, 10, 2, 2, 10, 10, 0),
  (22, 'c', 4000, 0, 0, 0, 0, 0, 0, 0, 11, 2, 1, 10, 10, 0),
  (23, 'd', 4000, 4000, 0, 0, 0, 0, 0, 0, 11, 2, 2, 10, 10, 0),
  (24, 'e', 0, 8000, 0, 0, 0, 0, 0, 0, 12, 2, 1, 10, 10, 0),
  (25, 'f', 4000, 8000, 0, 0, 0, 0, 0, 0, 12, 2, 2, 10, 10, 0),
  (26, 'start', 0, 0, 0, 0, 0, 0, 0, 0, 13, 2, 1, 10, 10, 0),
  (27, 'center', 2000, 0, 0, 0, 0, 0, 0, 0, 13, 2, 2, 10, 10, 0),
  (28, 'end', 4000, 0, 0, 0, 0, 0, 0, 0, 13, 2, 3, 10, 10, 0),
  (29, 'g', 0, 0, 0, 0, 0, 0, 0, 0, 15, 2, 1, 10, 10, 0),
  (30, 'h', 4000, 0, 0, 0, 0, 0, 0, 0, 15, 2, 2, 10, 10, 0),
  (31, 'i', 4000, 4000, 0, 0, 0, 0, 0, 0, 16, 4, 1, 10, 10, 0),
  (32, 'j', 8000, 4000, 0, 0, 0, 0, 0, 0, 16, 4, 2, 10, 10, 0);
)";

class NewProgramWizardFixture {
 public:
  struct Options {
    int motors = 2;
    // Units: 2 millimetres, 3 inches.
    int unit = 2;
    std::string sql = {};
  };

  NewProgramWizardFixture() : NewProgramWizardFixture(Options()) {}
  explicit NewProgramWizardFixture(const Options& options) {
    program::registerProgramClasses();
    std::vector<int16_t> types(static_cast<size_t>(options.motors), int16_t{1});
    main_ = &shell_.startDirectly(
        {.motors = options.motors,
         .types = types,
         .sql = std::string(kWizardPlant) + "UPDATE Config SET keyValue = '" +
                std::to_string(options.unit) + "' WHERE keyName = 'unit';" + options.sql});
    namespace fs = std::filesystem;
    fs::create_directories(file("data/wizards"));
    for (const char* name : {"mmp_pre_template.txt", "mmp_post_template.txt", "smp_template.txt",
                             "smp_homing.txt", "bcd_template.txt"})
      fs::copy_file(std::string(TAVLO_SOURCE_DIR) + "/data/" + name,
                    file(std::string("data/") + name), fs::copy_options::overwrite_existing);
    for (const auto& entry :
         fs::directory_iterator(std::string(TAVLO_SOURCE_DIR) + "/data/wizards"))
      fs::copy_file(entry.path(), file("data/wizards/" + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
  }
  ~NewProgramWizardFixture() {
    wizard_.reset();
    shell::unloadWindow(shell::kBcdEditorWindow);
  }

  ShellFixture& shell() { return shell_; }
  shell::MainWindow& main() { return *main_; }
  HeadlessUiServices& ui() { return shell_.ui(); }
  std::string file(const std::string& name) const { return shell_.file(name); }
  std::string program(const std::string& name) const { return file("programs/" + name); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A new wizard, as File > New makes it, shown and active.
  editors::NewProgramWizard& open() {
    wizard_.reset();
    wizard_ = std::make_unique<editors::NewProgramWizard>();
    wizard_->init(main_->application());
    wizard_->show();
    wizard_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(wizard_.get(), 5000));
    return *wizard_;
  }
  editors::NewProgramWizard& wizard() { return *wizard_; }

  template <class T = QWidget>
  T* control(const char* name) {
    return ShellFixture::control<T>(wizard_.get(), name);
  }
  bool enabled(const char* name) { return control(name)->isEnabled(); }
  // Clicks the button near its left end, where an option's circle and caption are.
  void click(const char* name) {
    auto* button = control<QAbstractButton>(name);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(10, button->width() / 2), button->height() / 2));
  }
  // Puts the text into the field as the user does, with the focus in it.
  void type(const char* name, const QString& text) {
    auto* field = control<QLineEdit>(name);
    field->setFocus();
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
  }
  // The node of the tree with that text under the node path given ("Glue/Paths/J1").
  QTreeWidgetItem* node(const char* tree, const QString& path) {
    QTreeWidgetItem* item = control<QTreeWidget>(tree)->topLevelItem(0);
    for (const QString& part : path.split('/')) {
      QTreeWidgetItem* found = nullptr;
      for (int i = 0; item && i < item->childCount() && !found; ++i)
        if (item->child(i)->text(0) == part) found = item->child(i);
      item = found;
    }
    return item;
  }
  // Clicks the node as the user does (its branch opened and scrolled into view first).
  void clickNode(const char* tree, const QString& path, bool twice = false) {
    auto* view = control<QTreeWidget>(tree);
    QTreeWidgetItem* item = node(tree, path);
    ASSERT_NE(item, nullptr) << path.toStdString();
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
      up->setExpanded(true);
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The second press of a double click comes as the double-click event.
    if (twice) QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  }
  // Clicks the check box of a place under a ticked points folder.
  void clickCheckBox(const QString& path) {
    auto* view = control<QTreeWidget>("mmpPickAndPlaceTreeData");
    QTreeWidgetItem* item = node("mmpPickAndPlaceTreeData", path);
    ASSERT_NE(item, nullptr);
    const QRect row = view->visualItemRect(item);
    // The check box comes first in the row, after the indentation.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + 10, row.center().y()));
  }
  std::vector<std::string> listed() {
    std::vector<std::string> entries;
    auto* list = control<QListWidget>("lstPaths");
    for (int i = 0; i < list->count(); ++i)
      entries.push_back(list->item(i)->text().toStdString());
    return entries;
  }
  std::vector<HeadlessUiServices::Call> boxes() { return shell_.ui().calls("messageBox"); }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const auto& call : boxes())
      texts.push_back(call.text);
    return texts;
  }
  void clearCalls() { shell_.ui().clearCalls(); }

  // Goes from page 0 through Next with the kind and name given.
  void startProgram(const char* kindOption, const QString& name) {
    click(kindOption);
    type("txtProgramName", name);
    click("cmdNext");
  }

 private:
  ShellFixture shell_;
  shell::MainWindow* main_ = nullptr;
  std::unique_ptr<editors::NewProgramWizard> wizard_;
};

}  // namespace tavlo::testing
