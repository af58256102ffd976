// The libmodbus panel on its own thread.
#include "testsupport/modbus_panel.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>

#include "platform/event_pump.h"

namespace tavlo::testing {

// Requests go into a queue under mutex_, and one worker thread takes them in order and runs them
// on ctx_. post() only queues, while run() also waits in drain(), which keeps the caller's events
// going until pending_ is zero. Connecting takes the same path, because the slave may be served by
// the very thread that constructs the panel. If the context cannot be created, no thread starts
// and connected_ stays false.
ModbusPanel::ModbusPanel(uint16_t port, std::string host, int unit) {
  ctx_ = modbus_new_tcp(host.c_str(), port);
  if (!ctx_) return;
  modbus_set_slave(ctx_, unit);
  modbus_set_response_timeout(ctx_, 5, 0);
  thread_ = std::thread([this] {
    for (;;) {
      std::function<void(modbus_t*)> request;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // stop_ ends the thread only once the queue is empty, so the close posted before it still
        // runs.
        if (queue_.empty()) return;
        request = std::move(queue_.front());
        queue_.pop_front();
      }
      request(ctx_);
      {
        // Lowered after the request has run, not when it leaves the queue; otherwise drain() could
        // see zero with a request still under way.
        std::lock_guard lock(mutex_);
        --pending_;
      }
    }
  });
  connected_ = run([](modbus_t* ctx) { return modbus_connect(ctx) == 0; });
}

ModbusPanel::~ModbusPanel() {
  if (thread_.joinable()) {
    drain();
    post([](modbus_t* ctx) { modbus_close(ctx); });
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    // The close needs no answer from the slave.
    thread_.join();
  }
  // Freed after the join, since the worker uses the context until it ends.
  if (ctx_) modbus_free(ctx_);
}

std::string ModbusPanel::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void ModbusPanel::post(std::function<void(modbus_t*)> request) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(request));
    ++pending_;
  }
  wake_.notify_all();
}

bool ModbusPanel::drain(std::chrono::milliseconds timeout) {
  return pumpEventsUntil(MonotonicClock::now() + timeout, [this] {
    std::lock_guard lock(mutex_);
    return pending_ == 0;
  });
}

bool ModbusPanel::run(const std::function<bool(modbus_t*)>& request) {
  auto result = std::make_shared<std::optional<bool>>();
  auto error = std::make_shared<std::string>();
  post([request, result, error, this](modbus_t* ctx) {
    const bool ok = request(ctx);
    std::lock_guard lock(mutex_);
    // errno belongs to the thread that made the call, so its text must be taken here on the
    // worker.
    if (!ok) lastError_ = modbus_strerror(errno);
    *result = ok;
  });
  if (!drain()) return false;
  std::lock_guard lock(mutex_);
  return result->value_or(false);
}

std::optional<std::vector<uint8_t>> ModbusPanel::readCoils(int address, int count) {
  std::vector<uint8_t> bits(static_cast<size_t>(count));
  if (!run([&](modbus_t* ctx) {
        return modbus_read_bits(ctx, address, count, bits.data()) == count;
      }))
    return std::nullopt;
  return bits;
}

std::optional<std::vector<uint16_t>> ModbusPanel::readRegisters(int address, int count) {
  std::vector<uint16_t> values(static_cast<size_t>(count));
  // One request reads at most 125 registers.
  if (!run([&](modbus_t* ctx) {
        for (int done = 0; done < count;) {
          // A count of 300 is read as 125, 125 and 50 registers, at address, address + 125 and
          // address + 250; one short part fails the whole read.
          const int n = std::min(count - done, MODBUS_MAX_READ_REGISTERS);
          if (modbus_read_registers(ctx, address + done, n, values.data() + done) != n)
            return false;
          done += n;
        }
        return true;
      }))
    return std::nullopt;
  return values;
}

bool ModbusPanel::writeCoil(int address, bool value) {
  return run([&](modbus_t* ctx) { return modbus_write_bit(ctx, address, value ? 1 : 0) == 1; });
}

bool ModbusPanel::writeRegister(int address, uint16_t value) {
  return run([&](modbus_t* ctx) { return modbus_write_register(ctx, address, value) == 1; });
}

}  // namespace tavlo::testing
