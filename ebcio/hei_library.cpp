// Loading the HEI library and calling its functions.
#include "ebcio/hei_library.h"

#include <dlfcn.h>

#include "platform/automation_error.h"

namespace vrel {
namespace {

// The source given with both errors thrown here, for a failed load and for a missing function.
constexpr const char* kSource = "VrelEBCComm";

// A name the library lacks gives null, which is kept rather than reported. Nothing can check that
// the function found has the signature Fn, so the declarations in the interface header must match
// the library.
template <class Fn>
Fn resolve(void* handle, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(handle, name));
}

}  // namespace

// Only PASCAL_HEIOpen is demanded at load time. A library lacking another function still loads,
// and the error comes when that function is first called.
std::unique_ptr<HeiLibrary> HeiLibrary::load(const std::string& file) {
  // RTLD_NOW makes unresolved function references fail here instead of in the middle of a later
  // call; RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded
  // afterwards.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Read once into a variable, because dlerror clears its message when called and a second call
    // would return null.
    const char* message = ::dlerror();
    throw tavlo::AutomationError(
        tavlo::ErrorNumber::ErrorInLoadingDll,
        "The HEI library " + file + " cannot be loaded: " + (message ? message : "unknown error"),
        kSource);
  }
  // From here the object owns the handle: if require throws on the next line, the destructor
  // closes the library.
  std::unique_ptr<HeiLibrary> library(new HeiLibrary(file, handle));
  library->require(library->fn_.open, "PASCAL_HEIOpen");
  return library;
}

// Missing functions leave null entries and do not throw. Taking each type with decltype keeps the
// cast in step with the field it fills.
HeiLibrary::HeiLibrary(std::string file, void* handle) : file_(std::move(file)), handle_(handle) {
  fn_.open = resolve<decltype(fn_.open)>(handle_, "PASCAL_HEIOpen");
  fn_.setQueryTimeout =
      resolve<decltype(fn_.setQueryTimeout)>(handle_, "PASCAL_HEISetQueryTimeout");
  fn_.openTransport = resolve<decltype(fn_.openTransport)>(handle_, "PASCAL_HEIOpenTransport");
  fn_.queryDevices = resolve<decltype(fn_.queryDevices)>(handle_, "PASCAL_HEIQueryDevices");
  fn_.openDevice = resolve<decltype(fn_.openDevice)>(handle_, "PASCAL_HEIOpenDevice");
  fn_.readDeviceDef = resolve<decltype(fn_.readDeviceDef)>(handle_, "PASCAL_HEIReadDeviceDef");
  fn_.readSetupData = resolve<decltype(fn_.readSetupData)>(handle_, "PASCAL_HEIReadSetupData");
  fn_.readIO = resolve<decltype(fn_.readIO)>(handle_, "PASCAL_HEIReadIO");
  fn_.writeIO = resolve<decltype(fn_.writeIO)>(handle_, "PASCAL_HEIWriteIO");
  fn_.readModuleStatus =
      resolve<decltype(fn_.readModuleStatus)>(handle_, "PASCAL_HEIReadModuleStatus");
  fn_.closeDevice = resolve<decltype(fn_.closeDevice)>(handle_, "PASCAL_HEICloseDevice");
  fn_.closeTransport = resolve<decltype(fn_.closeTransport)>(handle_, "PASCAL_HEICloseTransport");
  fn_.close = resolve<decltype(fn_.close)>(handle_, "PASCAL_HEIClose");
}

// Unloads the library without calling PASCAL_HEIClose, so ending the session is left to Close.
// Pointers in fn_ or obtained from symbol are invalid afterwards.
HeiLibrary::~HeiLibrary() {
  ::dlclose(handle_);
}

// Looks the name up afresh and returns null when it is absent, where require would throw.
void* HeiLibrary::symbol(const char* name) const {
  return ::dlsym(handle_, name);
}

