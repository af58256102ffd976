// Whole numbers in the tuner's edit fields: shown and read in the user's locale (without group
// separators when shown), and taken over with a check of their range. A field that holds no
// whole number in its range gets a message naming the range and the focus.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;

namespace tuner {

QString wholeNumberText(int32_t value);
// The number a field's text holds when it is a whole number within the range.
std::optional<int32_t> wholeNumberIn(const QString& text, int32_t minimum, int32_t maximum);
// The field's number into value; false, after the message and with the focus on the field, when
// it holds none within the range (value unchanged).
bool takeOverWholeNumber(QLineEdit& field, int32_t minimum, int32_t maximum, int32_t& value);

}  // namespace tuner
