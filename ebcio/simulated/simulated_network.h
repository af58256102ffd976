// The simulated EBC network: the devices of a device file (JSON) and what each answers, its
// definition, setup items and I/O image, independent of the C exports around it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vrel::sim {

struct SimulatedSlot {
  bool output = false;
  uint8_t first = 0;   // points 0 to 7
  uint8_t second = 0;  // points 8 to 15
};

struct SimulatedDevice {
  uint8_t family = 0;
  uint8_t moduleKind = 0;
  uint8_t variant = 0;
  std::array<uint8_t, 6> hardwareAddress{};
  std::array<uint8_t, 4> ip{};
  uint8_t moduleId = 0;
  std::string name;
  std::string description;
  std::vector<SimulatedSlot> ioSlots;
  // A stream that reads return instead of the generated image (tests).
  std::optional<std::vector<uint8_t>> rawImage;
  int openCount = 0;
};

// At most this many ioSlots per device, so that an image always fits the read buffer.
inline constexpr size_t kMaxSlots = 128;

struct NetworkFile {
  std::vector<SimulatedDevice> devices;
  // Why the text could not be used (then devices is empty).
  std::string fault;
};

// Reads the devices of a JSON device file's text.
NetworkFile parseNetwork(std::span<const char> json);

// The 44-byte device definition: family, module kind, hardware address, variant flag.
std::array<uint8_t, 44> deviceDefinition(const SimulatedDevice& device);

// The bytes of a setup item (IP address, name, module ID, description), padded with zeros to
// the item's size; nullopt for an item the simulation does not have.
std::optional<std::vector<uint8_t>> setupItem(const SimulatedDevice& device, int32_t item);

// The device's I/O image as the read answers it: B1 00, per slot 00 n and 03 (input) or 04
// (output) with its two state bytes, ioSlots numbered from 1, then FF.
std::vector<uint8_t> imageStream(const SimulatedDevice& device);

// Applies a written frame (B1 00, 00 n, 04 02 A B, FF) to the device's output ioSlots; false
// when the frame is malformed or names a slot that is missing or not an output.
bool applyWrite(SimulatedDevice& device, std::span<const uint8_t> frame);

}  // namespace vrel::sim
