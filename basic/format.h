// Format: numbers and dates as text by named formats ("Fixed", "Percent", "Short Date"...) and
// by format strings ("0.00", "#,##0", "0%", "0.00E+00", "yyyy-mm-dd hh:nn:ss", sections with
// ";"). Numbers use "." and "," (C locale), dates the English month and day names.
#pragma once

#include <string>
#include <string_view>

#include "basic/value.h"

namespace tavlo::basic {

std::string formatValue(const Value& v, std::string_view format);

}  // namespace tavlo::basic
