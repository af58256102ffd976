// Vision: the camera connection, its waits as steps and the reading of replies.
#include "library/script/vision.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/peer_lines.h"
#include "library/foundation/text_file.h"
#include "library/script/script_binding.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"

namespace korrin {
namespace {

using tavlo::MonotonicClock;

// A missing, zero or negative number gives the fallback, so a stored 0 cannot turn a wait into one
// that ends at once.
std::chrono::milliseconds setting(const tavlo::SettingsKey& key, std::string_view name,
                                  std::chrono::milliseconds fallback) {
  const std::optional<int32_t> value = key.number(name);
  return value && *value > 0 ? std::chrono::milliseconds(*value) : fallback;
}

std::string millisecondsText(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

}  // namespace

// Starts from the defaults of Timing and replaces each time on its own, so a key that holds only
// one of the two names leaves the other default in place.
Vision::Timing Vision::Timing::fromSettings() {
  Timing timing;
  if (const auto key = tavlo::SettingsStore::openUserThenMachine(kVisionSettingsKey)) {
    timing.connect = setting(*key, "ConnectTimeout", timing.connect);
    timing.reply = setting(*key, "ReplyTimeout", timing.reply);
  }
  return timing;
}

// ---------------------------------------------------------------------------------------------
// The connect wait: the connection (ended by the socket or the connect timer), then, with a user
// and a password, each login line and any reply to it.

class Vision::ConnectWait final : public tavlo::SteppedWait {
 public:
  ConnectWait(Vision& vision, CameraKind kind, std::string host, int16_t port, std::string user,
              std::string password)
      : vision_(vision),
        kind_(kind),
        host_(std::move(host)),
        port_(port),
        user_(std::move(user)),
        password_(std::move(password)) {}

  // Has a meaning only once the wait has ended; until then it is false.
  bool connected() const { return result_; }

  // Takes the connection over without waiting for its holder: a new connect closes whatever was
  // there, and a wait on the old connection sees this by the changed connection number.
  void start() override {
    vision_.cameraKind_ = kind_;
    vision_.closeConnection();
    vision_.holder_ = this;
    // The longest the phases can take together: the connect time, then at most one reply time each
    // for the greeting, the user line and the password line. With 2000 ms for both times this
    // gives 8000 ms.
    vision_.heldUntil_ =
        MonotonicClock::now() + vision_.timing_.connect + 3 * vision_.timing_.reply;
    // Noted before the socket starts, so a greeting that comes in together with the connection
    // still counts as new data in the Greeting phase.
    arrivalsAtConnect_ = vision_.arrivals_;
    vision_.beginConnect(host_, port_);
  }

  // Moves on by at most one phase for each call and never blocks. It returns true when the wait is
  // over, with the outcome in result_.
  bool poll() override {
    switch (phase_) {
      case Phase::Connecting:
        // The flag is cleared by the socket signals or the timer, so this phase needs no deadline
        // of its own.
        if (vision_.connecting_) return false;
        if (!vision_.connected_) {
          vision_.closeConnection();
          return end(false);
        }
        // Remembered so that later phases can tell their own connection from a newer one: closing
        // or connecting again changes the number.
        connection_ = vision_.connection_;
        if (user_.empty() || password_.empty()) return end(true);
        // A camera that asks for a login greets with its prompt: the user line goes out once the
        // prompt is in (or after a short grace), so the prompt is not taken for the answer to the
        // user line and the login's last answer does not arrive after the first command.
        phase_ = Phase::Greeting;
        // With the usual reply times the grace is 500 ms; a reply time of 150 ms shortens it to
        // 150 ms. A camera without a greeting costs this delay but does not fail the login.
        deadline_ = MonotonicClock::now() + std::min(kGreetingGrace, vision_.timing_.reply);
        return false;
      case Phase::Greeting:
        if (vision_.connection_ != connection_ || !vision_.connected_) {
          logMessage(LogLevel::WARNING,
                     "Vision - the camera closed the connection during the login");
          return end(false);
        }
        // A changed count means that the camera has sent something. What it sent is not looked at.
        if (vision_.arrivals_ == arrivalsAtConnect_ && MonotonicClock::now() < deadline_)
          return false;
        sendLogin(user_);
        phase_ = Phase::User;
        return false;
      // Both phases wait for an answer to the line sent last and differ only in what follows it.
      case Phase::User:
      case Phase::Password:
        if (vision_.connection_ != connection_ || !vision_.connected_) {
          logMessage(LogLevel::WARNING,
                     "Vision - the camera closed the connection during the login");
          return end(false);
        }
        // Any data after the line was sent answers it; prompts need not end with a line end.
        if (vision_.arrivals_ != arrivalsAtSend_) {
          // The content of the answer is not checked: any data after the password line counts as a
          // completed login.
          if (phase_ == Phase::Password) return end(true);
          sendLogin(password_);
          phase_ = Phase::Password;
          return false;
        }
        if (MonotonicClock::now() < deadline_) return false;
        logMessage(LogLevel::WARNING, "Vision - no reply to the login within " +
                                          millisecondsText(vision_.timing_.reply));
        // A half-finished login leaves no open connection behind, so a later command fails with
        // the error for a missing connection and is not sent in place of a login line.
        vision_.closeConnection();
        return end(false);
    }
    return end(false);
  }

