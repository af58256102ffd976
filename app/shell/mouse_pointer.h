// The program-wide mouse pointer: the hourglass while the program works, the default pointer
// otherwise. Setting one pointer replaces the other (they do not stack).
#pragma once

namespace tavlo::shell {

enum class MousePointer { Default, Hourglass };

void setMousePointer(MousePointer pointer);
MousePointer mousePointer();

// The hourglass while a window works; the default pointer again on every way out.
class HourglassScope {
 public:
  HourglassScope() { setMousePointer(MousePointer::Hourglass); }
  ~HourglassScope() { setMousePointer(MousePointer::Default); }
  HourglassScope(const HourglassScope&) = delete;
  HourglassScope& operator=(const HourglassScope&) = delete;
};

}  // namespace tavlo::shell
