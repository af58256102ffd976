// MotorData: the settings of one motor of the chain (table Motor): name, fitted slide, input
// and output labels, servo gains, usable stroke and homing offsets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class SlideData;

class MotorData : public tavlo::Dispatch {
 public:
  // Position in the motor list, 1 to 8 (the motor's index on the chain).
  int16_t key() const { return key_; }
  void setKey(int16_t value) { key_ = value; }
  // motorKey of the Motor row.
  int16_t dbKey() const { return dbKey_; }
  void setDbKey(int16_t value) { dbKey_ = value; }
  std::string name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  // The catalogue's slide object fitted to the motor (shared, not copied), or null.
  // (Its member name is "SlideData"; names match without regard to case, so "slideData" too.)
  std::shared_ptr<SlideData> slideData() const { return slide_; }
  void setSlideData(std::shared_ptr<SlideData> value) { slide_ = std::move(value); }
  // Kept in memory only.
  double acceleration() const { return acceleration_; }
  void setAcceleration(double value) { acceleration_ = value; }
  // The live label collections (inputs 1 to 12, outputs 1 to 10).
  const std::shared_ptr<tavlo::Collection>& inputLabels() const { return inputLabels_; }
  const std::shared_ptr<tavlo::Collection>& outputLabels() const { return outputLabels_; }
  // The first position whose label equals label exactly; else INVALID_ARGUMENTS.
  int16_t getOutputLabelIndex(const std::string& label) const;
  int16_t getInputLabelIndex(const std::string& label) const;
  // Servo gains at KP 1 .. KG 8 (index 0 holds no gain); another index fails with 9.
  int32_t tuningValue(int16_t which) const;
  void setTuningValue(int16_t which, int32_t value);
  const std::array<int32_t, 9>& tuningValues() const { return tuning_; }
  double effectiveStroke() const { return effectiveStroke_; }
  void setEffectiveStroke(double value) { effectiveStroke_ = value; }
  double negativeHomingOffset() const { return negativeHomingOffset_; }
  void setNegativeHomingOffset(double value) { negativeHomingOffset_ = value; }
  double positiveHomingOffset() const { return positiveHomingOffset_; }
  void setPositiveHomingOffset(double value) { positiveHomingOffset_ = value; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // A copy of the nine gains as a Long array counted from 0.
  tavlo::Variant allTuningValues() const;

  int16_t key_ = 0;
  int16_t dbKey_ = 0;
  std::string name_;
  std::shared_ptr<SlideData> slide_;
  double acceleration_ = 0;
  std::shared_ptr<tavlo::Collection> inputLabels_ = tavlo::Collection::create();
  std::shared_ptr<tavlo::Collection> outputLabels_ = tavlo::Collection::create();
  std::array<int32_t, 9> tuning_{};
  double effectiveStroke_ = 0;
  double negativeHomingOffset_ = 0;
  double positiveHomingOffset_ = 0;
};

}  // namespace korrin
