// The velocity recorder: arming, the waits for the start and the end of the motion, the samples
// of its timer, and the velocity profile file.
#include "app/devices/velocity_recorder_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/devices/form_controls.h"
#include "app/devices/library_services.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/simulation_timer.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::devices {
namespace {

using tavlo::MessageButtons;
using tavlo::MessageIcon;

constexpr int32_t kLongestInterval = 32767;
constexpr const char* kCoordinatedRun =
    "A coordinated run holds the motors: the velocity recording ended.";

// The interval box as milliseconds: a whole number from 0 to 32767 in the user's locale.
std::optional<int32_t> typedInterval(const QLineEdit& box) {
  QLocale locale;
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const int value = locale.toInt(box.text().trimmed(), &ok);
  if (!ok || value < 0 || value > kLongestInterval) return std::nullopt;
  return value;
}

void showMessage(const std::string& text) {
  tavlo::uiServices()->messageBox(text, "", MessageButtons::Ok, MessageIcon::Exclamation);
}

}  // namespace

VelocityRecorderWindow::VelocityRecorderWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmDebugVelocityProfile");
  setAttribute(Qt::WA_DeleteOnClose);
  buildControls();
}

VelocityRecorderWindow::~VelocityRecorderWindow() = default;

void VelocityRecorderWindow::buildControls() {
  setWindowTitle("Velocity Profile");
  txtInterval_ = new QLineEdit("10");
  txtInterval_->setObjectName("txtInterval");
  txtInterval_->setMaximumWidth(90);
  cmdCollect_ = pushButton("Collect Velocity Data", "cmdCollectVelocityData");
  tmrVelocityData_ = new QTimer(this);
  tmrVelocityData_->setObjectName("tmrVelocityData");
  // Samples keep to the interval as closely as the timers of the platform allow.
  tmrVelocityData_->setTimerType(Qt::PreciseTimer);

  auto* intervalRow = new QHBoxLayout;
  auto* label = new QLabel("Collection Interval (ms)");
  label->setBuddy(txtInterval_);
  intervalRow->addWidget(label);
  intervalRow->addWidget(txtInterval_);
  intervalRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);
  layout->addLayout(intervalRow);
  layout->addWidget(cmdCollect_);
  setMinimumWidth(300);

  connect(cmdCollect_, &QPushButton::clicked, this, [this] { collect(); });
  waitPolls_ = new QTimer(this);
  connect(tmrVelocityData_, &QTimer::timeout, this, [this] { takeSample(); });
  connect(waitPolls_, &QTimer::timeout, this, [this] { pollWait(); });
}

void VelocityRecorderWindow::collect() {
  if (state_ != State::Idle) return;
  const std::optional<int32_t> interval = typedInterval(*txtInterval_);
  if (!interval) {
    showMessage("The collection interval must be a whole number of milliseconds from 0 to " +
                std::to_string(kLongestInterval) + ".");
    return;
  }
  interval_ = *interval;
  samples_.clear();
  endMessage_.reset();
  cmdCollect_->setEnabled(false);
  state_ = State::Armed;
  try {
    // The motors are counted at each recording: the chain may have changed since the last one.
    motorCount_ = connectedMotorCount();
    wait_ = shell::required(linearSlides().AllMotors()).waitForStartStep();
  } catch (const std::exception& failure) {
    endMessage_ = "The velocity recording ended -> " + tavlo::descriptionOf(failure);
    finish();
    return;
  }
  // Simulated motors move on the simulation timer: polls between its ticks learn nothing new.
  // Real motors are asked again as soon as the events of the thread have run.
  waitPolls_->start(
      linearSlides().getIsSimulation() ? korrin::SimulationTimer::kIntervalMilliseconds : 0);
}

void VelocityRecorderWindow::pollWait() {
  if (endMessage_) {
    finish();
    return;
  }
  try {
    if (!wait_ || !wait_->poll()) return;
    if (state_ == State::Armed) {
      state_ = State::Recording;
      // An interval of 0 takes no samples.
      if (interval_ > 0) tmrVelocityData_->start(interval_);
      wait_ = shell::required(linearSlides().AllMotors()).waitForStopStep(-1, false);
      return;
    }
  } catch (const std::exception& failure) {
    // A poll refused because a coordinated run streams to the motors reads as that run.
    endMessage_ = linearSlides().coordinatedMotionStreaming()
                      ? std::string(kCoordinatedRun)
                      : "The velocity recording ended -> " + tavlo::descriptionOf(failure);
  }
  finish();
}

