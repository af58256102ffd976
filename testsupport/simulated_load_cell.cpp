// The handle on the simulated load-cell driver library.
#include "testsupport/simulated_load_cell.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace tavlo::testing {

std::string SimulatedLoadCell::libraryFile() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libSimulatedLoadCell.so")
      .string();
}

SimulatedLoadCell::SimulatedLoadCell()
    : handle_(::dlopen(libraryFile().c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_)
    throw std::runtime_error(std::string("cannot load the simulated load-cell driver: ") +
                             ::dlerror());
  reset();
}

SimulatedLoadCell::~SimulatedLoadCell() {
  reset();
  ::dlclose(handle_);
}

template <class Fn>
Fn SimulatedLoadCell::fn(const char* name) const {
  auto f = reinterpret_cast<Fn>(::dlsym(handle_, name));
  if (!f) throw std::runtime_error(std::string("the simulated load-cell driver lacks ") + name);
  return f;
}

void SimulatedLoadCell::reset() {
  fn<decltype(&SimLoadCell_Reset)>("SimLoadCell_Reset")();
}

void SimulatedLoadCell::setLoadResult(int32_t result) {
  fn<decltype(&SimLoadCell_SetLoadResult)>("SimLoadCell_SetLoadResult")(result);
}

void SimulatedLoadCell::setFieldResult(int32_t write, int32_t result) {
  fn<decltype(&SimLoadCell_SetFieldResult)>("SimLoadCell_SetFieldResult")(write, result);
}

void SimulatedLoadCell::setAddressResult(int32_t result) {
  fn<decltype(&SimLoadCell_SetAddressResult)>("SimLoadCell_SetAddressResult")(result);
}

void SimulatedLoadCell::setReadError(int32_t error) {
  fn<decltype(&SimLoadCell_SetReadError)>("SimLoadCell_SetReadError")(error);
}

void SimulatedLoadCell::setReading(uint8_t device, uint8_t channel, float value, uint8_t network,
                                   uint8_t module) {
  fn<decltype(&SimLoadCell_SetReading)>("SimLoadCell_SetReading")(network, device, module, channel,
                                                                  value);
}

std::vector<SimLoadCellCall> SimulatedLoadCell::calls() const {
  const auto count = fn<decltype(&SimLoadCell_CallCount)>("SimLoadCell_CallCount")();
  const auto call = fn<decltype(&SimLoadCell_Call)>("SimLoadCell_Call");
  std::vector<SimLoadCellCall> out;
  for (int32_t i = 0; i < count; ++i) {
    SimLoadCellCall c{};
    if (call(i, &c) == 0) out.push_back(c);
  }
  return out;
}

std::vector<SimLoadCellCall> SimulatedLoadCell::calls(int32_t kind) const {
  std::vector<SimLoadCellCall> out;
  for (const SimLoadCellCall& c : calls())
    if (c.kind == kind) out.push_back(c);
  return out;
}

bool SimulatedLoadCell::loaded() const {
  return fn<decltype(&SimLoadCell_IsLoaded)>("SimLoadCell_IsLoaded")() != 0;
}

}  // namespace tavlo::testing
