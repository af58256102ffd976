// Loading the simulated HEI library for tests and calling its test exports.
#include "testsupport/simulated_hei.h"

#include <dlfcn.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "ebcio/simulated/simulated_hei.h"

namespace tavlo::testing {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string simNetworkJson(const std::vector<SimDevice>& devices) {
  std::ostringstream json;
  json << "{\"devices\": [";
  for (size_t i = 0; i < devices.size(); ++i) {
    const SimDevice& d = devices[i];
    json << (i ? ", " : "") << "{\"family\": " << d.family << ", \"moduleKind\": " << d.moduleKind
         << ", \"variant\": " << d.variant << ", \"hardwareAddress\": " << quoted(d.hardwareAddress)
         << ", \"ip\": " << quoted(d.ip) << ", \"moduleId\": " << d.moduleId
         << ", \"name\": " << quoted(d.name) << ", \"description\": " << quoted(d.description)
         << ", \"slots\": [";
    for (size_t s = 0; s < d.ioSlots.size(); ++s) {
      json << (s ? ", " : "") << "{\"kind\": \"" << (d.ioSlots[s].output ? "output" : "input")
           << "\", \"states\": [" << d.ioSlots[s].first << ", " << d.ioSlots[s].second << "]}";
    }
    json << "]}";
  }
  json << "]}";
  return json.str();
}

std::string SimulatedHei::libraryFile() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libSimulatedHEI.so")
      .string();
}

SimulatedHei::SimulatedHei() : handle_(::dlopen(libraryFile().c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_)
    throw std::runtime_error(std::string("cannot load the simulated HEI library: ") + ::dlerror());
  reset();
}

SimulatedHei::~SimulatedHei() {
  reset();
  ::dlclose(handle_);
}

template <class Fn>
Fn SimulatedHei::fn(const char* name) const {
  auto f = reinterpret_cast<Fn>(::dlsym(handle_, name));
  if (!f) throw std::runtime_error(std::string("the simulated HEI library lacks ") + name);
  return f;
}

void SimulatedHei::reset() {
  fn<decltype(&SimHEI_Reset)>("SimHEI_Reset")();
}

bool SimulatedHei::load(const std::vector<SimDevice>& devices) {
  return loadText(simNetworkJson(devices));
}

bool SimulatedHei::loadText(const std::string& json) {
  return fn<decltype(&SimHEI_LoadText)>("SimHEI_LoadText")(json.c_str()) == 0;
}

bool SimulatedHei::loadFile(const std::string& path) {
  return fn<decltype(&SimHEI_LoadFile)>("SimHEI_LoadFile")(path.c_str()) == 0;
}

std::string SimulatedHei::describe() {
  auto f = fn<decltype(&SimHEI_DescribeNetwork)>("SimHEI_DescribeNetwork");
  std::string text(static_cast<size_t>(f(nullptr, 0)) + 1, '\0');
  f(text.data(), static_cast<int32_t>(text.size()));
  text.pop_back();
  return text;
}

bool SimulatedHei::setStates(int device, int slot, int first, int second) {
  return fn<decltype(&SimHEI_SetStates)>("SimHEI_SetStates")(device, slot, first, second) == 0;
}

int SimulatedHei::states(int device, int slot) {
  return fn<decltype(&SimHEI_States)>("SimHEI_States")(device, slot);
}

void SimulatedHei::setImage(int device, const std::vector<uint8_t>& stream) {
  fn<decltype(&SimHEI_SetImage)>("SimHEI_SetImage")(device, stream.data(),
                                                    static_cast<int32_t>(stream.size()));
}

void SimulatedHei::clearImage(int device) {
  fn<decltype(&SimHEI_SetImage)>("SimHEI_SetImage")(device, nullptr, -1);
}

void SimulatedHei::setNextResult(const std::string& function, int32_t result, int skip) {
  fn<decltype(&SimHEI_SetResult)>("SimHEI_SetResult")(function.c_str(), skip, result);
}

void SimulatedHei::setNextQueryCount(int32_t count) {
  fn<decltype(&SimHEI_SetNextQueryCount)>("SimHEI_SetNextQueryCount")(count);
}

std::vector<std::string> SimulatedHei::journal() {
  auto f = fn<decltype(&SimHEI_Journal)>("SimHEI_Journal");
  std::string text(static_cast<size_t>(f(nullptr, 0)) + 1, '\0');
  f(text.data(), static_cast<int32_t>(text.size()));
  text.pop_back();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> SimulatedHei::calls(const std::string& function) {
  std::vector<std::string> lines;
  for (std::string& line : journal()) {
    if (line.compare(0, function.size() + 1, function + " ") == 0) lines.push_back(line);
  }
  return lines;
}

void SimulatedHei::clearJournal() {
  fn<decltype(&SimHEI_ClearJournal)>("SimHEI_ClearJournal")();
}

int SimulatedHei::libraryOpenCount() {
  return fn<decltype(&SimHEI_LibraryOpenCount)>("SimHEI_LibraryOpenCount")();
}

int SimulatedHei::transportOpenCount() {
  return fn<decltype(&SimHEI_TransportOpenCount)>("SimHEI_TransportOpenCount")();
}

int SimulatedHei::deviceOpenCount(int device) {
  return fn<decltype(&SimHEI_DeviceOpenCount)>("SimHEI_DeviceOpenCount")(device);
}

}  // namespace tavlo::testing
