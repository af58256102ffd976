// The one-motor object: command lines of the motor language over the host's link.
#include "engine/dri_motor.h"

#include <limits>

#include "engine/dri_exception.h"
#include "engine/engine_boundary.h"
#include "engine/reply_numbers.h"

namespace dri {
namespace {

// Turns each member call into text lines for a motor and, for numeric reads, parses the reply. A
// member's first line goes through sendFirst or askFirst, which choose the addressing; later lines
// go through sendNext or askNext, which rely on the motor just addressed and so must follow
// directly. Members that need a reply first reject address 0, the object for all motors. Version
// and sample rate are kept after they are first read.
template <class Body>
decltype(auto) member(Body&& body) {
  return guardMember(EngineInterface::IDRIMotor, std::forward<Body>(body));
}

}  // namespace

DRIMotor::DRIMotor(int32_t address, std::shared_ptr<CMotorLink> link)
    : address_(address), link_(std::move(link)) {}

void DRIMotor::requireOneMotor() const {
  if (address_ == 0) throw CDRIException(EngineCode::MoreThanOneMotor);
}

void DRIMotor::sendFirst(std::string_view command) {
  // The default is looked up on every call, so a changed default affects existing objects from
  // their next line. With default 1, motor 1 passes -1 and true, while motor 2 passes 2 and false.
  if (address_ == link_->defaultMotor())
    link_->sendCommand(command, -1, true);
  else
    link_->sendCommand(command, address_, false);
}

std::string DRIMotor::askFirst(std::string_view command) {
  if (address_ == link_->defaultMotor()) return link_->sendCommandGetReply(command, -1, true);
  return link_->sendCommandGetReply(command, address_, false);
}

void DRIMotor::sendNext(std::string_view command) {
  link_->sendCommand(command, -1, false);
}

std::string DRIMotor::askNext(std::string_view command) {
  return link_->sendCommandGetReply(command, -1, false);
}

// Copies the register into the motor's variable a and reports that: p() sends "a=P", then "Ra".
// The previous value of a in the motor is overwritten.
int32_t DRIMotor::readThroughVariableA(std::string_view registerName) {
  requireOneMotor();
  sendFirst("a=" + std::string(registerName));
  return replyInteger(askNext("Ra"));
}

int32_t DRIMotor::getPosition() {
  return member([&] {
    requireOneMotor();
    return replyInteger(askFirst("RP"));
  });
}

int32_t DRIMotor::p() {
  return member([&] { return readThroughVariableA("P"); });
}

void DRIMotor::setP(int32_t value) {
  member([&] { sendFirst("P=" + std::to_string(value)); });
}

int32_t DRIMotor::v() {
  return member([&] { return readThroughVariableA("V"); });
}

void DRIMotor::setV(int32_t value) {
  member([&] { sendFirst("V=" + std::to_string(value)); });
}

int32_t DRIMotor::a() {
  return member([&] { return readThroughVariableA("A"); });
}

void DRIMotor::setA(int32_t value) {
  member([&] {
    // Refused before anything is sent. Zero passes here, whereas goTo needs at least 1.
    if (value < 0) throw CDRIException(EngineCode::InvalidData);
    sendFirst("A=" + std::to_string(value));
  });
}

int32_t DRIMotor::getSpeed() {
  return member([&] {
    requireOneMotor();
    return replyInteger(askFirst("RV"));
  });
}

int32_t DRIMotor::getAcceleration() {
  return member([&] {
    requireOneMotor();
    return replyInteger(askFirst("RA"));
  });
}

void DRIMotor::go() {
  member([&] { sendFirst("G"); });
}

void DRIMotor::writeCommand(NullableText command) {
  member([&] {
    // A null command does nothing; getResponseOf must return a reply and so rejects null instead.
    if (command) sendFirst(*command);
  });
}

std::string DRIMotor::getResponseOf(NullableText command) {
  return member([&] {
    requireOneMotor();
    if (!command) throw CDRIException(EngineCode::InvalidData);
    return askFirst(*command);
  });
}

void DRIMotor::setPositionMode() {
  member([&] { sendFirst("MP"); });
}

void DRIMotor::setVelocityMode() {
  member([&] { sendFirst("MV"); });
}

void DRIMotor::readRate() {
  // "rate/version": the rate number gives the sample rate 100000000 / number.
  const std::string reply = askFirst("RSP");
  const size_t slash = reply.find('/');
  // A view into reply, which must stay unchanged until leadingDecimal has read it.
  const std::string_view ratePart = slash == std::string::npos
                                        ? std::string_view(reply)
                                        : std::string_view(reply).substr(0, slash);
  // "24576/440C" gives version "440C" and a rate of 1e8 / 24576, about 4069. Without a slash the
  // whole reply serves as both parts.
  version_ = slash == std::string::npos ? reply : reply.substr(slash + 1);
  const double number = leadingDecimal(ratePart);
  // Infinity avoids dividing by zero and, unlike 0.0, counts as already read in sampleRate().
  sampleRate_ = number == 0.0 ? std::numeric_limits<double>::infinity() : 1e8 / number;
}

std::string DRIMotor::version() {
  return member([&] {
    requireOneMotor();
    // Empty means not read yet, so a reply with nothing after the slash is asked for again next
    // time.
    if (version_.empty()) readRate();
    return version_;
  });
}

double DRIMotor::sampleRate() {
  return member([&] {
    requireOneMotor();
    if (sampleRate_ == 0.0) readRate();
    return sampleRate_;
  });
}

void DRIMotor::waitForStop() {
  member([&] {
    requireOneMotor();
    // The motor answers 1 while its trajectory runs and 0 once it has ended; each exchange is
    // bounded by the read time-out.
    std::string reply = askFirst("RBt");
    // Blocks for as long as the motor answers 1; an empty or other reply ends the wait with
    // InvalidData.
    for (;;) {
      if (reply.starts_with('0')) return;
      if (!reply.starts_with('1')) throw CDRIException(EngineCode::InvalidData);
      reply = askFirst("RBt");
    }
  });
}

void DRIMotor::stop(int32_t decelerate) {
  member([&] { sendFirst(decelerate != 0 ? "X" : "S"); });
}

void DRIMotor::goTo(int32_t position, int32_t velocity, int32_t acceleration) {
  member([&] {
    // Checked before the first line, so a refused call leaves the motor's mode and targets as they
    // were.
    if (velocity < 1 || acceleration < 1) throw CDRIException(EngineCode::InvalidData);
    // Only this line chooses the addressing; the rest follow to the same motor, with G last so
    // that the move starts with the new values.
    sendFirst("MP");
    sendNext("P=" + std::to_string(position));
    sendNext("V=" + std::to_string(velocity));
    sendNext("A=" + std::to_string(acceleration));
    sendNext("G");
  });
}

void DRIMotor::download(NullableText fileName) {
  member([&] {
    if (!fileName) throw CDRIException(EngineCode::InvalidData);
    // Address 0 is accepted here, unlike in upload.
    link_->download(address_, std::string(*fileName));
  });
}

void DRIMotor::upload(NullableText fileName) {
  member([&] {
    requireOneMotor();
    if (!fileName) throw CDRIException(EngineCode::InvalidData);
    link_->upload(address_, std::string(*fileName), false);
  });
}

}  // namespace dri
