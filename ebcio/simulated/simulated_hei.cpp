// The simulated HEI library: the HEI functions over the simulated network of a device file,
// with open counts, injected results and a journal of every call for tests. Its state belongs
// to the loaded copy of the library; every caller in the process shares it.
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ebcio/hei_interface.h"
#include "ebcio/simulated/simulated_hei.h"
#include "ebcio/simulated/simulated_network.h"
#include "platform/settings_store.h"
#include "platform/whole_file.h"

namespace {

using vrel::sim::SimulatedDevice;

// Answers the HEI calls from a list of devices held in memory, all under one mutex. A PASCAL_
// function locks the state, starts a Call that collects its arguments, does its checks and work,
// and returns through Call::finish, which writes the journal line. Callers go from PASCAL_HEIOpen
// to transport, query and device open before they read or write. The records they hold contain no
// pointers, just a mark, a device number and a generation, so a record from a replaced network is
// refused. The SimHEI_ functions prepare and inspect the same state and leave no journal lines.
constexpr char kDeviceMagic[8] = {'T', 'A', 'V', 'L', 'O', 'S', 'I', 'M'};
// Put into bytes 4 to 7 of a transport record when it is opened, behind the caller's kind and
// protocol in bytes 0 to 3. Later calls compare it to recognise an opened transport.
constexpr char kTransportMagic[4] = {'S', 'I', 'M', 'T'};
// A device file describes a few modules; nothing larger is read.
constexpr uint64_t kMostDeviceFileBytes = uint64_t{16} << 20;

// The helpers that take a State& do not lock: the exported function already holds the mutex, and
// std::mutex must not be locked twice by one thread.
struct State {
  std::mutex mutex;
  // Also true after a failed load, so a missing file is not tried again at each open; SimHEI_Reset
  // clears it.
  bool loaded = false;
  // A device's position is the number its records carry, so the order must stay fixed within one
  // generation.
  std::vector<SimulatedDevice> devices;
  // Counts records of older networks as stale.
  uint32_t generation = 1;
  std::string source;  // where the network came from
  std::string fault;   // why it is empty, if it is
  // Opens nest: two opens need two closes before calls are refused again.
  int libraryOpens = 0;
  int transportOpens = 0;
  struct Injection {
    int32_t skip = 0;
    int32_t result = 0;
  };
  // Keyed by the exported function's full name, with at most one pending injection for each.
  std::map<std::string, Injection> injections;
  std::optional<int32_t> nextQueryCount;
  // The last calls, oldest first; bounded, since an installation may run on the simulation
  // for as long as it runs.
  std::deque<std::string> journal;
};

constexpr size_t kJournalLines = 10000;

// Built at the first call; C++ guarantees that concurrent first calls construct it once.
State& state() {
  static State instance;
  return instance;
}

// The cast prints negative results as their 32-bit pattern: -1 becomes 0xFFFFFFFF.
std::string hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<uint32_t>(value));
  return text;
}

// The bytes 0x31 and 0x0A give "31 0A"; the four characters of item hold a space, two digits and
// the null.
std::string bytesText(const uint8_t* bytes, size_t n) {
  std::string text;
  char item[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(item, sizeof item, i ? " %02X" : "%02X", bytes[i]);
    text += item;
  }
  return text;
}

// Returns the full length without the null even when the text was cut, so callers can measure
// first. "device" with capacity 4 stores "dev" and returns 6.
int32_t copyText(const std::string& text, char* out, int32_t capacity) {
  if (out && capacity > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

// The program folder: TAVLO_HOME, else the folder of this library (installed beside the
// executables).
std::string programFolder() {
  // An empty TAVLO_HOME counts as unset; otherwise the device file would be looked for under /data
  // at the file system root.
  if (const char* home = std::getenv("TAVLO_HOME"); home && *home) return home;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&programFolder), &info) && info.dli_fname)
    return std::filesystem::absolute(info.dli_fname).parent_path().string();
  return ".";
}

