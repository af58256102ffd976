// The BCD editor's operations on all motors: build and download, run and stop the generated
// programs, one motor after the other from motor 1, ending at the first failure.
#include <QApplication>
#include <QTabWidget>
#include <QToolBar>

#include "app/editors/bcd_program_form.h"
#include "app/editors/bcd_services.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/shell_state.h"
#include "library/foundation/error.h"
#include "library/foundation/log.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/single_motor_program.h"
#include "platform/automation_error.h"

namespace tavlo::editors {

// Runs one step per motor, in chain order, behind the build, run and stop commands. Each command
// hands allMotors a lambda, which allMotors calls inside withControlsOff with the motor's number
// and the path of its generated program. A failure the step returns ends the loop and is shown
// under its own title; an exception instead goes to operationFailed, which also refills the table.
// The enabled state is read before anything is switched off, so a nested call finds false and puts
// back false.
void BcdProgramForm::withControlsOff(const std::function<void()>& operation) {
  // Nested operations leave the controls to the outer one.
  const bool wasEnabled = bcdTab_->isEnabled();
  // The toolbar and the tabs share the one remembered state, which is read from the tabs.
  tbBCD_->setEnabled(false);
  bcdTab_->setEnabled(false);
  try {
    operation();
  } catch (...) {
    // Put back before the rethrow, so the controls are usable again by the time allMotors catches
    // the exception and shows its box.
    tbBCD_->setEnabled(wasEnabled);
    bcdTab_->setEnabled(wasEnabled);
    throw;
  }
  tbBCD_->setEnabled(wasEnabled);
  bcdTab_->setEnabled(wasEnabled);
}

void BcdProgramForm::operationFailed(const std::string& operation, const std::string& description) {
  const std::string text = operation + " failed -> " + description;
  shell::windowLog(korrin::LogLevel::Error, text);
  bcdBox(text, operation, MessageButtons::Ok, MessageIcon::Exclamation);
  // operationFailed is called from a catch handler, so an exception from the refill is only logged
  // here; otherwise it would escape to the caller of the command.
  try {
    fill();
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't show the points of " + fileName_ + " -> " + descriptionOf(e));
  }
}

void BcdProgramForm::allMotors(const std::string& operation, const MotorStep& step,
                               const std::string& successText, const std::string& successTitle) {
  shell::setMousePointer(shell::MousePointer::Hourglass);
  std::optional<MotorFailure> failure;
  try {
    withControlsOff([&] {
      const int32_t motors = bcdMotorCount();
      // With three motors and a failure on motor 2, the step is never called for motor 3, and what
      // was done on motor 1 stays done.
      for (int32_t i = 1; i <= motors && !failure; ++i)
        failure = step(i, generatedProgramPath(fileName_, i));
    });
  } catch (const std::exception& e) {
    shell::setMousePointer(shell::MousePointer::Default);
    operationFailed(operation, descriptionOf(e));
    return;
  }
  shell::setMousePointer(shell::MousePointer::Default);
  // A returned failure brings its own text and title, and the table is left as it is, unlike after
  // an exception.
  if (failure) {
    shell::windowLog(korrin::LogLevel::Error, failure->text);
    bcdBox(failure->text, failure->title, MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  bcdBox(successText, successTitle, MessageButtons::Ok, MessageIcon::Information);
}

void BcdProgramForm::buildAndDownloadAll() {
  allMotors(
      "Build and Download",
      [this](int32_t motor, const std::string& program) -> std::optional<MotorFailure> {
        // The window repaints between motors; its controls stay off meanwhile.
        QApplication::processEvents();
        if (bcdPrograms().build(program))
          return MotorFailure{"Program " + program + " failed to build", "Build failed"};
        // Each motor gets its download before the next motor's build starts, so the motors do not
        // all change at once.
        if (!bcdPrograms().download(motor, program))
          return MotorFailure{"Program " + program + " failed to download", "Download failed"};
        setStatus("Program " + program + " downloaded to " + bcdMotor(motor).name());
        return std::nullopt;
      },
      "All programs are successfully built and downloaded to motors.",
      "Build and Download successful");
}

void BcdProgramForm::runAll() {
  allMotors(
      "Run Program",
      [this](int32_t motor, const std::string& program) -> std::optional<MotorFailure> {
        // Read before the run because both messages need it; a missing motor raises here, before
        // any run is attempted.
        const std::string name = bcdMotor(motor).name();
        // Only the motor's number is passed on; the program path serves the messages.
        if (!bcdPrograms().run(motor))
          return MotorFailure{"Program " + program + " failed to run on " + name, "Run failed"};
        setStatus("Running program " + program + " on motor " + name);
        return std::nullopt;
      },
      "All programs are successfully running on motors.", "Run successful");
}

void BcdProgramForm::stopAll() {
  allMotors(
      "Stop Program",
      [this](int32_t motor, const std::string& program) -> std::optional<MotorFailure> {
        // As in runAll, the name comes first, so a missing motor raises before the stop is tried.
        const std::string name = bcdMotor(motor).name();
        if (!bcdPrograms().StopProgram(motor))
          return MotorFailure{"Program " + program + " failed to stop on " + name, "Stop failed"};
        setStatus("Stopped program " + program + " on motor " + name);
        return std::nullopt;
      },
      "All programs successfully stopped on motors.", "Stop successful");
}

}  // namespace tavlo::editors
