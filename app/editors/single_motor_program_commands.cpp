// The single-motor program editor's motor commands: build (the faulty line shown in red),
// download, upload, run and stop, each with the hourglass, its status text and its box.
#include <QComboBox>
#include <QTextCursor>
#include <filesystem>

#include "app/editors/code_view.h"
#include "app/editors/single_motor_program_form.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/error.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/chain_motors.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/single_motor_program.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::editors {
namespace {

// The locator's pointer is cast down to the class whose build, download, upload, run and stop the
// commands call. The local shared_ptr is gone on return, so the reference holds only while another
// owner keeps the service.
korrin::SingleMotorProgram& programs() {
  const auto service = std::dynamic_pointer_cast<korrin::SingleMotorProgram>(
      shell::required(shell::shellState().serviceLocator).singleMotorProgram());
  return shell::required(service);
}

// The name of the motor at that chain position.
std::string motorName(int32_t index) {
  return shell::required(korrin::chainMotorAt(index)).name();
}

// showBox takes its buttons and icon as plain ints and returns the answer as one, so the
// enumerators are cast once here.
constexpr int kOk = static_cast<int>(MessageButtons::Ok);
constexpr int kYesNo = static_cast<int>(MessageButtons::YesNo);
constexpr int kInformation = static_cast<int>(MessageIcon::Information);
constexpr int kExclamation = static_cast<int>(MessageIcon::Exclamation);
constexpr int kYes = static_cast<int>(MessageAnswer::Yes);

}  // namespace

// Writes one text to both the status line and the box, so the two agree. The status is set first
// and can be read while the box waits for its answer.
void SingleMotorProgramForm::report(bool succeeded, const std::string& successText,
                                    const std::string& successTitle, const std::string& failureText,
                                    const std::string& failureTitle) {
  const std::string& text = succeeded ? successText : failureText;
  setStatus(text);
  showBox(text, succeeded ? successTitle : failureTitle, kOk,
          succeeded ? kInformation : kExclamation);
}

// Runs the command at once, inside this call, which is why the callers' lambdas may capture local
// variables by reference. An exception ends here as a log line of the form "what-->reason"; the
// caller sees nothing of it, and code after the throwing call in the command is skipped.
void SingleMotorProgramForm::runMotorCommand(const std::string& what,
                                             const std::function<void()>& command) {
  shell::setMousePointer(shell::MousePointer::Hourglass);
  try {
    command();
  } catch (const std::exception& e) {
    shell::setMousePointer(shell::MousePointer::Default);
    shell::windowLog(korrin::LogLevel::Error, what + "-->" + descriptionOf(e));
  }
  shell::setMousePointer(shell::MousePointer::Default);
}

// Saves, reloads and compiles the current file, then either reports success or marks the place of
// the error in the text.
void SingleMotorProgramForm::buildProgram() {
  runMotorCommand("Error building " + currentFilePath_, [this] {
    // A program that could not be saved is not built: the build would compile the old file.
    if (!saveProgram()) return;
    // The reload sets needsBuild_ again, so only the success branch below can open the way to a
    // download.
    loadProgramFile(currentFilePath_);
    const std::string path = currentFilePath_;
    // A null error means that the build succeeded.
    const std::shared_ptr<korrin::Error> error = programs().build(path);
    if (!error) {
      report(true, "Program " + path + " built successfully.", "Build successful", "", "");
      // From here downloadProgram accepts the file, until the next edit or load sets the flag
      // again.
      needsBuild_ = false;
      return;
    }
    const int32_t line = error->line();
    if (line < 0) {
      // A failure before any line (the file, the motor): its message alone, nothing selected.
      setStatus(error->message());
      return;
    }
    setStatus(error->message() + " at line = " + std::to_string(line + 1) +
              " column = " + std::to_string(error->column()));
    // The faulty line, to its end, in red; then the caret at the line and column.
    smIDE_->selectLine(line + 1);
    const QTextCursor faulty = smIDE_->textCursor();
    // Without a selection there is no stretch of text to colour.
    if (faulty.hasSelection()) {
      const CodeView::Freeze freeze(*smIDE_);
      // The second argument is a length, not an end: a selection from 120 to 135 colours 15
      // characters.
      smIDE_->setTextColour(faulty.selectionStart(),
                            faulty.selectionEnd() - faulty.selectionStart(), QColor(255, 0, 0));
    }
    smIDE_->setCaret(line + 1, error->column());
  });
}