std::string configuredDeviceFile() {
  if (auto key =
          tavlo::SettingsStore::open("SOFTWARE\\Tavlo\\HEI", tavlo::SettingsScope::Machine)) {
    if (auto file = key->text("DeviceFile"); file && !file->empty()) return *file;
  }
  return programFolder() + "/data/ebc_devices.json";
}

// Successful and failed loads both pass through here. Raising the generation invalidates the
// device records already handed out, while the library and transport open counts carry on.
void replaceNetwork(State& s, vrel::sim::NetworkFile file, std::string source) {
  s.devices = std::move(file.devices);
  s.fault = std::move(file.fault);
  s.source = std::move(source);
  s.loaded = true;
  ++s.generation;
}

// Replaces the network even when the file cannot be read; the reason is then kept in fault and no
// exception or result code reports it.
void loadFile(State& s, const std::string& path) {
  const std::string source = "device file " + path;
  const tavlo::WholeFileRead read = tavlo::readRegularFile(path, kMostDeviceFileBytes);
  if (read.problem == tavlo::WholeFileProblem::System && read.error == ENOENT) {
    replaceNetwork(s, {}, source);
    // Must follow replaceNetwork, which overwrites fault.
    s.fault = "absent";
    return;
  }
  if (!read.ok()) {
    replaceNetwork(s, {}, source);
    s.fault = read.problem == tavlo::WholeFileProblem::System
                  ? "cannot be read: " + std::string(std::strerror(read.error))
                  : tavlo::refusalText(path, read, kMostDeviceFileBytes);
    return;
  }
  replaceNetwork(
      s, vrel::sim::parseNetwork(std::span<const char>(read.bytes.data(), read.bytes.size())),
      source);
}

void ensureNetwork(State& s) {
  if (!s.loaded) loadFile(s, configuredDeviceFile());
}

// The device a record names, or null.
SimulatedDevice* deviceOf(State& s, const HEIDevice* record, int* index = nullptr) {
  // Layout of a device record: mark in bytes 0 to 7, number in 8 to 11, generation in 12 to 15.
  // memcpy is used because the byte array need not be aligned for a uint32_t.
  if (!record || std::memcmp(record->bytes, kDeviceMagic, sizeof kDeviceMagic) != 0) return nullptr;
  uint32_t number = 0;
  uint32_t generation = 0;
  std::memcpy(&number, record->bytes + 8, 4);
  std::memcpy(&generation, record->bytes + 12, 4);
  // A record for device 0 made in generation 2 is refused once a reload makes it 3, although a
  // device 0 may exist again.
  if (generation != s.generation || number >= s.devices.size()) return nullptr;
  if (index) *index = static_cast<int>(number);
  return &s.devices[number];
}

std::string deviceText(State& s, const HEIDevice* record) {
  int index = -1;
  return deviceOf(s, record, &index) ? std::to_string(index) : std::string("?");
}

// One call: the journal line and the injected result, if any.
class Call {
 public:
  // The test sees skip before it is lowered: 0 fires on this call, while 2 lets two calls pass and
  // fires on the third. Erasing the entry makes it fire once.
  Call(State& s, const char* function) : s_(s), line_(function) {
    auto it = s.injections.find(function);
    if (it != s.injections.end() && it->second.skip-- == 0) {
      injected_ = it->second.result;
      s.injections.erase(it);
    }
  }
  Call& arg(const char* name, const std::string& value) {
    line_ += std::string(" ") + name + "=" + value;
    return *this;
  }
  Call& arg(const char* name, int64_t value) { return arg(name, std::to_string(value)); }
  // An injected failure: the call does nothing else.
  bool injectedFailure() const { return injected_ && (*injected_ & HEI_FAILURE_MASK); }
  // Each return path must end here, or the call is missing from the journal. An injected result
  // wins over natural, which is why paths with an injected failure can pass a plain 0. An injected
  // success code replaces the result after the work was done.
  HEIResult finish(HEIResult natural) {
    const HEIResult result = injected_ ? *injected_ : natural;
    if (s_.journal.size() == kJournalLines) s_.journal.pop_front();
    s_.journal.push_back(line_ + " -> " + hex(result));
    return result;
  }

