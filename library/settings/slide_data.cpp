// The slide record, its pitch text and member table.
#include "library/settings/slide_data.h"

#include <QLocale>

#include "platform/member_table.h"

namespace korrin {

// Formats a slide's pitch for display and publishes the slide's members by name. The number
// follows the system locale, so a decimal comma is possible, and the model, compared with exact
// letter case, decides whether a lead name follows. Pitches are compared exactly as doubles, so a
// value that is merely close to a known one counts as unknown.
std::string SlideData::getPitchDisplay() const {
  const std::string text = QLocale::system().toString(pitch_, 'f', 1).toStdString();
  if (model_ == "VD40") {
    if (pitch_ == 10) return text + " (L)";
    // Compares the stored pitch and not the rounded text, which shows 19.05 as 19.1.
    if (pitch_ == 19.05) return text + " (M .75\")";
    if (pitch_ == 38.1) return text + " (H 1.5\")";
    return {};
  }
  if (model_ == "VD60") {
    if (pitch_ == 10) return text + " (L)";
    if (pitch_ == 16) return text + " (M)";
    if (pitch_ == 38.1) return text + " (H 1.5\")";
    return {};
  }
  // Other models show the bare number, such as 0.2 for OZ15.
  return text;
}

const tavlo::ClassInfo& SlideData::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<SlideData>("SlideData")
          .property("key", &SlideData::key, &SlideData::setKey)
          .property("model", &SlideData::model, &SlideData::setModel)
          .property("pitch", &SlideData::pitch, &SlideData::setPitch)
          .method("getPitchDisplay", &SlideData::getPitchDisplay)
          .property("stroke", &SlideData::stroke, &SlideData::setStroke)
          .property("maxSpeed", &SlideData::maxSpeed, &SlideData::setMaxSpeed)
          .property("maxAcceleration", &SlideData::maxAcceleration, &SlideData::setMaxAcceleration)
          .property("motorType", &SlideData::motorType, &SlideData::setMotorType)
          .build();
  return info;
}

}  // namespace korrin
