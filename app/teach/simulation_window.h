// SimulationWindow (frmSimulation, "Virtual Motor Simulation"): the animation of virtual mode.
// It stays above other windows and hands its player the number of motors, each slide's stroke
// and, fifty times a second, each motor's position in millimetres; the player draws the slides.
// One instance, modeless, opened by the main window's "Simulation" button.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <set>

class QTimer;

namespace tavlo::teach {

class MoviePlayer;

class SimulationWindow : public QWidget {
 public:
  static constexpr int kTickMilliseconds = 20;

  // Loads at once; the window makes its own painted player unless the caller gives one.
  explicit SimulationWindow(MoviePlayer* player = nullptr);
  ~SimulationWindow() override;

  // One tick of tmrSimulation: every motor's stroke and position.
  void tick();

  MoviePlayer& player() { return *player_; }
  QTimer& timer() { return *timer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void load();
  void unload();
  // The player fills the window unless the window is minimised.
  void fitPlayer();
  void setVariable(const QString& name, double value);
  void setStroke(int motor);
  void setPosition(int motor);
  // A motor that cannot be animated is skipped; it is logged once, not at every tick.
  void skipMotor(int motor, const std::exception& failure);
  void showCommand(const QString& command, const QString& arguments);

  MoviePlayer* player_ = nullptr;
  QTimer* timer_ = nullptr;
  std::set<int> warnedMotors_;
  bool unloaded_ = false;
};

// Registers frmSimulation and frmSimulateInput with the window registry.
void registerVirtualModeWindows();

}  // namespace tavlo::teach
