// The demo panel of the "zeq" company (frmZEQ, "ZEQ Demo Cell"): moves two slides in a straight
// line to a stored point at a share of motor 1's slide speed and acceleration, jogs each slide
// by hand, and shows both positions and one status lamp about the first motor not ready.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QCloseEvent;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace tavlo::shell {
class JogController;
class ShapeIndicator;
}  // namespace tavlo::shell

namespace tavlo::devices {

class DemoPanel : public QWidget {
 public:
  static constexpr int kStatusPeriodMs = 20;
  // Lamp colours (&HBBGGRR): moving, a fault, ready.
  static constexpr uint32_t kMovingColor = 0x80FFFF;
  static constexpr uint32_t kFaultColor = 0x0000FF;
  static constexpr uint32_t kReadyColor = 0x80FF80;

  explicit DemoPanel(QWidget* parent = nullptr);
  ~DemoPanel() override;

  // What each tick of tmrStatus runs: the positions of the first two motors and the lamp. A
  // failure stops the status updates and says so on the lamp.
  void statusTick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void load();
  void unload();
  void datasetChosen(int position);
  void go();
  void showPositions();
  void showStatus();
  void showLamp(uint32_t color, const QString& message);

  QComboBox* cmbDatasets_ = nullptr;
  QComboBox* cmbPoints_ = nullptr;
  QPushButton* cmdGo_ = nullptr;
  std::array<QLabel*, 2> lblPosition_{};
  std::array<QLabel*, 2> lblPositionUnit_{};
  std::array<QPushButton*, 2> cmdNegative_{};
  std::array<QPushButton*, 2> cmdPositive_{};
  QSlider* sldPercentageAcceleration_ = nullptr;
  QSlider* sldPercentageSpeed_ = nullptr;
  QLabel* lblAccelerationUnit_ = nullptr;
  QLabel* lblVelocityUnit_ = nullptr;
  shell::ShapeIndicator* shpStatus_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QTimer* tmrStatus_ = nullptr;
  QTimer* tmrJog_ = nullptr;
  std::array<shell::JogController*, 2> jog_{};
  bool unloaded_ = false;
};

}  // namespace tavlo::devices
