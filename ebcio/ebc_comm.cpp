// The EBC control: creation and termination, discovery, selection, and the point reads and
// writes on the devices' I/O images.
#include "ebcio/ebc_comm.h"

#include <algorithm>
#include <cstring>

#include "ebcio/about_box.h"
#include "ebcio/ebc_text.h"
#include "ebcio/hei_library.h"
#include "ebcio/hei_loader.h"
#include "platform/automation_error.h"
#include "platform/object_factory.h"
#include "platform/ui_services.h"

namespace vrel {
namespace {

// The query buffer holds this many device records.
constexpr int32_t kQueryRecords = 101;
// The same interface version goes to the library's opening, the transport, the query and each
// device opening, so these calls cannot drift apart.
constexpr int32_t kVersion = 3;
// The title of the control's message boxes.
constexpr const char* kTitle = "VrelEBCComm";

// Inside a trapped member this error turns into the neutral result; from EnsureDeviceImage called
// directly it reaches the caller.
[[noreturn]] void subscriptOutOfRange() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

// Runs a public member: a run-time error gives the member's neutral result.
template <class R, class F>
R trapped(R neutral, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception&) {
    return neutral;
  }
}

// A zeroed I/O buffer beginning 0xB1 0x00.
std::array<uint8_t, HEI_IO_BUFFER_SIZE> ioBuffer() {
  std::array<uint8_t, HEI_IO_BUFFER_SIZE> buffer{};
  buffer[0] = 0xB1;
  buffer[1] = 0x00;
  return buffer;
}

// Only the bits under the failure mask count, so a code that is not HEI_OK may still be a success
// that carries status bits. Discovery is stricter and compares with HEI_OK.
bool failed(HEIResult rc) {
  return (rc & HEI_FAILURE_MASK) != 0;
}

const char* familyPrefix(uint8_t family) {
  switch (family) {
    case 1:
      return "HA-";
    case 2:
      return "H2-";
    case 3:
      return "H3-";
    case 4:
      return "H4-";
    case 10:
      return "T1H-";
    default:
      return "0";
  }
}

// The product word of a module kind; null for a kind outside the table.
const char* productWord(uint8_t kind) {
  switch (kind) {
    case 0:
      return "EBC";
    case 1:
      return "ECOM";
    case 2:
      return "WPLC";
    case 3:
      return "EDRV2";
    case 4:
      return "ERM";
    case 6:
      return "EZTOUCH ";
    default:
      return nullptr;
  }
}

// The selection stands in for -1.
void orSelection(int16_t& value, int16_t selection) {
  if (value == -1) value = selection;
}

}  // namespace

EBCComm::EBCComm() : hei_(loadHeiLibrary()) {
  setSelectedDevice(-1);
  selectedSlot_ = -1;
  hei_->Open(kVersion);
  for (size_t b = 0; b < bitMask_.size(); ++b)
    bitMask_[b] = 1 << b;
  // Only the interval is set here. The timer is not started, so a control that monitors nothing
  // does no periodic reads.
  timer1_.setInterval(500);
  connect(&timer1_, &QTimer::timeout, this, &EBCComm::scanMonitoredDevices);
}

EBCComm::~EBCComm() {
  // The box has no parent, so the control must delete it. The guarded pointer is null when the
  // user has already closed the box, and deleting null does nothing.
  delete about_.data();
  terminate();
}

void EBCComm::terminate() noexcept {
  // The timer stops first, so that no scan can start on devices that are about to be closed. Then
  // the handles go from the inside out: devices, transport, library.
  timer1_.stop();
  // An error ends the termination quietly.
  try {
    if (discovered_) {
      for (DeviceEntry& entry : devices_)
        hei_->CloseDevice(entry.Device);
      hei_->CloseTransport(transport_);
    }
    hei_->Close();
  } catch (const std::exception&) {
  }
}

int32_t EBCComm::BrowseDevices() {
  // The other overload needs a variable to write the reported count to; here that count is
  // dropped. The protocol argument is ignored there, so the 3 has no effect.
  int32_t maxDevices = 100;
  return BrowseDevices(3, maxDevices);
}