 private:
  State& s_;
  std::string line_;
  std::optional<int32_t> injected_;
};

HEIResult requireOpen(const State& s) {
  return s.libraryOpens > 0 ? HEI_OK : SIMHEI_NOT_OPEN;
}

// The open device a record names, with the result to return when there is none.
SimulatedDevice* openDevice(State& s, const HEIDevice* record, HEIResult& rc) {
  // The checks run in a fixed order: library open, record known, device open. A null return always
  // comes with a failure in rc, so callers just return rc.
  rc = requireOpen(s);
  if (rc != HEI_OK) return nullptr;
  SimulatedDevice* d = deviceOf(s, record);
  if (!d) {
    rc = SIMHEI_UNKNOWN_DEVICE;
  } else if (d->openCount == 0) {
    rc = SIMHEI_DEVICE_NOT_OPEN;
    d = nullptr;
  }
  return d;
}

}  // namespace

extern "C" {

HEIResult PASCAL_HEIOpen(int32_t version) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIOpen");
  call.arg("version", version);
  // Tested before the count rises, so a caller that sees the injected failure has nothing to
  // close.
  if (call.injectedFailure()) return call.finish(0);
  // A missing device file does not fail the open; the query then finds no devices.
  ensureNetwork(s);
  ++s.libraryOpens;
  return call.finish(HEI_OK);
}

HEIResult PASCAL_HEISetQueryTimeout(int32_t milliseconds) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEISetQueryTimeout");
  call.arg("timeout", milliseconds);
  // The timeout has no effect beyond its journal entry.
  return call.finish(requireOpen(s));
}

HEIResult PASCAL_HEIOpenTransport(HEITransport* transport, int32_t version,
                                  int32_t networkAddress) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIOpenTransport");
  int16_t kind = 0;
  int16_t protocol = 0;
  // With a null transport both values stay 0, which the journal shows and the check below refuses.
  if (transport) {
    std::memcpy(&kind, transport->bytes, 2);
    std::memcpy(&protocol, transport->bytes + 2, 2);
  }
  call.arg("kind", kind)
      .arg("protocol", protocol)
      .arg("version", version)
      .arg("address", networkAddress);
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = requireOpen(s);
  if (rc == HEI_OK && (!transport || kind != HEI_TRANSPORT_WINSOCK || protocol != HEI_PROTOCOL_IP))
    rc = SIMHEI_NO_TRANSPORT;
  if (rc == HEI_OK) {
    std::memcpy(transport->bytes + 4, kTransportMagic, sizeof kTransportMagic);
    ++s.transportOpens;
  }
  return call.finish(rc);
}

HEIResult PASCAL_HEIQueryDevices(HEITransport* transport, HEIDevice* devices, int32_t* count,
                                 int32_t version) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIQueryDevices");
  // count works both ways: the room offered on entry, the devices found on return. It is read here
  // before it is overwritten.
  const int32_t capacity = count ? *count : 0;
  call.arg("capacity", capacity).arg("version", version);
  HEIResult rc = requireOpen(s);
  if (rc == HEI_OK && (!transport || std::memcmp(transport->bytes + 4, kTransportMagic, 4) != 0))
    rc = SIMHEI_NO_TRANSPORT;
  if (rc == HEI_OK && count) {
    // Fills as many records as offered and reports every device it found.
    const size_t filled = std::min(s.devices.size(), static_cast<size_t>(std::max(capacity, 0)));
    // With three devices and room for two, two records are filled and count becomes 3. A null
    // devices pointer still gets the count.
    for (size_t i = 0; i < filled && devices; ++i) {
      std::memset(devices[i].bytes, 0, HEI_DEVICE_SIZE);
      std::memcpy(devices[i].bytes, kDeviceMagic, sizeof kDeviceMagic);
      const uint32_t number = static_cast<uint32_t>(i);
      std::memcpy(devices[i].bytes + 8, &number, 4);
      std::memcpy(devices[i].bytes + 12, &s.generation, 4);
    }
    *count = static_cast<int32_t>(s.devices.size());
  }
  // Applied after the records are filled, so a test can make count disagree with them. It is used
  // up by the first query that passes a count, even a failing one.
  if (count && s.nextQueryCount) {
    *count = *s.nextQueryCount;
    s.nextQueryCount.reset();
  }
  call.arg("count", count ? *count : 0);
  return call.finish(rc);
}

