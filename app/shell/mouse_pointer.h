// The program-wide mouse pointer: the hourglass while the program works, the default pointer
// otherwise. Setting one pointer replaces the other (they do not stack).
#pragma once

namespace tavlo::shell {

enum class MousePointer { Default, Hourglass };

void setMousePointer(MousePointer pointer);
MousePointer mousePointer();

}  // namespace tavlo::shell