int32_t EBCComm::BrowseDevices(int16_t /*Protocol*/, int32_t& MAXDEVICES) {
  return trapped<int32_t>(0, [&]() -> int32_t {
    devices_.clear();
    discovered_ = true;
    const int16_t kind = HEI_TRANSPORT_WINSOCK;
    const int16_t protocol = HEI_PROTOCOL_IP;
    std::memcpy(transport_.bytes, &kind, 2);
    std::memcpy(transport_.bytes + 2, &protocol, 2);
    hei_->SetQueryTimeout(2000);
    hei_->OpenTransport(transport_, kVersion, 0);

    // The query is offered no more records than the buffer holds, and the walk never goes
    // beyond the records offered, whatever count comes back.
    std::vector<HEIDevice> query(kQueryRecords);
    // A request for 250 records is cut to 101, the size of the buffer, and a negative request
    // becomes 0.
    const int32_t offered = std::clamp<int32_t>(MAXDEVICES, 0, kQueryRecords);
    int32_t count = offered;
    hei_->QueryDevices(transport_, query.data(), count, kVersion);
    // Stored before the range check, so the caller sees the reported count even when nothing is
    // listed for it.
    MAXDEVICES = count;
    // A count that does not fit a 16-bit number lists nothing.
    if (count > INT16_MAX || count < INT16_MIN) return 0;

    // With 101 records offered and a reported count of 120, the walk covers 101; a negative count
    // walks none.
    const int32_t walk = std::clamp<int32_t>(count, 0, offered);
    for (int32_t i = 0; i < walk; ++i) {
      HEIDevice& record = query[static_cast<size_t>(i)];
      int32_t broadcast = 0;
      if (hei_->OpenDevice(transport_, record, kVersion, 25, 3, broadcast) != HEI_OK) continue;
      std::array<uint8_t, HEI_DEVICE_DEF_SIZE> definition{};
      if (hei_->ReadDeviceDef(record, definition.data(), 42) != HEI_OK) continue;  // stays open
      if (definition[HEI_DEF_MODULE_KIND] != 0) {                                  // no EBC
        hei_->CloseDevice(record);
        continue;
      }
      DeviceEntry entry;
      entry.Family = definition[HEI_DEF_FAMILY];
      // The record must be copied after OpenDevice and before typeNameOf, which reads the
      // definition through this copy. The query buffer ends with this call.
      entry.Device = record;
      entry.TypeName = typeNameOf(entry);
      devices_.push_back(std::move(entry));
    }
    return static_cast<int32_t>(devices_.size());
  });
}

// Reads the definition again and joins family prefix and product word: family 2 with kind 0 gives
// "H2-EBC". A failed read gives an empty name, and a kind outside the table gives "0" without a
// prefix.
std::string EBCComm::typeNameOf(DeviceEntry& entry) {
  std::array<uint8_t, HEI_DEVICE_DEF_SIZE> definition{};
  if (hei_->ReadDeviceDef(entry.Device, definition.data(), 44) != HEI_OK) return {};
  const char* word = productWord(definition[HEI_DEF_MODULE_KIND]);
  if (!word) return "0";
  return std::string(familyPrefix(definition[HEI_DEF_FAMILY])) + word;
}

int32_t EBCComm::NumberDevices() const {
  return static_cast<int32_t>(devices_.size());
}

DeviceEntry& EBCComm::listed(int32_t device) {
  if (device < 0 || device >= NumberDevices()) subscriptOutOfRange();
  return devices_[static_cast<size_t>(device)];
}

std::string EBCComm::GetDeviceIP(int32_t index) {
  return trapped<std::string>({}, [&]() -> std::string {
    // Catches indexes past the end; a negative one passes here, is refused by listed, and ends as
    // the same empty text through trapped.
    if (index >= NumberDevices()) return {};
    DeviceEntry& entry = listed(index);
    std::array<uint8_t, HEI_SETUP_BUFFER_SIZE> buffer{};
    int32_t size = 4;
    hei_->ReadSetupData(entry.Device, HEI_SETUP_IP_ADDRESS, buffer.data(), size);
    return num(buffer[0]) + "." + num(buffer[1]) + "." + num(buffer[2]) + "." + num(buffer[3]);
  });
}

