// The about boxes' lines, from the definitions the build passes to this file alone.
#include "app/shell/about_lines.h"

namespace tavlo::shell {

const ContactLines& contactLines() {
  static const ContactLines lines{TAVLO_ABOUT_LINE_1, TAVLO_ABOUT_LINE_2, TAVLO_ABOUT_LINE_3,
                                  TAVLO_ABOUT_LINE_4, TAVLO_ABOUT_LINE_5, TAVLO_ABOUT_LINE_6};
  return lines;
}

const ContactLines& spanishContactLines() {
  static const ContactLines lines{TAVLO_ABOUT_SPANISH_LINE_1, TAVLO_ABOUT_SPANISH_LINE_2,
                                  TAVLO_ABOUT_SPANISH_LINE_3, TAVLO_ABOUT_SPANISH_LINE_4,
                                  TAVLO_ABOUT_SPANISH_LINE_5, TAVLO_ABOUT_SPANISH_LINE_6};
  return lines;
}

std::string_view spanishTitle() {
  return TAVLO_ABOUT_SPANISH_TITLE;
}

}  // namespace tavlo::shell
