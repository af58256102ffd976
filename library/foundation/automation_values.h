// Small conversions between the library's C++ values and the automation values that late-bound
// callers receive.
#pragma once

#include <span>
#include <string>

#include "platform/variant.h"

namespace korrin {

// A one-dimensional array of text counted from 0, as Split hands it out.
tavlo::Variant textArray(std::span<const std::string> items);

}  // namespace korrin
