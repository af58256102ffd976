// A point read of the EBC control (a fresh image read and its parse) on a 16-slot device of the
// simulated HEI library, next to that library's image read alone in the same run: the control's
// own share of a point read.
#include <benchmark/benchmark.h>

#include <array>

#include "ebcio/ebc_comm.h"
#include "ebcio/hei_library.h"
#include "testsupport/simulated_hei.h"
#include "testsupport/temp_folder.h"

namespace {

using tavlo::testing::SimDevice;

SimDevice sixteenSlots() {
  SimDevice d;
  d.family = 10;
  for (int s = 0; s < 16; ++s)
    d.ioSlots.push_back({s % 2 == 1, s, 0x80});
  return d;
}

struct Network {
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::SimulatedHei sim;
  Network() { sim.load({sixteenSlots()}); }
};

void BM_GetDeviceInput(benchmark::State& state) {
  Network network;
  vrel::EBCComm control;
  control.BrowseDevices();
  int16_t slot = 0;
  for (auto _ : state) {
    int16_t index = 3, aSlot = slot, device = 0;
    benchmark::DoNotOptimize(control.GetDeviceInput(index, aSlot, device));
    slot = static_cast<int16_t>((slot + 1) % 16);
  }
}
BENCHMARK(BM_GetDeviceInput);

// The reference: the simulated library's image read of the same device, nothing else.
void BM_SimulatedReadIO(benchmark::State& state) {
  Network network;
  auto hei = vrel::HeiLibrary::load(tavlo::testing::SimulatedHei::libraryFile());
  hei->Open(3);
  HEITransport transport{};
  transport.bytes[0] = HEI_TRANSPORT_WINSOCK;
  transport.bytes[2] = HEI_PROTOCOL_IP;
  hei->OpenTransport(transport, 3, 0);
  std::array<HEIDevice, 1> devices{};
  int32_t count = 1;
  hei->QueryDevices(transport, devices.data(), count, 3);
  int32_t broadcast = 0;
  hei->OpenDevice(transport, devices[0], 3, 25, 3, broadcast);
  std::array<uint8_t, HEI_IO_BUFFER_SIZE> buffer{};
  for (auto _ : state) {
    buffer[0] = 0xB1;
    buffer[1] = 0x00;
    int16_t size = HEI_IO_BUFFER_SIZE - 1;
    benchmark::DoNotOptimize(hei->ReadIO(devices[0], buffer.data(), size));
    benchmark::ClobberMemory();
  }
  hei->Close();
}
BENCHMARK(BM_SimulatedReadIO);

}  // namespace
