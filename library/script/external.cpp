// External: loading the load-cell driver, setting a channel up and reading it.
#include "library/script/external.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <array>
#include <exception>
#include <mutex>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/load_cell_driver_library.h"
#include "library/script/script_binding.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "platform/ui_services.h"
#include "platform/variant.h"

namespace korrin {

// The loaded driver, shared by the External objects of the process (a second database
// bootstrap replaces External but keeps the driver loaded).
struct External::Driver {
  // Null until a load and again after release().
  std::unique_ptr<LoadCellDriverLibrary> library;
  // Between a successful start of the driver and its close.
  bool loaded = false;

  // Closes the driver while its library is still held, then lets the library go. The close is
  // skipped for a driver that never started. A second call finds nothing to do, so the destructor
  // may follow an explicit release.
  void release() {
    if (library && loaded) library->closeDriver();
    loaded = false;
    library.reset();
  }
  ~Driver() { release(); }
};

namespace {

// Network and module are fixed for every call to the driver; scripts choose only the device and
// the channel.
constexpr uint8_t kNetwork = 1;
constexpr uint8_t kModule = 1;

// The weak pointer lets the driver close with the last External that holds it, and a later
// External then gets a fresh one. The lock covers both the look-up and the creation, so two
// threads cannot each make a driver.
std::shared_ptr<External::Driver> sharedDriver() {
  static std::mutex mutex;
  static std::weak_ptr<External::Driver> shared;
  std::lock_guard lock(mutex);
  std::shared_ptr<External::Driver> driver = shared.lock();
  if (!driver) {
    driver = std::make_shared<External::Driver>();
    shared = driver;
  }
  return driver;
}

// A missing key and a missing value both give "", which InitializeLoadCell reports as no driver
// configured.
std::string configuredDriverFile() {
  const auto key = tavlo::SettingsStore::openUserThenMachine(kLoadCellSettingsKey);
  return key ? key->text("DriverLibrary").value_or("") : "";
}

// A number that goes to the driver as one byte; beyond 0 to 255 it overflows (6).
uint8_t asByte(int16_t value) {
  return tavlo::Variant(value).toByte();
}

// Tells the user that the driver did not start, after the call that found it has returned: the
// box is posted to the event loop, so no program waits on it and no loop runs inside the call.
void postDriverFailureBox(const std::string& file) {
  const std::string text =
      "The instruNet driver cannot be loaded. iNet32 may not be installed.\n\nThe driver library "
      "is named by the setting " +
      tavlo::SettingsStore::describeForPeople(kLoadCellSettingsKey, "DriverLibrary") + " (now \"" +
      file + "\").";
  // Holds its own copy of the text, because it usually runs after this function has returned.
  auto show = [text] {
    tavlo::uiServices()->messageBox(text, "Load cell", tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::Exclamation);
  };
  // Without an application object there is no event loop to post to, so the box is shown at once.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
  else
    show();
}

struct Field {
  int32_t page;
  int32_t field;
};

}  // namespace

External::External(DriverFile driverFile)
    : driverFile_(std::move(driverFile)), driver_(sharedDriver()) {
  // Only the function is stored here. It is asked at each load, so a changed setting takes effect
  // the next time the driver is loaded.
  if (!driverFile_) driverFile_ = configuredDriverFile;
  logMessage(LogLevel::DEVELOPER, "Initializing External subsystem");
}

External::~External() = default;

// Loads the driver if needed, then writes the channel's settings. Standard exceptions end in the
// log and give false, so a script has to look at the result.
bool External::InitializeLoadCell(int16_t deviceNumber, int16_t channelNumber, float offsetFactor,
                                  float scaleFactor, double integralTimeInSeconds) {
  try {
    // The numbers are converted before the driver is touched: a device of 300 fails here and loads
    // nothing.
    const uint8_t device = asByte(deviceNumber);
    const uint8_t channel = asByte(channelNumber);
    const float integralTime = tavlo::Variant(integralTimeInSeconds).toSingle();
    // A running driver is reused, so setting up a second channel only writes that channel's
    // fields.
    if (!driver_->loaded) {
      // Lets go of a library left behind when an earlier attempt broke off between the load and
      // the successful start.
      driver_->release();
      const std::string file = driverFile_();
      if (file.empty())
        throw std::runtime_error(
            "no load-cell driver is configured (" +
            tavlo::SettingsStore::describeForPeople(kLoadCellSettingsKey, "DriverLibrary") + ")");
      driver_->library = LoadCellDriverLibrary::load(file);
      const int32_t started = driver_->library->loadDriver();
      if (started != 0) {
        // release() closes only a driver marked as loaded, and this one is not yet, so the failed
        // start is closed explicitly.
        driver_->library->closeDriver();
        driver_->release();
        postDriverFailureBox(file);
        throw std::runtime_error("the load-cell driver " + file + " failed to start (" +
                                 std::to_string(started) + ")");
      }
      driver_->loaded = true;
    }
    struct Setting {
      Field where;
      float value;
    };
    // Written from top to bottom, with the caller's offset and scale last. The entry {{-4, 1},
    // 350} puts 350 into field 1 of page -4.
    const std::array<Setting, 15> settings = {{
        {{-3, 1}, 16},
        {{-3, 5}, 4},
        {{-3, 2}, 5},
        {{-3, 3}, 1},
        {{-3, 4}, integralTime},
        {{-4, 1}, 350},
        {{-4, 5}, 45.3592f},
        {{-4, 2}, 5000},
        {{-4, 6}, 0},
        {{-4, 3}, 4.5f},
        {{-4, 7}, 0.0000441f},
        {{-4, 4}, 0},
        {{-4, 8}, 0.32f},
        {{-20, 6}, offsetFactor},
        {{-20, 5}, scaleFactor},
    }};
    for (const Setting& s : settings) {
      const int32_t result = driver_->library->setFieldValue(kNetwork, device, kModule, channel,
                                                             s.where.page, s.where.field, s.value);
      // The first refusal ends the set-up. Fields written before it keep their new values and the
      // driver stays loaded, so another attempt starts again at the top of the table.
      if (result != 0)
        throw std::runtime_error("the driver refused field " + std::to_string(s.where.field) +
                                 " of page " + std::to_string(s.where.page) + " (" +
                                 std::to_string(result) + ")");
    }
    return true;
  } catch (const std::exception& failure) {
    logMessage(LogLevel::DEVELOPER, "Load cell: " + tavlo::descriptionOf(failure));
    logMessage(LogLevel::Error, "Failed to initialize loadcell.");
    return false;
  }
}

// Every failure handled here returns 0, the same as a true reading of 0; only the log tells them
// apart.
float External::GetLoadCellReading(int16_t deviceNumber, int16_t channelNumber) {
  // Made outside the try block so that the handler can name the channel too.
  const std::string channelText = std::to_string(channelNumber);
  try {
    // Reading never loads the driver; InitializeLoadCell must have succeeded in starting it
    // before.
    if (!driver_->loaded) throw std::runtime_error("the load-cell driver is not loaded");
    const uint8_t device = asByte(deviceNumber);
    const uint8_t channel = asByte(channelNumber);
    int32_t address = 0;
    // The address is fetched anew for each reading, so none is kept that a release of the driver
    // could make stale.
    if (driver_->library->loadChannelAddress(kNetwork, device, kModule, channel, address) != 0) {
      logMessage(LogLevel::Error, "Failed to open channel " + channelText);
      return 0;
    }
    int32_t errorCode = 0;
    const float value = driver_->library->getField(address, -6, 1, errorCode);
    // The value counts only when the driver has left the error code at 0.
    if (errorCode != 0) {
      logMessage(LogLevel::Error, "Failed to read from channel " + channelText);
      return 0;
    }
    return value;
  } catch (const std::exception& failure) {
    logMessage(LogLevel::DEVELOPER, "Load cell: " + tavlo::descriptionOf(failure));
    logMessage(LogLevel::Error, "Failed to read from channel " + channelText);
    return 0;
  }
}

// Closes the driver for every External that shares it. Readings then give 0 until
// InitializeLoadCell loads it again.
void External::FinalizeLoadCell() {
  driver_->release();
}

const tavlo::ClassInfo& External::classInfo() const {
  static const tavlo::ClassInfo info =
      ScriptClassBinder<External>("External")
          .method("InitializeLoadCell", &External::InitializeLoadCell)
          .method("GetLoadCellReading", &External::GetLoadCellReading)
          .method("FinalizeLoadCell", &External::FinalizeLoadCell)
          .build();
  return info;
}

}  // namespace korrin
