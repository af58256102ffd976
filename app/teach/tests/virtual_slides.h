// The library in virtual mode for the tests of the virtual-mode windows: the shell's direct
// start up to the connection, with the motors the test asks for on the fixture's slides (pitch
// 10 mm, stroke 200 mm, integrated servo motors), their simulated motion muted.
#pragma once

#include <QFileInfo>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "app/teach/movie_player.h"
#include "library/context/library.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/simulation_timer.h"
#include "library/settings/configuration.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

class VirtualSlides {
 public:
  // Without motors the chain is not connected.
  explicit VirtualSlides(int motors, const std::string& sql = {}) {
    ShellFixture::DirectStart start{.motors = motors, .sql = sql};
    start.types.assign(static_cast<size_t>(motors), 1);
    shell_.logInDirectly(start);
    if (motors > 0) shell_.connectDirectly(start);
  }

  ShellFixture& shell() { return shell_; }
  korrin::Library& library() { return shell_.library().library(); }
  korrin::LinearSlides& slides() { return *library().linearSlides(); }
  korrin::Configuration& configuration() { return *library().configuration(); }
  korrin::IMotor& motor(int index) { return *slides().motors()->itemAs<korrin::IMotor>(index); }
  // A motor's position in mm as the library converts it on the fixture's slides.
  double millimetres(int index) {
    return library().measurement()->getPosition(korrin::Units::dvu, korrin::Units::mm,
                                                motor(index).position(), 10, 1);
  }
  // Steps the simulated moves by the given number of 10 ms ticks.
  void step(int ticks) {
    for (int i = 0; i < ticks; ++i)
      library().simulationTimer().tick();
  }

 private:
  ShellFixture shell_;
};

// A player that records what the window hands it, in order.
class RecordingPlayer : public teach::MoviePlayer {
 public:
  void loadMovie(const QString& path) override {
    movie = path;
    calls.push_back("movie " + QFileInfo(path).fileName().toStdString());
  }
  void play() override { calls.push_back("play"); }
  void setVariable(const QString& name, const QString& value) override {
    values[name.toStdString()] = value.toStdString();
    calls.push_back(name.toStdString() + "=" + value.toStdString());
  }

  QString movie;
  std::vector<std::string> calls;
  std::map<std::string, std::string> values;
};

}  // namespace tavlo::testing
