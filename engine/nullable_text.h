// Text arguments of the engine's interfaces that tell a null text (nullopt) from an empty one:
// some members refuse null with code 19 and others do nothing with it.
#pragma once

#include <optional>
#include <string_view>

namespace dri {

using NullableText = std::optional<std::string_view>;

}  // namespace dri
