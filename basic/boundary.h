// Conversion of values at the boundary to registered objects: interpreter values to the
// platform's automation values and back. Objects pass as the same object; arrays are copied;
// records cannot cross (type mismatch).
#pragma once

#include "basic/value.h"
#include "platform/variant.h"

namespace tavlo::basic {

Variant toVariant(const Value& v);
Value fromVariant(const Variant& v);

}  // namespace tavlo::basic
