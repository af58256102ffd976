// Whole-number fields in the user's locale.
#include "tuner/field_check.h"

#include <QLineEdit>
#include <QLocale>

#include "tuner/tuner_messages.h"

namespace tuner {
namespace {

// Converts whole numbers to text and back in the default locale, and takes a field's number over
// only when it parses and lies within the range. The range message is formatted like the fields.
QLocale shownLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

}  // namespace

QString wholeNumberText(int32_t value) {
  return shownLocale().toString(value);
}

std::optional<int32_t> wholeNumberIn(const QString& text, int32_t minimum, int32_t maximum) {
  bool ok = false;
  // Parsed as 64 bits and compared before narrowing, so 3000000000 is refused instead of wrapping
  // to a negative number.
  const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
  if (!ok || value < minimum || value > maximum) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool takeOverWholeNumber(QLineEdit& field, int32_t minimum, int32_t maximum, int32_t& value) {
  if (const std::optional<int32_t> number = wholeNumberIn(field.text(), minimum, maximum)) {
    value = *number;
    return true;
  }
  const QString message = QStringLiteral("Please enter an integer between %1 and %2.")
                              .arg(wholeNumberText(minimum), wholeNumberText(maximum));
  showTunerMessage(message.toStdString());
  field.setFocus();
  // With the text selected, typing replaces the refused entry.
  field.selectAll();
  return false;
}

}  // namespace tuner
