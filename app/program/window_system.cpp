// Qt's own options taken out before Qt starts, and the window system that the environment names.
#include "app/program/window_system.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

namespace tavlo::program {
namespace {

// How an option of Qt's takes its value.
enum class Value {
  None,          // none: -reverse
  Next,          // the next argument; as the last argument the option is taken without one
  NextIfAny,     // the next argument; as the last argument the option is no option and stays
  NextOrEquals,  // as NextIfAny, or attached after "=": -style=NAME
};

struct QtOption {
  std::string_view name;
  Value value;
};

// Qt takes its options in passes, each over the arguments that the passes before left: those of
// the core application, of the platform integration, of the X11 platform, of the GUI application
// and of the widget application. The order shows where an option's value is another option's
// name: in "-style -platform offscreen NAME" the platform pass takes -platform first, and -style
// then takes NAME. The X11 names (-geometry, -title, -icon and the X11 pass) Qt takes only when it
// opens X11; they are taken here whatever the platform, and the check after Qt's start refuses
// what Qt left.
constexpr QtOption kCorePass[] = {{"-qmljsdebugger", Value::NextOrEquals}};
constexpr QtOption kPlatformPass[] = {{"-platformpluginpath", Value::Next},
                                      {"-platform", Value::Next},
                                      {"-platformtheme", Value::Next},
                                      {"-qwindowgeometry", Value::Next},
                                      {"-qwindowtitle", Value::Next},
                                      {"-qwindowicon", Value::Next},
                                      {"-geometry", Value::Next},
                                      {"-title", Value::Next},
                                      {"-icon", Value::Next}};
constexpr QtOption kX11Pass[] = {{"-display", Value::NextIfAny},
                                 {"-name", Value::NextIfAny},
                                 {"-visual", Value::NextIfAny},
                                 {"-nograb", Value::None},
                                 {"-dograb", Value::None}};
constexpr QtOption kGuiPass[] = {{"-plugin", Value::Next},
                                 {"-reverse", Value::None},
                                 {"-session", Value::NextIfAny},
                                 {"-testability", Value::None},
                                 {"-style", Value::NextOrEquals}};
constexpr QtOption kWidgetsPass[] = {{"-qdevel", Value::None},
                                     {"-qdebug", Value::None},
                                     {"-stylesheet", Value::NextOrEquals},
                                     {"-widgetcount", Value::None}};
constexpr std::array<std::span<const QtOption>, 5> kPasses = {kCorePass, kPlatformPass, kX11Pass,
                                                              kGuiPass, kWidgetsPass};

struct Match {
  const QtOption* option;
  // The value after "=" in the same argument.
  std::optional<std::string_view> attached;
};

// The option of the pass that the argument is ("--name" counts as "-name").
std::optional<Match> matchOption(std::span<const QtOption> pass, std::string_view argument) {
  if (argument.starts_with("--")) argument.remove_prefix(1);
  for (const QtOption& option : pass) {
    if (argument == option.name) return Match{&option, std::nullopt};
    if (option.value == Value::NextOrEquals && argument.starts_with(option.name) &&
        argument.substr(option.name.size()).starts_with('='))
      return Match{&option, argument.substr(option.name.size() + 1)};
  }
  return std::nullopt;
}

}  // namespace

QtOptionSplit splitQtOptions(const std::vector<std::string>& arguments) {
  QtOptionSplit split{arguments};
  for (std::span<const QtOption> pass : kPasses) {
    std::vector<std::string> left;
    const std::vector<std::string>& words = split.arguments;
    for (size_t i = 0; i < words.size(); ++i) {
      const std::optional<Match> match = matchOption(pass, words[i]);
      if (!match) {
        left.push_back(words[i]);
        continue;
      }
      std::optional<std::string_view> value = match->attached;
      if (!value && match->option->value != Value::None) {
        if (i + 1 < words.size()) {
          value = words[++i];
        } else if (match->option->value != Value::Next) {
          // Alone at the end it is no option of Qt's.
          left.push_back(words[i]);
          continue;
        }
      }
      if (match->option->name == "-platform" && value && !value->empty())
        split.platformChosen = true;
    }
    split.arguments = std::move(left);
  }
  return split;
}

DisplayEnvironment DisplayEnvironment::ofProcess() {
  const auto value = [](const char* name) {
    const char* text = std::getenv(name);
    return std::string(text ? text : "");
  };
  return {value("DISPLAY"), value("WAYLAND_DISPLAY"), value("QT_QPA_PLATFORM")};
}

bool windowSystemNamed(const DisplayEnvironment& environment, bool platformChosen) {
  return platformChosen || !environment.display.empty() || !environment.waylandDisplay.empty() ||
         !environment.qtPlatform.empty();
}

std::string noDisplayReason() {
  return "no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one, "
         "start it with -platform offscreen";
}

}  // namespace tavlo::program
