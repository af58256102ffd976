// Numbers as a person reads and types them in the device windows: the user's locale (QLocale()),
// the general form with as many digits as the value needs and no group separators, so that what
// a window shows reads back as the same number.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavlo::devices {

// The value in the user's locale, shortest form that reads back exactly ("12.5", "-0.25",
// "3.93701"; "12,5" in a comma locale).
QString displayNumber(double value);

// The number the text holds in the user's locale, blanks around it allowed; nullopt for an empty
// text, a text that is no number, or one with group separators.
std::optional<double> typedNumber(const QString& text);

// The typed number (as typedNumber) rounded to a 32-bit whole number, halves to the even
// neighbour ("0.5" is 0, "2.5" is 2); nullopt when there is none or it lies beyond 32 bits.
std::optional<int32_t> typedWholeNumber(const QString& text);

}  // namespace tavlo::devices
