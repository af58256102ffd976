// The host object's IDRIComm members: argument and port checks around one link operation each.
#include "engine/dri_host.h"

#include <new>

#include "engine/dri_exception.h"
#include "engine/dri_motor.h"
#include "engine/engine_boundary.h"
#include "engine/engine_log.h"

namespace dri {
namespace {

// Exposes one CMotorLink as the host object's members. Most operations run their body through this
// helper, which hands it to guardMember tagged as IDRIComm, and throw CDRIException from inside it
// when a check fails. Operations that need the line check for an open port before they use the
// link, while plain settings are passed straight through. The link is shared with the motor
// objects from getMotor, so its port and settings are common to the host and its motors.
template <class Body>
decltype(auto) member(Body&& body) {
  return guardMember(EngineInterface::IDRIComm, std::forward<Body>(body));
}

// Each call builds a new host with its own link, whichever of the two registered names it serves.
std::shared_ptr<EngineObject> makeHost() {
  return std::make_shared<DRIHost>();
}

const EngineClassRegistration kHostRegistration("DRIEngine.DRIHost", makeHost);
const EngineClassRegistration kHostVersionRegistration("DRIEngine.DRIHost.1", makeHost);

}  // namespace

DRIHost::DRIHost(CMotorLink::PortOpener opener, CMotorLink::Sleeper sleeper)
    : link_(std::make_shared<CMotorLink>(std::move(opener), std::move(sleeper))) {}

// Motor objects are given the same shared link, so releasing the host's reference need not destroy
// it. The explicit close ends the connection with the host even if motors remain.
DRIHost::~DRIHost() {
  link_->close();
}

void DRIHost::requireOpenPort() const {
  if (!link_->isOpen()) throw CDRIException(EngineCode::PortNotOpen);
}

// The bounds are inclusive: with 3 motors, lowest 0 accepts 0 to 3 and lowest 1 accepts 1 to 3.
// With no motors, lowest 1 refuses every address.
void DRIHost::checkMotorInRange(int32_t motor, int32_t lowest) const {
  if (motor < lowest || motor > link_->motorCount()) throw CDRIException(EngineCode::InvalidData);
}

void DRIHost::writeUnaddressed(std::string_view data, FrameKind kind) {
  // The data goes out with -1 in place of an address, so a pending address has to be sent first,
  // as an empty text frame to the default motor. Reversing the two sends would put the data ahead
  // of it.
  if (link_->addressPending()) link_->sendFrame(link_->defaultMotor(), "", FrameKind::Text);
  link_->sendFrame(-1, data, kind);
}

// Stores the new value first and then has an open link set its timeouts again from the current
// read timeout. On a closed port the value is only stored.
template <class Store>
void DRIHost::setTimeoutSetting(Store&& store) {
  member([&] {
    store();
    if (link_->isOpen()) link_->setTimeouts(link_->readTimeout());
  });
}

void DRIHost::openPort(NullableText portName) {
  member([&] {
    if (!portName) throw CDRIException(EngineCode::InvalidData);
    link_->setPortName(std::string(*portName));
    link_->open();
  });
}

void DRIHost::closePort() {
  link_->close();
}

intptr_t DRIHost::portHandle() {
  return link_->portHandle();
}

void DRIHost::clearBuffer() {
  member([&] { link_->clearBuffer(); });
}

int32_t DRIHost::bytesAvailable() {
  return member([&] {
    requireOpenPort();
    return static_cast<int32_t>(link_->bytesAvailable());
  });
}

void DRIHost::writeCommand(NullableText command) {
  member([&] {
    requireOpenPort();
    // A longer command is cut, not refused: of 300 characters the first 255 are sent. A null
    // command sends nothing.
    if (command) writeUnaddressed(command->substr(0, 255), FrameKind::Text);
  });
}

void DRIHost::writeString(NullableText data) {
  member([&] {
    requireOpenPort();
    if (!data) return;
    // Unlike writeCommand, this refuses oversized data whole: 255 bytes pass, 256 throw and
    // nothing is sent.
    if (data->size() >= 256) throw CDRIException(EngineCode::InvalidData);
    writeUnaddressed(*data, FrameKind::Raw);
  });
}

std::string DRIHost::readResponse() {
  return member([&] {
    requireOpenPort();
    return link_->readReply(255, true);
  });
}

std::string DRIHost::readString(int32_t noOfBytes) {
  return member([&] {
    // Checked before the port, so a bad count gives InvalidData even when the port is closed. It
    // also keeps a negative count from becoming a huge size_t below.
    if (noOfBytes < 0 || noOfBytes > 255) throw CDRIException(EngineCode::InvalidData);
    requireOpenPort();
    return link_->readExact(static_cast<size_t>(noOfBytes));
  });
}

void DRIHost::establishChain() {
  member([&] {
    requireOpenPort();
    link_->establishChain();
  });
}

int32_t DRIHost::addressMotorChain() {
  return member([&] {
    requireOpenPort();
    link_->addressMotorChain();
    // Read after the addressing call, so the count returned is the one the link holds once
    // addressing is done.
    return link_->motorCount();
  });
}

void DRIHost::wait(int32_t milliseconds) {
  // Zero and negative times return at once.
  if (milliseconds > 0) link_->sleep(std::chrono::milliseconds(milliseconds));
}

int32_t DRIHost::defaultMotor() {
  return link_->defaultMotor();
}

void DRIHost::setDefaultMotor(int32_t address) {
  member([&] {
    requireOpenPort();
    link_->setDefaultMotor(address);
  });
}

bool DRIHost::echo() {
  return link_->echoMode();
}

void DRIHost::setEcho(bool on) {
  member([&] {
    requireOpenPort();
    link_->setEcho(on);
  });
}

enum_parity DRIHost::parity() {
  return static_cast<enum_parity>(link_->parity());
}

void DRIHost::setParity(enum_parity parity) {
  link_->setParity(parity);
}

int32_t DRIHost::baudRate() {
  return link_->lineRate();
}

void DRIHost::setBaudRate(int32_t rate) {
  member([&] { link_->changeBaudRate(rate); });
}

int32_t DRIHost::timeout() {
  return link_->readTimeout();
}

void DRIHost::setTimeout(int32_t milliseconds) {
  link_->setReadTimeout(milliseconds);
}

int32_t DRIHost::charDelay() {
  return link_->charDelay();
}

void DRIHost::setCharDelay(int32_t) {}

std::string DRIHost::portName() {
  return link_->portName();
}

std::string DRIHost::getResponseOf(NullableText command) {
  return member([&] {
    requireOpenPort();
    // A reply is expected here, so a null command is an error, whereas writeCmd quietly ignores
    // one.
    if (!command) throw CDRIException(EngineCode::InvalidData);
    return link_->sendCommandGetReply(*command, -1, true);
  });
}

std::shared_ptr<IDRIMotor> DRIHost::getMotor(int32_t address) {
  return member([&]() -> std::shared_ptr<IDRIMotor> {
    requireOpenPort();
    checkMotorInRange(address, 0);
    // A failed allocation is turned into the engine's own code, so the caller gets OutOfMemory
    // from the code table.
    try {
      return std::make_shared<DRIMotor>(address, link_);
    } catch (const std::bad_alloc&) {
      throw CDRIException(EngineCode::OutOfMemory);
    }
  });
}

int32_t DRIHost::maxMotors() {
  return link_->maxMotors();
}

void DRIHost::setMaxMotors(int32_t count) {
  member([&] { link_->setMaxMotors(count); });
}

void DRIHost::download(int32_t motor, NullableText fileName) {
  member([&] {
    requireOpenPort();
    // Address 0 is accepted here, while upload and clearEEPROM start at 1.
    checkMotorInRange(motor, 0);
    if (!fileName) throw CDRIException(EngineCode::InvalidData);
    link_->download(motor, std::string(*fileName));
  });
}

void DRIHost::upload(int32_t motor, NullableText fileName) {
  member([&] {
    requireOpenPort();
    checkMotorInRange(motor, 1);
    if (!fileName) throw CDRIException(EngineCode::InvalidData);
    link_->upload(motor, std::string(*fileName), false);
  });
}

void DRIHost::forceUpload(int32_t motor, NullableText fileName) {
  // The same request as upload: a motor whose checksum failed is refused through both.
  upload(motor, fileName);
}

int32_t DRIHost::isRS485() {
  return link_->isRS485() ? 1 : 0;
}

void DRIHost::setIsRS485(int32_t value) {
  // Only exactly 1 switches the mode on; any other value, including -1 or 2, switches it off.
  link_->setRS485(value == 1);
}

void DRIHost::clearEEPROM(int32_t motor) {
  member([&] {
    requireOpenPort();
    checkMotorInRange(motor, 1);
    // Clearing works by downloading an empty program, so the EEPROM is tested first and a motor
    // without one is reported before any download starts.
    if (!link_->testEeprom(motor)) throw CDRIException(EngineCode::NoEeprom);
    link_->downloadEmptyProgram(motor);
  });
}

void DRIHost::initializeNotification(DownloadNotification notification) {
  link_->setNotification(std::move(notification));
}

void DRIHost::writeCmd(NullableText command) {
  member([&] {
    requireOpenPort();
    if (command) link_->sendCommand(*command, -1, true);
  });
}

void DRIHost::initRS485(int32_t noOfMotors, int32_t motorChannel) {
  member([&] {
    requireOpenPort();
    link_->initRS485(noOfMotors, motorChannel);
  });
}

int32_t DRIHost::txMaxRetry() {
  return link_->txMaxRetry();
}

void DRIHost::setTxMaxRetry(int32_t count) {
  link_->setTxMaxRetry(count);
}

int32_t DRIHost::txTimeoutMul() {
  return link_->txTimeoutMul();
}

void DRIHost::setTxTimeoutMul(int32_t milliseconds) {
  setTimeoutSetting([&] { link_->setTxTimeoutMul(milliseconds); });
}

int32_t DRIHost::txTimeoutConst() {
  return link_->txTimeoutConst();
}

void DRIHost::setTxTimeoutConst(int32_t milliseconds) {
  setTimeoutSetting([&] { link_->setTxTimeoutConst(milliseconds); });
}

int32_t DRIHost::logFlags() {
  return static_cast<int32_t>(EngineLog::instance().flags());
}

void DRIHost::setLogFlags(int32_t flags) {
  // The log is reached through EngineLog::instance(), not the link, so this setting is not tied to
  // one host. The cast keeps the bit pattern: -1 sets all 32 flags.
  EngineLog::instance().setFlags(static_cast<uint32_t>(flags));
}

std::string DRIHost::logFileName() {
  return EngineLog::instance().fileName();
}

void DRIHost::setLogFileName(std::string_view name) {
  EngineLog::instance().setFileName(std::string(name));
}

int32_t DRIHost::echoTimeoutMul() {
  return link_->echoTimeoutMul();
}

void DRIHost::setEchoTimeoutMul(int32_t milliseconds) {
  setTimeoutSetting([&] { link_->setEchoTimeoutMul(milliseconds); });
}

int32_t DRIHost::echoTimeoutConst() {
  return link_->echoTimeoutConst();
}

void DRIHost::setEchoTimeoutConst(int32_t milliseconds) {
  setTimeoutSetting([&] { link_->setEchoTimeoutConst(milliseconds); });
}

}  // namespace dri
