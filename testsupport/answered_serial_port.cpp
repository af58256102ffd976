// The ports that wait for the emulator's answers.
#include "testsupport/answered_serial_port.h"

#include <poll.h>

#include <chrono>

#include "platform/posix_serial_port.h"

namespace tavlo::testing {
namespace {

using namespace std::chrono_literals;

// Wraps a serial port so that reads, purges and queries for waiting bytes first wait for the
// emulator to catch up. Writes add to a running count of bytes sent to the chain, reads and input
// purges to a count of bytes taken from it. The wait compares these counts with the emulator's own
// totals, so traffic on the line must pass through wrappers that share the same counts. The
// remaining calls go straight to the wrapped port.
class AnsweredSerialPort final : public SerialPort {
 public:
  AnsweredSerialPort(std::unique_ptr<SerialPort> port, const MotorChainEmulator& chain,
                     std::shared_ptr<AnsweredSerialPorts::Counts> counts)
      : port_(std::move(port)), chain_(chain), counts_(std::move(counts)) {}

  const std::string& deviceName() const override { return port_->deviceName(); }
  int nativeHandle() const override { return port_->nativeHandle(); }
  bool applyLineSettings(const SerialLineSettings& settings) override {
    return port_->applyLineSettings(settings);
  }
  std::string lineSettingsFailure() const override { return port_->lineSettingsFailure(); }
  bool setQueueSizes(size_t input, size_t output) override {
    return port_->setQueueSizes(input, output);
  }
  bool setTimeouts(const SerialTimeouts& timeouts) override { return port_->setTimeouts(timeouts); }
  SerialIoResult read(std::span<uint8_t> buffer) override {
    settle();
    const SerialIoResult r = port_->read(buffer);
    // Bytes read leave the waiting queue and enter this count, so the sum that settle() compares
    // stays the same.
    counts_->taken += r.count;
    return r;
  }
  SerialIoResult write(std::span<const uint8_t> data) override {
    const SerialIoResult r = port_->write(data);
    // Adds what the port reports as written, not data.size(), since settle() waits for the
    // emulator to act on exactly this many bytes.
    counts_->written += r.count;
    return r;
  }
  uint32_t takeLineErrors() override { return port_->takeLineErrors(); }
  size_t bytesWaiting() override {
    settle();
    return port_->bytesWaiting();
  }
  size_t bytesUnsent() override { return port_->bytesUnsent(); }
  void purge() override {
    settle();
    // Counted before the purge, while the bytes can still be seen; uncounted, they would keep
    // later settle() calls waiting until the deadline.
    counts_->taken += port_->bytesWaiting();
    port_->purge();
  }
  void purgeInput() override {
    settle();
    counts_->taken += port_->bytesWaiting();
    port_->purgeInput();
  }
  // On a pseudo-terminal an output purge also discards what the emulator has not read yet; it
  // has read everything first, as a line that sends at once would have.
  void purgeOutput() override {
    settle();
    port_->purgeOutput();
  }
  bool keepLineState() override { return port_->keepLineState(); }
  bool restoreLineState() override { return port_->restoreLineState(); }

 private:
  // Waits until the emulator has acted on everything written and all it sent has arrived.
  void settle() {
    chain_.waitForAnswered(counts_->written);
    // Read only after the wait above, so that the total includes the answers to everything
    // written.
    const size_t sent = chain_.portBytesTotal();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // With 20 bytes sent and 12 taken, this loops while fewer than 8 are waiting; after 10 seconds
    // it gives up without an error.
    while (counts_->taken + port_->bytesWaiting() < sent &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{port_->nativeHandle(), POLLIN, 0};
      ::poll(&p, 1, 1);
    }
  }

  std::unique_ptr<SerialPort> port_;
  // Held by reference, so the emulator must outlive the port; the shared counts live on even when
  // the AnsweredSerialPorts object is gone.
  const MotorChainEmulator& chain_;
  std::shared_ptr<AnsweredSerialPorts::Counts> counts_;
};

}  // namespace

AnsweredSerialPorts::AnsweredSerialPorts(const MotorChainEmulator& chain)
    : chain_(chain), counts_(std::make_shared<Counts>()) {}

std::unique_ptr<SerialPort> AnsweredSerialPorts::open(const std::string& portName, int& error) {
  std::unique_ptr<SerialPort> port = PosixSerialPort::open(portName, error);
  if (!port) return nullptr;
  return std::make_unique<AnsweredSerialPort>(std::move(port), chain_, counts_);
}

}  // namespace tavlo::testing
