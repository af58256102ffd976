// IDRIMotor: one motor of the chain, reached through the serial link of the host that made it
// (IDRIComm::getMotor). Each member sends one or a few command lines; the first goes to this
// motor by the addressing rule of the link, the further ones follow without an address byte.
// Failures are tavlo::AutomationError with help context motor << 16 | engine code (32 for a
// read on the object for all motors, 19 for bad arguments, 8 once the host is gone, and the
// link's codes).
#pragma once

#include <cstdint>
#include <string>

#include "engine/nullable_text.h"

namespace dri {

class IDRIMotor {
 public:
  virtual ~IDRIMotor() = default;

  virtual int32_t getPosition() = 0;  // "RP"
  virtual int32_t p() = 0;            // "a=P", "Ra" (overwrites the motor's variable a)
  virtual void setP(int32_t value) = 0;
  virtual int32_t v() = 0;
  virtual void setV(int32_t value) = 0;
  virtual int32_t a() = 0;
  virtual void setA(int32_t value) = 0;   // below 0: 19
  virtual int32_t getSpeed() = 0;         // "RV"
  virtual int32_t getAcceleration() = 0;  // "RA"
  virtual void go() = 0;                  // "G"
  // Null sends nothing.
  virtual void writeCommand(NullableText command) = 0;
  // Null: 19.
  virtual std::string getResponseOf(NullableText command) = 0;
  virtual void setPositionMode() = 0;  // "MP"
  virtual void setVelocityMode() = 0;  // "MV"
  // From the motor's "RSP" reply, read once and kept.
  virtual std::string version() = 0;
  virtual double sampleRate() = 0;
  // Asks "RBt" until the motor reports 0; a reply beginning with neither 0 nor 1: 19.
  virtual void waitForStop() = 0;
  // "X" when decelerate is not 0, else "S".
  virtual void stop(int32_t decelerate) = 0;
  // "MP", "P=", "V=", "A=", "G"; velocity or acceleration below 1: 19, nothing sent.
  virtual void goTo(int32_t position, int32_t velocity, int32_t acceleration) = 0;
  virtual void download(NullableText fileName) = 0;
  virtual void upload(NullableText fileName) = 0;
};

}  // namespace dri
