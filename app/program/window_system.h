// What the start settles before Qt opens the window system: Qt's own options, taken out of a copy
// of the command line as Qt takes them out when its application starts (so that any other word
// that begins with "-" is refused before a display is needed), and whether a display or a Qt
// platform is named at all (Qt without one ends the process inside its start).
#pragma once

#include <string>
#include <vector>

namespace tavlo::program {

struct QtOptionSplit {
  // The arguments without Qt's options and their values, in their order.
  std::vector<std::string> arguments;
  // Whether -platform named a platform (Qt then opens it in place of the display).
  bool platformChosen = false;
};

// The arguments without the options that Qt 6 takes for itself (-platform NAME, -style NAME,
// -style=NAME, -reverse, ...), each with the value it takes. As in Qt, an option's value is the
// next argument whatever it begins with, "--name" is "-name", and a word that is no such option
// stays, "-platform=NAME" among them.
QtOptionSplit splitQtOptions(const std::vector<std::string>& arguments);

// The environment variables that name the window system.
struct DisplayEnvironment {
  std::string display;
  std::string waylandDisplay;
  std::string qtPlatform;  // QT_QPA_PLATFORM

  static DisplayEnvironment ofProcess();
};

// Whether a display (DISPLAY, WAYLAND_DISPLAY) or a Qt platform (QT_QPA_PLATFORM, -platform) is
// named; an empty variable names none.
bool windowSystemNamed(const DisplayEnvironment& environment, bool platformChosen);

// Why a start without a window system ends, and how to start without a display: "no display to
// open (...); to run without one, start it with -platform offscreen".
std::string noDisplayReason();

}  // namespace tavlo::program