 private:
  enum class Phase { Connecting, Greeting, User, Password };
  static constexpr std::chrono::milliseconds kGreetingGrace{500};

  // The count is taken before the line is sent, so that any data read from here on counts as its
  // answer. The reply time starts again for each line.
  void sendLogin(const std::string& line) {
    arrivalsAtSend_ = vision_.arrivals_;
    vision_.sendLine(line);
    deadline_ = MonotonicClock::now() + vision_.timing_.reply;
  }
  // Gives the connection free only if this wait still holds it, since a newer connect may have put
  // itself in its place. The return value is the one poll passes on.
  bool end(bool result) {
    result_ = result;
    if (vision_.holder_ == this) vision_.holder_ = nullptr;
    return true;
  }

  Vision& vision_;
  CameraKind kind_;
  std::string host_;
  int16_t port_;
  std::string user_;
  std::string password_;
  Phase phase_ = Phase::Connecting;
  uint64_t connection_ = 0;
  uint64_t arrivalsAtConnect_ = 0;
  uint64_t arrivalsAtSend_ = 0;
  MonotonicClock::time_point deadline_;
  bool result_ = false;
};

// ---------------------------------------------------------------------------------------------
// The command wait of the Cognex members: the start logs and checks, the first free poll sends
// the command, later polls look for its whole reply, the end of the connection or the time-out.

class Vision::CommandWait final : public tavlo::SteppedWait {
 public:
  // What a command wait needs to know, fixed before it starts. A refused request goes through the
  // same wait, so its line is logged in the same way, but it carries no command.
  struct Request {
    std::string command;
    // Tells the reader whether a value line follows a successful status. Without it, the reply is
    // complete with the status alone.
    bool valueExpected = false;
    // The line logged first, at its level.
    std::string startLine;
    int16_t startLevel = LogLevel::info;
    // Nothing is sent; the wait ends at once with no value.
    bool refused = false;
  };

  CommandWait(Vision& vision, Request request) : vision_(vision), request_(std::move(request)) {}

  bool succeeded() const { return succeeded_; }
  const std::string& value() const { return value_; }

  // The line is logged before the check, so the log shows the attempt even when the check throws.
  // A refused request skips the check and gives an empty value without a connection too.
  void start() override {
    vision_.cameraKind_ = Cognex;
    logMessage(request_.startLevel, request_.startLine);
    if (!request_.refused) vision_.requireConnection();
  }