void VelocityRecorderWindow::takeSample() {
  if (state_ != State::Recording || endMessage_) return;
  // The time column is nominal: a tick that cannot ask the motors would leave a gap no reader
  // could see, so a coordinated run ends the recording instead.
  if (linearSlides().coordinatedMotionStreaming()) {
    endRecording(kCoordinatedRun);
    return;
  }
  try {
    std::vector<int32_t> row;
    row.reserve(static_cast<size_t>(motorCount_));
    for (int32_t m = 1; m <= motorCount_; ++m)
      row.push_back(connectedMotor(m).velocity());
    samples_.push_back(std::move(row));
  } catch (const std::exception& failure) {
    endRecording(linearSlides().coordinatedMotionStreaming()
                     ? std::string(kCoordinatedRun)
                     : "The velocity recording ended -> " + tavlo::descriptionOf(failure));
  }
}

void VelocityRecorderWindow::endRecording(std::string message) {
  tmrVelocityData_->stop();
  endMessage_ = std::move(message);
}

void VelocityRecorderWindow::finish() {
  waitPolls_->stop();
  tmrVelocityData_->stop();
  wait_.reset();
  cmdCollect_->setEnabled(true);
  state_ = State::Idle;
  if (endMessage_) {
    shell::windowLog(korrin::LogLevel::Error, *endMessage_);
    showMessage(*endMessage_);
  }
  std::string text;
  try {
    text = profileText(typedInterval(*txtInterval_).value_or(interval_));
  } catch (const std::exception& failure) {
    showMessage("The velocity profile could not be converted -> " + tavlo::descriptionOf(failure));
    return;
  }
  saveVelocityProfile(text);
}

std::string VelocityRecorderWindow::profileText(int32_t interval) const {
  // Each motor's velocity goes to the display unit with the pitch and type of its slide.
  const korrin::Configuration& config = configuration();
  const int16_t unit = config.unit();
  struct Slide {
    double pitch = 0;
    int16_t type = 0;
  };
  std::vector<Slide> slides;
  for (int32_t m = 1; m <= motorCount_; ++m) {
    const auto record = config.motorsData()->itemAs<korrin::MotorData>(m);
    const std::shared_ptr<korrin::SlideData> slide = shell::required(record).slideData();
    slides.push_back({shell::required(slide).pitch(), slide->motorType()});
  }
  const korrin::Measurement& units = measurement();
  std::string text;
  int64_t number = 0;
  for (const std::vector<int32_t>& row : samples_) {
    ++number;
    text += std::to_string(number) + '\t' + std::to_string((number - 1) * interval) + '\t';
    for (size_t m = 0; m < row.size(); ++m)
      text += tavlo::doubleToText(units.getVelocity(korrin::Units::dvu, unit, row[m],
                                                    slides[m].pitch, slides[m].type)) +
              '\t';
    text += "\r\n";
  }
  return text;
}

void VelocityRecorderWindow::saveVelocityProfile(const std::string& text) {
  tavlo::FileDialogRequest request;
  request.title = "Save As";
  request.filter = "All files (*.*)|*.*";
  request.directory = shell::shellState().path(shell::shellState().dataFolder);
  const std::optional<std::string> file = tavlo::uiServices()->saveFileName(request);
  if (!file || file->empty()) return;
  utils().writeFile(*file, text, false);
}

void VelocityRecorderWindow::closeEvent(QCloseEvent* event) {
  if (state_ == State::Idle) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  // The box holds up neither the waits nor the samples of the recording.
  tavlo::uiServices()->showMessageBox(
      this, "The velocity recording is under way: it ends when the motors have moved and stopped.",
      "", MessageButtons::Ok, MessageIcon::Exclamation, {});
}

}  // namespace tavlo::devices
