// Device files of the simulated network and the answers of its devices.
#include "ebcio/simulated/simulated_network.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <algorithm>

namespace vrel::sim {
namespace {

// Turns the JSON text of a device file into SimulatedDevice records and builds from such a record
// the bytes its device answers with. The parsing helpers report a bad value by throwing Fault with
// the place in the document, and parseNetwork catches it, so its callers get a fault text instead
// of an exception. The answer functions keep no state of their own and work on the record they are
// given. imageStream and applyWrite share one tagged byte format, in which a slot number comes
// before that slot's data; applyWrite changes the record it is given.
struct Fault {
  std::string text;
};

// JSON true and false count as 1 and 0; a value that is neither boolean nor number takes the
// default -1 and is refused.
uint8_t byteOf(const QJsonValue& v, const std::string& what) {
  if (v.isBool()) return v.toBool() ? 1 : 0;
  const double d = v.toDouble(-1);
  // The range is tested before the cast to int, so a huge number such as 1e300 never reaches the
  // conversion. 7.5 passes the range but fails the last comparison, because it is cut to 7.
  if (!v.isDouble() || d < 0 || d > 255 || d != static_cast<int>(d))
    throw Fault{what + " must be a whole number from 0 to 255"};
  return static_cast<uint8_t>(d);
}

uint8_t byteValue(const QJsonObject& o, const char* key, const std::string& where,
                  uint8_t fallback) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Only an absent key takes the fallback; an explicit null goes on to byteOf and is refused.
  if (v.isUndefined()) return fallback;
  return byteOf(v, where + ": \"" + key + "\"");
}

template <size_t N>
std::array<uint8_t, N> splitBytes(const QJsonObject& o, const char* key, const std::string& where,
                                  char separator, int base) {
  std::array<uint8_t, N> bytes{};
  const QJsonValue v = o.value(QLatin1String(key));
  // An absent key means all zeros, not a fault.
  if (v.isUndefined()) return bytes;
  const QStringList parts = v.toString().split(QLatin1Char(separator));
  // The number of parts must be exactly N before the loop indexes them.
  bool ok = v.isString() && parts.size() == static_cast<qsizetype>(N);
  for (size_t i = 0; ok && i < N; ++i) {
    const uint value = parts[static_cast<qsizetype>(i)].trimmed().toUInt(&ok, base);
    ok = ok && value <= 255;
    bytes[i] = static_cast<uint8_t>(value);
  }
  if (!ok) {
    throw Fault{where + ": \"" + key + "\" must be " +
                (separator == '.' ? "a dotted IPv4 address" : "six hexadecimal bytes joined by :")};
  }
  return bytes;
}

std::string text(const QJsonObject& o, const char* key, const std::string& where) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) return {};
  if (!v.isString()) throw Fault{where + ": \"" + key + "\" must be a text"};
  return v.toString().toStdString();
}

SimulatedDevice parseDevice(const QJsonValue& value, const std::string& where) {
  if (!value.isObject()) throw Fault{where + " must be an object"};
  const QJsonObject o = value.toObject();
  SimulatedDevice d;
  d.family = byteValue(o, "family", where, 10);
  d.moduleKind = byteValue(o, "moduleKind", where, 0);
  d.variant = byteValue(o, "variant", where, 0);
  d.hardwareAddress = splitBytes<6>(o, "hardwareAddress", where, ':', 16);
  d.ip = splitBytes<4>(o, "ip", where, '.', 10);
  d.moduleId = byteValue(o, "moduleId", where, 0);
  d.name = text(o, "name", where);
  d.description = text(o, "description", where);
  const QJsonValue ioSlots = o.value(QLatin1String("slots"));
  if (!ioSlots.isUndefined() && !ioSlots.isArray())
    throw Fault{where + ": \"slots\" must be a list"};
  // An absent list gives an empty array here, hence a device without slots.
  const QJsonArray list = ioSlots.toArray();
  // Each slot adds six bytes to the image, so 128 slots give 2 + 128 * 6 + 1 = 771 bytes.
  if (static_cast<size_t>(list.size()) > kMaxSlots)
    throw Fault{where + ": more than " + std::to_string(kMaxSlots) + " slots"};
  for (qsizetype i = 0; i < list.size(); ++i) {
    const std::string slotWhere = where + " slot " + std::to_string(i + 1);
    if (!list[i].isObject()) throw Fault{slotWhere + " must be an object"};
    const QJsonObject s = list[i].toObject();
    SimulatedSlot slot;
    const QString kind = s.value(QLatin1String("kind")).toString();
    // A missing or non-text kind reads as an empty string and ends in the fault below, so a slot
    // has no default direction.
    if (kind == QLatin1String("output")) {
      slot.output = true;
    } else if (kind != QLatin1String("input")) {
      throw Fault{slotWhere + ": \"kind\" must be \"input\" or \"output\""};
    }
    const QJsonValue states = s.value(QLatin1String("states"));
    // Without states, both bytes stay zero.
    if (!states.isUndefined()) {
      const QJsonArray bytes = states.toArray();
      if (!states.isArray() || bytes.size() != 2)
        throw Fault{slotWhere + ": \"states\" must be a list of two bytes"};
      slot.first = byteOf(bytes[0], slotWhere + ": the first state byte");
      slot.second = byteOf(bytes[1], slotWhere + ": the second state byte");
    }
    d.ioSlots.push_back(slot);
  }
  return d;
}