HEIResult PASCAL_HEIOpenDevice(HEITransport* transport, HEIDevice* device, int32_t version,
                               int32_t timeout, int32_t retries, int32_t* broadcast) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIOpenDevice");
  call.arg("device", deviceText(s, device))
      .arg("version", version)
      .arg("timeout", timeout)
      .arg("retries", retries)
      .arg("broadcast", broadcast ? *broadcast : -1);
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = requireOpen(s);
  if (rc == HEI_OK && (!transport || std::memcmp(transport->bytes + 4, kTransportMagic, 4) != 0))
    rc = SIMHEI_NO_TRANSPORT;
  SimulatedDevice* d = rc == HEI_OK ? deviceOf(s, device) : nullptr;
  if (rc == HEI_OK && !d) rc = SIMHEI_UNKNOWN_DEVICE;
  // d is set only if library, transport and record all passed. Opens of one device nest.
  if (d) ++d->openCount;
  return call.finish(rc);
}

HEIResult PASCAL_HEIReadDeviceDef(HEIDevice* device, uint8_t* definition, int16_t size) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIReadDeviceDef");
  call.arg("device", deviceText(s, device)).arg("size", size);
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = HEI_OK;
  if (const SimulatedDevice* d = openDevice(s, device, rc)) {
    const auto def = vrel::sim::deviceDefinition(*d);
    // A negative size is refused before the conversion to size_t, where it would become huge and
    // let the whole definition be copied.
    if (size < 0 || !definition) {
      rc = SIMHEI_BUFFER_TOO_SMALL;
    } else {
      // A smaller buffer gets the leading bytes without an error; bytes beyond the definition stay
      // as they were.
      std::memcpy(definition, def.data(), std::min<size_t>(def.size(), size));
    }
  }
  return call.finish(rc);
}

HEIResult PASCAL_HEIReadSetupData(HEIDevice* device, int32_t item, uint8_t* buffer, int32_t* size) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIReadSetupData");
  call.arg("device", deviceText(s, device)).arg("item", item).arg("size", size ? *size : -1);
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = HEI_OK;
  if (const SimulatedDevice* d = openDevice(s, device, rc)) {
    const auto bytes = vrel::sim::setupItem(*d, item);
    if (!bytes) {
      rc = SIMHEI_UNKNOWN_ITEM;
    } else if (!size || !buffer || *size < 0) {
      rc = SIMHEI_BUFFER_TOO_SMALL;
    } else {
      // Size goes in as capacity and comes back as the bytes copied. A longer item is cut: 40
      // bytes into room for 16 returns 16.
      const size_t n = std::min(bytes->size(), static_cast<size_t>(*size));
      std::memcpy(buffer, bytes->data(), n);
      *size = static_cast<int32_t>(n);
    }
  }
  return call.finish(rc);
}

HEIResult PASCAL_HEIReadIO(HEIDevice* device, uint8_t* buffer, int16_t* size) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIReadIO");
  // The journal keeps the two bytes the caller put in the buffer, so they are read before the
  // image overwrites them. A non-null buffer must therefore have two readable bytes, whatever size
  // says.
  call.arg("device", deviceText(s, device))
      .arg("size", size ? *size : -1)
      .arg("head", buffer ? bytesText(buffer, 2) : std::string("-"));
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = HEI_OK;
  if (const SimulatedDevice* d = openDevice(s, device, rc)) {
    // An image set by SimHEI_SetImage takes the place of the one built from the slot states.
    const std::vector<uint8_t> stream = d->rawImage ? *d->rawImage : vrel::sim::imageStream(*d);
    // Unlike setup data, an image is never cut: one that does not fit fails and leaves buffer and
    // size alone. One that fits an int16_t capacity also fits the cast below.
    if (!size || !buffer || *size < 0 || stream.size() > static_cast<size_t>(*size)) {
      rc = SIMHEI_BUFFER_TOO_SMALL;
    } else {
      std::memcpy(buffer, stream.data(), stream.size());
      *size = static_cast<int16_t>(stream.size());
    }
  }
  return call.finish(rc);
}

