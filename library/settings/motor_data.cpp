// The motor record: label lookups, gains and the member table.
#include "library/settings/motor_data.h"

#include "library/foundation/error_codes.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {
namespace {

// Looks up IO labels, guards access to the servo gains and publishes the motor record's members by
// name. Both label lookups share one linear scan that counts from 1, compares letter case exactly
// and skips items that are not strings, so with duplicate labels the lower position wins. Gain
// reads and writes pass the same index check before they touch the array. The member table maps
// names to these methods and to the accessors of the class.
int16_t labelIndex(const tavlo::Collection& labels, const std::string& label, const char* kind) {
  for (int32_t i = 1; i <= labels.count(); ++i) {
    const tavlo::Variant& item = labels.item(i);
    if (item.isString() && item.stringRef() == label) return static_cast<int16_t>(i);
  }
  raiseError(ErrorCodes::INVALID_ARGUMENTS, std::string(kind) + label + " is not valid.");
}

// Lets 0 pass although no gain lives there: the array keeps that slot so that a gain's number is
// its index, as with KG 8 in tuning_[8].
void checkGainIndex(int16_t which) {
  if (which < 0 || which > 8) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

}  // namespace

int16_t MotorData::getOutputLabelIndex(const std::string& label) const {
  return labelIndex(*outputLabels_, label, "Output IO ");
}

int16_t MotorData::getInputLabelIndex(const std::string& label) const {
  return labelIndex(*inputLabels_, label, "Input IO ");
}

int32_t MotorData::tuningValue(int16_t which) const {
  checkGainIndex(which);
  return tuning_[which];
}

// The check comes first, so a bad index changes nothing.
void MotorData::setTuningValue(int16_t which, int32_t value) {
  checkGainIndex(which);
  tuning_[which] = value;
}

tavlo::Variant MotorData::allTuningValues() const {
  // Nine Long elements from index 0, so a caller reads KP at 1, just as through tuningValue.
  auto array = std::make_shared<tavlo::VariantArray>(tavlo::VarType::Long,
                                                     std::vector<tavlo::ArrayBound>{{0, 9}});
  for (size_t i = 0; i < tuning_.size(); ++i)
    array->atOffset(i) = tavlo::Variant(tuning_[i]);
  return tavlo::Variant(std::move(array));
}

// Built on the first call and shared by all instances afterwards; a member missing here cannot be
// reached by name through this table.
const tavlo::ClassInfo& MotorData::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<MotorData>("MotorData")
          .property("key", &MotorData::key, &MotorData::setKey)
          .property("dbKey", &MotorData::dbKey, &MotorData::setDbKey)
          .property("name", &MotorData::name, &MotorData::setName)
          .property("SlideData", &MotorData::slideData, &MotorData::setSlideData)
          .property("acceleration", &MotorData::acceleration, &MotorData::setAcceleration)
          .get("inputLabels", &MotorData::inputLabels)
          .get("outputLabels", &MotorData::outputLabels)
          .method("getOutputLabelIndex", &MotorData::getOutputLabelIndex, {{"label"}})
          .method("getInputLabelIndex", &MotorData::getInputLabelIndex, {{"label"}})
          .get("tuningValue", &MotorData::tuningValue, {{"which"}})
          .let("tuningValue", &MotorData::setTuningValue, {{"which"}, {"value"}})
          .get("allTuningValues", &MotorData::allTuningValues)
          .property("effectiveStroke", &MotorData::effectiveStroke, &MotorData::setEffectiveStroke)
          .property("negativeHomingOffset", &MotorData::negativeHomingOffset,
                    &MotorData::setNegativeHomingOffset)
          .property("positiveHomingOffset", &MotorData::positiveHomingOffset,
                    &MotorData::setPositiveHomingOffset)
          .build();
  return info;
}

}  // namespace korrin
