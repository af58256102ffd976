// Opening and closing the device with the profile marker, and byte transfer with echo checks.
#include "tuner/serial_com.h"

#include <span>

#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/serial_exception.h"
#include "tuner/tuner_profile.h"

namespace tuner {

CSerialPort::CSerialPort(CSerialDevice& device, TunerProfile& profile, LinkLimits limits)
    : device_(device), profile_(profile), limits_(limits) {}

LinkClock& CSerialPort::clock() {
  return device_.clock();
}

CSerialPort::~CSerialPort() {
  try {
    close(false);
  } catch (...) {
    // The end of an object must not end the process; the port is as closed as it can be.
  }
}

int32_t CSerialPort::check(int32_t result) {
  lastResult_ = result;
  if (result < 0) throw CSerialException(result);
  return result;
}

void CSerialPort::Open(const std::string& name) {
  openResult_ = device_.Open(name);
  lastResult_ = openResult_;
  profile_.setNumber(profile::kIsPortOpenedByDRI, 1);
  // Rate code 7 is 9600 baud; after a failed open this fails too, with -1.
  check(device_.SetRateCode(7));
}

void CSerialPort::Close() {
  close(true);
}

void CSerialPort::close(bool raise) {
  // The marker says whether a link held the port; whether the device is closed depends on the
  // device itself, so a marker left at 1 (a failed open, a program that ended abruptly) never
  // closes a device that is not open, and a marker that could not be written never leaves it
  // open.
  const bool marked = profile_.number(profile::kIsPortOpenedByDRI) == 1;
  if (device_.isOpen()) {
    // A purge of the sending side would cut off the last command still on its way (the
    // restoring of a at the end of a value's reading): what was written goes out first.
    const int64_t start = clock().now();
    while (device_.BytesToWrite() > 0 && clock().now() - start <= limits_.transmitMs)
      clock().sleep(1);
    device_.Purge(2);
    const int32_t closed = device_.Close();
    lastResult_ = closed;
    if (closed < 0 && raise) throw CSerialException(closed);
  }
  if (marked) profile_.setNumber(profile::kIsPortOpenedByDRI, 0);
}

void CSerialPort::SetBaudRate(int32_t rate) {
  int32_t code = 7;
  switch (rate) {
    case 2400:
      code = 5;
      break;
    case 4800:
      code = 6;
      break;
    case 19200:
      code = 8;
      break;
    case 38400:
      code = 9;
      break;
    default:
      break;
  }
  check(device_.SetRateCode(code));
}

int32_t CSerialCom::BytesToRead() {
  return check(device_.BytesToRead());
}

int32_t CSerialCom::BytesToWrite() {
  return check(device_.BytesToWrite());
}

void CSerialCom::PurgeInput() {
  check(device_.Purge(0));
}

void CSerialCom::PurgeAll() {
  check(device_.Purge(2));
}

void CSerialCom::WriteByte(uint8_t byte) {
  WriteBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

void CSerialCom::WriteBytes(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  check(device_.Write(std::span<const uint8_t>(data, bytes.size())));
}

int32_t CSerialCom::ReadBytes(std::span<uint8_t> buffer) {
  return check(device_.Read(buffer));
}

bool CSerialCom::waitForBytes(int32_t count, int64_t limitMs) {
  const int64_t start = clock().now();
  for (;;) {
    if (BytesToRead() >= count) return true;
    const int64_t elapsed = clock().now() - start;
    if (elapsed > limitMs) return false;
    device_.waitForInput(limitMs - elapsed + 1);
  }
}

uint8_t CSerialCom::ReadByte(int64_t limitMs) {
  const int64_t start = clock().now();
  for (;;) {
    const int64_t left = limitMs - (clock().now() - start);
    if (!waitForBytes(1, left < 0 ? -1 : left)) throw CSerialException(1);
    uint8_t byte = 0;
    if (ReadBytes(std::span<uint8_t>(&byte, 1)) == 1) return byte;
  }
}

void CSerialCom::WriteByteEcho(uint8_t byte) {
  WriteByte(byte);
  if (!waitForBytes(1, limits_.echoMs)) throw CSerialException(1);
  uint8_t echo = 0;
  ReadBytes(std::span<uint8_t>(&echo, 1));
  if (echo != byte) throw CSerialException(2);
}

}  // namespace tuner
