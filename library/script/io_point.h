// IO: one point of the external digital I/O (key, number, name, type, state), and IOTypes, the
// two kinds of point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/foundation/no_value.h"
#include "platform/dispatch.h"

namespace korrin {

namespace IOTypes {
enum : int16_t {
  DIGITAL_INPUT = 1,
  DIGITAL_OUTPUT = 2,
};
}  // namespace IOTypes

class IO final : public tavlo::Dispatch {
 public:
  static std::shared_ptr<IO> create() { return std::make_shared<IO>(); }

  // Every property is stored as given; a new point has the key NO_VALUE and the state false.
  int16_t key() const { return key_; }
  void setKey(int16_t value) { key_ = value; }
  int16_t number() const { return number_; }
  void setNumber(int16_t value) { number_ = value; }
  std::string name() const { return name_; }
  void setName(const std::string& value) { name_ = value; }
  int16_t ioType() const { return ioType_; }
  void setIoType(int16_t value) { ioType_ = value; }
  bool state() const { return state_; }
  void setState(bool value) { state_ = value; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int16_t key_ = NO_VALUE;
  int16_t number_ = 0;
  std::string name_;
  int16_t ioType_ = 0;
  bool state_ = false;
};

}  // namespace korrin