// Hands the pointer back so that a wrapper can check and call in one expression; a null pointer is
// thus never called.
template <class Fn>
Fn HeiLibrary::require(Fn fn, const char* name) const {
  if (!fn) {
    throw tavlo::AutomationError(tavlo::ErrorNumber::DllFunctionNotFound,
                                 "The HEI library " + file_ + " has no function " + name + ".",
                                 kSource);
  }
  return fn;
}

// As in the wrappers below, only a missing function throws. A failure inside the library comes
// back as the result code, which the caller must test.
HEIResult HeiLibrary::Open(int32_t version) const {
  return require(fn_.open, "PASCAL_HEIOpen")(version);
}

HEIResult HeiLibrary::SetQueryTimeout(int32_t milliseconds) const {
  return require(fn_.setQueryTimeout, "PASCAL_HEISetQueryTimeout")(milliseconds);
}

HEIResult HeiLibrary::OpenTransport(HEITransport& transport, int32_t version,
                                    int32_t address) const {
  return require(fn_.openTransport, "PASCAL_HEIOpenTransport")(&transport, version, address);
}

// No array length is passed besides count, so devices must have room for at least that many
// records. The count that comes back may exceed the offer; EtherQuery offers 20 and limits its
// walk to 20.
HEIResult HeiLibrary::QueryDevices(HEITransport& transport, HEIDevice* devices, int32_t& count,
                                   int32_t version) const {
  return require(fn_.queryDevices, "PASCAL_HEIQueryDevices")(&transport, devices, &count, version);
}

HEIResult HeiLibrary::OpenDevice(HEITransport& transport, HEIDevice& device, int32_t version,
                                 int32_t timeout, int32_t retries, int32_t& broadcast) const {
  return require(fn_.openDevice, "PASCAL_HEIOpenDevice")(&transport, &device, version, timeout,
                                                         retries, &broadcast);
}

HEIResult HeiLibrary::ReadDeviceDef(HEIDevice& device, uint8_t* definition, int16_t size) const {
  return require(fn_.readDeviceDef, "PASCAL_HEIReadDeviceDef")(&device, definition, size);
}

// The call overwrites size, so it must be set again before each read, as EtherQuery does with 4,
// 4, 10 and 40.
HEIResult HeiLibrary::ReadSetupData(HEIDevice& device, int32_t item, uint8_t* buffer,
                                    int32_t& size) const {
  return require(fn_.readSetupData, "PASCAL_HEIReadSetupData")(&device, item, buffer, &size);
}

HEIResult HeiLibrary::ReadIO(HEIDevice& device, uint8_t* buffer, int16_t& size) const {
  return require(fn_.readIO, "PASCAL_HEIReadIO")(&device, buffer, &size);
}

// The reply size is 32 bits wide while ReadIO uses a 16-bit one; since addresses are passed, each
// width must match the C declaration.
HEIResult HeiLibrary::WriteIO(HEIDevice& device, uint8_t* data, int16_t size, uint8_t* reply,
                              int32_t& replySize) const {
  return require(fn_.writeIO, "PASCAL_HEIWriteIO")(&device, data, size, reply, &replySize);
}

// Meant for a success carrying a status bit: 0x1000 & HEI_FAILURE_MASK is 0, so such a result is
// no failure although it differs from HEI_OK.
HEIResult HeiLibrary::ReadModuleStatus(HEIDevice& device, uint8_t* buffer, int16_t& size,
                                       int32_t flag) const {
  return require(fn_.readModuleStatus, "PASCAL_HEIReadModuleStatus")(&device, buffer, &size, flag);
}

HEIResult HeiLibrary::CloseDevice(HEIDevice& device) const {
  return require(fn_.closeDevice, "PASCAL_HEICloseDevice")(&device);
}

HEIResult HeiLibrary::CloseTransport(HEITransport& transport) const {
  return require(fn_.closeTransport, "PASCAL_HEICloseTransport")(&transport);
}

// Ends the library session but leaves the library loaded, so the resolved pointers stay valid.
// EtherQuery calls it last, after closing the devices and the transport.
HEIResult HeiLibrary::Close() const {
  return require(fn_.close, "PASCAL_HEIClose")();
}

}  // namespace vrel
