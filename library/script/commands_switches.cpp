// Commands: switches on the motors and on the external I/O module, and the two waits. A switch
// is named by its label: the motor record's input or output labels for motors 1 to n, the
// points of the external module for index 0. The waits run as steps: the start step logs and
// checks, each poll is one pass of queries and checks, the finish step logs the closing lines.
// Every step runs on the GUI thread: called for a program, the wait's loop runs on the program's
// thread and carries each step there, so waits of several programs never nest.
#include <unistd.h>

#include <optional>

#include "library/foundation/error.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_wait.h"
#include "library/script/command_support.h"
#include "library/script/commands.h"
#include "library/script/io_data.h"
#include "library/settings/motor_data.h"
#include "platform/stepped_wait.h"

namespace korrin {

using namespace commands;

namespace {

// Gives the kernel's id of the thread that runs the call. SwitchWait asks for it inside its steps,
// so the log names the thread that carries the step, which for a program's wait is not the thread
// of the wait's loop.
std::string threadId() {
  return std::to_string(static_cast<long>(::gettid()));
}

// The trailing space belongs to the text: CheckSwitch appends the label directly.
std::string on(bool isInput) {
  return isInput ? "inputSwitch " : "outputSwitch ";
}

// Waits for a motor to stop, in one of two modes that start() picks. The plain mode hands each
// poll to the motor's own wait step. The monitored mode also watches an input switch and stops the
// motor once the switch has the wanted status. The result is true for a stop without a fault and
// false for a time-out.
class StopWait final : public tavlo::SteppedWait {
 public:
  StopWait(Commands& commands, int16_t motorIndex, int16_t monitorMotorIndex,
           std::string monitorInputSwitch, int16_t monitorInputSwitchStatus, bool decelerate,
           int32_t timeOutSeconds)
      : commands_(commands),
        motorIndex_(motorIndex),
        monitorMotorIndex_(monitorMotorIndex),
        monitorInputSwitch_(std::move(monitorInputSwitch)),
        status_(monitorInputSwitchStatus),
        decelerate_(decelerate),
        timeOut_(timeOutSeconds) {}

  void start() override {
    logProgress("Executing WaitForStop command for motor " + std::to_string(motorIndex_));
    const Error& check = checker();
    check.validateAxis(motorIndex_, true);
    check.validateBinary(status_);
    // -1 stands for no monitored motor, so it must not reach the axis check.
    if (monitorMotorIndex_ != -1) check.validateAxis(monitorMotorIndex_, true);
    motor_ = checkedMotor(motorIndex_, true);
    started_ = waitClockSeconds();
    // Either gap, no label or no monitored motor, selects the plain mode. Index 0 with a label is
    // monitored: CheckSwitch then reads the external module.
    if (monitorInputSwitch_.empty() || monitorMotorIndex_ == -1)
      plain_ = motor_->waitForStopStep(timeOut_, false);
  }

  bool poll() override {
    if (plain_) {
      // An empty optional means that the motor's step has not decided yet, so the wait goes on; a
      // value ends it and becomes the result.
      const std::optional<bool> stopped = plain_->poll();
      if (stopped) result_ = *stopped;
      return stopped.has_value();
    }
    const bool moving = motor_->isMoving();
    // Goes through the script command, so each pass looks the label up again and logs the two
    // progress lines of CheckSwitch.
    const int16_t state = commands_.CheckSwitch(monitorMotorIndex_, monitorInputSwitch_, true);
    // Either event ends the wait: the switch has the wanted status, or the motor no longer moves.
    // The stop command goes out in both cases, also to a motor that already stands still.
    if (state == status_ || !moving) {
      motor_->StopMotion(decelerate_);
      return endStopped();
    }
    // A negative time-out sets no deadline. With 10, the wait runs out on the first poll that
    // finds more than 10 seconds gone; at exactly 10 it goes on.
    if (timeOut_ >= 0) {
      if (waitClockSeconds() - started_ > timeOut_) {
        // Asks the motor again, since it may have stopped after the query at the top of this pass;
        // that counts as a stop, not as a time-out. A motor still moving is left moving: the
        // time-out only warns and gives false.
        if (motor_->isMoving()) {
          logWarning("WaitForStop resulted in timeout in " + std::to_string(timeOut_) +
                     " seconds.");
          result_ = false;
          return true;
        }
        return endStopped();
      }
      if (takeStopRequest()) raiseCommandError(5, "Exiting WaitForStop command.");
    }
    return false;
  }

