// Stand-ins for the motion library's script objects, shaped after the members scripts call:
// a recording Commands object (every member with its parameters and defaults), and the Point,
// Path, DataSet and MotorStatus types. Calls are recorded as text, e.g.
// "DoPath(Glue.A, 25.5, 100, 0)", with objects written as their names.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basic/interruption.h"
#include "platform/member_table.h"

namespace tavlo::testing {

// The calls that reached the fake objects, in order, and the threads they ran on.
class CallLog {
 public:
  // Both lists grow under one lock, so entry i of threads_ is the thread that made call i of
  // calls_.
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    threads_.push_back(std::this_thread::get_id());
  }
  // Returns a copy made under the lock, so a test can look at it while the program thread goes on
  // adding calls.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // This locks separately from calls(), so the two results are sure to match in length only when
  // no call is added between them.
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
};

// A point with readable and writable name and coordinates. Being creatable, it supports "New
// Point" in a script once the type is registered; such a point starts with an empty name and
// zeros.
class FakePoint : public Dispatch {
 public:
  FakePoint() = default;
  explicit FakePoint(std::string name, double x = 0, double y = 0, double z = 0)
      : name_(std::move(name)), x_(x), y_(y), z_(z) {}
  std::string name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  double x() const { return x_; }
  void setX(double v) { x_ = v; }
  double y() const { return y_; }
  void setY(double v) { y_ = v; }
  double z() const { return z_; }
  void setZ(double v) { z_ = v; }
  // The table is a local static: built once, on the first call, even if several threads arrive
  // together, and shared by the instances. The texts are the names scripts use, bound to the C++
  // getter and setter.
  const ClassInfo& classInfo() const override {
    static const ClassInfo info = ClassBuilder<FakePoint>("Point")
                                      .property("name", &FakePoint::name, &FakePoint::setName)
                                      .property("x", &FakePoint::x, &FakePoint::setX)
                                      .property("y", &FakePoint::y, &FakePoint::setY)
                                      .property("z", &FakePoint::z, &FakePoint::setZ)
                                      .creatable()
                                      .build();
    return info;
  }

 private:
  std::string name_;
  double x_ = 0, y_ = 0, z_ = 0;
};

// A path has a name and no geometry, so tests tell paths apart by name or by pointer.
class FakePath : public Dispatch {
 public:
  FakePath() = default;
  explicit FakePath(std::string name) : name_(std::move(name)) {}
  std::string name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const ClassInfo& classInfo() const override {
    static const ClassInfo info = ClassBuilder<FakePath>("Path")
                                      .property("name", &FakePath::name, &FakePath::setName)
                                      .creatable()
                                      .build();
    return info;
  }

 private:
  std::string name_;
};

// Scripts can read the name but not set it, and cannot create a dataset with New. Points and paths
// are not members here; they are registered separately under dotted names such as "-Glue.A.".
class FakeDataSet : public Dispatch {
 public:
  explicit FakeDataSet(std::string name) : name_(std::move(name)) {}
  std::string name() const { return name_; }
  const ClassInfo& classInfo() const override {
    static const ClassInfo info =
        ClassBuilder<FakeDataSet>("DataSet").get("name", &FakeDataSet::name).build();
    return info;
  }

 private:
  std::string name_;
};

class FakeMotorStatus : public Dispatch {
 public:
  int16_t motor() const { return motor_; }
  // Called from C++ by motorStatus and absent from the class table, so scripts see motor as
  // read-only.
  void bind(int16_t m) { motor_ = m; }
  // Constant, so a script that loops until the motor stands still leaves the loop at its first
  // check.
  bool isMoving() const { return false; }
  const ClassInfo& classInfo() const override {
    static const ClassInfo info = ClassBuilder<FakeMotorStatus>("MotorStatus")
                                      .get("motor", &FakeMotorStatus::motor)
                                      .get("isMoving", &FakeMotorStatus::isMoving)
                                      .creatable()
                                      .build();
    return info;
  }

 private:
  int16_t motor_ = 0;
};

