// dlopen and dlsym behind the load-cell driver's functions.
#include "library/script/load_cell_driver_library.h"

#include <dlfcn.h>

#include "platform/automation_error.h"

namespace korrin {
namespace {

// Binds the five driver functions before an object exists, so every instance has all of them
// resolved. While load runs, resolve closes the handle itself before it throws; after the last
// lookup the handle passes to the object, whose destructor closes it.
template <class Fn>
Fn resolve(void* handle, const char* name, const std::string& file) {
  auto fn = reinterpret_cast<Fn>(::dlsym(handle, name));
  if (!fn) {
    ::dlclose(handle);
    throw tavlo::AutomationError(tavlo::ErrorNumber::DllFunctionNotFound,
                                 "The load-cell driver " + file + " has no function " + name);
  }
  return fn;
}

}  // namespace

std::unique_ptr<LoadCellDriverLibrary> LoadCellDriverLibrary::load(const std::string& file) {
  // RTLD_NOW makes undefined functions fail here instead of at a later call; RTLD_LOCAL keeps the
  // driver's symbols from libraries loaded afterwards.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Reading dlerror clears it, so the pointer is fetched once and then tested.
    const char* message = ::dlerror();
    throw tavlo::AutomationError(tavlo::ErrorNumber::ErrorInLoadingDll,
                                 "The load-cell driver " + file +
                                     " cannot be loaded: " + (message ? message : "unknown error"));
  }
  Functions fn;
  fn.load = resolve<decltype(fn.load)>(handle, "Load_instruNet_Driver", file);
  fn.setField = resolve<decltype(fn.setField)>(handle, "SetFieldValue_iNet", file);
  fn.address = resolve<decltype(fn.address)>(handle, "LoadChannelAddress", file);
  fn.getField = resolve<decltype(fn.getField)>(handle, "GetField_flt32", file);
  fn.close = resolve<decltype(fn.close)>(handle, "CloseDriverAndReleaseDriverRam", file);
  return std::unique_ptr<LoadCellDriverLibrary>(new LoadCellDriverLibrary(file, handle, fn));
}

LoadCellDriverLibrary::~LoadCellDriverLibrary() {
  ::dlclose(handle_);
}

}  // namespace korrin
