// IIOData: the external digital I/O module as scripts, the I/O windows and the script commands
// reach it, implemented by the real module and by its simulation of virtual mode. Points are
// addressed by their position in load order (1 = the first point of that type).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class IIOData : public tavlo::Dispatch {
 public:
  virtual bool externalDeviceFound() const = 0;
  virtual void setExternalDeviceFound(bool value) = 0;
  // The module's settings: IP address and the numbers of 16-point input and output blocks.
  virtual std::string ioIP() const = 0;
  virtual void setIoIP(const std::string& value) = 0;
  virtual int16_t ioInBlocks() const = 0;
  virtual void setIoInBlocks(int16_t value) = 0;
  virtual int16_t ioOutBlocks() const = 0;
  virtual void setIoOutBlocks(int16_t value) = 0;
  // A copy of the type names by IOTypes value: "", "Digital Input", "Digital Output".
  virtual std::array<std::string, 3> ioTypeNames() const = 0;
  // The live collection of inputs (1) or outputs (2); null for any other type.
  virtual std::shared_ptr<tavlo::Collection> ios(int16_t ioType) const = 0;
  virtual bool getInputState(int16_t inputNumber) = 0;
  virtual bool getOutputState(int16_t outputNumber) = 0;
  virtual void setOutputState(int16_t outputNumber, bool state) = 0;
  // The position of the first point named exactly label; else INVALID_ARGUMENTS.
  virtual int16_t getOutputLabelIndex(const std::string& label) const = 0;
  virtual int16_t getInputLabelIndex(const std::string& label) const = 0;
  // Reload the points from table IO, and rewrite the table from them.
  virtual void loadIOs() = 0;
  virtual void saveIOs() = 0;

 protected:
  // The member table every implementation publishes under its own class name: the seventeen
  // members in their slot order, every argument by reference.
  static tavlo::ClassInfo buildMemberTable(std::string className);

 private:
  tavlo::Variant scriptIoTypeNames() const;
  std::shared_ptr<tavlo::Collection> scriptIos(int16_t& ioType) const { return ios(ioType); }
  bool scriptGetInputState(int16_t& inputNumber) { return getInputState(inputNumber); }
  bool scriptGetOutputState(int16_t& outputNumber) { return getOutputState(outputNumber); }
  void scriptSetOutputState(int16_t& outputNumber, bool& state) {
    setOutputState(outputNumber, state);
  }
  int16_t scriptGetOutputLabelIndex(std::string& label) const { return getOutputLabelIndex(label); }
  int16_t scriptGetInputLabelIndex(std::string& label) const { return getInputLabelIndex(label); }
  void scriptSetExternalDeviceFound(bool& value) { setExternalDeviceFound(value); }
  void scriptSetIoIP(std::string& value) { setIoIP(value); }
  void scriptSetIoInBlocks(int16_t& value) { setIoInBlocks(value); }
  void scriptSetIoOutBlocks(int16_t& value) { setIoOutBlocks(value); }
};

}  // namespace korrin
