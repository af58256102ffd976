// Vision: the smart camera link of scripts ("-vision."). One TCP connection to a camera at a
// time, over a socket and a one-shot connect timer that live on the GUI thread with the object.
// Cognex cameras answer each command with a status line ("1" done, "0" unknown, "-1"/"-2"
// failed) and, for a value request answered "1", a value line; DVT cameras get their requests
// sent and nothing of their replies is kept. The connect, process and value calls wait as steps
// (script_wait.h): for the connection, for each login prompt and for the command's reply, each
// wait bounded by its time-out. Replies are read as lines from what arrives, so a reply split
// over several arrivals is read whole, and what arrives unasked is dropped before the next
// command.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "library/script/camera_reply.h"
#include "library/script/script_wait.h"
#include "platform/dispatch.h"

class QTcpSocket;
class QTimer;

namespace korrin {

inline constexpr const char* kVisionSettingsKey = "SOFTWARE\\Marrek\\korrin\\Vision";

class Vision final : public tavlo::Dispatch {
 public:
  // How long the connect and every reply may take: the settings "ConnectTimeout" (ms, default
  // 2000) and "ReplyTimeout" (ms, default 5000) of the key above, per user, else machine-wide.
  struct Timing {
    std::chrono::milliseconds connect{2000};
    std::chrono::milliseconds reply{5000};
    static Timing fromSettings();
  };
  enum CameraKind : int16_t { DVT = 0, Cognex = 1 };

  // Makes the socket and the timer on the calling (GUI) thread and logs "Initializing Vision
  // subsystem".
  explicit Vision(Timing timing = Timing::fromSettings());
  ~Vision() override;
  Vision(const Vision&) = delete;
  Vision& operator=(const Vision&) = delete;

  // Script members. Each wait runs its steps to the end on the calling thread.
  bool ConnectCognex(const std::string& host, int16_t port, const std::string& User,
                     const std::string& password);
  bool ConnectDVT(const std::string& host, int16_t port, const std::string& User,
                  const std::string& password);
  // Triggers an inspection ("SE8"); True when the camera answers status "1".
  bool ProcessCognex();
  // Sends nothing; False.
  bool ProcessDVT();
  // The value of a cell ("gv" + col + three-digit row); empty unless the camera answers "1" with
  // a value line. Rows outside 0 to 399 send nothing.
  std::string GetCognexValue(const std::string& col, int16_t row);
  // Sends the key and returns the last value at once.
  std::string GetDVTValue(const std::string& key);

  // Library-internal procedures: the connection, the sending of a command line, and what the
  // socket and the timer report.
  void closeConnection();
  void connectionEstablished();
  void connectionFailed();
  void responseArrived(int64_t bytesTotal);

  bool connected() const { return connected_; }
  int16_t cameraKind() const { return cameraKind_; }
  const std::string& lastValue() const { return lastValue_; }
  const Timing& timing() const { return timing_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  class ConnectWait;
  class CommandWait;

  // Starts a connection attempt: the socket connects and the timer runs.
  void beginConnect(const std::string& host, int16_t port);
  // Fails with an automation error while no camera is connected.
  void requireConnection() const;
  // Sends text + CR LF; without a connection it fails with an automation error.
  void sendLine(const std::string& text);
  // Drops what arrived and was not consumed (logged at DEVELOPER).
  void dropUnconsumed();
  // Sends a command whose reply the reader will take.
  void sendCommand(const std::string& command, bool valueExpected);
  // Reads the pending command's reply from the lines held; logs its status when it is whole.
  void readPendingReply();

  Timing timing_;
  std::unique_ptr<QTcpSocket> socket_;
  std::unique_ptr<QTimer> timer_;
  bool connected_ = false;
  bool awaitingReply_ = false;
  int16_t cameraKind_ = DVT;
  std::string lastValue_;
  CameraLines lines_;
  // Counts connections and arrivals, so a wait can tell that its connection ended or that data
  // came after it sent its line.
  uint64_t connection_ = 0;
  uint64_t arrivals_ = 0;
  // A connection attempt runs (the socket connects, the timer runs).
  bool connecting_ = false;
  // The command whose reply is awaited.
  std::optional<CameraReplyReader> pending_;
  // The wait that has the camera for its command or login; later ones queue behind it. The hold
  // ends with that wait, or at the latest when its time is up (a wait of a stopped program
  // never finishes).
  const void* holder_ = nullptr;
  std::chrono::steady_clock::time_point heldUntil_;
};

}  // namespace korrin