// Sends the program under the current path to the selected motor, provided that needsBuild_ is
// clear.
void SingleMotorProgramForm::downloadProgram() {
  const std::string path = currentFilePath_;
  runMotorCommand("Error downloading " + path, [this, &path] {
    // The flag is set by every edit and every loaded file and cleared by a successful build. The
    // false passed to showBox leaves the hourglass up while this box is open.
    if (needsBuild_) {
      showBox("You need to build the program before downloading it. Cancelling download...",
              "Download program", kOk, kExclamation, false);
      return;
    }
    const int32_t index = selectedMotor();
    const bool downloaded = programs().download(index, path);
    const std::string name = motorName(index);
    report(downloaded, "Program " + path + " downloaded to " + name, "Download successful",
           "Program " + path + " failed to download to " + name, "Download failed");
  });
}

// The name and the questions come before runMotorCommand, so the hourglass only covers the
// transfer itself. For that reason the name lookup needs a try block of its own.
void SingleMotorProgramForm::uploadProgram() {
  const int32_t index = selectedMotor();
  std::string destination;
  try {
    // The motor's position goes into the name: position 3 gives a file ending in "_3.smp".
    destination = programsFolder() + "/" +
                  shell::required(shell::shellState().linearSlides).getMotorDefaultName(index) +
                  "_" + std::to_string(index) + ".smp";
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Error uploading " + destination + "-->" + descriptionOf(e));
    return;
  }
  // The upload writes the destination and then shows it in place of the text: an existing file
  // is replaced only when the user agrees, and unsaved edits are offered a save first.
  std::error_code ignored;
  // With the error_code argument a failing check does not throw, which matters because this line
  // stands outside both the try block and runMotorCommand.
  if (std::filesystem::exists(destination, ignored) &&
      showBox("The file " + destination + " already exists. Do you want to replace it?",
              "Upload program", kYesNo, kExclamation) != kYes)
    return;
  // No goes on and gives up the edits once the uploaded text is loaded. Yes goes on only if the
  // save worked, so a failed save or a cancelled file dialog stops the upload.
  if (isDirty_ && showBox("Save the current file? ", "Save File", kYesNo, kExclamation) == kYes &&
      !saveProgram())
    return;
  runMotorCommand("Error uploading " + destination, [this, index, &destination] {
    const bool uploaded = programs().upload(index, destination);
    const std::string name = motorName(index);
    // Loaded only after a successful upload; otherwise the editor keeps its present file and text.
    if (uploaded) loadProgramFile(destination);
    report(uploaded, "Program uploaded from " + name + " to " + destination, "Upload successful",
           "Program failed to upload from " + name, "Upload failed");
  });
}

// Only the motor's number goes to run(). The path serves the messages alone, so neither the text
// in the editor nor needsBuild_ has a say in what the motor runs.
void SingleMotorProgramForm::startMotorProgram() {
  const std::string path = currentFilePath_;
  runMotorCommand("Error running " + path, [this, &path] {
    const int32_t index = selectedMotor();
    const bool running = programs().run(index);
    const std::string name = motorName(index);
    report(running, "Running program " + path + " on motor " + name, "Run successful",
           "Program " + path + " failed to run on " + name, "Run failed");
  });
}

// As with running, the motor is addressed by its number and the path only appears in the messages.
void SingleMotorProgramForm::stopMotorProgram() {
  const std::string path = currentFilePath_;
  runMotorCommand("Error stopping " + path, [this, &path] {
    const int32_t index = selectedMotor();
    const bool stopped = programs().StopProgram(index);
    const std::string name = motorName(index);
    report(stopped, "Stopped program " + path + " on motor " + name, "Stop successful",
           "Program " + path + " failed to stop on " + name, "Stop failed");
  });
}

}  // namespace tavlo::editors