  bool poll() override {
    if (request_.refused) return true;
    if (!sent_) {
      const auto now = MonotonicClock::now();
      // Another wait is using the connection, and two commands at once would mix up their replies.
      // The time limit keeps a holder that never let go from blocking all later commands.
      if (vision_.holder_ && vision_.holder_ != this && now < vision_.heldUntil_) return false;
      // The reply time counts from the send, so time spent waiting for another holder does not
      // shorten it.
      deadline_ = now + vision_.timing_.reply;
      vision_.holder_ = this;
      vision_.heldUntil_ = deadline_;
      connection_ = vision_.connection_;
      // The connection may have gone since start() checked it, and then the send throws. The hold
      // is given up first, or the next command would wait until heldUntil_ for nothing.
      try {
        vision_.sendCommand(request_.command, request_.valueExpected);
      } catch (...) {
        release();
        throw;
      }
      sent_ = true;
    }
    // The number is compared as well as the flag: after a second connect connected_ may be true
    // again, but the reply to this command can no longer come.
    if (vision_.connection_ != connection_ || !vision_.connected_) {
      logMessage(
          LogLevel::WARNING,
          "Vision - the camera closed the connection before its reply to " + request_.command);
      return end();
    }
    if (vision_.pending_ && vision_.pending_->complete()) {
      const CameraReplyReader& reply = *vision_.pending_;
      // Success is taken from the status line alone, while the value is what readPendingReply has
      // stored for this reply.
      succeeded_ = reply.statusLine() && cameraStatusOf(*reply.statusLine()).success;
      value_ = vision_.lastValue_;
      return end();
    }
    if (MonotonicClock::now() < deadline_) return false;
    logMessage(LogLevel::WARNING, "Vision - no reply to " + request_.command + " within " +
                                      millisecondsText(vision_.timing_.reply));
    // With no pending reply, an answer that comes too late stays among the unread lines and is
    // dropped before the next command, so it cannot pass for that command's reply.
    vision_.pending_.reset();
    vision_.awaitingReply_ = false;
    return end();
  }

 private:
  void release() {
    if (vision_.holder_ == this) vision_.holder_ = nullptr;
  }
  bool end() {
    release();
    return true;
  }

  Vision& vision_;
  Request request_;
  bool sent_ = false;
  uint64_t connection_ = 0;
  MonotonicClock::time_point deadline_;
  bool succeeded_ = false;
  std::string value_;
};

// ---------------------------------------------------------------------------------------------

Vision::Vision(Timing timing)
    : timing_(timing), socket_(std::make_unique<QTcpSocket>()), timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  // Qt's default coarse timer may be off by five percent; the precise type keeps to the
  // millisecond as far as the system can.
  timer_->setTimerType(Qt::PreciseTimer);
  // The check covers a time-out that fires after the attempt has already been settled, which must
  // not report a failure.
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
    if (connecting_) connectionFailed();
  });
  QObject::connect(socket_.get(), &QTcpSocket::connected, socket_.get(),
                   [this] { connectionEstablished(); });
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(),
                   [this] { responseArrived(socket_->bytesAvailable()); });
  QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, socket_.get(),
                   [this](QAbstractSocket::SocketError) {
                     const std::string reason = socket_->errorString().toStdString();
                     if (connecting_) {
                       // A refusal ends the attempt at once, without waiting for the timer.
                       logMessage(LogLevel::DEVELOPER, "Vision connection: " + reason);
                       connectionFailed();
                       return;
                     }
                     logMessage(LogLevel::DEVELOPER, "Vision connection: " + reason);
                     // Not each socket error ends the connection. The flag is cleared only when
                     // the socket has in fact left the connected state.
                     if (socket_->state() != QAbstractSocket::ConnectedState) connected_ = false;
                   });
  QObject::connect(socket_.get(), &QAbstractSocket::disconnected, socket_.get(),
                   [this] { connected_ = false; });
  logMessage(LogLevel::DEVELOPER, "Initializing Vision subsystem");
}

// The signals are cut before the abort, because abort() can emit disconnected and the handlers
// above would then use an object that is being destroyed.
Vision::~Vision() {
  QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
  QObject::disconnect(timer_.get(), nullptr, nullptr, nullptr);
  timer_->stop();
  socket_->abort();
}

// The wait lives on the stack and runScriptWait drives it to its end. The result is false for a
// failed connection as well as for a failed login.
bool Vision::ConnectCognex(const std::string& host, int16_t port, const std::string& User,
                           const std::string& password) {
  ConnectWait wait(*this, Cognex, host, port, User, password);
  runScriptWait(wait);
  return wait.connected();
}

