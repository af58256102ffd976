// Configuration: what the settings database says about the installation, held in memory. A
// cache of the key/value settings of table Config (read once, written through), the slide
// catalogue, the motor records, the simulated-input rules and the serial port names, with the
// values derived from them and the configChanged event that open windows listen to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "library/foundation/event.h"
#include "platform/collection.h"
#include "platform/dispatch.h"
#include "platform/text_case.h"

namespace korrin {

class Database;
class MotorData;
class SimulationData;
class SlideData;

class Configuration : public tavlo::Dispatch {
 public:
  // Loads slides, motors, settings and simulated inputs through the database's connection. A
  // loader that fails logs it; the object always comes into being.
  explicit Configuration(std::shared_ptr<Database> database);
  ~Configuration() override;
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // Reads slides, motors and settings again, dropping unsaved edits; simulated inputs stay.
  void reload();

  // Writes the value to the key's Config row (inserting it when no row has the key) and then
  // keeps it in the cache. A failed write is logged and leaves the cache as it was.
  void storeConfigValue(const std::string& name, const std::string& value);
  // storeConfigValue that tells why it did not write: the failure's description after the same
  // log line, none when the value was stored.
  std::optional<std::string> storeConfigValueReporting(const std::string& name,
                                                       const std::string& value);
  // The cached value of the key (letter case ignored), also when empty; else defaultValue.
  std::string getConfigValue(const std::string& key, const std::string& defaultValue = {}) const;
  // Deletes the key's Config row and drops it from the cache; a key the cache lacks does nothing.
  void removeConfigValue(const std::string& key);

  // Pitch and motor type of the slide of motor 1 (9 without motors, 91 without a slide).
  double MOTOR_X_PITCH() const;
  int16_t MOTOR_X_TYPE() const;

  // Writes the eight motor records, passes their names to the connected motors (which then
  // read their type again) and raises configChanged("config") when asked to.
  void saveData(bool alsoRaisEvent);
  void raiseConfigChangedEvent(const std::string& source);

  const std::shared_ptr<tavlo::Collection>& slidesData() const { return slidesData_; }
  const std::shared_ptr<tavlo::Collection>& distinctSlidesData() const {
    return distinctSlidesData_;
  }
  const std::shared_ptr<tavlo::Collection>& motorsData() const { return motorsData_; }
  const std::shared_ptr<tavlo::Collection>& simulationDataCollection() const {
    return simulationDataCollection_;
  }
  // The record of that motor key, or null.
  std::shared_ptr<SimulationData> getSimulationData(int16_t motorKey) const;
  // The slide fitted to the motor record at that position (from 1): a position beyond the
  // records fails with the collection's error (9), a record without a slide with object
  // variable not set (91).
  std::shared_ptr<SlideData> slideOfMotor(int32_t position) const;
  const std::shared_ptr<tavlo::Collection>& availablePorts() const { return availablePorts_; }

  // "port"; empty when unset.
  std::string portName() const { return getConfigValue("port"); }
  void setPortName(const std::string& value) { storeConfigValue("port", value); }
  // "unit" as a whole number (Units); absent or not a number fails with 13, too large with 6.
  int16_t unit() const;
  void setUnit(int16_t value) { storeConfigValue("unit", std::to_string(value)); }
  int32_t cycleCount() const;
  void setCycleCount(int32_t value) { storeConfigValue("cycleCount", std::to_string(value)); }
  // The grid step of the display unit: 1 for mm, 0.1 for Inch, 100 for dvu, else 0.
  double gridIncrement() const;

  // Raised with its source ("config", "dataset", "main", "bcd"); listeners run before
  // raiseConfigChangedEvent returns and may call back into the object.
  Event<const std::string&> configChanged;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void loadSlideData();
  void loadMotorData();
  void loadConfigData();
  void loadSimulationData();
  void saveMotorData(const MotorData& record);

  std::shared_ptr<Database> database_;
  std::shared_ptr<tavlo::Collection> slidesData_ = tavlo::Collection::create();
  std::shared_ptr<tavlo::Collection> distinctSlidesData_ = tavlo::Collection::create();
  std::shared_ptr<tavlo::Collection> motorsData_ = tavlo::Collection::create();
  std::unordered_map<std::string, std::string, tavlo::NoCaseHash, tavlo::NoCaseEqual> values_;
  std::shared_ptr<tavlo::Collection> availablePorts_ = tavlo::Collection::create();
  std::shared_ptr<tavlo::Collection> simulationDataCollection_ = tavlo::Collection::create();
};

}  // namespace korrin