// Text of an argument in the log: objects by name, numbers and texts as written.
inline std::string argText(const Variant& v) {
  // Objects are handled first because Nothing is also an object value, one with a null pointer,
  // and has to be caught before its name is read. The name is fetched through the member table, so
  // the same code serves points, paths and datasets.
  if (v.isObject()) {
    const std::shared_ptr<Dispatch> o = v.toObject();
    if (!o) return "Nothing";
    return getMember(*o, "name").toString();
  }
  if (v.isMissing()) return "?";
  return v.toString();
}

template <class... A>
std::string callText(const std::string& member, const A&... args) {
  std::string out = member + "(";
  // The flag leaves out the separator before the first argument, and the fold handles the
  // arguments from left to right. For example "StopMotion", 2 and true give "StopMotion(2, True)";
  // an empty text leaves nothing between its separators, as in "WaitForStop(1, -1, , 1, True, 5)".
  bool first = true;
  ((out += (first ? "" : ", ") + argText(Variant(args)), first = false), ...);
  return out + ")";
}

// The Commands object of the library, recording every call. The waits poll: each poll checks
// the engine's interruption point, as the library's waits do between their short calls.
class RecordingCommands : public Dispatch {
 public:
  // The log is shared, so a test can read it after the engine is gone, and several Commands
  // objects can write to one log. It must not be null, because the recording members use it
  // without a check.
  explicit RecordingCommands(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  // Inputs that WaitForSwitch waits for, set by tests from any thread.
  void setInput(const std::string& name, int16_t status) {
    // Takes the same lock as the polling in waitForSwitch, so a waiting program sees the new
    // status at its next poll.
    std::lock_guard lock(inputsMutex_);
    inputs_[name] = status;
  }
  // Atomic, like polls, so that a test thread can watch a wait that is still running on the
  // program's thread.
  std::atomic<bool> sawStopError{false};
  std::atomic<int> polls{0};

  void logMessage(std::string message, int16_t level) {
    log(callText("LogMessage", message, level));
  }
  std::shared_ptr<FakeMotorStatus> motorStatus(int16_t motorIndex) {
    // The check comes before the log entry, so a refused index leaves no trace in the log. The
    // three move members keep the same order.
    checkAxis(motorIndex, false);
    log(callText("MotorStatus", motorIndex));
    // One status object serves all calls. After MotorStatus(2) and then MotorStatus(3), a variable
    // still holding the first result reads motor 3 as well.
    status_->bind(motorIndex);
    return status_;
  }
  // Logs and returns true at once, without polling; waitForSwitch is the member that really waits.
  bool waitForStop(int16_t motorIndex, int16_t monitorMotorIndex, std::string monitorInputSwitch,
                   int16_t monitorInputSwitchStatus, bool decelerate, int32_t timeOutSeconds) {
    log(callText("WaitForStop", motorIndex, monitorMotorIndex, monitorInputSwitch,
                 monitorInputSwitchStatus, decelerate, timeOutSeconds));
    return true;
  }
  void stopMotion(int16_t motorIndex, bool decelerate) {
    log(callText("StopMotion", motorIndex, decelerate));
  }
  void doRelativeMove(int16_t motorIndex, double distance, double speed, double acceleration) {
    checkAxis(motorIndex, false);
    log(callText("DoRelativeMove", motorIndex, distance, speed, acceleration));
  }
  void doPositionMove(int16_t motorIndex, double position, double speed, double acceleration) {
    checkAxis(motorIndex, false);
    log(callText("DoPositionMove", motorIndex, position, speed, acceleration));
  }
  void doVelocityMove(int16_t motorIndex, int16_t direction, double speed, double acceleration) {
    checkAxis(motorIndex, false);
    log(callText("DoVelocityMove", motorIndex, direction, speed, acceleration));
  }
  void doLine(std::shared_ptr<FakePoint> toPoint, double speed, double acceleration) {
    // This must run before anything else, so that Nothing ends in error 11 with neither a log
    // entry nor a change to lastObject.
    requireObject(toPoint);
    log(callText("DoLine", toPoint, speed, acceleration));
    // Keeps the very object that came through the engine, so a test can compare it by pointer with
    // the registered one.
    lastObject = toPoint;
  }
  void doPath(std::shared_ptr<FakePath> path, double speed, double acceleration,
              double cornerRadius) {
    requireObject(path);
    log(callText("DoPath", path, speed, acceleration, cornerRadius));
    lastObject = path;
  }
  std::shared_ptr<FakePath> appendPaths(std::shared_ptr<FakePath> first,
                                        std::shared_ptr<FakePath> second) {
    requireObject(first);
    // The entry is written before the duplicate check, so a call that fails with error 2 is still
    // in the log, whereas one with no first path is not.
    log(callText("AppendPaths", first, second));
    // A missing second path arrives as null and is allowed. The comparison is by pointer, so two
    // different paths that share a name are not duplicates.
    if (second && second == first) {
      throw AutomationError(2, "Duplicate path error for -> " + second->name(), "TAVLO");
    }
    // Returns the first path itself, not a new one, which lets scripts compare the result with Is.
    return first;
  }
  std::shared_ptr<FakePoint> beginningPathPoint(std::shared_ptr<FakePath> path) {
    requireObject(path);
    log(callText("BeginningPathPoint", path));
    // Makes a new point on each call, named after the path: path A gives "A.start". The null check
    // above is needed because the path's name is read here.
    return std::make_shared<FakePoint>(path->name() + ".start");
  }
  std::shared_ptr<FakePoint> currentPoint() {
    log("CurrentPoint()");
    // A new point at (1, 2, 0) each time, so a script that changes one result does not affect the
    // next call.
    return std::make_shared<FakePoint>("CURRENT_POINT", 1, 2, 0);
  }
  void calibrate(int16_t motorIndex, int16_t direction, bool force, double speed,
                 double acceleration) {
    log(callText("Calibrate", motorIndex, direction, force, speed, acceleration));
  }
  void reset() { log("Reset()"); }
  bool waitForSwitch(int16_t motorIndex, std::string inputSwitch, int16_t status,
                     int32_t timeOutSeconds) {
    log(callText("WaitForSwitch", motorIndex, inputSwitch, status, timeOutSeconds));
    try {
      while (true) {
        // Counted before the input is looked at, so a wait that is satisfied at once still shows
        // one poll.
        polls++;
        {
          // The lock is held for the lookup alone. Keeping it through the sleep below would hold
          // up setInput, the call that can end the wait.
          std::lock_guard lock(inputsMutex_);
          const auto it = inputs_.find(inputSwitch);
          // An input that was never set matches no status, not even 0, so the wait goes on until a
          // test sets it.
          if (it != inputs_.end() && it->second == status) return true;
        }
        // This is where a stop request gets out of the loop, as a StopError. It comes after the
        // lookup, so an input that already matches ends the wait normally.
        basic::interruptionPoint();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } catch (const basic::StopError&) {
      // Notes for the test that the stop reached this wait, then passes the error on. Swallowing
      // it here would keep the stop from reaching the engine.
      sawStopError = true;
      throw;
    }
  }
  // Records the output and leaves inputs_ alone, so a following CheckSwitch does not see the
  // status set here.
  void setSwitch(int16_t motorIndex, std::string outputSwitch, int16_t status) {
    log(callText("SetSwitch", motorIndex, outputSwitch, status));
  }
  int16_t checkSwitch(int16_t motorIndex, std::string switchName, bool isInputSwitch) {
    log(callText("CheckSwitch", motorIndex, switchName, isInputSwitch));
    std::lock_guard lock(inputsMutex_);
    const auto it = inputs_.find(switchName);
    // An input that was never set reads as 0, the same as one set to 0.
    return it == inputs_.end() ? 0 : it->second;
  }
  void setServoOff(int16_t motorIndex, bool autoBrake) {
    log(callText("SetServoOff", motorIndex, autoBrake));
  }
  bool runDiagnostics() {
    log("RunDiagnostics()");
    return true;
  }
  // The value arrives as text: a script that saves 5 stores "5", and adding 1 to what GetValue
  // returns gives 6 by the language's own conversion.
  void saveValue(std::string key, std::string value, bool isPersistence) {
    log(callText("SaveValue", key, value, isPersistence));
    std::lock_guard lock(inputsMutex_);
    values_[key] = value;
  }
  std::string getValue(std::string key) {
    log(callText("GetValue", key));
    std::lock_guard lock(inputsMutex_);
    // Looking up an unknown key adds it with an empty text and returns that, so this read can
    // change the map and needs the lock too.
    return values_[key];
  }
  void removeValue(std::string key) { log(callText("RemoveValue", key)); }
  void startTimer(std::string key) { log(callText("StartTimer", key)); }
  double elapsedTimer(std::string key, bool resetTimer) {
    log(callText("ElapsedTimer", key, resetTimer));
    // A fixed time keeps script output the same from run to run; no clock is read.
    return 1.5;
  }
  void shiftAxis(double x, double y, double z, bool chained) {
    log(callText("ShiftAxis", x, y, z, chained));
  }
  void rotateAxis(double angle, int16_t axis, bool chained) {
    log(callText("RotateAxis", angle, axis, chained));
  }
  void rotateAxisAroundPoint(std::shared_ptr<FakePoint> point, double angle, int16_t axis,
                             bool chained) {
    // The point may be null, since the parameter defaults to Nothing, and is then logged as
    // "Nothing" rather than refused.
    log(callText("RotateAxisAroundPoint", point, angle, axis, chained));
  }
  void scaleAxis(double x, double y, double z, bool chained) {
    log(callText("ScaleAxis", x, y, z, chained));
  }
  void reversePath(bool x, bool y, bool z) { log(callText("ReversePath", x, y, z)); }
  void reflectAxis(bool x, bool y, bool z, bool chained) {
    log(callText("ReflectAxis", x, y, z, chained));
  }
  void applyTransformation() { log("ApplyTransformation()"); }
  void applyToDataset(std::shared_ptr<FakeDataSet> d) {
    requireObject(d);
    // The log uses the member name scripts call, not the shorter C++ name; the path and point
    // variants below do the same.
    log(callText("ApplyTransformationToDataset", d));
  }
  void applyToPath(std::shared_ptr<FakePath> p) {
    requireObject(p);
    log(callText("ApplyTransformationToPath", p));
  }
  void applyToPoint(std::shared_ptr<FakePoint> p) {
    requireObject(p);
    log(callText("ApplyTransformationToPoint", p));
  }
  bool currentCoordinateSystem(std::string name) {
    log(callText("CurrentCoordinateSystem", name));
    return true;
  }
  // The bounds are fixed at -1 here and 1 in maxOfPath, whatever the path or axis.
  double minOfPath(std::shared_ptr<FakePath> p, int16_t axis) {
    log(callText("MinOfPath", p, axis));
    return -1;
  }
  double maxOfPath(std::shared_ptr<FakePath> p, int16_t axis) {
    log(callText("MaxOfPath", p, axis));
    return 1;
  }
  void startProgram(std::string name) { log(callText("StartProgram", name)); }
  void stopProgram(std::string name) { log(callText("StopProgram", name)); }
  void sendMail(std::string server, std::string to, std::string message) {
    log(callText("SendMail", server, to, message));
  }

  const ClassInfo& classInfo() const override {
    using C = RecordingCommands;
    // Parameters are listed in the order of the C++ arguments, and their names are what scripts
    // use for named arguments. An optionalParam supplies its default when the script leaves the
    // argument out, so the C++ member gets a full set: "StopMotion(2)" arrives as 2 and true. A
    // change to a member's signature has to be made here too.
    static const ClassInfo info =
        ClassBuilder<C>("Commands")
            .method("LogMessage", &C::logMessage, {{"message"}, optionalParam("level", int16_t{1})})
            .method("MotorStatus", &C::motorStatus, {{"motorIndex"}})
            .method("WaitForStop", &C::waitForStop,
                    {optionalParam("motorIndex", int16_t{0}),
                     optionalParam("monitorMotorIndex", int16_t{-1}),
                     optionalParam("monitorInputSwitch", ""),
                     optionalParam("monitorInputSwitchStatus", int16_t{1}),
                     optionalParam("decelerate", true), optionalParam("timeOutSeconds", -1)})
            .method("StopMotion", &C::stopMotion,
                    {optionalParam("motorIndex", int16_t{0}), optionalParam("decelerate", true)})
            .method("DoRelativeMove", &C::doRelativeMove,
                    {{"motorIndex"}, {"relativeMoveDistance"}, {"speed"}, {"acceleration"}})
            .method("DoPositionMove", &C::doPositionMove,
                    {{"motorIndex"}, {"absolutePosition"}, {"speed"}, {"acceleration"}})
            .method("DoVelocityMove", &C::doVelocityMove,
                    {{"motorIndex"}, {"direction"}, {"speed"}, {"acceleration"}})
            .method("DoLine", &C::doLine, {{"toPoint"}, {"speed"}, {"acceleration"}})
            .method("DoPath", &C::doPath,
                    {{"Path"}, {"speed"}, {"acceleration"}, optionalParam("cornerRadius", 0.0)})
            .method("AppendPaths", &C::appendPaths,
                    {{"first"}, optionalParam("second", Variant::nothing())})
            .method("BeginningPathPoint", &C::beginningPathPoint, {{"Path"}})
            .method("CurrentPoint", &C::currentPoint)
            .method("Calibrate", &C::calibrate,
                    {optionalParam("motorIndex", int16_t{0}),
                     optionalParam("direction", int16_t{-1}), optionalParam("force", false),
                     optionalParam("speed", -1.0), optionalParam("acceleration", -1.0)})
            .method("Reset", &C::reset)
            .method(
                "WaitForSwitch", &C::waitForSwitch,
                {{"motorIndex"}, {"inputSwitch"}, {"status"}, optionalParam("timeOutSeconds", -1)})
            .method("SetSwitch", &C::setSwitch, {{"motorIndex"}, {"outputSwitch"}, {"status"}})
            .method("CheckSwitch", &C::checkSwitch,
                    {{"motorIndex"}, {"switchName"}, optionalParam("isInputSwitch", true)})
            .method("SetServoOff", &C::setServoOff,
                    {{"motorIndex"}, optionalParam("autoBrake", true)})
            .method("RunDiagnostics", &C::runDiagnostics)
            .method("SaveValue", &C::saveValue,
                    {{"key"}, {"value"}, optionalParam("isPersistence", false)})
            .method("GetValue", &C::getValue, {{"key"}})
            .method("RemoveValue", &C::removeValue, {{"key"}})
            .method("StartTimer", &C::startTimer, {{"timerKey"}})
            .method("ElapsedTimer", &C::elapsedTimer,
                    {{"timerKey"}, optionalParam("resetTimer", false)})
            .method("ShiftAxis", &C::shiftAxis,
                    {optionalParam("xShift", 0.0), optionalParam("yShift", 0.0),
                     optionalParam("zShift", 0.0), optionalParam("isChained", false)})
            .method("RotateAxis", &C::rotateAxis,
                    {optionalParam("angle", 0.0), optionalParam("aroundAxis", int16_t{1}),
                     optionalParam("isChained", false)})
            .method("RotateAxisAroundPoint", &C::rotateAxisAroundPoint,
                    {optionalParam("aroundPoint", Variant::nothing()), optionalParam("angle", 0.0),
                     optionalParam("aroundAxis", int16_t{1}), optionalParam("isChained", false)})
            .method("ScaleAxis", &C::scaleAxis,
                    {optionalParam("xScale", 1.0), optionalParam("yScale", 1.0),
                     optionalParam("zScale", 1.0), optionalParam("isChained", false)})
            .method("ReversePath", &C::reversePath,
                    {optionalParam("xReverse", true), optionalParam("yReverse", true),
                     optionalParam("zReverse", true)})
            .method("ReflectAxis", &C::reflectAxis,
                    {optionalParam("xReflection", false), optionalParam("yReflection", false),
                     optionalParam("zReflection", false), optionalParam("isChained", false)})
            .method("ApplyTransformation", &C::applyTransformation)
            .method("ApplyTransformationToDataset", &C::applyToDataset, {{"tmpDataset"}})
            .method("ApplyTransformationToPath", &C::applyToPath, {{"tmpPath"}})
            .method("ApplyTransformationToPoint", &C::applyToPoint, {{"tmpPoint"}})
            .method("CurrentCoordinateSystem", &C::currentCoordinateSystem, {{"systemName"}})
            .method("MinOfPath", &C::minOfPath, {{"Path"}, {"axis"}})
            .method("MaxOfPath", &C::maxOfPath, {{"Path"}, {"axis"}})
            .method("StartProgram", &C::startProgram, {{"programName"}})
            .method("StopProgram", &C::stopProgram, {optionalParam("programName", "")})
            .method("SendMail", &C::sendMail, {{"smtpServer"}, {"recipient"}, {"message"}})
            .build();
    return info;
  }

  // Set by doLine and doPath, and keeps the object alive after the run. It has no lock, so read it
  // once the program has finished.
  std::shared_ptr<Dispatch> lastObject;

 private:
  void log(std::string text) { log_->add(std::move(text)); }
  static void checkAxis(int16_t index, bool allowAll) {
    // With allowAll false the range is 1 to 8, so 0 and 9 both raise error 11; with it true, 0 is
    // accepted as well.
    if (index < (allowAll ? 0 : 1) || index > 8) {
      throw AutomationError(11, "Motor Index " + std::to_string(index) + " is invalid.");
    }
  }
  template <class T>
  static void requireObject(const std::shared_ptr<T>& o) {
    // A script's Nothing arrives as a null pointer. Throwing here turns it into a script error
    // before the caller uses the pointer.
    if (!o) {
      throw AutomationError(11,
                            "Object is uninitialized. Please assign a new object to the variable.");
    }
  }

  std::shared_ptr<CallLog> log_;
  std::shared_ptr<FakeMotorStatus> status_ = std::make_shared<FakeMotorStatus>();
  // Guards values_ as well as inputs_, despite its name.
  std::mutex inputsMutex_;
  // Keys are compared exactly, so "Start" and "start" are two inputs.
  std::map<std::string, int16_t> inputs_;
  std::map<std::string, std::string> values_;
};

// A library with its objects registered under the names a program window uses: "-tavlo.",
// a global dataset with point Home, a dataset Glue with paths A, B, C and point P1, and the
// three types.
struct FakeLibrary {
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // Uses log, so it must stay declared after it: members are initialised in the order of their
  // declaration.
  std::shared_ptr<RecordingCommands> commands = std::make_shared<RecordingCommands>(log);
  std::map<std::string, std::shared_ptr<Dispatch>> objects;

  // Each call makes new datasets, points and paths and overwrites their entries in objects, while
  // commands and log stay the same. A library used for two runs therefore goes on adding to one
  // log, and objects describes the latest registration.
  void registerWith(basic::Engine& engine) {
    engine.addExtension("-tavlo.", commands);
    auto global = std::make_shared<FakeDataSet>("World");
    auto glue = std::make_shared<FakeDataSet>("Glue");
    auto home = std::make_shared<FakePoint>("Home", 0, 0, 0);
    objects["World"] = global;
    objects["Glue"] = glue;
    objects["Home"] = home;
    engine.addExtension("-World.", global);
    // The one Home point gets a short and a full name, so a change made through Home shows through
    // World.Home as well.
    engine.addExtension(".Home.", home);
    engine.addExtension(".World.Home.", home);
    engine.addExtension("-Glue.", glue);
    auto p1 = std::make_shared<FakePoint>("P1", 10, 20, 0);
    objects["Glue.P1"] = p1;
    // Points are registered with a leading "." and datasets and paths with "-"; the keys in
    // objects carry neither.
    engine.addExtension(".Glue.P1.", p1);
    for (const char* name : {"A", "B", "C"}) {
      auto path = std::make_shared<FakePath>(name);
      // The key has no prefix or final dot: path A is stored as "Glue.A" and registered as
      // "-Glue.A.".
      objects[std::string("Glue.") + name] = path;
      engine.addExtension(std::string("-Glue.") + name + ".", path);
    }
    // With "~" an object stands for its type and gets no name of its own. These three make
    // MotorStatus, Point and Path usable after As and New.
    engine.addExtension("~", std::make_shared<FakeMotorStatus>());
    engine.addExtension("~", std::make_shared<FakePoint>());
    engine.addExtension("~", std::make_shared<FakePath>());
  }
};

}  // namespace tavlo::testing
