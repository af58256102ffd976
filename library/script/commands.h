// Commands: the command set of multi-motor programs ("-tavlo."). It logs, reports a motor's
// status, moves single motors in the display unit, runs lines and paths, appends paths, homes,
// resets after a run, waits for a stop or a switch, sets and checks switches on the motors and on
// the external I/O module, switches servos off and runs the repair sequence. The library creates
// one object at start; every call runs on the library's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "library/foundation/event.h"
#include "platform/dispatch.h"
#include "platform/text_case.h"

namespace korrin {

class DataSet;
class IMotor;
class MailExchanges;
class MotorStatus;
class Path;
class Point;

class Commands final : public tavlo::Dispatch {
 public:
  // Logs "Commands initialized"; at the library's end "Commands terminated".
  Commands();
  ~Commands() override;
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  // The script's message at its level (0 to 4).
  void LogMessage(const std::string& message, int16_t level);
  // Waits for motor (0: every motor) to stop; with a monitored input, stops it as soon as the
  // input shows the status. Runs as a wait: checks, polls, and the closing line as steps.
  bool WaitForStop(int16_t motorIndex, int16_t monitorMotorIndex,
                   const std::string& monitorInputSwitch, int16_t monitorInputSwitchStatus,
                   bool decelerate, int32_t timeOutSeconds);
  // Index 0 stops every motor and marks all motion stopped.
  void StopMotion(int16_t motorIndex, bool decelerate);
  // The one status object, bound to motor 1 to n with a fresh snapshot of its status word.
  std::shared_ptr<korrin::MotorStatus> MotorStatus(int16_t motorIndex);
  // Single-motor moves in the display unit; they start the move and return.
  void DoRelativeMove(int16_t motorIndex, double relativeMoveDistance, double speed,
                      double acceleration);
  void DoPositionMove(int16_t motorIndex, double absolutePosition, double speed,
                      double acceleration);
  void DoVelocityMove(int16_t motorIndex, int16_t direction, double speed, double acceleration);
  // Coordinated runs of every slide, in the display unit with motor 1's slide: a straight line
  // from the present position to the point, or a path with its appended paths. Long operations.
  void DoLine(const std::shared_ptr<Point>& toPoint, double speed, double acceleration);
  void DoPath(const std::shared_ptr<Path>& path, double speed, double acceleration,
              double cornerRadius);
  // Joins the second path (a copy) to the end of the first path's chain; without a second path
  // the chain is dissolved. A new Path on the first path.
  std::shared_ptr<Path> AppendPaths(const std::shared_ptr<Path>& first,
                                    const std::shared_ptr<Path>& second);
  // A read-only point on the path's beginning node.
  std::shared_ptr<Point> BeginningPathPoint(const std::shared_ptr<Path>& path);
  // A free point "CURRENT_POINT" at the present positions of motors 1 to 3.
  std::shared_ptr<Point> CurrentPoint();
  // Homes one motor or, for 0, every motor; speed and acceleration -1 select the defaults. A
  // homing that fails (also one ended by the stop flag) is error 1.
  void Calibrate(int16_t motorIndex, int16_t direction, bool force, double speed,
                 double acceleration);
  // Puts the slides and the script state back after a program run. Every step is tried; a
  // failure is logged once and never reaches the caller.
  void Reset();
  // Waits until an input of a motor (0: the external module) shows the status.
  bool WaitForSwitch(int16_t motorIndex, const std::string& inputSwitch, int16_t status,
                     int32_t timeOutSeconds);
  void SetSwitch(int16_t motorIndex, const std::string& outputSwitch, int16_t status);
  int16_t CheckSwitch(int16_t motorIndex, const std::string& switchName, bool isInputSwitch);
  void SetServoOff(int16_t motorIndex, bool autoBrake);
  bool RunDiagnostics();

