// frmDebugVelocityProfile, "Velocity Profile": records the velocity profile of the next motion of
// the slides. Armed by its button, it waits until a motor starts to move, reads every connected
// motor's velocity at the collection interval until all stand still, and offers the samples as a
// velocity profile file (one line per sample: number, nominal milliseconds, each motor's
// velocity in the display unit, each field followed by TAB, CR LF). A fault, a failed exchange or
// a coordinated run ends a recording early with a message; the samples taken are still offered.
// While armed or recording the window stays open. Modeless, one per process.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTimer;

namespace korrin {
class MotorWaitStep;
}

namespace tavlo::devices {

class VelocityRecorderWindow : public QWidget {
 public:
  enum class State { Idle, Armed, Recording };

  explicit VelocityRecorderWindow(QWidget* parent = nullptr);
  ~VelocityRecorderWindow() override;

  State state() const { return state_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  // Arms the recorder: the waits for the start and the end of the next motion run as polls of
  // their own timer, so the window never holds the thread in a loop of its own and a run started
  // meanwhile from anywhere is seen.
  void collect();
  // One poll of the present wait: the motion started (recording begins) or ended (finish).
  void pollWait();
  // One sample of every motor.
  void takeSample();
  // Ends the recording early with the message shown when it finishes.
  void endRecording(std::string message);
  // Back to idle; the message of an early end, then the samples offered for saving.
  void finish();
  // The file's text: the samples in the display unit, the time column from the interval.
  std::string profileText(int32_t interval) const;
  // Asks for the file and writes the text; a cancelled dialog writes nothing.
  void saveVelocityProfile(const std::string& text);

  QLineEdit* txtInterval_;
  QPushButton* cmdCollect_;
  QTimer* tmrVelocityData_;
  QTimer* waitPolls_;
  State state_ = State::Idle;
  // The interval of the present recording (ms) and the wait it is in.
  int32_t interval_ = 0;
  std::unique_ptr<korrin::MotorWaitStep> wait_;
  // The motors of the present recording, and one row of native velocities per sample.
  int32_t motorCount_ = 0;
  std::vector<std::vector<int32_t>> samples_;
  // Set when the recording was ended early: the message to show.
  std::optional<std::string> endMessage_;
};

}  // namespace tavlo::devices
