// Axis values of points as a person reads and types them in the dataset tree and the program
// windows: encoder counts converted to the display unit with the slide fitted to the axis's
// motor, written with the user's decimal separator.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korrin {
class Measurement;
}  // namespace korrin

namespace tavlo::shell {

// A number in its default text form (the shortest that reads back, as Basic writes a Double)
// with the locale's decimal separator.
QString displayNumber(double value);
// The same for a single-precision number (seven significant digits, as Basic writes a Single).
QString displaySingle(float value);
// A number as the user typed it (blanks around it allowed), read in the user's locale; nothing
// when the text is no number.
std::optional<double> typedNumber(const QString& text);

class AxisValueFormat {
 public:
  // Reads the display unit once; the slide of each motor is read when its axis is first asked.
  AxisValueFormat();

  // The text of axis 1..8 holding these counts. An axis whose motor has no record or slide, or
  // whose conversion fails, shows the counts; the first of them logs one WARNING.
  QString axisText(int axis, int32_t counts);
  // Counts for a value typed in the display unit on axis 1..8, rounded to a whole count (halves
  // to the even count). An axis shown in counts reads counts. Conversion failures raise.
  int32_t countsOf(int axis, double displayValue);

 private:
  struct Slide {
    double pitch = 0;
    int16_t motorType = 0;
  };
  QString display(double value) const;
  // The slide of the axis's motor, or nothing (with the warning) when it cannot be used.
  const std::optional<Slide>& slideOf(int axis);
  void warnOnce(const std::string& message);

  std::shared_ptr<const korrin::Measurement> measurement_;
  QString decimalSeparator_;
  std::optional<int16_t> unit_;
  std::array<std::optional<std::optional<Slide>>, 8> slides_{};
  bool warned_ = false;
};

}  // namespace tavlo::shell
