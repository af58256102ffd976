// The template steps of the New Program wizard's generated programs.
#include "app/editors/program_templates.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "library/foundation/text_replace.h"
#include "library/foundation/utils.h"
#include "library/model/measurement.h"
#include "library/model/node.h"

namespace tavlo::editors {

using korrin::replaceAll;

// Rounds to three decimals, prints them all and trims what is not needed: 1.23456 gives "1.235",
// 12.5 gives "12.5" and 3 gives "3".
std::string programNumber(double value) {
  double rounded = std::round(value * 1000.0) / 1000.0;
  // Negative zero compares equal to 0 and is overwritten with plain zero; -0.0004, for example,
  // rounds to it.
  if (rounded == 0) rounded = 0;  // no "-0"
  // Fixed notation writes out every digit: the largest double has 309 before the point, which fits
  // with sign and decimals.
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
  if (error != std::errc()) throw std::runtime_error("A number does not fit the program text.");
  std::string text(buffer, end);
  // Stops at the decimal point at the latest, so 100.000 becomes "100" and keeps its own zeros.
  while (text.back() == '0')
    text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The leading space belongs to the placeholder and goes with it when it is replaced. The closing
// underscores keep motor 1 apart from motor 10: " __SPEED1__" does not occur in " __SPEED10__".
std::string motorPlaceholder(std::string_view head, int motor) {
  return " __" + std::string(head) + std::to_string(motor) + "__";
}

ProgramTemplates::ProgramTemplates(std::string wizardsFolder, const korrin::Utils& utils,
                                   const korrin::Measurement& measurement, int16_t displayUnit,
                                   std::vector<std::optional<TemplateSlide>> slides)
    : folder_(std::move(wizardsFolder)),
      utils_(utils),
      measurement_(measurement),
      unit_(displayUnit),
      slides_(std::move(slides)) {}

std::string ProgramTemplates::read(const char* fileName) const {
  return utils_.ReadFile(folder_ + "/" + fileName, "", false);
}

// Motors count from 1, the slides from 0. Both a number outside the chain and a motor with an
// empty slot throw, so callers can use the result unchecked.
const TemplateSlide& ProgramTemplates::slideOf(int motor) const {
  if (motor < 1 || motor > motorCount())
    throw std::runtime_error("There is no motor " + std::to_string(motor) + " on the chain.");
  const std::optional<TemplateSlide>& slide = slides_[static_cast<size_t>(motor - 1)];
  if (!slide) throw std::runtime_error("Motor " + std::to_string(motor) + " has no slide.");
  return *slide;
}

// The node's axis value is in dvu; the conversion depends on the pitch and motor type of that
// motor's own slide.
double ProgramTemplates::axisInDisplayUnit(const korrin::Node& point, int motor) const {
  const TemplateSlide& slide = slideOf(motor);
  return measurement_.getPosition(korrin::Units::dvu, unit_,
                                  point.axis(static_cast<int16_t>(motor)), slide.pitch,
                                  slide.motorType);
}

// The grid values are inserted as given, without a unit conversion. The order of replacements does
// not matter, as " __X__" is not part of " __X_DELTA__".
void ProgramTemplates::readPalletizingBody(ProgramTexts& texts, const GridValues& grid) const {
  texts.body = read(kPalletizingBodyTemplate);
  replaceAll(texts.body, " __X__", programNumber(grid.x));
  replaceAll(texts.body, " __X_DELTA__", programNumber(grid.xDelta));
  replaceAll(texts.body, " __Y__", programNumber(grid.y));
  replaceAll(texts.body, " __Y_DELTA__", programNumber(grid.yDelta));
}

void ProgramTemplates::readPalletizingAppend(ProgramTexts& texts) const {
  texts.append = read(kPalletizingAppendTemplate);
}

void ProgramTemplates::readPickAndPlaceBody(ProgramTexts& texts, size_t places) const {
  texts.body = read(kPickAndPlaceBodyTemplate);
  replaceAll(texts.body, " __TOTAL_PLACES__", std::to_string(places));
}

void ProgramTemplates::readPickAndPlaceAppend(
    ProgramTexts& texts, const korrin::Node& home, const korrin::Node& pick,
    const std::vector<std::shared_ptr<korrin::Node>>& places) const {
  texts.append = read(kPickAndPlaceAppendTemplate);
  // Goes through the whole chain and converts before it looks for a placeholder, so a motor
  // without a slide throws even if the template does not mention it.
  for (int motor = 1; motor <= motorCount(); ++motor) {
    replaceAll(texts.append, motorPlaceholder("HOME", motor),
               programNumber(axisInDisplayUnit(home, motor)));
    replaceAll(texts.append, motorPlaceholder("PICK", motor),
               programNumber(axisInDisplayUnit(pick, motor)));
  }
  // This placeholder has no leading space, unlike the others, because the block brings its own
  // tabs and line ends.
  replaceAll(texts.append, "__PLACES_DATA__", placesData(places));
}

// Writes one Case for each place, numbered from 1 in list order, with x from motor 1 and y from
// motor 2. Both need a slide once there is a place, and no pointer may be null. An empty list
// gives an empty block.
std::string ProgramTemplates::placesData(
    const std::vector<std::shared_ptr<korrin::Node>>& places) const {
  std::string block;
  block.reserve(places.size() * 48);
  int k = 0;
  for (const std::shared_ptr<korrin::Node>& place : places) {
    block += "\t\tCase " + std::to_string(++k) + "\r\n";
    block += "\t\t\txPlace = " + programNumber(axisInDisplayUnit(*place, 1)) + "\r\n";
    block += "\t\t\tyPlace = " + programNumber(axisInDisplayUnit(*place, 2)) + "\r\n";
  }
  return block;
}

// With fewer than two paths there is nothing to join, and the body stays as it was.
void ProgramTemplates::buildDispensingBody(ProgramTexts& texts,
                                           const std::vector<std::string>& paths) {
  if (paths.size() < 2) return;
  std::string chain;
  // Writes one opening call fewer than there are paths, then closes each after its next path: a,
  // b, c become tavlo.AppendPaths(tavlo.AppendPaths(a,b),c).
  for (size_t i = 1; i < paths.size(); ++i)
    chain += "tavlo.AppendPaths(";
  chain += paths[0];
  for (size_t i = 1; i < paths.size(); ++i)
    chain += "," + paths[i] + ")";
  // Assigns the body rather than adding to it, so the DoPath line from fillTemplateSpeeds has to
  // come afterwards.
  texts.body = "\ttavlo.AppendPaths(" + paths[0] + ", Nothing) 'removing any appended paths\r\n" +
               "\t" + chain + "\r\n\r\n";
}

// Runs after the texts are read or built, since those steps assign them anew and would bring the
// placeholders back or drop the added line.
void ProgramTemplates::fillTemplateSpeeds(ProgramTexts& texts, ProgramTask task,
                                          const MotionValues& motion,
                                          const std::vector<std::string>& paths) const {
  switch (task) {
    case ProgramTask::Dispensing:
      // Dispensing takes the absolute speed and acceleration as they are and names only the first
      // path, the one the others were appended to. Without paths no line is written.
      if (!paths.empty())
        texts.body += "\ttavlo.DoPath " + paths[0] + ", " + programNumber(motion.speedAbsolute) +
                      ", " + programNumber(motion.accelerationAbsolute) + "\r\n";
      return;
    case ProgramTask::Palletizing:
    case ProgramTask::PickAndPlace:
      for (int motor = 1; motor <= motorCount(); ++motor) {
        const TemplateSlide& slide = slideOf(motor);
        // The percentage is taken of the slide's own maximum in mm, then converted to the display
        // unit: 50 percent of a maximum of 400 is 200 before conversion. Acceleration works the
        // same way.
        const std::string speed = programNumber(measurement_.getVelocity(
            korrin::Units::mm, unit_, motion.speedPercentage / 100.0 * slide.maxSpeed, slide.pitch,
            slide.motorType));
        const std::string acceleration = programNumber(measurement_.getAcceleration(
            korrin::Units::mm, unit_, motion.accelerationPercentage / 100.0 * slide.maxAcceleration,
            slide.pitch, slide.motorType));
        // Both texts are searched, so a template may place these values in its body, its append
        // part or both.
        for (std::string* text : {&texts.body, &texts.append}) {
          replaceAll(*text, motorPlaceholder("SPEED", motor), speed);
          replaceAll(*text, motorPlaceholder("ACCELERATION", motor), acceleration);
        }
      }
      return;
    case ProgramTask::None:
    case ProgramTask::Blank:
      return;
  }
}

}  // namespace tavlo::editors