  // Script values under "tavlo.mmp." + key (keys without regard to case), kept for the
  // library's life and, when asked, in the configuration; a value the configuration holds is
  // kept in memory once found. Never fail.
  void SaveValue(const std::string& key, const std::string& value, bool isPersistence);
  std::string GetValue(const std::string& key);
  void RemoveValue(const std::string& key);
  // Named stopwatches on the monotonic clock of the motion waits, in seconds.
  void StartTimer(const std::string& timerKey);
  double ElapsedTimer(const std::string& timerKey, bool resetTimer);

  // The set-up of the user coordinate system (shifts in the display unit with the slides of
  // motors 1, 2 and 3, angles in degrees). A call with neutral arguments that is not chained
  // goes back to the world system and the identity; any other selects the user system first.
  // No stored point changes until the transformation is applied.
  void ShiftAxis(double xShift, double yShift, double zShift, bool isChained);
  void RotateAxis(double angle, int16_t aroundAxis, bool isChained);
  void RotateAxisAroundPoint(const std::shared_ptr<Point>& aroundPoint, double angle,
                             int16_t aroundAxis, bool isChained);
  void ScaleAxis(double xScale, double yScale, double zScale, bool isChained);
  void ReversePath(bool xReverse, bool yReverse, bool zReverse);
  void ReflectAxis(bool xReflection, bool yReflection, bool zReflection, bool isChained);
  // The transformation applied, with the user system selected: the user values of the points
  // from their world values, and for paths (with their appended paths) the reversal of the
  // marked axes, the dirty mark that drops their cached samples and their lengths. To every
  // dataset, to one dataset, to one path and to one point (an unbound point changes nothing
  // stored).
  void ApplyTransformation();
  void ApplyTransformationToDataset(const std::shared_ptr<DataSet>& tmpDataset);
  void ApplyTransformationToPath(const std::shared_ptr<Path>& tmpPath);
  void ApplyTransformationToPoint(const std::shared_ptr<Point>& tmpPoint);
  // Selects the WORLD or USER system (any case); the transformation stays as it is.
  bool CurrentCoordinateSystem(const std::string& systemName);
  // The smallest and largest value of axis 1 to 3 over a path's points in the display unit; 0
  // for the other axes of the chain.
  double MinOfPath(const std::shared_ptr<Path>& path, int16_t axis);
  double MaxOfPath(const std::shared_ptr<Path>& path, int16_t axis);

  // Requests to the main program, raised as advancedCommandsEvent. StartProgram checks that the
  // program file exists, clears the stop flag and asks for its start; StopProgram with a name
  // asks for that program's stop, with none it sets the stop flag (the general stop).
  void StartProgram(const std::string& programName);
  void StopProgram(const std::string& programName);

  // One e-mail through the server, then "Sending email to ->" + recipient whatever the outcome
  // (a failure is logged as a warning, never raised). Runs as a wait: the exchange goes on a
  // worker thread bounded by the mail settings' time-out, so the GUI thread and the other
  // programs go on meanwhile; the library's end waits for exchanges still going.
  void SendMail(const std::string& smtpServer, const std::string& recipient,
                const std::string& message);

  // (command, args): "TAVLO_PROGRAM_START" or "TAVLO_PROGRAM_STOP" with the program file's full
  // path, or "TAVLO_PROGRAM_STOP" with "" for the general stop. Raised synchronously.
  Event<const std::string&, const std::string&> advancedCommandsEvent;
  // Part of the object's events; nothing raises it.
  Event<const std::string&> pathEvent;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  using TextMap =
      std::unordered_map<std::string, std::string, tavlo::NoCaseHash, tavlo::NoCaseEqual>;

  std::shared_ptr<korrin::MotorStatus> status_;
  TextMap values_;
  std::unordered_map<std::string, double, tavlo::NoCaseHash, tavlo::NoCaseEqual> stopwatches_;
  std::unique_ptr<MailExchanges> mail_;
};

}  // namespace korrin
