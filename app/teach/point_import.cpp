// The import of points from a file into a new path of a chosen dataset.
#include "app/teach/point_import.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>
#include <optional>
#include <string>

#include "app/shell/import_command.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "app/teach/dataset_tree_keys.h"
#include "app/teach/datasets_window.h"
#include "app/teach/teach_services.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/import/data_importer.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/ui_services.h"

namespace tavlo::teach {

namespace {

// The progress of a long import: a box over the windows with the points shown so far, which
// appears once the import has lasted a while. At each step the windows repaint and timers and
// queued calls run; the user's input waits until the import has ended.
class ImportProgress {
 public:
  ImportProgress(QWidget* owner, int32_t total) : dialog_(owner) {
    dialog_.setObjectName("importProgress");
    dialog_.setWindowTitle("Import");
    dialog_.setLabelText("Importing points...");
    dialog_.setCancelButton(nullptr);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setMinimumDuration(kAppearsAfterMs);
    // It stays, full, until the import has ended.
    dialog_.setAutoReset(false);
    dialog_.setAutoClose(false);
    dialog_.setRange(0, total);
    dialog_.setValue(0);
  }
  void show(int32_t shown, int32_t total) {
    dialog_.setMaximum(total);
    dialog_.setValue(shown);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  static constexpr int kAppearsAfterMs = 500;
  QProgressDialog dialog_;
};

std::optional<std::string> chooseImportFile() {
  tavlo::FileDialogRequest request;
  request.title = "Import";
  request.directory = shell::shellState().path(shell::shellState().dataFolder);
  request.filter =
      "Data Exchange File (*.dxf)|*.dxf|Microsoft Excel (*.xls)|*.xls|Plain Text (*.txt)|*.txt";
  return tavlo::uiServices()->openFileName(request);
}

// The dataset of a tree key such as "5dataset" (its leading number).
std::shared_ptr<korrin::DataSet> datasetOfKey(const std::string& key) {
  const int32_t number = numberOfKey(QString::fromStdString(key));
  auto dataset = dataSets().dataSets()->itemAs<korrin::DataSet>(std::to_string(number));
  if (!dataset) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return dataset;
}

void importFile(shell::MainWindowOperations& main,
                const std::shared_ptr<shell::Application>& application, const std::string& file) {
  const auto importer = shell::required(shell::shellState().serviceLocator).dataImporter();
  const std::shared_ptr<tavlo::Collection> points = shell::required(importer).extract(file);
  if (!points || points->count() == 0) {
    tavlo::uiServices()->messageBox("Can't import data from the file " + file, "Import warning",
                                    tavlo::MessageButtons::Ok, tavlo::MessageIcon::Exclamation);
    return;
  }
  QWidget& loaded = shell::loadWindow(shell::kDatasetWindow);
  shell::windowAs<shell::DatasetWindow>(loaded).init(application);
  shell::showWindow(shell::kDatasetWindow, true);

  // The chooser answers through the main window's selected dataset.
  shell::showModalAs<shell::DatasetChooserWindow>(
      shell::kDatasetChooserWindow, dynamic_cast<QWidget*>(&main),
      [](shell::DatasetChooserWindow& chooser) { chooser.init("", true); });
  const std::string key = main.selectedDatasetKey();
  if (key.empty()) return;
  const std::shared_ptr<korrin::DataSet> dataset = datasetOfKey(key);

  auto* window = dynamic_cast<DatasetsWindow*>(shell::loadedWindow(shell::kDatasetWindow));
  if (!window)
    throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet,
                                 "The dataset window is not open.");
  ImportProgress progress(dynamic_cast<QWidget*>(&main), points->count());
  window->createPathOfPoints(dataset, *points,
                             [&](int32_t shown, int32_t total) { progress.show(shown, total); });
}

}  // namespace

void importPoints(shell::MainWindowOperations& main,
                  std::shared_ptr<shell::Application> application) {
  const std::optional<std::string> file = chooseImportFile();
  if (!file) return;
  try {
    importFile(main, application, *file);
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't import the data -->" + tavlo::descriptionOf(e));
  }
}

void registerPointImport() {
  shell::setImportCommand(importPoints);
}

}  // namespace tavlo::teach
