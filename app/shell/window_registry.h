// The window registry: the windows that the main window and other windows open by form name
// ("frmMotorMonitor", "frmDatasets", ...). Each window's maker is registered under its form name
// when the program starts (or by a test, with a stand-in); an opener names the window by its
// WindowKind. Modeless windows are single instances: opening one that is loaded shows it again
// and raises it. Modal windows are made for each showing, owned by the window that shows them,
// and deleted when the showing ends. A window without a maker fails like a program window
// without one: 429, "The <caption> window is not available in this version.".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace tavlo::shell {

class Application;

// A window as its openers name it: the form name it is registered under, and the words the
// refusal of an unregistered window uses ("motor monitor": "The motor monitor window ...").
struct WindowKind {
  const char* formName;
  const char* caption;
};

// A maker of a new top-level window (a QWidget with the Qt::Window flag, or a QDialog). A modal
// window gets its owner, a modeless one none.
using WindowMaker = std::function<QWidget*(QWidget* owner)>;

// Registers the maker under the form name (replacing an earlier one).
void registerWindow(const std::string& formName, WindowMaker maker);
void unregisterWindow(const std::string& formName);
bool isWindowRegistered(const std::string& formName);

// A registration for the life of a scope (tests' stand-ins): the maker in force before comes
// back at the end, and the loaded instance of the window is unloaded.
class ScopedWindowRegistration {
 public:
  ScopedWindowRegistration(std::string formName, WindowMaker maker);
  ~ScopedWindowRegistration();
  ScopedWindowRegistration(const ScopedWindowRegistration&) = delete;
  ScopedWindowRegistration& operator=(const ScopedWindowRegistration&) = delete;

 private:
  std::string formName_;
  WindowMaker earlier_;
};

// Every maker as it stands at the start of a scope comes back at its end, and the loaded windows
// are unloaded (tests: what one test registers or loads does not reach the next test of its
// program).
class WindowRegistryScope {
 public:
  WindowRegistryScope();
  ~WindowRegistryScope();
  WindowRegistryScope(const WindowRegistryScope&) = delete;
  WindowRegistryScope& operator=(const WindowRegistryScope&) = delete;

 private:
  std::map<std::string, WindowMaker, std::less<>> makers_;
};

// --- Modeless windows: one instance ---

// The loaded instance, or null.
QWidget* loadedWindow(const WindowKind& kind);
// The loaded instance, made (loaded, not shown) when there is none: the maker's window gets the
// form name as object name, is deleted when it closes and joins the loaded windows of the
// thread. 429 when the window is not registered.
QWidget& loadWindow(const WindowKind& kind);
// Shows the window (loaded when needed) and raises it; with focus it also becomes the active
// window.
QWidget& showWindow(const WindowKind& kind, bool focus = true);
// Hides and deletes the loaded instance; nothing when none is loaded.
void unloadWindow(const WindowKind& kind);

// --- Modal windows: one per showing ---

// Makes a new window owned by owner, lets prepare act on it (its init), shows it modal and
// returns when it closes (a QDialog's result, else 0); the window is deleted then. 429 when the
// window is not registered; a failure of prepare reaches the caller (the window is deleted).
int showModal(const WindowKind& kind, QWidget* owner,
              const std::function<void(QWidget&)>& prepare = {});

// The interface a window implements; error 13 (type mismatch) when it does not.
template <class Interface, class Widget>
Interface& windowAs(Widget& window);

// showModal with prepare acting on the window's interface.
template <class Interface>
int showModalAs(const WindowKind& kind, QWidget* owner,
                const std::function<void(Interface&)>& prepare);

// --- Windows the main window calls ---

