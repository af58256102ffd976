// The contact lines of the about boxes and the Spanish box's title: settings of the build
// (app/CMakeLists.txt), read only by the about boxes.
#pragma once

#include <array>
#include <string_view>

namespace tavlo::shell {

// Company, street, town with postal code, telephone, web address and support e-mail address.
using ContactLines = std::array<std::string_view, 6>;

const ContactLines& contactLines();
const ContactLines& spanishContactLines();
std::string_view spanishTitle();

}  // namespace tavlo::shell
