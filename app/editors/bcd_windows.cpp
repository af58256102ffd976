// The BCD windows' makers in the window registry.
#include "app/editors/bcd_windows.h"

#include "app/editors/bcd_program_form.h"
#include "app/editors/dataset_chooser_dialog.h"
#include "app/editors/new_bcd_dialog.h"
#include "app/shell/window_registry.h"

namespace tavlo::editors {

// Fills the window registry with one maker per BCD window, keyed by form name; each call of a
// maker creates a new window.
void registerBcdWindows() {
  // The editor ignores the owner it is offered and has no parent, while both dialogs are created
  // as children of theirs.
  shell::registerWindow(shell::kBcdEditorWindow.formName,
                        [](QWidget*) -> QWidget* { return new BcdProgramForm; });
  shell::registerWindow(shell::kNewBcdWindow.formName,
                        [](QWidget* owner) -> QWidget* { return new NewBcdDialog(owner); });
  shell::registerWindow(shell::kDatasetChooserWindow.formName,
                        [](QWidget* owner) -> QWidget* { return new DatasetChooserDialog(owner); });
}

}  // namespace tavlo::editors
