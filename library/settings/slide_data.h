// SlideData: one slide of the catalogue (table Slide): model, pitch, stroke, speed and
// acceleration limits and the motor type bits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class SlideData : public tavlo::Dispatch {
 public:
  int16_t key() const { return key_; }
  void setKey(int16_t value) { key_ = value; }
  std::string model() const { return model_; }
  void setModel(std::string value) { model_ = std::move(value); }
  double pitch() const { return pitch_; }
  void setPitch(double value) { pitch_ = value; }
  double stroke() const { return stroke_; }
  void setStroke(double value) { stroke_ = value; }
  double maxSpeed() const { return maxSpeed_; }
  void setMaxSpeed(double value) { maxSpeed_ = value; }
  double maxAcceleration() const { return maxAcceleration_; }
  void setMaxAcceleration(double value) { maxAcceleration_ = value; }
  int16_t motorType() const { return motorType_; }
  void setMotorType(int16_t value) { motorType_ = value; }

  // The pitch with one decimal in the user's number format, with the lead's name for the VD40
  // and VD60 models ("19.1 (M .75\")"); empty for a pitch those models do not have.
  std::string getPitchDisplay() const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int16_t key_ = 0;
  std::string model_;
  double pitch_ = 0;
  double stroke_ = 0;
  double maxSpeed_ = 0;
  double maxAcceleration_ = 0;
  int16_t motorType_ = 0;
};

}  // namespace korrin
