// The animation window: loading the movie and its variables, the ticks that move the carriages,
// resizing the player and storing the window's place.
#include "app/teach/simulation_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QTimer>
#include <string>

#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "app/teach/simulate_input_dialog.h"
#include "app/teach/slide_animation_player.h"
#include "app/teach/teach_services.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::teach {
namespace {

// Both load() and unload() use this name, so the place stored at closing is the one found at the
// next opening.
constexpr const char* kWindowName = "Simulation";
// The motor number under which a failure of the whole tick (no library) is logged once.
constexpr int kWholeTick = 0;

// The movie of the picture for n motors, in the data folder.
QString movieFile(int motors) {
  // Any count other than 1, 2 or 3 gets the general movie, including the 0 that load() keeps when
  // the motors can't be counted. The painted player picks its layout from this file name alone.
  const char* file = motors == 1   ? "/flash1.swf"
                     : motors == 2 ? "/flash2.swf"
                     : motors == 3 ? "/flash3.swf"
                                   : "/flash.swf";
  const shell::ShellState& state = shell::shellState();
  return shell::qtText(state.path(state.dataFolder) + file);
}

// The names must match those the player looks up: kind 'x' and motor 2 give "x2var", kind 'l'
// gives "l2var".
QString motorVariable(char kind, int motor) {
  return QString(QChar(kind)) + QString::number(motor) + "var";
}

}  // namespace

SimulationWindow::SimulationWindow(MoviePlayer* player)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      player_(player ? player : new SlideAnimationPlayer),
      timer_(new QTimer(this)) {
  setObjectName("frmSimulation");
  setWindowTitle("Virtual Motor Simulation");
  resize(640, 480);
  // Parenting hands the player's ownership to the window, so a player given by the caller is also
  // deleted with it.
  player_->setParent(this);
  timer_->setObjectName("tmrSimulation");
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  connect(player_, &MoviePlayer::command, this, &SimulationWindow::showCommand);
  // Comes last because it needs the player, the timer and both connections in place.
  load();
}

SimulationWindow::~SimulationWindow() {
  unload();
}

void SimulationWindow::load() {
  player_->move(0, 0);
  try {
    shell::restoreWindowState(kWindowName, *this);
  } catch (const std::exception& failure) {
    // The window still animates at its design place.
    shell::windowLog(
        korrin::LogLevel::WARNING,
        "Can't restore the place of the simulation window -> " + tavlo::descriptionOf(failure));
  }
  // Follows the restoring, so the player takes the restored size.
  fitPlayer();
  int motors = 0;
  try {
    motors = motorCount();
  } catch (const std::exception& failure) {
    skipMotor(kWholeTick, failure);
  }
  player_->loadMovie(movieFile(motors));
  timer_->setInterval(kTickMilliseconds);
  // The timer fires from the event loop, so the strokes below are normally handed over before the
  // first tick.
  timer_->start();
  player_->play();
  // Sent only here: tick() counts the motors anew but leaves the player's number of slides as it
  // was at opening.
  player_->setVariable("nMotors", QString::number(motors));
  for (int i = 1; i <= motors; ++i) {
    try {
      setStroke(i);
    } catch (const std::exception& failure) {
      skipMotor(i, failure);
    }
  }
}

void SimulationWindow::tick() {
  try {
    korrin::LinearSlides& slides = linearSlides();
    // Real motors answer nothing but stops while a coordinated run streams; the simulated ones
    // are read from memory, so watching a virtual run goes on.
    if (slides.coordinatedMotionStreaming() && !slides.getIsSimulation()) return;
    const int motors = motorCount();
    for (int i = 1; i <= motors; ++i) {
      // The inner handler lets the other motors move on when one fails; the outer one catches what
      // stops the whole tick, such as a failing count.
      try {
        // Sent again at each tick, so a changed stroke shows without reopening the window. If it
        // fails, the position is skipped too and the player keeps its last values.
        setStroke(i);
        setPosition(i);
      } catch (const std::exception& failure) {
        skipMotor(i, failure);
      }
    }
  } catch (const std::exception& failure) {
    skipMotor(kWholeTick, failure);
  }
}

void SimulationWindow::setVariable(const QString& name, double value) {
  player_->setVariable(name, shell::qtText(tavlo::doubleToText(value)));
}

void SimulationWindow::setStroke(int motor) {
  setVariable(motorVariable('l', motor), configuration().slideOfMotor(motor)->stroke());
}

void SimulationWindow::setPosition(int motor) {
  const auto slide = configuration().slideOfMotor(motor);
  const int32_t counts = linearSlides().motors()->itemAs<korrin::IMotor>(motor)->position();
  // The painted player divides this by the stroke, so both must be in the same unit: position 150
  // with stroke 600 puts the carriage a quarter along its track.
  setVariable(motorVariable('x', motor),
              measurement().getPosition(korrin::Units::dvu, korrin::Units::mm, counts,
                                        slide->pitch(), slide->motorType()));
}

void SimulationWindow::skipMotor(int motor, const std::exception& failure) {
  // insert() reports false for a number already in the set. The set is never emptied, so a failure
  // logged in load() also silences that motor's later ones in tick(), even with another cause.
  // Motors count from 1, which leaves 0 free for the whole tick.
  if (!warnedMotors_.insert(motor).second) return;
  const std::string what = motor == kWholeTick ? "the motors" : "motor " + std::to_string(motor);
  shell::windowLog(korrin::LogLevel::WARNING,
                   "Can't animate " + what + " -> " + tavlo::descriptionOf(failure));
}

void SimulationWindow::fitPlayer() {
  // Keeps the last geometry while minimised; changeEvent() fits the player again afterwards.
  if (isMinimized()) return;
  player_->setGeometry(0, 0, width(), height());
}

void SimulationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitPlayer();
}

void SimulationWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Restored from the task bar the window may keep its size: the player fills it again.
  if (event->type() == QEvent::WindowStateChange) fitPlayer();
}

void SimulationWindow::showCommand(const QString&, const QString& arguments) {
  uiServices()->messageBox(shell::utf8(arguments), "From flash!", MessageButtons::Ok,
                           MessageIcon::None);
}

void SimulationWindow::closeEvent(QCloseEvent* event) {
  unload();
  QWidget::closeEvent(event);
}

void SimulationWindow::unload() {
  // Closing and destruction both come here; the flag makes the second call do nothing, so the
  // place is stored once. load() runs only in the constructor, so a closed window doesn't animate
  // again.
  if (unloaded_) return;
  unloaded_ = true;
  timer_->stop();
  shell::saveWindowState(kWindowName, *this);
}

void registerVirtualModeWindows() {
  // The owner is ignored: the animation is a top-level window without a parent, whereas the rule
  // dialog below belongs to the window that opens it.
  shell::registerWindow(shell::kSimulationWindow.formName,
                        [](QWidget*) -> QWidget* { return new SimulationWindow; });
  shell::registerWindow(shell::kSimulateInputWindow.formName,
                        [](QWidget* owner) -> QWidget* { return new SimulateInputDialog(owner); });
}

}  // namespace tavlo::teach
