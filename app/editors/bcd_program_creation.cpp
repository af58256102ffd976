// A new BCD program: its path, its breadcrumb file, and the editor.
#include "app/editors/bcd_program_creation.h"

#include "app/editors/bcd_services.h"
#include "app/editors/program_file.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "library/model/node_path.h"
#include "library/script/program_data.h"
#include "platform/automation_error.h"

namespace tavlo::editors {

// Takes a new program from the question about an existing file, through the writing of its
// breadcrumb, to the editor window. The three functions share no state and do not call each other,
// so the caller keeps the order: ask and back up first, write second, open last. The first two
// hand a failure back to the caller, while the opening logs it and returns nothing.
bool mayReplaceProgram(const std::string& fullPath, const std::string& shownPath) {
  if (!bcdProgramData().isExistingProgramName(fullPath)) return true;
  constexpr const char* kTitle = "Create New Program";
  if (bcdBox("There is an existing program with the same name. Are you sure you want to "
             "overwrite it?\rIf you answer yes, old program will be moved to " +
                 shownPath + ".bak",
             kTitle, MessageButtons::YesNo, MessageIcon::Exclamation) != MessageAnswer::Yes)
    return false;
  if (const std::optional<std::string> error = backupProgramFile(fullPath)) {
    const std::string text = "Can't keep the old program in " + fullPath + ".bak -> " + *error +
                             ". The program was not created.";
    shell::windowLog(korrin::LogLevel::Error, text);
    bcdBox(text, kTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    return false;
  }
  return true;
}

std::optional<std::string> writeNewBcdProgram(const std::string& fullPath, const std::string& name,
                                              const std::string& breadcrumb) {
  // Both are declared outside the try so that the catch can still remove a path inserted before
  // the exception. They stay null when a breadcrumb was given, which keeps either clean-up from
  // deleting a path the user chose.
  std::shared_ptr<korrin::DataSet> global;
  std::shared_ptr<korrin::NodePath> path;
  try {
    std::string crumb = breadcrumb;
    if (crumb.empty()) {
      global = bcdDataSets().GLOBAL_DATASET();
      auto created = korrin::NodePath::create();
      created->setPathType(1);
      path = global->insertPath(created);
      if (!path)
        return "Can't store the path of the program " + fullPath + ". The program was not created.";
      path->setName("BCD_" + name);
      global->updatePath(path, 1);
      // The breadcrumb runs from the path outwards to the root, with the dataset key standing
      // twice. Path 12 in a global dataset with key 1 gives "12path.1paths.1dataset.root".
      crumb = std::to_string(path->key()) + "path." + std::to_string(global->key()) + "paths." +
              std::to_string(global->key()) + "dataset.root";
    }
    // A program file that cannot be written takes its path away again.
    if (!bcdUtils().writeFileReporting(fullPath, crumb, false)) {
      if (path) global->deletePath(path);
      return "Can't write the program " + fullPath + ". The program was not created.";
    }
  } catch (const std::exception& e) {
    if (path && global) global->deletePath(path);
    return "Can't create the program " + fullPath + " -> " + descriptionOf(e);
  }
  return std::nullopt;
}

void openNewBcdProgram(const std::string& fullPath, bool focus) {
  try {
    // Without a main window the recent programs are skipped and the editor still opens.
    if (shell::MainWindowOperations* main = bcdMainWindow()) main->addMRUFile(fullPath);
    bool ok = false;
    shell::windowAs<shell::BcdEditorWindow>(shell::loadWindow(shell::kBcdEditorWindow))
        .init(fullPath, ok);
    // A program that did not load leaves ok false, and its window is then not shown.
    if (ok) shell::showWindow(shell::kBcdEditorWindow, focus);
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't open the program " + fullPath + " -> " + descriptionOf(e));
  }
}

}  // namespace tavlo::editors
