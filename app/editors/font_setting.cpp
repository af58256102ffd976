// Reading the editors' stored font sizes.
#include "app/editors/font_setting.h"

#include <charconv>
#include <cmath>

namespace tavlo::editors {

// Turns the stored text of a font size into a whole number and rejects what cannot serve as one.
// storedFontSize passes the text to wholeFontSize, then also refuses sizes of 0 or less and
// reports a refusal through warn, if given; an empty text is no refusal.
std::optional<int16_t> wholeFontSize(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && *begin == ' ')
    ++begin;
  while (end > begin && end[-1] == ' ')
    --end;
  const auto result = std::from_chars(begin, end, value);
  // The number must fill the trimmed text: "12pt" stops at "p" and is refused.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);
  // Checked before the cast, since converting an out-of-range double to int16_t is undefined.
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

std::optional<int16_t> storedFontSize(const std::string& key, const std::string& text,
                                      const std::function<void(const std::string&)>& warn) {
  if (text.empty()) return std::nullopt;
  const std::optional<int16_t> whole = wholeFontSize(text);
  if (whole && *whole > 0) return whole;
  if (warn)
    warn("The configuration value " + key + " (\"" + text +
         "\") is not a usable font size; the editor keeps its font size.");
  return std::nullopt;
}

}  // namespace tavlo::editors