bool Vision::ConnectDVT(const std::string& host, int16_t port, const std::string& User,
                        const std::string& password) {
  ConnectWait wait(*this, DVT, host, port, User, password);
  runScriptWait(wait);
  return wait.connected();
}

// No value is expected, so the reply is complete with its status line and only status 1 gives
// true.
bool Vision::ProcessCognex() {
  CommandWait wait(*this, {.command = "SE8",
                           .startLine = "Acquiring and processing image for Congex vision system"});
  runScriptWait(wait);
  return wait.succeeded();
}

// Nothing is sent and no connection is needed; the result is false in each case.
bool Vision::ProcessDVT() {
  cameraKind_ = DVT;
  logMessage(LogLevel::info, "Acquiring and processing image for DVT vision system");
  return false;
}

std::string Vision::GetCognexValue(const std::string& col, int16_t row) {
  CommandWait::Request request;
  // The bounds also protect the padding below: a row of four digits would make 3 - digits.size()
  // wrap around to a huge count.
  if (row < 0 || row > 399) {
    request.refused = true;
    request.startLine = "Row (0-399) is out of bound";
    request.startLevel = LogLevel::Error;
  } else {
    std::string digits = std::to_string(row);
    // Pads the row to three digits: row 3 in column A gives "gvA003", row 45 in column B gives
    // "gvB045", and 399 gets no zeros.
    request.command = "gv" + col + std::string(3 - digits.size(), '0') + digits;
    request.valueExpected = true;
    request.startLine = "Executing command " + request.command;
    request.startLevel = LogLevel::DEVELOPER;
  }
  CommandWait wait(*this, std::move(request));
  runScriptWait(wait);
  return wait.value();
}

// Sends the key as a line and returns without waiting. The answer is read later by
// responseArrived, which logs it and does not keep it.
std::string Vision::GetDVTValue(const std::string& key) {
  cameraKind_ = DVT;
  awaitingReply_ = true;
  dropUnconsumed();
  sendLine(key);
  return lastValue_;
}