inline constexpr WindowKind kMotorMonitorWindow{"frmMotorMonitor", "motor monitor"};
inline constexpr WindowKind kDatasetWindow{"frmDatasets", "dataset"};
inline constexpr WindowKind kConfigurationWindow{"frmConfiguration", "settings"};
inline constexpr WindowKind kCalculatorWindow{"frmCalculator", "unit calculator"};
inline constexpr WindowKind kTunerWindow{"frmTuner", "servo gain"};
inline constexpr WindowKind kVelocityRecorderWindow{"frmDebugVelocityProfile", "velocity recorder"};
inline constexpr WindowKind kSimulationWindow{"frmSimulation", "animation"};
// The company screens: the BCD editor (the customer program of "brenik"), the direct motor test
// screen of "ulvo", the demo panel of "zeq" and the new-BCD dialog of "bcd".
inline constexpr WindowKind kBcdEditorWindow{"frmBCDProgramming", "BCD editor"};
inline constexpr WindowKind kTambleWindow{"frmTamble", "direct motor test"};
inline constexpr WindowKind kZeqWindow{"frmZEQ", "demo panel"};
inline constexpr WindowKind kSerialTerminalWindow{"frmSerial", "serial terminal"};
inline constexpr WindowKind kNewBcdWindow{"frmBCD", "new BCD program"};
// The Import's dataset chooser.
inline constexpr WindowKind kDatasetChooserWindow{"frmBCDChooseNodes", "dataset chooser"};
// The New Program wizard that New Program opens.
inline constexpr WindowKind kProgramsetsWindow{"frmProgramsets", "new program wizard"};
inline constexpr WindowKind kLogMessageWindow{"frmLogMessage", "message"};
inline constexpr WindowKind kAboutWindow{"frmAbout", "about"};

// --- Windows that nothing in the system opens (tests and later callers show them) ---

inline constexpr WindowKind kFloatingLogsWindow{"frmFloatingLogs", "floating log"};
inline constexpr WindowKind kAboutSpanishWindow{"frmAboutSpanish", "Spanish about"};
inline constexpr WindowKind kWizardWindow{"frmWizard", "wizard"};

// --- Windows the settings window opens ---

inline constexpr WindowKind kExternalIOWindow{"frmExternalIO", "external I/O"};
inline constexpr WindowKind kSimulateInputWindow{"frmSimulateInput", "input simulation"};

// --- Windows the dataset window opens ---

inline constexpr WindowKind kGridOptionsWindow{"frmGridOptions", "grid options"};

// frmMotorMonitor: shows one motor; init selects it (chain index).
class MotorMonitorWindow {
 public:
  virtual ~MotorMonitorWindow() = default;
  virtual void init(int16_t motorIndex) = 0;
};

// frmDatasets: keeps the Application for the program windows it refreshes.
class DatasetWindow {
 public:
  virtual ~DatasetWindow() = default;
  virtual void init(std::shared_ptr<Application> application) = 0;
  // The position marker of the view at (x, y), in the display unit (the teach pendant's
  // monitor with "Visual Trace"). A window without a view has no marker to move.
  virtual void movePosition(double /*x*/, double /*y*/) {}
};

// frmProgramsets: the New Program wizard; init hands it the Application for the programs it
// opens.
class ProgramsetsWindow {
 public:
  virtual ~ProgramsetsWindow() = default;
  virtual void init(std::shared_ptr<Application> application) = 0;
};

// frmBCDProgramming: loads a BCD program file (".bcd", or a customer program ".cus"); ok tells
// whether it was loaded, and the opener shows the editor only then.
class BcdEditorWindow {
 public:
  virtual ~BcdEditorWindow() = default;
  virtual void init(const std::string& fileName, bool& ok) = 0;
};

// frmBCDChooseNodes: shown modally by the Import, which then reads the main window's
// selectedDataset (the chosen dataset's tree key, or the empty text when none was chosen).
class DatasetChooserWindow {
 public:
  virtual ~DatasetChooserWindow() = default;
  virtual void init(const std::string& fileName, bool importMode) = 0;
};

// frmSimulateInput: the rule of one simulated input; init names the motor (chain index), the
// input (1 to 12) and the input's label.
class SimulateInputWindow {
 public:
  virtual ~SimulateInputWindow() = default;
  virtual void init(int16_t motorIndex, int16_t inputNumber, const std::string& label) = 0;
};

[[noreturn]] void throwWindowTypeMismatch(const QWidget& window);

template <class Interface, class Widget>
Interface& windowAs(Widget& window) {
  if (auto* found = dynamic_cast<Interface*>(&window)) return *found;
  throwWindowTypeMismatch(window);
}

template <class Interface>
int showModalAs(const WindowKind& kind, QWidget* owner,
                const std::function<void(Interface&)>& prepare) {
  return showModal(kind, owner, [&prepare](auto& window) {
    if (prepare) prepare(windowAs<Interface>(window));
  });
}

}  // namespace tavlo::shell