void EBCComm::setSelectedDevice(int16_t index) {
  // An error leaves the selection unchanged.
  trapped<bool>(false, [&] {
    // Going to the same or a lower number only moves the selection and reads nothing. That is also
    // how the constructor's -1 passes, since the field starts at 0. A number beyond the device
    // list is still selected: HostParseIOData reports the fault itself and returns an empty image.
    if (index > selectedDevice_) {
      if (index < 0) subscriptOutOfRange();
      images_.resize(static_cast<size_t>(index) + 1);
      images_[static_cast<size_t>(index)] = HostParseIOData(index);
    }
    selectedDevice_ = index;
    return true;
  });
}

int32_t EBCComm::ScanInterval() const {
  return timer1_.interval();
}

void EBCComm::setScanInterval(int32_t interval) {
  timer1_.setInterval(interval);
}

Module EBCComm::HostParseIOData(int32_t device) {
  Module module;
  try {
    DeviceEntry& entry = listed(device);
    auto buffer = ioBuffer();
    int16_t size = HEI_IO_BUFFER_SIZE - 1;
    const HEIResult rc = hei_->ReadIO(entry.Device, buffer.data(), size);
    // Returns a fresh module, so a failed read replaces the stored image with an empty one instead
    // of leaving old states in place.
    if (failed(rc)) return Module{};
    parseIOData(buffer, entry.TypeName, module);
    if (rc & HEI_STATUS_BITS) {
      buffer = ioBuffer();
      int16_t statusSize = 1023;
      hei_->ReadModuleStatus(entry.Device, buffer.data(), statusSize, 1);
    }
  } catch (const tavlo::AutomationError& e) {
    tavlo::uiServices()->messageBox("HostParseIOData: Error: " + e.description(), kTitle,
                                    tavlo::MessageButtons::Ok, tavlo::MessageIcon::None);
  } catch (const std::exception& e) {
    tavlo::uiServices()->messageBox(std::string("HostParseIOData: Error: ") + e.what(), kTitle,
                                    tavlo::MessageButtons::Ok, tavlo::MessageIcon::None);
  }
  return module;
}

// Without force, an image within the stored range is kept as it is. With one image stored, a call
// for device 3 grows the list to four and reads only entry 3; entries 1 and 2 stay empty.
void EBCComm::EnsureDeviceImage(int32_t device, bool force) {
  if (device < 0) subscriptOutOfRange();
  const size_t index = static_cast<size_t>(device);
  if (images_.size() <= index) {
    images_.resize(index + 1);
    images_[index] = HostParseIOData(device);
  } else if (force) {
    images_[index] = HostParseIOData(device);
  }
}

Module EBCComm::storedImage(int32_t device) const {
  if (device < 0 || static_cast<size_t>(device) >= images_.size()) return {};
  return images_[static_cast<size_t>(device)];
}

bool EBCComm::GetDeviceInput(int16_t& index, int16_t& aSlot, int16_t& device) {
  return trapped(false, [&] {
    orSelection(index, selectedIndex_);
    orSelection(aSlot, selectedSlot_);
    orSelection(device, selectedDevice_);
    // Checked before the read, because HostParseIOData would show a message box for a device that
    // is not listed.
    if (device >= NumberDevices()) return false;
    EnsureDeviceImage(device, true);
    if (index >= 16) return false;
    if (index < 0 || aSlot < 0) subscriptOutOfRange();
    const Module& image = images_[static_cast<size_t>(device)];
    const std::vector<uint8_t>& states = index < 8 ? image.MySlotStatesA : image.MySlotStatesB;
    if (static_cast<size_t>(aSlot) >= states.size()) subscriptOutOfRange();
    // Points 0 to 7 lie in the first state byte and 8 to 15 in the second. Point 11 takes the
    // second byte and bit 11 % 8 = 3, mask 8.
    return (states[static_cast<size_t>(aSlot)] & bitMask_[static_cast<size_t>(index % 8)]) != 0;
  });
}

bool EBCComm::GetDeviceOutput(int16_t& index, int16_t& aSlot, int16_t& device) {
  return GetDeviceInput(index, aSlot, device);
}

