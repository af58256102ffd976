// Communication: the real chain link over the engine's host object.
#include "library/motorlink/communication.h"

#include <algorithm>
#include <string_view>

#include "engine/engine_log.h"
#include "engine/idri_comm.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/foundation/turned_over_logs_limit.h"
#include "library/foundation/user.h"
#include "library/motorlink/motorlink_links.h"
#include "platform/member_table.h"

namespace korrin {
Communication::Communication(std::shared_ptr<dri::IDRIComm> host) {
  logMessage(LogLevel::DEVELOPER, "Initializing korrin.Communication");
  // A host that is handed in is used as it is, and no engine object is created. Otherwise a
  // failure to create one leaves the constructor as an exception.
  host_ = host ? std::move(host) : createEngineHost();
  // The role is read once, at construction; a user who logs in later does not change the engine's
  // logging through this object.
  if (loggedInUserRole() == UserRoles::DEVELOPER) {
    // The engine keeps its turned-over logs to the library's limit; it reads no settings of ours.
    dri::EngineLog::instance().setKeptBytes(turnedOverLogsLimit());
    host_->setLogFileName(libraryFolders().logs + "/mlogs.txt");
    host_->setLogFlags(kDeveloperLogFlags);
  }
}

Communication::~Communication() {
  try {
    logMessage(LogLevel::DEVELOPER, "Terminating korrin.Communication");
    ClosePort();
  } catch (const tavlo::AutomationError& e) {
    // Logging the failure can itself throw, and from inside a handler that exception would leave
    // the destructor, hence the second try.
    try {
      logMessage(LogLevel::Error, e.description());
    } catch (...) {
    }
  } catch (...) {
  }
}

namespace {

// "3X", "0S": the decelerating or abrupt stop of one motor or of all of them.
bool isStopCommand(std::string_view command) {
  // A stop needs at least one digit and the letter, so a bare "X" does not count.
  if (command.size() < 2) return false;
  const char last = command.back();
  if (last != 'X' && last != 'S') return false;
  const std::string_view index = command.substr(0, command.size() - 1);
  // All characters before the letter must be digits: "12X" is a stop, "1RX" is not.
  return std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void Communication::refuseWhileStreaming(const std::string& what) const {
  if (!streaming_) return;
  throw tavlo::AutomationError(ErrorCodes::MOTION_INTERRUPTED,
                               "A coordinated motion is running: " + what + " was not sent.",
                               kErrorSource);
}

int16_t Communication::initMotors(int32_t maxMotors) {
  // The refusal stands outside the try so that its MOTION_INTERRUPTED code reaches the caller;
  // inside, it would be rewritten as "No motors are detected."
  refuseWhileStreaming("the addressing of the chain");
  try {
    // With NO_VALUE the host keeps the maximum it already has.
    if (maxMotors != NO_VALUE) host_->setMaxMotors(maxMotors);
    return static_cast<int16_t>(host_->addressMotorChain());
  } catch (const tavlo::AutomationError& e) {
    throw noMotorsDetected(e);
  }
}

void Communication::forceUpload(int32_t Index, const std::string& fileName) {
  refuseWhileStreaming("the upload of a program");
  host_->forceUpload(Index, fileName);
}

void Communication::download(int32_t Index, const std::string& fileName) {
  refuseWhileStreaming("the download of a program");
  host_->download(Index, fileName);
}

void Communication::OpenPort(const std::string& portName, int32_t baudRate) {
  try {
    host_->setBaudRate(baudRate);  // the port is closed: the engine only keeps the rate
    host_->openPort(portName);
    host_->setTxMaxRetry(kTxMaxRetry);
    host_->setTxTimeoutConst(kTxTimeoutConst);
    host_->setTxTimeoutMul(kTxTimeoutMul);
    // Purged last, so that bytes which arrived while the port was being set up are not taken for
    // the first reply.
    host_->clearBuffer();
  } catch (const tavlo::AutomationError& e) {
    throw openPortFailed(e);
  }
}

void Communication::setBaudRate(int32_t rate) {
  // Checked before the try, so a refusal is not reported as a failed rate change.
  refuseWhileStreaming("the change to " + std::to_string(rate) + " baud");
  try {
    host_->setBaudRate(rate);
    // What was buffered around the switch belongs to the old rate and must not be read as a reply
    // at the new one.
    host_->clearBuffer();
  } catch (const tavlo::AutomationError& e) {
    throw setBaudRateFailed(rate, e);
  }
}

int32_t Communication::baudRate() {
  return host_->baudRate();
}

// Unlike a rate change, closing is not refused while a coordinated motion streams, which lets the
// destructor close the port in that state too.
void Communication::ClosePort() {
  try {
    host_->closePort();
  } catch (const tavlo::AutomationError& e) {
    throw closePortFailed(e);
  }
}

void Communication::clearBuffer() {
  host_->clearBuffer();
}

void Communication::beforeCommand(const std::string& command) {
  // Both refusals come before the purge, so a rejected command leaves the buffers untouched. While
  // streaming, "0S" passes and "1RP" is refused.
  checkCommandText(command);
  if (!isStopCommand(command)) refuseWhileStreaming("the command \"" + command + "\"");
  // Without this purge getResponseOf could return the late reply of an earlier command. It also
  // means that a reply still unread from a previous WriteCommand is lost once the next command is
  // sent.
  host_->clearBuffer();
  if (!isPollingCommand(command) && doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER, "> " + command);
}

void Communication::WriteCommand(const std::string& command) {
  beforeCommand(command);
  host_->writeCmd(command);
}

std::string Communication::getResponseOf(const std::string& command) {
  beforeCommand(command);
  return host_->getResponseOf(command);
}

std::string Communication::ReadResponse() {
  try {
    return host_->readResponse();
  } catch (const tavlo::AutomationError& e) {
    // "No response received!" without a motor address: nothing waiting.
    if (e.helpContext() == 5) return {};
    // Other failures go on unchanged, so an empty string from this method means that nothing was
    // waiting and does not hide a broken link.
    throw;
  }
}

std::string Communication::portName() {
  return host_->portName();
}

std::shared_ptr<dri::IDRIMotor> Communication::getMotor(int32_t Index) {
  return host_->getMotor(Index);
}

const tavlo::ClassInfo& Communication::classInfo() const {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const tavlo::ClassInfo info = communicationClassInfo("Communication");
  return info;
}

}  // namespace korrin
