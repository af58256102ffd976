// The script interface of the command objects: Commands ("-tavlo.", forty members) and
// DevCommands ("-tavlodev.").
#include "library/script/script_interface_lists.h"

namespace korrin::interface_lists {

namespace {

// Describes the two command objects as plain data: a class name, a registration prefix and a list
// of members built with the helpers of the lists header. The position of an entry in its list is
// its slot, which the class binder uses to order the bound members and compareWithInterface uses
// to check that order. Inserting or moving an entry therefore shifts the slots after it. Both
// objects pass through argumentsByReference, and commandObjects hands them to the code that builds
// the whole interface.
ScriptObjectInterface commands() {
  // These short names serve both as parameter types and, after the parameter list, as result
  // types. An entry that names no result gets Empty, which means that the method returns nothing.
  const VarType I = VarType::Integer;
  const VarType L = VarType::Long;
  const VarType D = VarType::Double;
  const VarType S = VarType::String;
  const VarType B = VarType::Boolean;
  // Each numeric default is built from the C++ type that fits its parameter: int16_t for Integer,
  // int32_t for Long and a double for Double. Keep to this when adding one, because compareMember
  // checks a bound default against the value given here.
  const Variant zero = Variant(int16_t{0});
  // A third argument to param makes the parameter optional, whatever its value. In each entry
  // below the optional parameters follow the required ones, so a script can leave them off the end
  // of a call. LogMessage needs only its message and then takes level 1.
  const Variant one = Variant(int16_t{1});
  // Slots count from 0: LogMessage is 0, MotorStatus 1 and WaitForStop 2. The call kind is the
  // last argument of method, so an entry that sets one must also write out its result type and an
  // empty result class, as DoLine does with VarType::Empty and {}. WaitForStop, WaitForSwitch and
  // SendMail are waits; DoLine, DoPath, Calibrate and RunDiagnostics are long operations; the rest
  // are plain calls. A bound member takes its call kind from here, so changing it here changes how
  // the call is run.
  return argumentsByReference(
      {"Commands",
       "-tavlo.",
       {
           // Logging, status and single motors.
           method("LogMessage", {param("message", S), param("level", I, one)}),
           objectMethod("MotorStatus", {param("motorIndex", I)}, "MotorStatus"),
           method(
               "WaitForStop",
               {param("motorIndex", I, zero), param("monitorMotorIndex", I, Variant(int16_t{-1})),
                param("monitorInputSwitch", S, Variant("")),
                param("monitorInputSwitchStatus", I, one), param("decelerate", B, Variant(true)),
                param("timeOutSeconds", L, Variant(int32_t{-1}))},
               B, {}, CallKind::Wait),
           method("StopMotion",
                  {param("motorIndex", I, zero), param("decelerate", B, Variant(true))}),
           method("DoRelativeMove", {param("motorIndex", I), param("relativeMoveDistance", D),
                                     param("speed", D), param("acceleration", D)}),
           method("DoPositionMove", {param("motorIndex", I), param("absolutePosition", D),
                                     param("speed", D), param("acceleration", D)}),
           method("DoVelocityMove", {param("motorIndex", I), param("direction", I),
                                     param("speed", D), param("acceleration", D)}),
           // Coordinated runs and paths.
           method("DoLine",
                  {objectParam("toPoint", "Point"), param("speed", D), param("acceleration", D)},
                  VarType::Empty, {}, CallKind::LongOperation),
           method("DoPath",
                  {objectParam("Path", "Path"), param("speed", D), param("acceleration", D),
                   param("cornerRadius", D, Variant(0.0))},
                  VarType::Empty, {}, CallKind::LongOperation),
           objectMethod("AppendPaths",
                        {objectParam("first", "Path"), optionalObjectParam("second", "Path")},
                        "Path"),
           objectMethod("BeginningPathPoint", {objectParam("Path", "Path")}, "Point"),
           objectMethod("CurrentPoint", {}, "Point"),
           method("Calibrate",
                  {param("motorIndex", I, zero), param("direction", I, Variant(int16_t{-1})),
                   param("force", B, Variant(false)), param("speed", D, Variant(-1.0)),
                   param("acceleration", D, Variant(-1.0))},
                  VarType::Empty, {}, CallKind::LongOperation),
           method("Reset"),
           // Switches, servo and diagnostics.
           method("WaitForSwitch",
                  {param("motorIndex", I), param("inputSwitch", S), param("status", I),
                   param("timeOutSeconds", L, Variant(int32_t{-1}))},
                  B, {}, CallKind::Wait),
           method("SetSwitch",
                  {param("motorIndex", I), param("outputSwitch", S), param("status", I)}),
           method("CheckSwitch",
                  {param("motorIndex", I), param("switchName", S),
                   param("isInputSwitch", B, Variant(true))},
                  I),
           method("SetServoOff", {param("motorIndex", I), param("autoBrake", B, Variant(true))}),
           method("RunDiagnostics", {}, B, {}, CallKind::LongOperation),
           // Script values and stopwatches.
           method("SaveValue",
                  {param("key", S), param("value", S), param("isPersistence", B, Variant(false))}),
           method("GetValue", {param("key", S)}, S),
           method("RemoveValue", {param("key", S)}),
           method("StartTimer", {param("timerKey", S)}),
           method("ElapsedTimer", {param("timerKey", S), param("resetTimer", B, Variant(false))},
                  D),
           // The user coordinate system.
           method("ShiftAxis",
                  {param("xShift", D, Variant(0.0)), param("yShift", D, Variant(0.0)),
                   param("zShift", D, Variant(0.0)), param("isChained", B, Variant(false))}),
           method("RotateAxis", {param("angle", D, Variant(0.0)), param("aroundAxis", I, one),
                                 param("isChained", B, Variant(false))}),
           method("RotateAxisAroundPoint",
                  {optionalObjectParam("aroundPoint", "Point"), param("angle", D, Variant(0.0)),
                   param("aroundAxis", I, one), param("isChained", B, Variant(false))}),
           method("ScaleAxis",
                  {param("xScale", D, Variant(1.0)), param("yScale", D, Variant(1.0)),
                   param("zScale", D, Variant(1.0)), param("isChained", B, Variant(false))}),
           method("ReversePath",
                  {param("xReverse", B, Variant(true)), param("yReverse", B, Variant(true)),
                   param("zReverse", B, Variant(true))}),
           method("ReflectAxis",
                  {param("xReflection", B, Variant(false)), param("yReflection", B, Variant(false)),
                   param("zReflection", B, Variant(false)), param("isChained", B, Variant(false))}),
           method("ApplyTransformation"),
           method("ApplyTransformationToDataset", {objectParam("tmpDataset", "DataSet")}),
           method("ApplyTransformationToPath", {objectParam("tmpPath", "Path")}),
           method("ApplyTransformationToPoint", {objectParam("tmpPoint", "Point")}),
           method("CurrentCoordinateSystem", {param("systemName", S)}, B),
           method("MinOfPath", {objectParam("Path", "Path"), param("axis", I)}, D),
           method("MaxOfPath", {objectParam("Path", "Path"), param("axis", I)}, D),
           // Program requests and mail.
           method("StartProgram", {param("programName", S)}),
           method("StopProgram", {param("programName", S, Variant(""))}),
           method("SendMail", {param("smtpServer", S), param("recipient", S), param("message", S)},
                  VarType::Empty, {}, CallKind::Wait),
       }});
}

ScriptObjectInterface devCommands() {
  // The wrapper sets byRef on each parameter of each method, so the entries need not say it.
  // ReadDrivonResponse has no parameters and is unaffected; its empty braces are there because the
  // result type comes after the parameter list.
  return argumentsByReference(
      {"DevCommands",
       "-tavlodev.",
       {
           method("WriteDrivonCommand",
                  {param("motorIndex", VarType::Integer), param("motorCommand", VarType::String)}),
           method("ReadDrivonResponse", {}, VarType::String),
       }});
}

}  // namespace

// The order matters: these two open the list that scriptInterfaces returns, and its objects stand
// in the order in which the program window registers them.
std::vector<ScriptObjectInterface> commandObjects() {
  return {commands(), devCommands()};
}

}  // namespace korrin::interface_lists
