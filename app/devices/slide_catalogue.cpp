// The catalogue's entries of a model and the slide that the three lists name.
#include "app/devices/slide_catalogue.h"

#include <algorithm>

#include "app/devices/display_numbers.h"
#include "app/shell/qt_text.h"
#include "library/settings/slide_data.h"
#include "platform/collection.h"

namespace tavlo::devices {

QString pitchKey(double pitch) {
  // QString::number does not follow the user's locale, so keys always have a decimal point and can
  // be compared as text.
  return QString::number(pitch, 'f', 1);
}

QString strokeText(double stroke) {
  return displayNumber(stroke);
}

ModelEntries modelEntries(const tavlo::Collection& slides, const std::string& model,
                          bool stopAtMixedType) {
  ModelEntries entries;
  for (const tavlo::Variant& item : slides) {
    const auto slide = item.toObjectOf<korrin::SlideData>();
    // Items that are not slides give null and are passed over, as are slides of other models.
    if (!slide || slide->model() != model) continue;
    const QString stroke = strokeText(slide->stroke());
    // Compared as shown text, so two strokes that display alike make one entry. The linear search
    // keeps catalogue order.
    if (std::ranges::find(entries.strokes, stroke) == entries.strokes.end())
      entries.strokes.push_back(stroke);
    const QString key = pitchKey(slide->pitch());
    // When several slides share a key, the entry keeps the display text of the first.
    if (std::ranges::none_of(entries.pitches, [&](const PitchEntry& e) { return e.key == key; }))
      entries.pitches.push_back({shell::qtText(slide->getPitchDisplay()), key});
    // Runs after the slide's stroke and pitch were added. Without stopAtMixedType a differing type
    // is passed over: the first type stands and no error is set.
    if (!entries.motorType) {
      entries.motorType = slide->motorType();
    } else if (*entries.motorType != slide->motorType() && stopAtMixedType) {
      entries.mixedTypeError = "MotorType is not correctly set for slide " + slide->model();
      break;
    }
  }
  return entries;
}

std::shared_ptr<korrin::SlideData> selectCatalogueSlide(const tavlo::Collection& slides,
                                                        const std::string& model,
                                                        const QString& pitch,
                                                        const QString& stroke) {
  for (const tavlo::Variant& item : slides) {
    const auto slide = item.toObjectOf<korrin::SlideData>();
    // Uses the same two conversions as modelEntries(), so a listed entry matches the slide it came
    // from.
    if (slide && slide->model() == model && pitchKey(slide->pitch()) == pitch &&
        strokeText(slide->stroke()) == stroke)
      return slide;
  }
  return nullptr;
}

}  // namespace tavlo::devices
