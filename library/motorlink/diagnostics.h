// Diagnostics: the chain's repair sequence. It finds out whether every motor still moves when
// told to (500 counts one way and back) and, when one does not, tries three repairs in a fixed
// order, testing every motor after each: clearing the motors' echo-error state, moving motors
// off a limit switch, and opening the connection again. Everything it learns goes to the log;
// the result is whether the chain works. It reaches the motors through the slides' motor list
// and reopens the connection through the function its owner (the slides) gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korrin {

class IMotor;

class Diagnostics {
 public:
  // Closes the connection, opens the port again at that rate and makes new motor objects.
  using OpenConnection = std::function<void(int32_t baudRate, const std::string& portName)>;
  // The longest wait, in seconds, for one move of the check or the repair: the moves are short,
  // and a motor whose trajectory never ends must not hold the repair.
  static constexpr int32_t kDefaultMoveTimeOut = 30;

  explicit Diagnostics(OpenConnection openConnection,
                       int32_t moveTimeOutSeconds = kDefaultMoveTimeOut);
  ~Diagnostics();
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  // One pass: the health check, then each repair followed by a health check, until one leaves
  // every motor healthy. The operator's Stop ends the pass at once, before any further move:
  // it fails with USER_INTERRUPTION (14) "The chain repair was stopped.", so that no further
  // pass runs either.
  bool diagnose(int32_t baudRate, const std::string& portName);

  // The steps of a pass; each logs and traps its own failures (false).
  bool checkAllMotors();
  bool repairEchoErrors();
  bool repairLimitSwitches();
  bool refreshSerialConnection(int32_t baudRate, const std::string& portName);
  bool isMotorHealthy(IMotor& motor);

 private:
  // Whether the motor at its position passes the health check; logs its report.
  bool checkAndReport(int32_t position, IMotor& motor);
  // Moves to the target and waits, bounded; false when the position read afterwards equals
  // the one before (also when the move did not end in time).
  bool moved(IMotor& motor, int32_t target, int32_t before);
  // Moves and waits, bounded, with the result unused.
  void moveAndWait(IMotor& motor, int32_t target, bool ignoreFault);
  // Whether the operator asked for a stop since the pass began (a wait that honoured it, or
  // the request still pending); a pending request is consumed.
  bool stopRequested();
  // Rethrows the error of a step when the step ended on the operator's Stop.
  [[noreturn]] void stopPass();
  template <class Body>
  bool trapped(const char* failureText, Body&& body);
  void moveOffLimit(int32_t position, IMotor& motor, const char* problem, int32_t direction);

  OpenConnection openConnection_;
  int32_t moveTimeOut_;
  uint64_t stopsHonouredAtStart_ = 0;
  // A stop request this pass took itself.
  bool stopped_ = false;
};

}  // namespace korrin
