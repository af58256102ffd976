// IODataSimulation: the external digital I/O of virtual mode. The points come from table IO as
// for the real module; their states live in memory: an output keeps what was set (false until
// then), an input keeps the state of its point object, and the module always counts as found.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "library/script/io_data.h"
#include "library/script/io_table.h"

namespace korrin {

class IODataSimulation final : public IIOData {
 public:
  // Loads the points, then reads the module settings of the configuration (a setting that is
  // no number fails the creation with 13).
  IODataSimulation();
  ~IODataSimulation() override;
  IODataSimulation(const IODataSimulation&) = delete;
  IODataSimulation& operator=(const IODataSimulation&) = delete;

  // Always true; a written value is kept but never read back.
  bool externalDeviceFound() const override { return true; }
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
  // The state of the point at that position of its collection; nothing is sent or stored. A
  // position outside the collection fails with the collection's error and changes nothing.
  bool getInputState(int16_t inputNumber) override;
  bool getOutputState(int16_t outputNumber) override;
  void setOutputState(int16_t outputNumber, bool state) override;
  int16_t getOutputLabelIndex(const std::string& label) const override;
  int16_t getInputLabelIndex(const std::string& label) const override;
  // New point objects (every state false again); failures are logged.
  void loadIOs() override;
  // Failures are logged; the table stays as it was.
  void saveIOs() override;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  IOPointTable points_;
  bool deviceFound_ = false;
  std::string ip_;
  int16_t inBlocks_ = 0;
  int16_t outBlocks_ = 0;
};

}  // namespace korrin