bool EBCComm::SetDeviceOutput(bool Value, int16_t& index, int16_t& aSlot, int16_t& device) {
  return trapped(false, [&] {
    orSelection(index, selectedIndex_);
    orSelection(aSlot, selectedSlot_);
    orSelection(device, selectedDevice_);
    // Nothing is written for a device not listed, nor for a point outside the slot's 16.
    if (device >= NumberDevices()) return false;
    if (index < 0 || index > 15) return false;
    EnsureDeviceImage(device, false);
    if (aSlot < 0) subscriptOutOfRange();
    Module& image = images_[static_cast<size_t>(device)];
    std::vector<uint8_t>& states = index < 8 ? image.MySlotStatesA : image.MySlotStatesB;
    const size_t slot = static_cast<size_t>(aSlot);
    if (slot >= states.size()) subscriptOutOfRange();
    const auto mask = static_cast<uint8_t>(bitMask_[static_cast<size_t>(index % 8)]);
    // Changes one bit and keeps the slot's other seven. With 0x05 stored, setting point 1 gives
    // 0x07 and clearing point 2 gives 0x01.
    states[slot] = Value ? (states[slot] | mask) : (states[slot] & ~mask);
    // The write carries both bytes of the slot, so both vectors must reach it, not just the one
    // changed.
    if (slot >= image.MySlotStatesA.size() || slot >= image.MySlotStatesB.size())
      subscriptOutOfRange();
    return WriteSlotOutputs(device, aSlot, image.MySlotStatesA[slot], image.MySlotStatesB[slot]);
  });
}

bool EBCComm::WriteSlotOutputs(int32_t device, int16_t slot, uint8_t first, uint8_t second) {
  return trapped(false, [&] {
    // The frame holds the slot counted from 1 in a single byte, so 254 is the highest slot that
    // fits.
    if (slot < 0 || slot + 1 > 255) throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
    DeviceEntry& entry = listed(device);
    std::array<uint8_t, HEI_IO_BUFFER_SIZE> buffer{};
    // Slot 2 with states 0x05 and 0x80 is sent as B1 00 00 03 04 02 05 80 FF. Only these nine
    // bytes count as the request, though the buffer is larger.
    const uint8_t frame[9] = {0xB1,  0x00,   0x00, static_cast<uint8_t>(slot + 1), 0x04, 0x02,
                              first, second, 0xFF};
    std::copy(std::begin(frame), std::end(frame), buffer.begin());
    std::array<uint8_t, HEI_IO_BUFFER_SIZE> reply{};
    int32_t replySize = HEI_IO_BUFFER_SIZE - 1;
    const HEIResult rc = hei_->WriteIO(entry.Device, buffer.data(),
                                       static_cast<int16_t>(sizeof frame), reply.data(), replySize);
    if (!failed(rc) && (rc & HEI_STATUS_BITS)) {
      buffer = ioBuffer();
      int16_t statusSize = HEI_IO_BUFFER_SIZE - 1;
      hei_->ReadModuleStatus(entry.Device, buffer.data(), statusSize, -1);
    }
    // Read back whether or not the write succeeded, so the stored image comes from the device and
    // not from the bit that SetDeviceOutput set in advance. The state bytes came in by value, so
    // replacing the image cannot disturb them.
    images_[static_cast<size_t>(device)] = HostParseIOData(device);
    return !failed(rc);
  });
}

void EBCComm::About() {
  trapped(false, [&] {
    // An open box is reused and brought to the front. Once closed it deletes itself and the
    // guarded pointer turns null, so the next call makes a new one.
    if (!about_) about_ = new AboutBox;
    about_->show();
    about_->raise();
    about_->activateWindow();
    return true;
  });
}

AboutBox* EBCComm::aboutBox() const {
  return about_.data();
}

void registerEBCComm() {
  // Each creation runs the constructor, so every control has its own device list, selection and
  // timer, and a failure to load the library surfaces at creation.
  tavlo::registerCreatableClass("Vrel.EBCComm", [] { return std::make_shared<EBCComm>(); });
}

}  // namespace vrel
