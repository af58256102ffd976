// Loading the simulated HEI library for tests and calling its test exports.
#include "testsupport/simulated_hei.h"

#include <sstream>

#include "ebcio/simulated/simulated_hei.h"

namespace tavlo::testing {
namespace {

// Builds the JSON text of a simulated network and forwards a test's requests to C functions looked
// up by name in library_. Devices, injected results and the journal live in the loaded library,
// not in this object, which is why reset() runs at both construction and destruction. A test
// usually loads a network, lets the code under test work, then reads states or the journal back.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Commas go in front of every element but the first, so no devices gives {"devices": []}. A slot
// with output false, first 3 and second 0 becomes {"kind": "input", "states": [3, 0]}.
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

namespace {
constexpr const char* kLibraryFile = "libSimulatedHEI.so";
}  // namespace

std::string SimulatedHei::libraryFile() {
  return LibraryBesideTest::pathOf(kLibraryFile);
}

SimulatedHei::SimulatedHei() : library_(kLibraryFile, "the simulated HEI library") {
  reset();
}

// The body runs before library_ is destroyed, so the export can still be called. The control
// shares this loaded copy, and devices or injected results left in it could reach the next test.
SimulatedHei::~SimulatedHei() {
  reset();
}

void SimulatedHei::reset() {
  // decltype takes the pointer type from the export's declaration, so it follows the header; being
  // unevaluated, it needs no link against the library.
  library_.function<decltype(&SimHEI_Reset)>("SimHEI_Reset")();
}

bool SimulatedHei::load(const std::vector<SimDevice>& devices) {
  return loadText(simNetworkJson(devices));
}

bool SimulatedHei::loadText(const std::string& json) {
  return library_.function<decltype(&SimHEI_LoadText)>("SimHEI_LoadText")(json.c_str()) == 0;
}

bool SimulatedHei::loadFile(const std::string& path) {
  return library_.function<decltype(&SimHEI_LoadFile)>("SimHEI_LoadFile")(path.c_str()) == 0;
}

std::string SimulatedHei::describe() {
  auto f = library_.function<decltype(&SimHEI_DescribeNetwork)>("SimHEI_DescribeNetwork");
  // The first call, without a buffer, asks for the length. The extra byte is for the terminating
  // null, which pop_back() removes: 5 characters use a buffer of 6.
  std::string text(static_cast<size_t>(f(nullptr, 0)) + 1, '\0');
  f(text.data(), static_cast<int32_t>(text.size()));
  text.pop_back();
  return text;
}

bool SimulatedHei::setStates(int device, int slot, int first, int second) {
  return library_.function<decltype(&SimHEI_SetStates)>("SimHEI_SetStates")(device, slot, first,
                                                                            second) == 0;
}

int SimulatedHei::states(int device, int slot) {
  return library_.function<decltype(&SimHEI_States)>("SimHEI_States")(device, slot);
}

void SimulatedHei::setImage(int device, const std::vector<uint8_t>& stream) {
  library_.function<decltype(&SimHEI_SetImage)>("SimHEI_SetImage")(
      device, stream.data(), static_cast<int32_t>(stream.size()));
}

void SimulatedHei::clearImage(int device) {
  // The length -1 tells "no image" apart from an empty stream, for which setImage() passes 0.
  library_.function<decltype(&SimHEI_SetImage)>("SimHEI_SetImage")(device, nullptr, -1);
}

void SimulatedHei::setNextResult(const std::string& function, int32_t result, int skip) {
  // The export takes skip before result, the reverse of this method; both are integers, so swapped
  // arguments would still compile. With skip 2, two calls pass and the third gets the result.
  library_.function<decltype(&SimHEI_SetResult)>("SimHEI_SetResult")(function.c_str(), skip,
                                                                     result);
}

void SimulatedHei::setNextQueryCount(int32_t count) {
  library_.function<decltype(&SimHEI_SetNextQueryCount)>("SimHEI_SetNextQueryCount")(count);
}

std::vector<std::string> SimulatedHei::journal() {
  auto f = library_.function<decltype(&SimHEI_Journal)>("SimHEI_Journal");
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
    // The added space stops longer names from matching: "PASCAL_HEIRead" does not pick up
    // "PASCAL_HEIReadIO device=0".
    if (line.compare(0, function.size() + 1, function + " ") == 0) lines.push_back(line);
  }
  return lines;
}

void SimulatedHei::clearJournal() {
  library_.function<decltype(&SimHEI_ClearJournal)>("SimHEI_ClearJournal")();
}

int SimulatedHei::libraryOpenCount() {
  return library_.function<decltype(&SimHEI_LibraryOpenCount)>("SimHEI_LibraryOpenCount")();
}

int SimulatedHei::transportOpenCount() {
  return library_.function<decltype(&SimHEI_TransportOpenCount)>("SimHEI_TransportOpenCount")();
}

int SimulatedHei::deviceOpenCount(int device) {
  return library_.function<decltype(&SimHEI_DeviceOpenCount)>("SimHEI_DeviceOpenCount")(device);
}

}  // namespace tavlo::testing
