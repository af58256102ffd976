// Conversions of axis values between encoder counts and the windows' display texts.
#include "app/shell/axis_value_format.h"

#include <QLocale>

#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::shell {

namespace {
korrin::Configuration& configuration() {
  return required(required(shellState().serviceLocator).configuration());
}

// Expects a number written with a point: "12.5" becomes "12,5" for a comma separator. No group
// separators are added.
QString withSeparator(const std::string& number, const QString& separator) {
  QString text = QString::fromStdString(number);
  if (separator != QLatin1String(".")) text.replace(QLatin1Char('.'), separator);
  return text;
}
}  // namespace

QString displayNumber(double value) {
  return withSeparator(tavlo::doubleToText(value), QLocale().decimalPoint());
}

QString displaySingle(float value) {
  return withSeparator(tavlo::singleToText(value), QLocale().decimalPoint());
}

// In a locale with a decimal comma, " 1,5 " gives 1.5. The optional keeps a typed 0 apart from
// text that is no number.
std::optional<double> typedNumber(const QString& text) {
  bool ok = false;
  const double value = QLocale().toDouble(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return value;
}

// The separator is fixed for the life of the object, while displayNumber asks the locale at each
// call. After a failure here unit_ stays empty, which makes slideOf return nothing for all axes,
// so values appear as counts.
AxisValueFormat::AxisValueFormat() : decimalSeparator_(QLocale().decimalPoint()) {
  try {
    measurement_ = required(shellState().serviceLocator).measurement();
    // Checked before unit_ is set. Later code uses measurement_ only when unit_ has a value, so a
    // missing measurement must end in the handler below.
    required(measurement_);
    const int16_t unit = configuration().unit();
    if (unit == korrin::Units::dvu || unit == korrin::Units::mm || unit == korrin::Units::Inch)
      unit_ = unit;
    else
      warnOnce("The display unit " + std::to_string(unit) +
               " is not one of dvu, mm and Inch; axis values are shown in counts.");
  } catch (const std::exception& e) {
    warnOnce("Can't convert axis values to the display unit; they are shown in counts -> " +
             tavlo::descriptionOf(e));
  }
}

// Each slot has three states: outer optional empty means not asked yet, inner empty means tried
// and unusable, and filled means a usable slide. Axis 1 is in slot 0. The returned reference
// points into the member array or to the static empty value.
const std::optional<AxisValueFormat::Slide>& AxisValueFormat::slideOf(int axis) {
  static const std::optional<Slide> none;
  if (!unit_ || axis < 1 || axis > static_cast<int>(slides_.size())) return none;
  auto& slot = slides_[static_cast<size_t>(axis - 1)];
  if (!slot) {
    try {
      const auto slide = configuration().slideOfMotor(axis);
      slot.emplace(Slide{slide->pitch(), slide->motorType()});
      // A slide whose conversion fails is found out on a test value.
      measurement_->getPosition(korrin::Units::dvu, *unit_, 0, slot->value().pitch,
                                slot->value().motorType);
    } catch (const std::exception& e) {
      // Replaces the slide stored just before if it was the test conversion that failed. The slot
      // now counts as tried, so later calls do not read the configuration again.
      slot.emplace(std::nullopt);
      warnOnce("Can't show the axis values of motor " + std::to_string(axis) +
               " in the display unit; they are shown in counts -> " + tavlo::descriptionOf(e));
    }
  }
  return *slot;
}

QString AxisValueFormat::axisText(int axis, int32_t counts) {
  const std::optional<Slide>& slide = slideOf(axis);
  if (slide) {
    try {
      return display(measurement_->getPosition(korrin::Units::dvu, *unit_, counts, slide->pitch,
                                               slide->motorType));
    } catch (const std::exception& e) {
      // Only this value falls back to counts; the slide stays cached and the next value is
      // converted again.
      warnOnce("Can't show an axis value of motor " + std::to_string(axis) +
               " in the display unit; it is shown in counts -> " + tavlo::descriptionOf(e));
    }
  }
  return QString::number(counts);
}

// Does not catch conversion errors as axisText does, since taking the typed number for counts
// would give a wrong position. Without a slide, 1200.5 gives 1200 and 1201.5 gives 1202.
int32_t AxisValueFormat::countsOf(int axis, double displayValue) {
  const std::optional<Slide>& slide = slideOf(axis);
  const double counts = slide ? measurement_->getPosition(*unit_, korrin::Units::dvu, displayValue,
                                                          slide->pitch, slide->motorType)
                              : displayValue;
  return tavlo::toInt32(tavlo::roundHalfEven(counts));
}

QString AxisValueFormat::display(double value) const {
  return withSeparator(tavlo::doubleToText(value), decimalSeparator_);
}

void AxisValueFormat::warnOnce(const std::string& message) {
  // One flag serves the constructor and all axes, so after the first warning the later ones are
  // dropped, even for another motor.
  if (warned_) return;
  warned_ = true;
  windowLog(korrin::LogLevel::WARNING, message);
}

}  // namespace tavlo::shell
