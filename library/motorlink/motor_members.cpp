// The member table of the motor interface, shared by the real and the simulated motor.
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "platform/member_table.h"

namespace korrin {
namespace {

// StopMotion takes the caller's value as a whole number: only True (-1) decelerates, so a
// script's 1 stops at once, as the motors' command language has it.
tavlo::MemberInfo stopMotionMember() {
  // This entry is built by hand because its declared parameter type differs from the bool that
  // IMotor::StopMotion takes.
  tavlo::MemberInfo member;
  member.name = "StopMotion";
  member.kind = tavlo::MemberKind::Method;
  tavlo::ParamInfo decelerate;
  decelerate.name = "decelerate";
  // Long keeps the caller's number intact until the comparison below. As a Boolean, any value
  // other than zero would become True, and 1 could no longer be told from -1.
  decelerate.type = tavlo::VarType::Long;
  member.params.push_back(decelerate);
  // The cast is unchecked, so this entry belongs only in tables of classes derived from IMotor.
  // args[0] relies on the one parameter declared above being filled before the call.
  member.invoke = [](tavlo::Dispatch& self, std::span<tavlo::Variant> args) {
    // True arrives as -1 and makes Motor send "X"; 0, 1 and every other number give false and send
    // "S".
    static_cast<IMotor&>(self).StopMotion(args[0].toLong() == -1);
    // The method has no result, so the caller gets an empty value.
    return tavlo::Variant();
  };
  return member;
}

// The gain array arrives as the caller's array with its declared bounds.
tavlo::MemberInfo updateTuningValuesMember() {
  tavlo::MemberInfo member;
  member.name = "updateTuningValues";
  member.kind = tavlo::MemberKind::Method;
  tavlo::ParamInfo values;
  values.name = "values";
  // Declared as Variant so that the array reaches the lambda whole, with its lower and upper
  // bounds, which the motor needs to find each gain by its key.
  values.type = tavlo::VarType::Variant;
  member.params.push_back(values);
  member.invoke = [](tavlo::Dispatch& self, std::span<tavlo::Variant> args) {
    // A single number or text is refused here, before the motor is involved. The bounds are not
    // examined at this point: Motor::updateTuningValues requires one dimension that covers KP to
    // KG, and raises its own error otherwise.
    if (!args[0].isArray()) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
    // The call goes through the IMotor interface, so the real and the simulated motor each apply
    // their own override to the same array.
    static_cast<IMotor&>(self).updateTuningValues(args[0].array());
    return tavlo::Variant();
  };
  return member;
}

// Marks the members that poll a motor as waits: called for a program, they run poll by poll
// from the program's own thread.
tavlo::ClassInfo withWaitsMarked(tavlo::ClassInfo info) {
  // The names repeat the strings registered in motorClassInfo, including the small w of
  // waitForStart and the capital W of WaitForStop. Renaming a member there means renaming it here
  // as well, or the wait mark no longer belongs to it.
  for (const char* name : {"waitForStart", "WaitForStop"})
    info.setCallKind(name, tavlo::CallKind::Wait);
  // The table was taken by value, so the marks are made on this function's own copy, which is then
  // handed back.
  return info;
}

}  // namespace

// Only the class name differs between the callers; the members are the same. The pointers name
// IMotor's functions, so a call lands in the override of the object at hand. Each call builds a
// new table, which is why Motor::classInfo keeps the result in a static.
tavlo::ClassInfo motorClassInfo(std::string className) {
  using M = IMotor;
  // The marks go on after build, when both wait members exist in the table. The strings are the
  // names a script uses and may differ from the C++ ones: "standbyPower" is read by standbyPower
  // and written by setStandbyPower. A name with only a let, such as "travel" or
  // "relativePosition", can be written but not read, and one with only a get, such as
  // "temperature", is read-only. WaitForStop called without arguments gets -1, which waits without
  // a time-out, and false, which does not ignore faults.
  return withWaitsMarked(
      tavlo::ClassBuilder<M>(std::move(className))
          .method("init", &M::init, {{"id"}, {"comm"}, {"motorEncoderCounts"}})
          .get("name", &M::name)
          .let("name", &M::setName)
          .get("motorType", &M::motorType)
          .let("motorType", &M::setMotorType)
          .get("motorTypeAsString", &M::motorTypeAsString)
          .method("home", &M::home,
                  {{"homingOffset"}, {"direction"}, {"force"}, {"dvuSpeed"}, {"dvuAcceleration"}})
          .method("isHomed", &M::isHomed)
          .method("invalidateHoming", &M::invalidateHoming)
          .let("travel", &M::setTravel)
          .method("Calibrate", &M::Calibrate)
          .method("getCalibrateStatus", &M::getCalibrateStatus)
          .get("standbyPower", &M::standbyPower)
          .let("standbyPower", &M::setStandbyPower)
          .method("homeDirection", &M::homeDirection)
          .method("goWithVelocity", &M::goWithVelocity, {{"newVelocity"}, {"newAcceleration"}})
          .method("goToPosition", &M::goToPosition,
                  {{"newPosition"}, {"newVelocity"}, {"newAcceleration"}})
          .method("goToRelativePosition", &M::goToRelativePosition,
                  {{"newRelativePosition"}, {"newVelocity"}, {"newAcceleration"}})
          .member(stopMotionMember())
          .method("StartProgram", &M::StartProgram, {{"suppressPrintFromMotor"}})
          .method("StopProgram", &M::StopProgram)
          .method("suppressPrint", &M::suppressPrint)
          .method("unsuppressPrint", &M::unsuppressPrint)
          .method("ignoreAllCommands", &M::ignoreAllCommands, {{"flag"}})
          .method("startMotion", &M::startMotion)
          .method("PauseMotion", &M::PauseMotion)
          .method("setVelocityMode", &M::setVelocityMode)
          .method("getInputState", &M::getInputState, {{"inputNumber"}})
          .method("getOutputState", &M::getOutputState, {{"outputNumber"}})
          .method("setOutputState", &M::setOutputState, {{"outputNumber"}, {"state"}})
          .method("getResponseOf", &M::getResponseOf, {{"command"}})
          .method("getIsResponse", &M::getIsResponse, {{"command"}, {"response"}})
          .method("setPositionMode", &M::setPositionMode)
          .method("isMoving", &M::isMoving)
          .method("waitForStart", &M::waitForStart)
          .method("WaitForStop", &M::WaitForStop,
                  {tavlo::optionalParam("timeOutSeconds", tavlo::Variant(int32_t{-1})),
                   tavlo::optionalParam("ignoreFault", tavlo::Variant(false))})
          .method("hasFault", &M::hasFault)
          .method("isServoOff", &M::isServoOff)
          .method("stopServo", &M::stopServo)
          .method("brakeRelease", &M::brakeRelease)
          .method("brakeEngage", &M::brakeEngage)
          .method("brakeOnlyWhenServoInactive", &M::brakeOnlyWhenServoInactive)
          .method("brakeReleaseOnlyDuringTrajectory", &M::brakeReleaseOnlyDuringTrajectory)
          .method("Reset", &M::Reset, {{"flag"}})
          .method("firmwareReset", &M::firmwareReset)
          .method("ignoreLimits", &M::ignoreLimits, {{"status"}})
          .get("temperature", &M::temperature)
          .get("acceleration", &M::acceleration)
          .let("acceleration", &M::setAcceleration)
          .get("bufferedVelocity", &M::bufferedVelocity)
          .get("velocity", &M::velocity)
          .let("velocity", &M::setVelocity)
          .get("bufferedPosition", &M::bufferedPosition)
          .get("position", &M::position)
          .let("position", &M::setPosition)
          .let("relativePosition", &M::setRelativePosition)
          .get("MaxCurrent", &M::MaxCurrent)
          .let("MaxCurrent", &M::setMaxCurrent)
          .get("MaxPositionError", &M::MaxPositionError)
          .let("MaxPositionError", &M::setMaxPositionError)
          .method("forceUpload", &M::forceUpload, {{"fileName"}})
          .method("download", &M::download, {{"fileName"}})
          .method("canCommunicate", &M::canCommunicate)
          .method("toString", &M::toString)
          .method("isBitOn", &M::isBitOn, {{"status"}, {"motorStatusWordBit"}})
          .method("getTuningValue", &M::getTuningValue, {{"which"}})
          .member(updateTuningValuesMember())
          .build());
}

}  // namespace korrin
