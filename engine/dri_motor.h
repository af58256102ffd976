// DRIMotor: one motor of a chain behind IDRIMotor, made by IDRIComm::getMotor. It shares the
// serial link of the host that made it; once that host is gone the link's port is closed and
// every member fails with code 8.
#pragma once

#include <memory>
#include <string>

#include "engine/idri_motor.h"
#include "engine/motor_link.h"

namespace dri {

class DRIMotor final : public IDRIMotor {
 public:
  DRIMotor(int32_t address, std::shared_ptr<CMotorLink> link);

  int32_t getPosition() override;
  int32_t p() override;
  void setP(int32_t value) override;
  int32_t v() override;
  void setV(int32_t value) override;
  int32_t a() override;
  void setA(int32_t value) override;
  int32_t getSpeed() override;
  int32_t getAcceleration() override;
  void go() override;
  void writeCommand(NullableText command) override;
  std::string getResponseOf(NullableText command) override;
  void setPositionMode() override;
  void setVelocityMode() override;
  std::string version() override;
  double sampleRate() override;
  void waitForStop() override;
  void stop(int32_t decelerate) override;
  void goTo(int32_t position, int32_t velocity, int32_t acceleration) override;
  void download(NullableText fileName) override;
  void upload(NullableText fileName) override;

 private:
  // Reads are refused on the object for all motors: their replies would collide.
  void requireOneMotor() const;
  // The first line of a member: to the default motor without an address byte (unless another
  // motor was addressed last), to any other motor with its address byte.
  void sendFirst(std::string_view command);
  std::string askFirst(std::string_view command);
  // Further lines reach the motor addressed just before.
  void sendNext(std::string_view command);
  std::string askNext(std::string_view command);
  int32_t readThroughVariableA(std::string_view registerName);
  void readRate();

  int32_t address_;
  std::shared_ptr<CMotorLink> link_;
  std::string version_;
  double sampleRate_ = 0.0;
};

}  // namespace dri
