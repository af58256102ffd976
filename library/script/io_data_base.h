// IODataBase: what the real I/O module and its simulation share: the points of table IO, the
// module settings (address and block counts) and the found flag as written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "library/script/io_data.h"
#include "library/script/io_table.h"

namespace korrin {

class IODataBase : public IIOData {
 public:
  // Logs "Terminating ioData" (DEVELOPER).
  ~IODataBase() override;
  IODataBase(const IODataBase&) = delete;
  IODataBase& operator=(const IODataBase&) = delete;

  // The value last written (false until then).
  bool externalDeviceFound() const override { return deviceFound_; }
  void setExternalDeviceFound(bool value) override { deviceFound_ = value; }
  // Stored as given (the trimming applies only to the configured value read at creation).
  std::string ioIP() const override { return ip_; }
  void setIoIP(const std::string& value) override { ip_ = value; }
  int16_t ioInBlocks() const override { return inBlocks_; }
  void setIoInBlocks(int16_t value) override { inBlocks_ = value; }
  int16_t ioOutBlocks() const override { return outBlocks_; }
  void setIoOutBlocks(int16_t value) override { outBlocks_ = value; }
  std::array<std::string, 3> ioTypeNames() const override { return IOPointTable::typeNames(); }
  std::shared_ptr<tavlo::Collection> ios(int16_t ioType) const override {
    return points_.ofType(ioType);
  }
  int16_t getOutputLabelIndex(const std::string& label) const override;
  int16_t getInputLabelIndex(const std::string& label) const override;
  // New point objects (every state false again); failures are logged.
  void loadIOs() override;
  // Failures are logged; the table stays as it was.
  void saveIOs() override;
  // saveIOs that tells why the table was not rewritten: the failure's description after the
  // same log line, none when it was.
  std::optional<std::string> saveIOsReporting();

 protected:
  IODataBase() = default;
  // The creation's common part: loads the points, then reads the module settings of the
  // configuration (a setting that is no number fails the creation with 13).
  void loadPointsAndSettings();
  const IOPointTable& points() const { return points_; }

 private:
  IOPointTable points_;
  bool deviceFound_ = false;
  std::string ip_;
  int16_t inBlocks_ = 0;
  int16_t outBlocks_ = 0;
};

}  // namespace korrin
