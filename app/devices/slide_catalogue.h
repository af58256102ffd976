// The slide catalogue as the slide configuration window lists it: the strokes and pitches of one
// model (pitches that are equal at one decimal listed once), the model's motor type, and the
// catalogue slide that a model, a pitch entry and a stroke entry name together.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {
class Collection;
}

namespace korrin {
class SlideData;
}

namespace tavlo::devices {

struct PitchEntry {
  // What the list shows (SlideData::getPitchDisplay).
  QString text;
  // The pitch with one decimal, locale-free: the entry stands for every slide of that key.
  QString key;
};

struct ModelEntries {
  std::vector<QString> strokes;
  std::vector<PitchEntry> pitches;
  // The type of the model's first slide; none when the catalogue has no slide of the model.
  std::optional<int16_t> motorType;
  // Set when a slide of the model has another type than the first: the lists then hold what
  // came before that slide and the slide's own stroke and pitch.
  std::optional<std::string> mixedTypeError;
};

// The pitch's key: its value with one decimal ("19.1" for 19.05).
QString pitchKey(double pitch);
// A stroke as the list shows it (the display form of the user's locale).
QString strokeText(double stroke);

// The strokes and pitches of the model's slides, in catalogue order, each text once. With
// stopAtMixedType the walk ends at the first slide whose type differs from the first one's.
ModelEntries modelEntries(const tavlo::Collection& slides, const std::string& model,
                          bool stopAtMixedType);

// The first catalogue slide of that model whose pitch has that key and whose stroke shows as that
// text; null when there is none.
std::shared_ptr<korrin::SlideData> selectCatalogueSlide(const tavlo::Collection& slides,
                                                        const std::string& model,
                                                        const QString& pitchKey,
                                                        const QString& strokeText);

}  // namespace tavlo::devices