// Only starts the attempt. Its outcome arrives through connectionEstablished or connectionFailed,
// which the connect wait notices by the flags they set.
void Vision::beginConnect(const std::string& host, int16_t port) {
  ++connection_;
  connecting_ = true;
  awaitingReply_ = true;
  // The timer runs before the socket starts, so a refusal that the socket reports at once is
  // not followed by a second failure from the timer.
  timer_->start(timing_.connect);
  // The cast restores ports above 32767 that came in as negative numbers: -15536 becomes 50000.
  socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void Vision::closeConnection() {
  timer_->stop();
  // Cleared before the abort, so that a signal raised by the abort is not taken for a failed
  // connection attempt.
  connecting_ = false;
  socket_->abort();
  connected_ = false;
  awaitingReply_ = false;
  // The new number tells waits on the old connection that it is over. The numbers are only
  // compared for being equal, so it does no harm that beginConnect counts up again.
  ++connection_;
  // An unfinished reply and unread bytes belong to the old connection and must not be joined with
  // data from the next one.
  pending_.reset();
  lines_.takeAll();
}

void Vision::connectionEstablished() {
  timer_->stop();
  connecting_ = false;
  connected_ = true;
  awaitingReply_ = false;
  logMessage(LogLevel::info, "Connection to the vision system is established!");
}

// Leaves the socket as it is. The connect wait sees that neither flag is set and then calls
// closeConnection.
void Vision::connectionFailed() {
  timer_->stop();
  connecting_ = false;
  connected_ = false;
  awaitingReply_ = false;
  logMessage(LogLevel::Error, "Attempt to connect to the vision system failed!");
}

// The byte count passed in is not used: all that is there is read at once, and an empty read
// changes nothing.
void Vision::responseArrived(int64_t) {
  const QByteArray data = socket_->readAll();
  if (data.isEmpty()) return;
  const std::string_view bytes(data.constData(), static_cast<size_t>(data.size()));
  // Data that answers no request comes as the camera pleases: folded per camera.
  const std::string line = "Vision response string " + escapedPeerText(decodeText(bytes));
  if (awaitingReply_)
    logMessage(LogLevel::DEVELOPER, line);
  else
    logFromPeer(
        LogLevel::DEVELOPER, "unrequested camera data",
        socket_->peerAddress().toString().toStdString() + ":" + std::to_string(socket_->peerPort()),
        line);
  // Counts reads and not lines. The login waits only look for a change, so it does not matter how
  // an answer is split.
  ++arrivals_;
  if (cameraKind_ != Cognex) {
    // The replies of DVT cameras are not kept.
    lastValue_.clear();
    awaitingReply_ = false;
    lines_.takeAll();
    return;
  }
  if (const size_t dropped = lines_.append(bytes))
    logMessage(LogLevel::DEVELOPER,
               "Vision - " + std::to_string(dropped) + " bytes dropped: nothing reads them");
  // The bytes are stored first and then offered to the pending reply. Without one, as during the
  // login, they stay in lines_.
  readPendingReply();
}

// Both are checked because the flag changes only when a signal is handled, while the state of the
// socket may already have moved on.
void Vision::requireConnection() const {
  if (!connected_ || socket_->state() != QAbstractSocket::ConnectedState)
    throw tavlo::AutomationError(
        tavlo::ErrorNumber::AutomationErrorGeneric,
        "The vision system is not connected: connect with ConnectCognex or ConnectDVT first.",
        "Vision");
}

void Vision::sendLine(const std::string& text) {
  requireConnection();
  const std::string line = text + "\r\n";
  socket_->write(line.data(), static_cast<qint64>(line.size()));
  // Hands the bytes to the system right away, as far as it accepts them, without waiting for the
  // event loop.
  socket_->flush();
}

// Whatever is still unread now answers no later command. It is logged before it is gone, so a
// camera that sends too much can be recognized in the log.
void Vision::dropUnconsumed() {
  if (lines_.empty()) return;
  logMessage(LogLevel::DEVELOPER, "Vision - dropped before the next command: " +
                                      escapedPeerText(decodeText(lines_.takeAll())));
}

// The order matters: old bytes go first, then the reader for the new reply is set up, and only
// then is the line sent. A failed send takes the reader back, so no later data is read for a
// command that never went out.
void Vision::sendCommand(const std::string& command, bool valueExpected) {
  dropUnconsumed();
  lastValue_.clear();
  pending_.emplace(valueExpected);
  awaitingReply_ = true;
  try {
    sendLine(command);
  } catch (...) {
    pending_.reset();
    awaitingReply_ = false;
    throw;
  }
}

void Vision::readPendingReply() {
  // A complete reply takes no more bytes, so extra lines stay in lines_ for the drop before the
  // next command.
  if (!pending_ || pending_->complete()) return;
  // One reply can take several calls. For "1", "42" and ".5" in separate reads, the status is
  // logged in the first call and the value "42.5" is stored in the third.
  const bool hadStatus = pending_->statusLine().has_value();
  pending_->read(lines_);
  if (!hadStatus && pending_->statusLine()) {
    const CameraStatus status = cameraStatusOf(decodeText(*pending_->statusLine()));
    logMessage(status.level, status.logText);
  }
  if (pending_->complete()) {
    // A reply can be complete without a value, as with SE8 or a status other than 1; the last
    // value is then empty.
    lastValue_ = pending_->value() ? decodeText(*pending_->value()) : std::string();
    awaitingReply_ = false;
  }
}

const tavlo::ClassInfo& Vision::classInfo() const {
  // Built on the first call and then shared by all Vision objects. The names given here are the
  // ones scripts use.
  static const tavlo::ClassInfo info = ScriptClassBinder<Vision>("Vision")
                                           .method("ConnectCognex", &Vision::ConnectCognex)
                                           .method("ConnectDVT", &Vision::ConnectDVT)
                                           .method("ProcessCognex", &Vision::ProcessCognex)
                                           .method("ProcessDVT", &Vision::ProcessDVT)
                                           .method("GetCognexValue", &Vision::GetCognexValue)
                                           .method("GetDVTValue", &Vision::GetDVTValue)
                                           .build();
  return info;
}

}  // namespace korrin
