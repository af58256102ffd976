// The editors' font sizes as the configuration stores them ("mmp.font.size", "smp.font.size").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo::editors {

// A stored font size read as a whole number (16-bit, rounded half to even); none when the text
// is no number or out of that range.
std::optional<int16_t> wholeFontSize(const std::string& text);

// The font size that the stored text of `key` gives: none for an empty text; none also for a
// text that is no usable size (no number, out of range, not above 0), which `warn` is told of
// with a line naming the key: a bad setting must not keep the editor from loading.
std::optional<int16_t> storedFontSize(const std::string& key, const std::string& text,
                                      const std::function<void(const std::string&)>& warn);

}  // namespace tavlo::editors
