// An operator panel for tests: a Modbus TCP client (libmodbus, unit 1) on a thread of its own,
// so that the slave under test keeps being served by the GUI thread's event loop while the test
// waits for the panel's answer. Every request blocks the calling thread with the GUI thread's
// events running until the answer is back (bounded by a deadline).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _modbus modbus_t;

namespace tavlo::testing {

class ModbusPanel {
 public:
  // Connects to the slave on the loopback port; connected() tells whether it worked.
  explicit ModbusPanel(uint16_t port, std::string host = "127.0.0.1", int unit = 1);
  ~ModbusPanel();
  ModbusPanel(const ModbusPanel&) = delete;
  ModbusPanel& operator=(const ModbusPanel&) = delete;

  bool connected() const { return connected_; }
  // The libmodbus error text of the last failed request.
  std::string lastError() const;

  // Each returns nullopt (or false) when the request fails. Registers are read 125 to a request
  // (the protocol's limit).
  std::optional<std::vector<uint8_t>> readCoils(int address, int count);
  std::optional<std::vector<uint16_t>> readRegisters(int address, int count);
  bool writeCoil(int address, bool value);
  bool writeRegister(int address, uint16_t value);

  // Runs a request on the panel's thread without waiting for it; the next blocking request
  // comes after it.
  void post(std::function<void(modbus_t*)> request);
  // Waits, with the events running, until the posted requests are done.
  bool drain(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  // Runs the request on the panel's thread and waits for it with the calling thread's events
  // running.
  bool run(const std::function<bool(modbus_t*)>& request);

  modbus_t* ctx_ = nullptr;
  bool connected_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void(modbus_t*)>> queue_;
  int pending_ = 0;
  bool stop_ = false;
  std::string lastError_;
};

}  // namespace tavlo::testing
