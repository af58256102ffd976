// One loaded load-cell driver library: the file opened with dlopen and its five functions
// resolved by name (load_cell_driver.h); unloaded when the object goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/script/load_cell_driver.h"

namespace korrin {

class LoadCellDriverLibrary {
 public:
  // Loads the file. A file that cannot be loaded is "Error in loading DLL" (48) and a library
  // that lacks one of the functions "Specified DLL function not found" (453), each naming the
  // file.
  static std::unique_ptr<LoadCellDriverLibrary> load(const std::string& file);
  ~LoadCellDriverLibrary();
  LoadCellDriverLibrary(const LoadCellDriverLibrary&) = delete;
  LoadCellDriverLibrary& operator=(const LoadCellDriverLibrary&) = delete;

  const std::string& file() const { return file_; }

  int32_t loadDriver() const { return fn_.load(); }
  int32_t setFieldValue(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                        int32_t page, int32_t field, float value) const {
    return fn_.setField(network, device, module, channel, page, field, value);
  }
  int32_t loadChannelAddress(uint8_t network, uint8_t device, uint8_t module, uint8_t channel,
                             int32_t& address) const {
    return fn_.address(network, device, module, channel, &address);
  }
  float getField(int32_t address, int32_t page, int32_t field, int32_t& errorCode) const {
    return fn_.getField(address, page, field, &errorCode);
  }
  void closeDriver() const { fn_.close(); }

 private:
  struct Functions {
    decltype(&Load_instruNet_Driver) load = nullptr;
    decltype(&SetFieldValue_iNet) setField = nullptr;
    decltype(&LoadChannelAddress) address = nullptr;
    decltype(&GetField_flt32) getField = nullptr;
    decltype(&CloseDriverAndReleaseDriverRam) close = nullptr;
  };
  LoadCellDriverLibrary(std::string file, void* handle, Functions functions)
      : file_(std::move(file)), handle_(handle), fn_(functions) {}

  std::string file_;
  void* handle_;
  Functions fn_;
};

}  // namespace korrin
