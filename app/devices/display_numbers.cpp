// Numbers in the user's locale for the device windows.
#include "app/devices/display_numbers.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/value_rules.h"

namespace tavlo::devices {
namespace {

// The user's locale without group separators either way: "1.234" in a comma locale is no number
// rather than 1234.
QLocale userLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return locale;
}

}  // namespace

QString displayNumber(double value) {
  // Fixed notation with the fewest digits that read back: no exponent for the sizes a slide has.
  if (value == 0) value = 0;  // no "-0"
  return userLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> typedNumber(const QString& text) {
  bool ok = false;
  const double value = userLocale().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> typedWholeNumber(const QString& text) {
  const std::optional<double> value = typedNumber(text);
  if (!value) return std::nullopt;
  const double whole = tavlo::roundHalfEven(*value);
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(whole);
}

}  // namespace tavlo::devices