HEIResult PASCAL_HEIWriteIO(HEIDevice* device, uint8_t* data, int16_t size, uint8_t* reply,
                            int32_t* replySize) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIWriteIO");
  call.arg("device", deviceText(s, device))
      .arg("data", data && size > 0 ? bytesText(data, static_cast<size_t>(size)) : std::string())
      .arg("size", size)
      .arg("replySize", replySize ? *replySize : -1);
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = HEI_OK;
  if (SimulatedDevice* d = openDevice(s, device, rc)) {
    // The size is checked first, since a negative one would give the span an enormous length.
    if (!data || size <= 0 ||
        !vrel::sim::applyWrite(*d, std::span<const uint8_t>(data, static_cast<size_t>(size)))) {
      rc = SIMHEI_BAD_FRAME;
    } else if (reply && replySize && *replySize > 0) {
      *replySize = 0;  // the simulation sends no reply data
    }
  }
  return call.finish(rc);
}

HEIResult PASCAL_HEIReadModuleStatus(HEIDevice* device, uint8_t* buffer, int16_t* size,
                                     int32_t flag) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIReadModuleStatus");
  call.arg("device", deviceText(s, device))
      .arg("size", size ? *size : -1)
      .arg("flag", flag)
      .arg("head", buffer ? bytesText(buffer, 2) : std::string("-"));
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = HEI_OK;
  // Only the checks of openDevice matter here; the device itself is not used.
  if (openDevice(s, device, rc)) {
    // A module whose status holds nothing to report: the buffer keeps its header.
    if (!size || !buffer || *size < 2) rc = SIMHEI_BUFFER_TOO_SMALL;
  }
  return call.finish(rc);
}

HEIResult PASCAL_HEICloseDevice(HEIDevice* device) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEICloseDevice");
  call.arg("device", deviceText(s, device));
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = HEI_OK;
  // The count cannot fall below 0, because openDevice refuses a device whose count is 0.
  if (SimulatedDevice* d = openDevice(s, device, rc)) --d->openCount;
  return call.finish(rc);
}

HEIResult PASCAL_HEICloseTransport(HEITransport* transport) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEICloseTransport");
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = requireOpen(s);
  // The count is tested as well as the mark, so it cannot drop below 0.
  if (rc == HEI_OK && (!transport || std::memcmp(transport->bytes + 4, kTransportMagic, 4) != 0 ||
                       s.transportOpens == 0))
    rc = SIMHEI_NO_TRANSPORT;
  if (rc == HEI_OK) --s.transportOpens;
  return call.finish(rc);
}

HEIResult PASCAL_HEIClose(void) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Call call(s, "PASCAL_HEIClose");
  if (call.injectedFailure()) return call.finish(0);
  HEIResult rc = requireOpen(s);
  // Transport and device counts are left as they are; once this count is 0, their calls are
  // refused until the library is opened again.
  if (rc == HEI_OK) --s.libraryOpens;
  return call.finish(rc);
}

int32_t SimHEI_DescribeNetwork(char* text, int32_t capacity) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Works before PASCAL_HEIOpen and may itself be what reads the device file.
  ensureNetwork(s);
  std::string description = s.source;
  if (!s.fault.empty()) {
    // Gives, for instance, "device file X (absent): no device".
    description += " (" + s.fault + "): no device";
  } else {
    description +=
        ": " + std::to_string(s.devices.size()) + (s.devices.size() == 1 ? " device" : " devices");
  }
  return copyText(description, text, capacity);
}

