// The slide configuration window and the calibration wizard on the shell fixture: the shell
// state as Main sets it up, a fresh settings file with catalogue rows of the tests' own (a model
// whose pitches are equal at one decimal, a model of mixed motor types, a model whose lists can
// name no slide), virtual motors as a virtual login connects them or the motor-chain emulator on
// a pseudo-terminal with the library's real link, a user of the test's role, and the windows
// driven as a user drives them.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/devices/configuration_window.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/calibration.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "platform/value_rules.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {

// Catalogue rows the tests add: DV20 has two pitches equal at one decimal, MIX slides of two
// motor types, GAP a pitch and a stroke that belong to different slides.
inline constexpr const char* kCatalogueRows = R"(
INSERT INTO Slide (model, pitch, stroke, maxSpeed, maxAcceleration, motorType) VALUES
  ('DV20', 5.02, 100, 50, 400, 1), ('DV20', 5.04, 100, 50, 400, 1), ('DV20', 10, 200, 100, 500, 1),
  ('MIX', 10, 100, 100, 500, 1), ('MIX', 10, 200, 100, 500, 2),
  ('GAP', 5, 100, 50, 400, 1), ('GAP', 10, 200, 100, 500, 1);
)";

// Fits motor record `motor` with the catalogue slide of that model and pitch (the first stroke
// of it unless one is given).
inline std::string fitSlide(int motor, const std::string& model, double pitch, double stroke = -1) {
  std::string where = "model = '" + model + "' AND pitch = " + tavlo::doubleToText(pitch);
  if (stroke >= 0) where += " AND stroke = " + tavlo::doubleToText(stroke);
  return "UPDATE Motor SET slideKey = (SELECT min(slideKey) FROM Slide WHERE " + where +
         ") WHERE motorKey = " + std::to_string(motor) + ";";
}

class SlideSettingsFixture {
 public:
  struct Options {
    // Virtual motors ("softwareMotors"; 0: no connection, no motor) or, with emulated, that
    // many motors of the motor-chain emulator on a pseudo-terminal.
    int motors = 3;
    bool emulated = false;
    // The MotorConstants type of each motor's slide (a catalogue row "Fixture" + i of pitch 10
    // and stroke 200); motors beyond the list keep the fresh file's slide (VD40, 10 mm, 50 mm).
    std::vector<int16_t> types = {};
    // The configured names of the first motors.
    std::vector<std::string> names = {};
    int16_t role = korrin::UserRoles::EXPERT;
    // More statements on the settings file before it is loaded.
    std::string sql = {};
  };

  // The shell state as Main sets it up, the settings file loaded as the login loads it, the
  // chain connected, and the user logged in with the role.
  explicit SlideSettingsFixture(const Options& options) {
    shell_.setUpShellState();
    std::string statements = kCatalogueRows;
    statements += "UPDATE Config SET keyValue = '" +
                  std::to_string(options.emulated ? 0 : options.motors) +
                  "' WHERE keyName = 'softwareMotors';";
    statements += MotorChainFixture::typingSql(options.types);
    for (size_t i = 0; i < options.names.size(); ++i)
      statements += "UPDATE Motor SET name = '" + options.names[i] +
                    "' WHERE motorKey = " + std::to_string(i + 1) + ";";
    shell_.sql(statements + options.sql);
    slides().databaseRelatedInit("data.mdb");
    shell_.library().library().user()->setUserRole(options.role);
    if (options.emulated) {
      chain_ = std::make_unique<MotorChainEmulator>(MotorChainEmulator::Options{options.motors});
      connection_ = MotorChainFixture::connectChain(slides(), *chain_, 400);
      // The names a connection gives its motors.
      for (const auto& motor : connection_.motors)
        motor->setName(slides().getMotorDefaultName(motor->index()));
      clearLines();
    } else if (options.motors > 0) {
      slides().setIsSimulation(true);
      slides().setIsSimulationMute(true);
      slides().openConnection(9600, "COM1");
    }
  }
  ~SlideSettingsFixture() {
    if (window_) delete window_.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (chain_) {
      try {
        connection_.link->ClosePort();
      } catch (...) {
      }
      slides().motors()->clear();
      slides().setAllMotors(nullptr);
    }
  }
  SlideSettingsFixture(const SlideSettingsFixture&) = delete;
  SlideSettingsFixture& operator=(const SlideSettingsFixture&) = delete;

  // The emulated chain and the command lines motor i acted on since the last clearing.
  MotorChainEmulator& chain() { return *chain_; }
  std::vector<std::string> lines(int motor) const { return chain_->motor(motor).commands; }
  void clearLines() {
    for (int i = 1; i <= chain_->motorCount(); ++i)
      chain_->updateMotor(i, [](EmulatedMotor& m) { m.commands.clear(); });
  }

  ShellFixture& shell() { return shell_; }
  HeadlessUiServices& ui() { return shell_.ui(); }
  korrin::Configuration& configuration() {
    return *shell::shellState().serviceLocator->configuration();
  }
  korrin::LinearSlides& slides() { return *shell_.library().library().linearSlides(); }
  korrin::Calibration& calibration() {
    return *std::dynamic_pointer_cast<korrin::Calibration>(
        shell::shellState().serviceLocator->calibration());
  }
  korrin::MotorData& record(int motor) {
    return *configuration().motorsData()->itemAs<korrin::MotorData>(motor);
  }
  korrin::IMotor& motor(int index) { return *slides().motors()->itemAs<korrin::IMotor>(index); }
  std::string sql(const std::string& statements) { return shell_.sql(statements); }
  // One value of a Motor row, read with the sqlite3 shell.
  std::string motorColumn(int motor, const std::string& column) {
    std::string value =
        sql("SELECT " + column + " FROM Motor WHERE motorKey = " + std::to_string(motor) + ";");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
      value.pop_back();
    return value;
  }

  // The settings window, opened as the main window opens it (shown and active).
  devices::ConfigurationWindow& open() {
    window_ = new devices::ConfigurationWindow;
    window_->show();
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.data(), 5000));
    return *window_;
  }
  devices::ConfigurationWindow* window() const { return window_.data(); }

  template <class T>
  T* control(const QString& name) {
    return ShellFixture::control<T>(window_.data(), name);
  }
  QString text(const QString& name) { return control<QLineEdit>(name)->text(); }
  QStringList items(const QString& list) {
    QStringList texts;
    auto* combo = control<QComboBox>(list);
    for (int i = 0; i < combo->count(); ++i)
      texts << combo->itemText(i);
    return texts;
  }
  // Puts the text into the box as the user types it, with the focus in it.
  void type(const QString& box, const QString& text) {
    auto* edit = control<QLineEdit>(box);
    edit->setFocus();
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  }
  // A choice of the user in a list (the list acts as on a click in its drop-down).
  void choose(const QString& list, const QString& entry) {
    auto* combo = control<QComboBox>(list);
    const int index = combo->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString() << " is not in " << list.toStdString();
    combo->setCurrentIndex(index);
  }

  std::vector<HeadlessUiServices::Call> boxes() { return ui().calls("messageBox"); }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const auto& call : boxes())
      texts.push_back(call.text);
    return texts;
  }

 private:
  ShellFixture shell_;
  std::unique_ptr<MotorChainEmulator> chain_;
  MotorChainFixture::ChainConnection connection_;
  QPointer<devices::ConfigurationWindow> window_;
};

}  // namespace tavlo::testing
