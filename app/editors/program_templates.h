// The texts of the multi-motor programs that the New Program wizard generates: the palletizing
// and pick-and-place programs from the wizard templates of data/wizards with their placeholders
// replaced, and the dispensing program from the chosen paths. Every number goes into the program
// text with "." and no grouping, whatever the user's locale.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {
class Measurement;
class Node;
class Utils;
}  // namespace korrin

namespace tavlo::editors {

inline constexpr const char* kPalletizingBodyTemplate = "mmp_palletizing_body_template.txt";
inline constexpr const char* kPalletizingAppendTemplate = "mmp_palletizing_append_template.txt";
inline constexpr const char* kPickAndPlaceBodyTemplate = "mmp_pickandplace_body_template.txt";
inline constexpr const char* kPickAndPlaceAppendTemplate = "mmp_pickandplace_append_template.txt";

// The multi-motor tasks of the wizard; the numbers are those of the wizard's state.
enum class ProgramTask : int16_t {
  None = 0,
  Blank = 1,
  Dispensing = 2,
  Palletizing = 3,
  PickAndPlace = 7,
};

// The two texts handed to the program generation: the body of Sub Main and the text after it.
struct ProgramTexts {
  std::string body;
  std::string append;
};

// The checked values of the wizard's fields that the generated programs take, in the display
// unit (speed and acceleration of a dispensing run) or in percent of each slide's catalogue
// values (palletizing, pick and place).
struct MotionValues {
  double speedPercentage = 10;
  double accelerationPercentage = 10;
  double speedAbsolute = 0;
  double accelerationAbsolute = 0;
};

// The grid of a palletizing program, in the display unit.
struct GridValues {
  double x = 100;
  double y = 100;
  double xDelta = 10;
  double yDelta = 10;
};

// What the conversions take of the slide fitted to one motor.
struct TemplateSlide {
  double pitch = 0;
  int16_t motorType = 0;
  double maxSpeed = 0;
  double maxAcceleration = 0;
};

// The value rounded to three decimal places, written with "." and without trailing zeros
// (2.5, 12.346, 7, -0.5).
std::string programNumber(double value);
// " __" + head + motor + "__": " __SPEED1__".
std::string motorPlaceholder(std::string_view head, int motor);

// The template steps with the plant's conversions: the display unit, and the slide of each
// motor from 1 to the motor count (none for a motor record without a slide; a conversion that
// needs it fails with a message naming the motor).
class ProgramTemplates {
 public:
  ProgramTemplates(std::string wizardsFolder, const korrin::Utils& utils,
                   const korrin::Measurement& measurement, int16_t displayUnit,
                   std::vector<std::optional<TemplateSlide>> slides);

  int motorCount() const { return static_cast<int>(slides_.size()); }

  // The template's text: every line followed by CR LF, blank lines kept, nothing taken for a
  // comment; empty (after the library's log line) when the file cannot be read.
  std::string read(const char* fileName) const;

  void readPalletizingBody(ProgramTexts& texts, const GridValues& grid) const;
  void readPalletizingAppend(ProgramTexts& texts) const;
  void readPickAndPlaceBody(ProgramTexts& texts, size_t places) const;
  void readPickAndPlaceAppend(ProgramTexts& texts, const korrin::Node& home,
                              const korrin::Node& pick,
                              const std::vector<std::shared_ptr<korrin::Node>>& places) const;
  // The Case branches of the places: "Case k", then xPlace and yPlace from axes 1 and 2.
  std::string placesData(const std::vector<std::shared_ptr<korrin::Node>>& places) const;
  // The AppendPaths lines for two and more paths ("Dataset.Path" names); one path or none leave
  // the body as it is.
  static void buildDispensingBody(ProgramTexts& texts, const std::vector<std::string>& paths);
  // The speeds by task: the DoPath line of a dispensing program, or each motor's speed and
  // acceleration placeholders of a palletizing or pick-and-place program.
  void fillTemplateSpeeds(ProgramTexts& texts, ProgramTask task, const MotionValues& motion,
                          const std::vector<std::string>& paths) const;

  // A point's axis (motors' native unit) in the display unit with the slide of that motor.
  double axisInDisplayUnit(const korrin::Node& point, int motor) const;

 private:
  const TemplateSlide& slideOf(int motor) const;

  std::string folder_;
  const korrin::Utils& utils_;
  const korrin::Measurement& measurement_;
  int16_t unit_;
  std::vector<std::optional<TemplateSlide>> slides_;
};

}  // namespace tavlo::editors
