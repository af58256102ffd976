// Helpers the teach-pendant, monitor and terminal tests share.
#pragma once

#include <QLocale>
#include <string>
#include <vector>

#include "app/shell/shell_state.h"
#include "library/settings/configuration.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell::pendant_tests {

using Texts = std::vector<std::string>;

// The lines the emulated motor acted on since the last call.
inline Texts takeCommands(testing::ShellFixture& fixture, int motor) {
  Texts lines = fixture.chain().motor(motor).commands;
  fixture.chain().updateMotor(motor, [](testing::EmulatedMotor& m) { m.commands.clear(); });
  return lines;
}

inline korrin::Configuration& configuration() {
  return *shellState().serviceLocator->configuration();
}

// The Qt locale of windows for the life of a scope.
class ScopedQtLocale {
 public:
  explicit ScopedQtLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedQtLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

}  // namespace tavlo::shell::pendant_tests