  // Looks at the mode alone: the plain wait logs its closing line whatever the result, the
  // monitored wait logs none.
  void finish() override {
    if (plain_) logProgress("WaitForStop command done.");
  }

  bool result() const { return result_; }

 private:
  // Ends a monitored wait. The fault query comes first, so a faulted motor raises command error 4
  // instead of giving true. The return value is poll()'s own "finished".
  bool endStopped() {
    if (motor_->hasFault()) raiseCommandError(4, "Error encountered while waiting for stop");
    result_ = true;
    return true;
  }

  // Not owned; the Commands object must outlive the wait. WaitForStop keeps to this by holding the
  // wait on its stack.
  Commands& commands_;
  int16_t motorIndex_;
  // -1 for none, 0 for the external module, otherwise a motor index.
  int16_t monitorMotorIndex_;
  std::string monitorInputSwitch_;
  int16_t status_;
  bool decelerate_;
  int32_t timeOut_;
  std::shared_ptr<IMotor> motor_;
  // Set in start() for the plain mode only; poll() and finish() tell the modes apart by whether it
  // is null.
  std::unique_ptr<MotorWaitStep> plain_;
  double started_ = 0;
  bool result_ = false;
};

// Waits until an input switch, on a motor or on the external module, has the wanted status. The
// result is true when it does and false when the time runs out first.
class SwitchWait final : public tavlo::SteppedWait {
 public:
  SwitchWait(int16_t motorIndex, std::string inputSwitch, int16_t status, int32_t timeOutSeconds)
      : motorIndex_(motorIndex),
        inputSwitch_(std::move(inputSwitch)),
        status_(status),
        timeOut_(timeOutSeconds) {}

  void start() override {
    logDeveloper("WaitForSwitch command started in thread " + threadId());
    const Error& check = checker();
    check.validateAxis(motorIndex_, true);
    check.validateBinary(status_);
    std::string where = "external IO";
    if (motorIndex_ != 0) {
      motor_ = checkedMotor(motorIndex_, false);
      // The record turns the label into an input number, the motor gives that input's state;
      // poll() needs both.
      record_ = motorRecord(motorIndex_);
      where = motor_->name();
    }
    // Read after the checks and the motor look-up, so their duration does not count against the
    // time-out.
    started_ = waitClockSeconds();
    logProgress("Waiting for inputSwitch " + inputSwitch_ + " on " + where +
                " to have status = " + std::to_string(status_));
  }

  bool poll() override {
    // The label is looked up on every poll: a renamed label is found under its new name.
    bool reached = false;
    if (motor_) {
      const int16_t number = record_->getInputLabelIndex(inputSwitch_);
      reached = motor_->getInputState(number) == status_;
    } else {
      IIOData& module = externalModule();
      const int16_t number = module.getInputLabelIndex(inputSwitch_);
      // The module reports a bool where a motor reports a number, so the status is turned into a
      // bool first: status 0 is reached when the input reads false.
      reached = module.getInputState(number) == (status_ == 1);
    }
    // Tested before the clock, so a switch that already has the status ends the wait on the first
    // poll, and one found in it after the deadline still counts as reached.
    if (reached) {
      result_ = true;
      return true;
    }
    // 0 and negative values wait without a limit, until the switch is reached or a stop request
    // raises command error 5. From 1 upward the clock ends the wait.
    if (timeOut_ < 1) {
      if (takeStopRequest()) raiseCommandError(5, "Exiting WaitForSwitch command.");
    } else if (waitClockSeconds() - started_ > timeOut_) {
      logWarning("InputSwitch " + inputSwitch_ + " didn't get value = " + std::to_string(status_) +
                 " in " + std::to_string(timeOut_) + " seconds.");
      result_ = false;
      return true;
    }
    return false;
  }

