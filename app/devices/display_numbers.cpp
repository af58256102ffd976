// Numbers in the user's locale for the device windows.
#include "app/devices/display_numbers.h"

#include <QLocale>
#include <cmath>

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

}  // namespace tavlo::devices