// Cuts a text that is too long and leaves the zeros behind a short one. A text that fills the item
// has no terminating zero.
void putText(std::vector<uint8_t>& bytes, const std::string& text) {
  const size_t n = std::min(bytes.size(), text.size());
  std::copy_n(text.begin(), n, bytes.begin());
}

}  // namespace

NetworkFile parseNetwork(std::span<const char> json) {
  NetworkFile file;
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError) {
    file.fault = "not a JSON document (" + error.errorString().toStdString() + " at offset " +
                 std::to_string(error.offset) + ")";
    return file;
  }
  try {
    if (!document.isObject() || !document.object().value(QLatin1String("devices")).isArray())
      throw Fault{"the document must be an object with a list \"devices\""};
    const QJsonArray devices = document.object().value(QLatin1String("devices")).toArray();
    for (qsizetype i = 0; i < devices.size(); ++i)
      file.devices.push_back(parseDevice(devices[i], "device " + std::to_string(i + 1)));
  } catch (const Fault& fault) {
    // Devices read before the bad one are dropped too, so the caller gets the whole network or
    // none of it.
    file.devices.clear();
    file.fault = fault.text;
  }
  return file;
}

// Bytes not set here stay zero; the hardware address takes bytes 4 to 9.
std::array<uint8_t, 44> deviceDefinition(const SimulatedDevice& device) {
  std::array<uint8_t, 44> def{};
  def[0] = device.family;
  def[2] = device.moduleKind;
  std::copy(device.hardwareAddress.begin(), device.hardwareAddress.end(), def.begin() + 4);
  def[19] = device.variant;
  return def;
}

std::optional<std::vector<uint8_t>> setupItem(const SimulatedDevice& device, int32_t item) {
  switch (item) {
    case 16:
      return std::vector<uint8_t>(device.ip.begin(), device.ip.end());
    case 32:
      // The ID stands in the first of four bytes, so reading them as a little-endian number gives
      // the ID itself.
      return std::vector<uint8_t>{device.moduleId, 0, 0, 0};
    case 22: {
      std::vector<uint8_t> bytes(10, 0);
      putText(bytes, device.name);
      return bytes;
    }
    case 38: {
      std::vector<uint8_t> bytes(40, 0);
      putText(bytes, device.description);
      return bytes;
    }
    default:
      return std::nullopt;
  }
}

// The 02 in each slot's group is the number of state bytes that follow. A single output slot with
// the states 5A 00 gives B1 00 00 01 04 02 5A 00 FF.
std::vector<uint8_t> imageStream(const SimulatedDevice& device) {
  std::vector<uint8_t> stream{0xB1, 0x00};
  for (size_t i = 0; i < device.ioSlots.size(); ++i) {
    const SimulatedSlot& slot = device.ioSlots[i];
    stream.insert(stream.end(),
                  {0x00, static_cast<uint8_t>(i + 1),
                   static_cast<uint8_t>(slot.output ? 0x04 : 0x03), 0x02, slot.first, slot.second});
  }
  stream.push_back(0xFF);
  return stream;
}

bool applyWrite(SimulatedDevice& device, std::span<const uint8_t> frame) {
  size_t p = 0;
  size_t slotNumber = 0;
  // Changes go into a copy that replaces the device's slots only at the end tag, so a frame
  // refused halfway leaves the device as it was.
  std::vector<SimulatedSlot> ioSlots = device.ioSlots;
  while (p < frame.size()) {
    const uint8_t tag = frame[p];
    // The end tag stands alone, so it is tested before the check for a second byte. Bytes after it
    // are not looked at.
    if (tag == 0xFF) {
      device.ioSlots = std::move(ioSlots);
      return true;
    }
    if (p + 1 >= frame.size()) return false;
    const uint8_t b1 = frame[p + 1];
    switch (tag) {
      case 0xB1:
        p += 2;
        break;
      case 0x00:
        // The number stays in force for the groups that follow until another 00 tag. It starts at
        // 0, which is no slot, so state bytes before any slot number are refused.
        slotNumber = b1;
        p += 2;
        break;
      case 0x04: {
        // The group 04 02 A B takes four bytes, so the last one, at p + 3, must still lie in the
        // frame.
        if (b1 != 2 || p + 3 >= frame.size()) return false;
        if (slotNumber == 0 || slotNumber > ioSlots.size() || !ioSlots[slotNumber - 1].output)
          return false;
        ioSlots[slotNumber - 1].first = frame[p + 2];
        ioSlots[slotNumber - 1].second = frame[p + 3];
        p += 4;
        break;
      }
      // The input tag 03 ends here as well, so an image from imageStream that holds an input slot
      // is not a valid write.
      default:
        return false;
    }
  }
  return false;  // no end tag
}

}  // namespace vrel::sim