  void finish() override {
    // A time-out has already logged its warning and gets no closing lines.
    if (!result_) return;
    logProgress("WaitForSwitch command done.");
    logDeveloper("WaitForSwitch command done in thread " + threadId());
  }

  bool result() const { return result_; }

 private:
  int16_t motorIndex_;
  std::string inputSwitch_;
  int16_t status_;
  int32_t timeOut_;
  // Stays null for index 0, which is how poll() knows to ask the external module.
  std::shared_ptr<IMotor> motor_;
  std::shared_ptr<MotorData> record_;
  double started_ = 0;
  bool result_ = false;
};

}  // namespace

// Finds the output's number from its label, in the motor's record or in the external module, and
// sets it. Index and status are checked before anything is logged or switched.
void Commands::SetSwitch(int16_t motorIndex, const std::string& outputSwitch, int16_t status) {
  const Error& check = checker();
  check.validateAxis(motorIndex, true);
  check.validateBinary(status);
  if (motorIndex != 0) {
    const std::shared_ptr<IMotor> motor = checkedMotor(motorIndex, false);
    logProgress("Setting outputSwitch " + outputSwitch + " on " + motor->name() +
                " to have status = " + std::to_string(status));
    motor->setOutputState(motorRecord(motorIndex)->getOutputLabelIndex(outputSwitch), status);
  } else {
    logProgress("Setting outputSwitch " + outputSwitch +
                " on external IO to have status = " + std::to_string(status));
    IIOData& module = externalModule();
    // The module takes a bool: status 1 switches on, 0 off.
    module.setOutputState(module.getOutputLabelIndex(outputSwitch), status == 1);
  }
  logProgress("SetSwitch command done.");
}

// Returns a motor's state as the motor reports it and the external module's as 1 or 0, so callers
// such as StopWait compare both with a status in the same way.
int16_t Commands::CheckSwitch(int16_t motorIndex, const std::string& switchName,
                              bool isInputSwitch) {
  checker().validateAxis(motorIndex, true);
  int16_t state = 0;
  if (motorIndex != 0) {
    const std::shared_ptr<IMotor> motor = checkedMotor(motorIndex, false);
    logProgress("Checking " + on(isInputSwitch) + switchName + " on " + motor->name() + ".");
    const std::shared_ptr<MotorData> record = motorRecord(motorIndex);
    state = isInputSwitch ? motor->getInputState(record->getInputLabelIndex(switchName))
                          : motor->getOutputState(record->getOutputLabelIndex(switchName));
  } else {
    IIOData& module = externalModule();
    const bool isOn = isInputSwitch ? module.getInputState(module.getInputLabelIndex(switchName))
                                    : module.getOutputState(module.getOutputLabelIndex(switchName));
    logProgress("Checking " + on(isInputSwitch) + switchName + " on external IO.");
    state = isOn ? 1 : 0;
  }
  logProgress("CheckSwitch command done.");
  return state;
}

// Gives false only for a time-out; faults and stop requests are raised as command errors. The
// result may be read only after runSteppedWait has returned.
bool Commands::WaitForStop(int16_t motorIndex, int16_t monitorMotorIndex,
                           const std::string& monitorInputSwitch, int16_t monitorInputSwitchStatus,
                           bool decelerate, int32_t timeOutSeconds) {
  StopWait wait(*this, motorIndex, monitorMotorIndex, monitorInputSwitch, monitorInputSwitchStatus,
                decelerate, timeOutSeconds);
  tavlo::runSteppedWait(wait);
  return wait.result();
}

bool Commands::WaitForSwitch(int16_t motorIndex, const std::string& inputSwitch, int16_t status,
                             int32_t timeOutSeconds) {
  SwitchWait wait(motorIndex, inputSwitch, status, timeOutSeconds);
  tavlo::runSteppedWait(wait);
  return wait.result();
}

}  // namespace korrin
