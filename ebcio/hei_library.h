// One loaded HEI library: the file opened with dlopen and its functions resolved by name. A
// function the library lacks fails each call of it with "Specified DLL function not found"
// (453) naming the file and the function; the library is unloaded when the object goes away.
#pragma once

#include <memory>
#include <string>

#include "ebcio/hei_interface.h"

namespace vrel {

class HeiLibrary {
 public:
  // Loads the file. A file that cannot be loaded is "Error in loading DLL" (48) naming the file
  // and the loader's message; a library without PASCAL_HEIOpen is 453.
  static std::unique_ptr<HeiLibrary> load(const std::string& file);
  ~HeiLibrary();
  HeiLibrary(const HeiLibrary&) = delete;
  HeiLibrary& operator=(const HeiLibrary&) = delete;

  const std::string& file() const { return file_; }
  // Any other exported symbol of the library, or null.
  void* symbol(const char* name) const;

  HEIResult Open(int32_t version) const;
  HEIResult SetQueryTimeout(int32_t milliseconds) const;
  HEIResult OpenTransport(HEITransport& transport, int32_t version, int32_t address) const;
  HEIResult QueryDevices(HEITransport& transport, HEIDevice* devices, int32_t& count,
                         int32_t version) const;
  HEIResult OpenDevice(HEITransport& transport, HEIDevice& device, int32_t version, int32_t timeout,
                       int32_t retries, int32_t& broadcast) const;
  HEIResult ReadDeviceDef(HEIDevice& device, uint8_t* definition, int16_t size) const;
  HEIResult ReadSetupData(HEIDevice& device, int32_t item, uint8_t* buffer, int32_t& size) const;
  HEIResult ReadIO(HEIDevice& device, uint8_t* buffer, int16_t& size) const;
  HEIResult WriteIO(HEIDevice& device, uint8_t* data, int16_t size, uint8_t* reply,
                    int32_t& replySize) const;
  HEIResult ReadModuleStatus(HEIDevice& device, uint8_t* buffer, int16_t& size, int32_t flag) const;
  HEIResult CloseDevice(HEIDevice& device) const;
  HEIResult CloseTransport(HEITransport& transport) const;
  HEIResult Close() const;

 private:
  struct Functions {
    decltype(&PASCAL_HEIOpen) open = nullptr;
    decltype(&PASCAL_HEISetQueryTimeout) setQueryTimeout = nullptr;
    decltype(&PASCAL_HEIOpenTransport) openTransport = nullptr;
    decltype(&PASCAL_HEIQueryDevices) queryDevices = nullptr;
    decltype(&PASCAL_HEIOpenDevice) openDevice = nullptr;
    decltype(&PASCAL_HEIReadDeviceDef) readDeviceDef = nullptr;
    decltype(&PASCAL_HEIReadSetupData) readSetupData = nullptr;
    decltype(&PASCAL_HEIReadIO) readIO = nullptr;
    decltype(&PASCAL_HEIWriteIO) writeIO = nullptr;
    decltype(&PASCAL_HEIReadModuleStatus) readModuleStatus = nullptr;
    decltype(&PASCAL_HEICloseDevice) closeDevice = nullptr;
    decltype(&PASCAL_HEICloseTransport) closeTransport = nullptr;
    decltype(&PASCAL_HEIClose) close = nullptr;
  };

  HeiLibrary(std::string file, void* handle);
  // The function, or the 453 error naming it.
  template <class Fn>
  Fn require(Fn fn, const char* name) const;

  std::string file_;
  void* handle_;
  Functions fn_;
};

}  // namespace vrel
