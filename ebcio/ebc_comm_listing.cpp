// The EBC control's diagnostic network listing: a complete library session of its own that
// lists every module found, with its hardware address, type, module ID, address, name and
// description, and a line for each failure.
#include <algorithm>
#include <cstring>

#include "basic/text_encoding.h"
#include "ebcio/ebc_comm.h"
#include "ebcio/ebc_text.h"
#include "ebcio/hei_library.h"

namespace vrel {
namespace {

// The device table has room for one record more than the query is offered.
constexpr int32_t kListedRecords = 21;
constexpr int32_t kOfferedRecords = 20;

// The bytes before the first zero byte, within the buffer, as text.
std::string setupText(const std::array<uint8_t, HEI_SETUP_BUFFER_SIZE>& buffer) {
  const auto end = std::find(buffer.begin(), buffer.end(), uint8_t{0});
  return tavlo::basic::decodeText(std::string_view(reinterpret_cast<const char*>(buffer.data()),
                                                   static_cast<size_t>(end - buffer.begin())));
}

std::string familyPrefix(uint8_t family) {
  switch (family) {
    case 2:
      return "H2-";
    case 3:
      return "H3-";
    case 4:
      return "H4-";
    default:
      return "XX-";
  }
}

// The six-character kind field.
std::string kindField(uint8_t kind, uint8_t variantFlag) {
  switch (kind) {
    case 0:
      return variantFlag ? "EBC-F " : "EBC   ";
    case 1:
      return variantFlag ? "ECOM-F" : "ECOM  ";
    default:
      return "XXXXXX";
  }
}

}  // namespace

void EBCComm::addListingLine(const std::string& line) {
  listing_.push_back(line);
  Q_EMIT listingLine(QString::fromStdString(line));
}

void EBCComm::EtherQuery() {
  listing_.clear();
  HEIResult rc = hei_->Open(3);
  if (rc != HEI_OK) {
    addListingLine("Unable to initialize the driver: rc= " + hex(rc));
    return;
  }

  HEITransport transport{};
  const int16_t kind = HEI_TRANSPORT_WINSOCK;
  const int16_t protocol = HEI_PROTOCOL_IP;
  std::memcpy(transport.bytes, &kind, 2);
  std::memcpy(transport.bytes + 2, &protocol, 2);
  rc = hei_->OpenTransport(transport, 3, 0);
  if (rc != HEI_OK) {
    addListingLine("Unable to open Winsock Transport: rc= " + hex(rc));
  } else {
    std::vector<HEIDevice> table(kListedRecords);
    int32_t count = kOfferedRecords;
    rc = hei_->QueryDevices(transport, table.data(), count, 3);
    if (rc != HEI_OK) addListingLine("Error Querying the Network: rc= " + hex(rc));

    if (count <= 0) {
      addListingLine("No Devices Found!");
    } else {
      addListingLine("Found " + num(count) + " Device(s)");
      // The definition block is kept from one device to the next.
      std::array<uint8_t, HEI_DEVICE_DEF_SIZE> definition{};
      // Never beyond the records offered, whatever count came back.
      const int32_t walk = std::min(count, kOfferedRecords);
      for (int32_t i = 0; i < walk; ++i) {
        HEIDevice& device = table[static_cast<size_t>(i)];
        int32_t broadcast = 0;
        rc = hei_->OpenDevice(transport, device, 3, 25, 3, broadcast);
        if (rc != HEI_OK) {
          addListingLine("Unable to open the device: rc= " + hex(rc));
          continue;
        }
        // Cleared once per device; a failed read leaves what the buffer held.
        std::array<uint8_t, HEI_SETUP_BUFFER_SIZE> setup{};
        int32_t size = 4;
        hei_->ReadSetupData(device, HEI_SETUP_MODULE_ID, setup.data(), size);
        const std::string moduleId = num(setup[0]);
        size = 4;
        hei_->ReadSetupData(device, HEI_SETUP_IP_ADDRESS, setup.data(), size);
        const std::string ip =
            num(setup[0]) + "." + num(setup[1]) + "." + num(setup[2]) + "." + num(setup[3]);
        size = 10;
        hei_->ReadSetupData(device, HEI_SETUP_NAME, setup.data(), size);
        const std::string name = setupText(setup);
        size = 40;
        hei_->ReadSetupData(device, HEI_SETUP_DESCRIPTION, setup.data(), size);
        const std::string description = setupText(setup);

        rc = hei_->ReadDeviceDef(device, definition.data(), 42);
        if (rc != HEI_OK) {
          addListingLine("Unable to read the device definition: rc= " + hex(rc));
        } else {
          const uint8_t* address = definition.data() + HEI_DEF_HARDWARE_ADDRESS;
          addListingLine(
              hex(address[0]) + " " + hex(address[1]) + " " + hex(address[2]) + " " +
              hex(address[3]) + " " + hex(address[4]) + " " + hex(address[5]) +
              " Type=" + familyPrefix(definition[HEI_DEF_FAMILY]) +
              kindField(definition[HEI_DEF_MODULE_KIND], definition[HEI_DEF_VARIANT_FLAG]) +
              " ModID=" + moduleId + " ModIP =" + ip + " ModName=" + name +
              " ModDesc=" + description);
        }
        rc = hei_->CloseDevice(device);
        if (rc != HEI_OK) addListingLine("unable to close the device: rc= " + hex(rc));
      }
    }
    rc = hei_->CloseTransport(transport);
    if (rc != HEI_OK) addListingLine("Unable to close the Transport: rc= " + hex(rc));
  }
  rc = hei_->Close();
  if (rc != HEI_OK) addListingLine("Unable to close the driver: rc= " + hex(rc));
}

}  // namespace vrel
