// The BCD editor in process: the program window fixture's shell state and stored data, with two
// more linear paths in the global dataset (path 20 "Thirteen" with 13 points, path 21 "Twenty"
// with 20), simulated motors (or a real link to the motor-chain emulator), the shipped keyword
// colouring file loaded, the BCD windows registered, and helpers to reach the editor's controls.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editors/bcd_program_form.h"
#include "app/editors/bcd_services.h"
#include "app/editors/bcd_windows.h"
#include "app/editors/code_view.h"
#include "app/editors/syntax_file.h"
#include "app/editors/tests/program_window_fixture.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/source_paths.h"

namespace tavlo::testing {

// Path 20 with 13 points (keys 101..113), path 21 with 20 points (keys 201..220); point i has
// the axis values 1000 i, 2000 i, 300 i and 40 i.
inline std::string bcdPlantSql() {
  std::string sql =
      "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES (20, 'Thirteen', 1, 1), "
      "(21, 'Twenty', 1, 1);";
  for (const auto& [path, base, count] : {std::tuple{20, 100, 13}, std::tuple{21, 200, 20}}) {
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      sql +=
          "INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, "
          "datasetKey, orderNumber, speed, acceleration, mode) VALUES (" +
          std::to_string(base + i) + ", 'N" + std::to_string(path) + "_" + n + "', " +
          std::to_string(1000 * i) + ", " + std::to_string(2000 * i) + ", " +
          std::to_string(300 * i) + ", " + std::to_string(40 * i) + ", 0, 0, 0, 0, " +
          std::to_string(path) + ", 1, " + n + ", 10, 10, 0);";
    }
  }
  return sql;
}

class BcdEditorFixture {
 public:
  struct Options {
    int virtualMotors = 3;
    std::vector<int16_t> types = {1, 1, 1};
    MotorChainEmulator* chain = nullptr;
    std::string sql;
  };

  BcdEditorFixture() : BcdEditorFixture(Options()) {}
  explicit BcdEditorFixture(Options options)
      : fx_(MotorChainFixture::typingSql(options.types) + bcdPlantSql() + options.sql,
            options.chain ? 0 : options.virtualMotors) {
    if (options.chain) {
      fx_.slides().setIsSimulation(false);
      fx_.slides().openConnection(9600, options.chain->portName());
    }
    editors::loadSyntaxFile(ShellFixture::shippedDataFile("smp_syntax.txt"));
    // The templates that the generated programs take their program part from.
    for (const char* name : {"bcd_template.txt", "smp_homing.txt", "smp_template.txt"})
      std::filesystem::copy_file(std::string(TAVLO_SOURCE_DIR) + "/data/" + name,
                                 file(std::string("data/") + name),
                                 std::filesystem::copy_options::overwrite_existing);
    editors::registerBcdWindows();
  }
  ~BcdEditorFixture() {
    if (form_) delete form_.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editors::setBcdMainWindowFinder(nullptr);
    editors::setSyntaxTables(nullptr);
  }

  ProgramWindowFixture& program() { return fx_; }
  HeadlessUiServices& ui() { return fx_.ui(); }
  korrin::Configuration& configuration() { return fx_.configuration(); }
  korrin::DataSets& datasets() { return *fx_.shell().library().library().dataSets(); }
  std::shared_ptr<korrin::DataSet> dataset(int key) {
    return datasets().dataSets()->itemAs<korrin::DataSet>(std::string_view(std::to_string(key)));
  }
  std::string file(const std::string& name) { return fx_.shell().file(name); }
  std::string write(const std::string& name, const std::string& bytes) {
    return fx_.writeProgram(name, bytes);
  }
  static std::string read(const std::string& path) { return ProgramWindowFixture::readFile(path); }
  bool logged(const std::string& text) const { return fx_.logged(text); }
  // A sqlite3 query on the settings file, its output.
  std::string query(const std::string& sql) { return fx_.shell().sql(sql); }

  // A new editor with the file loaded (shown when it loaded); null when init answered false.
  editors::BcdProgramForm* open(const std::string& path) {
    if (form_) delete form_.data();
    form_ = new editors::BcdProgramForm;
    bool ok = false;
    form_->init(path, ok);
    if (!ok) return nullptr;
    form_->show();
    return form_;
  }
  editors::BcdProgramForm* form() { return form_; }

  std::vector<HeadlessUiServices::Call> boxes() { return fx_.ui().calls("messageBox"); }
  void clearCalls() { fx_.ui().clearCalls(); }

  template <class T>
  T* control(const char* name) {
    return ShellFixture::control<T>(form_, name);
  }
  QTableWidget& table() { return *control<QTableWidget>("nodeList"); }
  std::vector<std::string> headers() {
    std::vector<std::string> texts;
    for (int c = 0; c < table().columnCount(); ++c)
      texts.push_back(table().horizontalHeaderItem(c)->text().toStdString());
    return texts;
  }
  std::string cell(int row, int column) {
    const QTableWidgetItem* item = table().item(row - 1, column - 1);
    return item ? item->text().toStdString() : "";
  }
  // The point toolbar's button of that key.
  QAction* pointButton(const char* key) {
    return control<QToolBar>("tbBCD2")->findChild<QAction*>(key);
  }
  QAction* motorButton(const char* key) {
    return control<QToolBar>("tbBCD")->findChild<QAction*>(key);
  }
  // Clicks the middle of a cell (rows and columns from 1) with the button.
  void clickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
    QTableWidget& t = table();
    const QRect rect = t.visualRect(t.model()->index(row - 1, column - 1));
    QTest::mouseClick(t.viewport(), button, {}, rect.center());
  }
  // Opens the text editor on a cell, types the text and presses Enter.
  void typeIntoCell(int row, int column, const QString& text) {
    clickCell(row, column);
    auto* editor = control<QLineEdit>("txtEditCell");
    editor->clear();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
  }
  // A program file of the global dataset's path with the values given after the breadcrumb.
  std::string pathProgram(const std::string& name, int path, const std::string& rest = "") {
    return write(name, std::to_string(path) + "path.1paths.1dataset.root\r\n" + rest);
  }

 private:
  ProgramWindowFixture fx_;
  QPointer<editors::BcdProgramForm> form_;
};

}  // namespace tavlo::testing
