// EBCComm, the EBC I/O control: finds EBC base controllers through the HEI library, keeps the
// list of the EBC devices found, reads and sets their digital points by device, slot and point,
// and watches chosen devices for changed inputs. Late-bound callers reach it through its member
// table by name or dispatch identifier; it lives on the GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ebcio/hei_interface.h"
#include "ebcio/io_image.h"
#include "platform/dispatch.h"
#include "platform/variant.h"

namespace vrel {

class AboutBox;
class HeiLibrary;

// One EBC device of the last discovery.
struct DeviceEntry {
  // Byte 0 of the device definition.
  int32_t Family = 0;
  std::string TypeName;
  // The device's record, copied from the query buffer after the device was opened.
  HEIDevice Device{};
};

class EBCComm : public QObject, public tavlo::Dispatch {
  Q_OBJECT

 public:
  // Loads and opens the HEI library (see hei_loader.h); an error when none can be loaded.
  EBCComm();
  // Closes each listed device, the transport and the library.
  ~EBCComm() override;
  EBCComm(const EBCComm&) = delete;
  EBCComm& operator=(const EBCComm&) = delete;

  const tavlo::ClassInfo& classInfo() const override;

  // Discovery: lists the EBC devices on the network and returns their number. MAXDEVICES is
  // the capacity asked for and receives the count the query reported.
  int32_t BrowseDevices(int16_t Protocol, int32_t& MAXDEVICES);
  int32_t BrowseDevices();
  int32_t NumberDevices() const;
  // The device's IPv4 address, each part with a leading blank (" 10. 0. 0. 7"); "" for a
  // device not listed.
  std::string GetDeviceIP(int32_t index);

  int16_t SelectedDevice() const { return selectedDevice_; }
  // Selecting a higher device number reads that device's image.
  void setSelectedDevice(int16_t index);
  int16_t SelectedSlot() const { return selectedSlot_; }
  void setSelectedSlot(int16_t slot) { selectedSlot_ = slot; }
  int16_t SelectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int16_t index) { selectedIndex_ = index; }
  // The interval of the input scan in milliseconds.
  int32_t ScanInterval() const;
  void setScanInterval(int32_t interval);

  // The state of one point, read afresh from the device. -1 stands for the selection and is
  // replaced by the value used.
  bool GetDeviceInput(int16_t& index, int16_t& aSlot, int16_t& device);
  bool GetDeviceOutput(int16_t& index, int16_t& aSlot, int16_t& device);
  // Sets or clears one output point and writes its slot; false when nothing was written or
  // the write failed.
  bool SetDeviceOutput(bool Value, int16_t& index, int16_t& aSlot, int16_t& device);

  // Watching devices for changed inputs: a device below NumberDevices gets an entry of the
  // monitored list and starts the scan timer; stopping frees every entry of the device and stops
  // the timer when no entry is in use. The list only grows; free entries hold -1.
  void MonitorDeviceForInputChanges(int16_t device);
  // True when an entry of the list equals device, free entries included (so -1 finds them).
  tavlo::Variant IsMonitoredForInputChanges(int16_t device) const;
  void StopMonitoringDeviceForInputChanges(int16_t device);
  const std::vector<int16_t>& monitoredList() const { return monitored_; }

  // Byte buffers of a caller, indexed from 0 and never resized: every index is checked
  // ("Subscript out of range", 9), and a byte that is no hexadecimal digit in HexConvert is
  // "Type mismatch" (13); both reach the caller.
  int16_t StringToByteArray(const std::string& inString, tavlo::VariantArray& Buffer,
                            int16_t Count);
  int16_t HexConvert(tavlo::VariantArray& Buffer, int16_t Count);
  int16_t ByteSwap(tavlo::VariantArray& Buffer, int16_t Count);

  // The diagnostic listing of every module on the network, through a library session of its
  // own. Each line is emitted with listingLine and kept as lastListing(); a fault of the run
  // time itself reaches the caller.
  void EtherQuery();
  const std::vector<std::string>& lastListing() const { return listing_; }

  // Shows the about box, modeless.
  void About();
  AboutBox* aboutBox() const;

  // Reads and parses a listed device's image; a fault shows "HostParseIOData: Error: " with
  // its description and gives the image as far as it was filled.
  Module HostParseIOData(int32_t device);
  // Reads the device's image into the stored images when they do not reach it yet, or when
  // force is set. Errors reach the caller.
  void EnsureDeviceImage(int32_t device, bool force);
  // The last image stored for a device (empty when there is none).
  Module storedImage(int32_t device) const;
  const std::vector<DeviceEntry>& devices() const { return devices_; }
  QTimer& scanTimer() { return timer1_; }

 Q_SIGNALS:
  // A point of a monitored device changed between two scans: the device number, the slot's
  // index in the image, the point 0 to 15 and its new state.
  void NotifyInputChanged(int16_t device, int16_t Slot, int16_t index, bool Value);
  // One line of the network listing.
  void listingLine(const QString& line);

 public Q_SLOTS:
  // One scan of the monitored devices (the scan timer's tick). A tick does not start while an
  // earlier one still runs, as a handler of NotifyInputChanged may run a nested event loop.
  void scanMonitoredDevices();

 private:
  void scanDevice(int16_t device);
  void addListingLine(const std::string& line);
  // The write path: one slot's two state bytes, a status read when asked, the read-back.
  bool WriteSlotOutputs(int32_t device, int16_t slot, uint8_t first, uint8_t second);
  std::string typeNameOf(DeviceEntry& entry);
  DeviceEntry& listed(int32_t device);
  void terminate() noexcept;

  std::unique_ptr<HeiLibrary> hei_;
  std::vector<DeviceEntry> devices_;
  bool discovered_ = false;
  HEITransport transport_{};
  std::vector<Module> images_;
  // Entry b holds 2 to the power b: point b of a state byte.
  std::array<int32_t, 8> bitMask_{};
  int16_t selectedDevice_ = 0;
  int16_t selectedSlot_ = 0;
  int16_t selectedIndex_ = 0;
  QTimer timer1_;
  std::vector<int16_t> monitored_;
  bool scanning_ = false;
  std::vector<std::string> listing_;
  QPointer<AboutBox> about_;
};

// Registers the control under its programmatic identifier "Vrel.EBCComm" with the platform's
// object factory. The main program and the tests call it once before creating the control.
void registerEBCComm();

}  // namespace vrel
