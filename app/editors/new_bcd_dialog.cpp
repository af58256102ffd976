// Creating an empty BCD program: name check, backup, path, breadcrumb file, editor.
#include "app/editors/new_bcd_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/editors/bcd_program_creation.h"
#include "app/editors/bcd_services.h"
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
namespace {

// Asks for a program name and creates an empty BCD program from it. The Create button leads to
// create(), which checks the name, settles what happens to an existing file, writes the new
// program and opens it, in that order. Any step that does not succeed returns early and leaves the
// dialog open for another try; only the full sequence accepts it.
constexpr const char* kTitle = "Create New Program";

// Logs first and then shows the box, so the failure is on record before the user has answered.
void failed(const std::string& text) {
  shell::windowLog(korrin::LogLevel::Error, text);
  bcdBox(text, kTitle, MessageButtons::Ok, MessageIcon::Exclamation);
}

}  // namespace

NewBcdDialog::NewBcdDialog(QWidget* owner)
    : QDialog(owner), txtProgramName_(new QLineEdit), cmdCreate_(new QPushButton("Create")) {
  setObjectName("frmBCD");
  setWindowTitle("Create BCD program");
  auto* frame = new QGroupBox;
  frame->setObjectName("frmInner");
  auto* heading = new QLabel("Please enter BCD program name");
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  txtProgramName_->setObjectName("txtProgramName");
  cmdCreate_->setObjectName("cmdCreate");
  auto* grid = new QGridLayout(frame);
  grid->addWidget(heading, 0, 0, 1, 3);
  grid->addWidget(new QLabel("Program Name"), 1, 0);
  grid->addWidget(txtProgramName_, 1, 1);
  grid->addWidget(new QLabel(".bcd"), 1, 2);
  grid->addWidget(cmdCreate_, 2, 1, Qt::AlignRight);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  // Ties the dialog to its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(cmdCreate_, &QPushButton::clicked, this, [this] { create(); });
}

void NewBcdDialog::create() {
  // 1.
  const std::string typed = txtProgramName_->text().toStdString();
  const std::string name = txtProgramName_->text().trimmed().toStdString();
  // The extension is added here, matching the ".bcd" label beside the field: typing "Weld1" gives
  // the file "Weld1.bcd" in the programs folder.
  const std::string fileName = name + ".bcd";
  const shell::ShellState& state = shell::shellState();
  const std::string fullPath = state.path(state.programsFolder) + "/" + fileName;
  try {
    // 2.
    korrin::ProgramData& programs = bcdProgramData();
    // The check gets the text as typed, while the file and path names are built from the trimmed
    // text.
    if (!programs.isValidProgramName(typed)) {
      bcdBox("Program name is not valid. Please enter the valid program name.",
             "Invalid program name", MessageButtons::Ok, MessageIcon::Exclamation);
      return;
    }
    // 3. The old program is kept byte for byte before anything is overwritten; without its
    // backup nothing goes on.
    if (!mayReplaceProgram(fullPath, fileName)) return;
  } catch (const std::exception& e) {
    failed("Can't create the program " + fullPath + " -> " + descriptionOf(e));
    return;
  }
  // 5. (The dialog stays shown until the end: a modal dialog hidden would end its showing, and
  // a failure below keeps it open.) 6.
  if (const std::optional<std::string> failure = writeNewBcdProgram(fullPath, name, "")) {
    // A returned text means the creation failed and is shown as it is; an empty optional means the
    // file exists and can be opened.
    failed(*failure);
    return;
  }
  // 7. to 9.
  openNewBcdProgram(fullPath, false);
  // Reached only after the program was written and handed to the editor, so an accepted dialog
  // tells its caller that a program was created.
  accept();
}

}  // namespace tavlo::editors
