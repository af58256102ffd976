// The login dialog's UDP exchange with the Ethernet drives.
#include "app/shell/drive_exchange.h"

#include <QNetworkDatagram>
#include <algorithm>

#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// A port from the settings, or the default when the stored text is no port number.
uint16_t portSetting(std::string_view key, uint16_t fallback) {
  const std::string text = getState(key);
  try {
    // Text that is empty, starts with no number or exceeds an int throws here and ends in the
    // fallback. Parsing stops at the first character that is no digit, so "2003x" reads as 2003.
    const int value = std::stoi(text);
    // The range is tested before the cast, which would otherwise wrap: 67539 would turn into port
    // 2003.
    if (value > 0 && value <= 65535) return static_cast<uint16_t>(value);
  } catch (const std::exception&) {
  }
  return fallback;
}

std::string senderOf(const QNetworkDatagram& datagram) {
  return utf8(datagram.senderAddress().toString()) + ":" + std::to_string(datagram.senderPort());
}

[[noreturn]] void socketFailed(const QUdpSocket& socket) {
  throw tavlo::AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric,
                               utf8(socket.errorString()));
}

}  // namespace

DriveExchangeSettings DriveExchangeSettings::fromState() {
  DriveExchangeSettings settings;
  const std::string address = getState("ethernetDriveAddress");
  // The text is taken over unparsed; send() rejects it when it is no address.
  if (!address.empty()) settings.driveAddress = address;
  settings.drivePort = portSetting("ethernetDrivePort", settings.drivePort);
  settings.hostPort = portSetting("ethernetHostPort", settings.hostPort);
  const std::string timeout = getState("ethernetReplyTimeout");
  try {
    // At least 1 ms, so 0 or -5 becomes 1. Unreadable text throws and leaves the default of 3000.
    if (!timeout.empty()) settings.replyTimeoutMs = std::max(1, std::stoi(timeout));
  } catch (const std::exception&) {
  }
  return settings;
}

DriveExchange::DriveExchange(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  // The callback is looked up when the timer fires, so it may be set after construction, and an
  // empty one is skipped.
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (onTimeout) onTimeout(replyTimeoutMessage_);
  });
  connect(&socket_, &QUdpSocket::readyRead, this, [this] { readDatagrams(); });
}

void DriveExchange::openDriveSocket() {
  // A socket that is already bound cannot be bound again, so it is closed first. This is also how
  // a changed host port takes effect.
  if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.close();
  settings_ = DriveExchangeSettings::fromState();
  if (!socket_.bind(QHostAddress::AnyIPv4, settings_.hostPort)) socketFailed(socket_);
}

void DriveExchange::send(const std::string& request) {
  const QByteArray bytes(request.data(), static_cast<qsizetype>(request.size()));
  // The text must be a numeric address: a host name is not looked up and gives a null address.
  const QHostAddress target(qtText(settings_.driveAddress));
  if (target.isNull())
    throw tavlo::AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric,
                                 "Invalid ethernet drive address " + settings_.driveAddress);
  if (socket_.writeDatagram(bytes, target, settings_.drivePort) != bytes.size())
    socketFailed(socket_);
}

void DriveExchange::startReplyTimer(int intervalMs, std::string message) {
  // Starting a running timer restarts it, so a second call replaces both the message and the
  // remaining wait of the first.
  replyTimeoutMessage_ = std::move(message);
  timer_.start(intervalMs);
}

void DriveExchange::readDatagrams() {
  // Read until nothing is pending: readyRead is not emitted for the next datagram while one is
  // left unread.
  while (socket_.hasPendingDatagrams()) {
    const QNetworkDatagram datagram = socket_.receiveDatagram();
    if (!datagram.isValid()) continue;
    // Any host may send these: their lines are folded per sender address.
    const std::string address = utf8(datagram.senderAddress().toString());
    korrin::logFromPeer(korrin::LogLevel::info, "drive replies", address,
                        "Reply from ethernet drive " + senderOf(datagram));
    // Stopped before the callback, so that onReply can start the wait for a next request without
    // it being cancelled here.
    timer_.stop();
    if (onReply) onReply(datagram.data());
  }
}

}  // namespace tavlo::shell
