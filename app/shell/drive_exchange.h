// The UDP exchange of the login dialog with the Ethernet drives of the local network: a socket
// bound to the host port sends each request as one datagram to the drive port at the broadcast
// address, and a one-shot reply timer waits for the answer. Every datagram that arrives is handed
// on, whether a request waits or not: the first ends the wait, and drives that answer late are
// still found. The log names the sender of each; its lines are folded per sender address, so no
// host can flood the log.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <cstdint>
#include <functional>
#include <string>

namespace tavlo::shell {

// Where the requests go and how long replies are waited for. The per-user State settings
// "ethernetDriveAddress", "ethernetDrivePort", "ethernetHostPort" and "ethernetReplyTimeout"
// (milliseconds) override the defaults.
struct DriveExchangeSettings {
  std::string driveAddress = "255.255.255.255";
  uint16_t drivePort = 2003;
  uint16_t hostPort = 2007;
  int replyTimeoutMs = 3000;

  static DriveExchangeSettings fromState();
};

class DriveExchange : public QObject {
 public:
  explicit DriveExchange(QObject* parent = nullptr);

  const DriveExchangeSettings& settings() const { return settings_; }

  // Closes the socket when it is open and binds it again to the host port, with the settings
  // read afresh. Failures throw.
  void openDriveSocket();
  // Sends one request datagram. Failures throw.
  void send(const std::string& request);
  // Starts the reply timer.
  void startReplyTimer(int intervalMs, std::string message);
  bool isWaiting() const { return timer_.isActive(); }

  // A datagram from the network (a waiting reply timer has stopped before the call).
  std::function<void(const QByteArray& datagram)> onReply;
  // No reply in time: the message given to startReplyTimer.
  std::function<void(const std::string& message)> onTimeout;

 private:
  void readDatagrams();

  DriveExchangeSettings settings_;
  QUdpSocket socket_;
  QTimer timer_;
  std::string replyTimeoutMessage_;
};

}  // namespace tavlo::shell
