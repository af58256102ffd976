// HmiSlave: the operator panel's Modbus TCP slave, a Qt Modbus TCP server on the GUI thread's
// event loop. It serves unit 1; its coils and holding registers exist only as blocks that the
// owner allocates (addresses 0 to 259), so a read or write outside them answers false. Requests
// are served whenever the GUI thread runs its events. Clients may be limited to the addresses
// of "AllowedPanels", at most "MaxPanels" are connected at a time, and a panel that sends no
// request for "PanelIdleTimeout" is dropped, so no peer can take the program's descriptors. A
// client that would leave the process fewer free descriptors than "DescriptorReserve" below its
// soft limit is refused as well, and an accept that fails (no descriptor left for the new
// connection) pauses the slave for a moment, after which it accepts again. Accepted clients are
// logged at info, refused ones and failed accepts at WARNING, folded per peer address.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QModbusTcpServer;

namespace korrin {

inline constexpr const char* kHmiSettingsKey = "SOFTWARE\\Marrek\\korrin\\Hmi";

class HmiSlave {
 public:
  // The settings "Port" (default 502), "ListenAddress" (default every interface),
  // "AllowedPanels" (addresses separated by commas; empty: every client), "MaxPanels" (panels
  // connected at a time, default 8) and "PanelIdleTimeout" (seconds without a request before a
  // panel is dropped, default 60) and "DescriptorReserve" (descriptors kept free for the rest
  // of the program, default 128) of the key above, per user, else machine-wide. The pause after
  // a failed accept is no setting.
  struct Settings {
    int32_t port = 502;
    std::string listenAddress;
    std::vector<std::string> allowedPanels;
    int32_t maxPanels = 8;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    int32_t descriptorReserve = 128;
    std::chrono::milliseconds acceptPause{250};
    static Settings load();
  };
  // The tables of the slave, numbered as the Modbus read functions of the two tables.
  enum class Table : int16_t { Coils = 1, HoldingRegisters = 3 };
  static constexpr int32_t kBlockSize = 260;

  explicit HmiSlave(Settings settings);
  ~HmiSlave();
  HmiSlave(const HmiSlave&) = delete;
  HmiSlave& operator=(const HmiSlave&) = delete;

  // Starts serving. A failure throws an automation error whose description names the address,
  // the port and the system's reason.
  void start();
  // Stops serving; the blocks stay allocated.
  void stop();
  bool serving() const;
  // The port the slave listens on (the one the system chose for port 0); 0 while not serving.
  uint16_t listeningPort() const;
  // The panels connected now.
  int32_t panelCount() const;

  // Allocates the table's block, addresses 0 to 259, cleared; releasing drops it.
  void allocate(Table table);
  void release(Table table);
  bool allocated(Table table) const;

  // False when the address lies outside the table's block (or the block does not exist).
  bool writeCoil(int32_t address, bool value);
  bool readCoil(int32_t address, bool& value) const;
  bool writeRegister(int32_t address, uint16_t value);
  bool readRegister(int32_t address, uint16_t& value) const;

 private:
  class PanelCheck;
  // Accepting again a moment after an accept failed.
  void watchAccepts();
  Settings settings_;
  // Shared with the connections, which may end after the slave.
  std::shared_ptr<int32_t> panels_ = std::make_shared<int32_t>(0);
  std::unique_ptr<QModbusTcpServer> server_;
  bool started_ = false;
};

}  // namespace korrin
