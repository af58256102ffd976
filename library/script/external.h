// External: the load cell on the data-acquisition network, read through the network's driver
// library (load_cell_driver.h) that the setting "DriverLibrary" of
// "SOFTWARE\Marrek\korrin\LoadCell" names. Script object "-external.". The driver is loaded once
// and stays loaded for every External of the process until FinalizeLoadCell (or until the last
// External goes). Every failure is logged and answered with False or 0; none reaches the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

inline constexpr const char* kLoadCellSettingsKey = "SOFTWARE\\Marrek\\korrin\\LoadCell";

class External final : public tavlo::Dispatch {
 public:
  // The driver library file to load; empty when none is configured.
  using DriverFile = std::function<std::string()>;

  // Logs "Initializing External subsystem". Without a DriverFile the setting names the file.
  explicit External(DriverFile driverFile = {});
  ~External() override;
  External(const External&) = delete;
  External& operator=(const External&) = delete;

  // Loads the driver when it is not loaded, then sets the channel's fifteen fields (network 1,
  // module 1). False, with "Failed to initialize loadcell." logged, when no driver is configured
  // or it cannot be loaded, when the driver reports a failed start (then a message box follows
  // once the call has returned, and the driver is released) or a field write reports an error.
  bool InitializeLoadCell(int16_t deviceNumber, int16_t channelNumber, float offsetFactor,
                          float scaleFactor, double integralTimeInSeconds);
  // The channel's reading (page -6, field 1); 0 when the address or the read fails (logged).
  float GetLoadCellReading(int16_t deviceNumber, int16_t channelNumber);
  // Closes the driver and unloads it; the next InitializeLoadCell loads it again.
  void FinalizeLoadCell();

  const tavlo::ClassInfo& classInfo() const override;

  struct Driver;

 private:
  DriverFile driverFile_;
  std::shared_ptr<Driver> driver_;
};

}  // namespace korrin