void SimHEI_Reset(void) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The next open or description reads the setting and the file afresh.
  s.loaded = false;
  s.devices.clear();
  s.source.clear();
  s.fault.clear();
  // Raised, not set back to 1: records from before the reset could otherwise match a later
  // network.
  ++s.generation;
  s.libraryOpens = 0;
  s.transportOpens = 0;
  s.injections.clear();
  s.nextQueryCount.reset();
  s.journal.clear();
}

// Returns 0 on success and -1 if the network has a fault. The former network is gone in both
// cases, and a null path is treated as an empty one.
int32_t SimHEI_LoadFile(const char* path) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  loadFile(s, path ? path : "");
  return s.fault.empty() ? 0 : -1;
}

int32_t SimHEI_LoadText(const char* json) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const std::string text = json ? json : "";
  replaceNetwork(s, vrel::sim::parseNetwork(std::span<const char>(text.data(), text.size())),
                 "devices loaded from text");
  return s.fault.empty() ? 0 : -1;
}

int32_t SimHEI_SetStates(int32_t device, int32_t slot, int32_t first, int32_t second) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (device < 0 || static_cast<size_t>(device) >= s.devices.size()) return -1;
  auto& ioSlots = s.devices[static_cast<size_t>(device)].ioSlots;
  if (slot < 0 || static_cast<size_t>(slot) >= ioSlots.size()) return -1;
  // Only the low eight bits are kept: 0x131 is stored as 0x31.
  ioSlots[static_cast<size_t>(slot)].first = static_cast<uint8_t>(first);
  ioSlots[static_cast<size_t>(slot)].second = static_cast<uint8_t>(second);
  return 0;
}

int32_t SimHEI_States(int32_t device, int32_t slot) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (device < 0 || static_cast<size_t>(device) >= s.devices.size()) return -1;
  const auto& ioSlots = s.devices[static_cast<size_t>(device)].ioSlots;
  if (slot < 0 || static_cast<size_t>(slot) >= ioSlots.size()) return -1;
  // The first byte fills bits 0 to 7 and the second bits 8 to 15: 0x01 and 0x80 give 0x8001. The
  // value is never negative, so -1 clearly means no such device or slot.
  return ioSlots[static_cast<size_t>(slot)].first | ioSlots[static_cast<size_t>(slot)].second << 8;
}

int32_t SimHEI_SetImage(int32_t device, const uint8_t* bytes, int32_t size) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (device < 0 || static_cast<size_t>(device) >= s.devices.size()) return -1;
  auto& d = s.devices[static_cast<size_t>(device)];
  // A negative size goes back to the built image. Size 0 is different: it sets an empty image,
  // which reads as 0 bytes.
  if (size < 0) {
    d.rawImage.reset();
  } else {
    d.rawImage = std::vector<uint8_t>(bytes, bytes + size);
  }
  return 0;
}

void SimHEI_SetResult(const char* function, int32_t skip, int32_t result) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // A negative skip is raised to 0, since counting down from below 0 would not meet the firing
  // test. A new injection replaces one still pending for that function.
  if (function) s.injections[function] = {std::max(skip, 0), result};
}

void SimHEI_SetNextQueryCount(int32_t count) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.nextQueryCount = count;
}

// One line for each call, oldest first. Called with a null text it returns the length, to which
// the caller adds 1 for the null.
int32_t SimHEI_Journal(char* text, int32_t capacity) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::string lines;
  for (const std::string& line : s.journal)
    lines += line + "\n";
  return copyText(lines, text, capacity);
}

// Pending injections and open counts stay, unlike with SimHEI_Reset.
void SimHEI_ClearJournal(void) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.journal.clear();
}

int32_t SimHEI_LibraryOpenCount(void) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.libraryOpens;
}

int32_t SimHEI_TransportOpenCount(void) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.transportOpens;
}

int32_t SimHEI_DeviceOpenCount(int32_t device) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // -1 means no such device, while 0 means a device that is not open.
  if (device < 0 || static_cast<size_t>(device) >= s.devices.size()) return -1;
  return s.devices[static_cast<size_t>(device)].openCount;
}

}  // extern "C"
