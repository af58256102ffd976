// The parts of the library and the one registration point that fills them. A subsystem whose
// class takes a slot adds its line here, at the slot's place; nothing else of the start routine
// or the bootstrap changes.
#include "library/context/library_parts.h"

#include "library/context/library.h"
#include "library/context/server.h"
#include "library/foundation/error.h"
#include "library/import/data_importer.h"
#include "library/import/excel.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/model/path_cache.h"
#include "library/motion/idiagnostics.h"
#include "library/motion/motion.h"
#include "library/motion/motion_simulation.h"
#include "library/motorlink/calibration.h"
#include "library/motorlink/communication_simulation.h"
#include "library/motorlink/diagnostics.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/simulation_links.h"
#include "library/motorlink/simulation_timer.h"
#include "library/motorlink/single_motor_program.h"
#include "library/script/command_links.h"
#include "library/script/commands.h"
#include "library/script/dev_commands.h"
#include "library/script/ethernet.h"
#include "library/script/external.h"
#include "library/script/hmi.h"
#include "library/script/hmi_host.h"
#include "library/script/io_data_module.h"
#include "library/script/io_data_simulation.h"
#include "library/script/io_module_search.h"
#include "library/script/program_data.h"
#include "library/script/serial.h"
#include "library/script/vision.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"

namespace korrin {
namespace {

constexpr std::string_view kSlotNames[kLibrarySlotCount] = {"Coordinates",
                                                            "PathCache",
                                                            "Measurement",
                                                            "Ethernet",
                                                            "ProgramData",
                                                            "Calibration",
                                                            "SingleMotorProgram",
                                                            "Commands",
                                                            "DevCommands",
                                                            "Error",
                                                            "DataImporter",
                                                            "Excel",
                                                            "LinearSlides",
                                                            "Server",
                                                            "Hmi",
                                                            "Vision",
                                                            "Serial",
                                                            "External",
                                                            "IOData",
                                                            "IODataSimulation"};

constexpr std::string_view kHostNames[kHiddenHostCount] = {"frmInvisible1", "frmInvisible2",
                                                           "frmInvisible"};

// A factory of a class created with no arguments.
template <class T>
LibraryParts::Factory plain() {
  return [](const LibraryParts&) { return std::make_shared<T>(); };
}

// The slides' repair sequence: the motor link's Diagnostics, reopening the chain through the
// slides that own it.
class SlidesDiagnostics final : public IDiagnostics {
 public:
  explicit SlidesDiagnostics(LinearSlides& slides)
      : diagnostics_([&slides](int32_t baudRate, const std::string& portName) {
          slides.openConnection(baudRate, portName);
        }) {}
  bool diagnose(int32_t baudRate, const std::string& portName) override {
    return diagnostics_.diagnose(baudRate, portName);
  }

 private:
  Diagnostics diagnostics_;
};

}  // namespace

std::string_view slotName(LibrarySlot slot) {
  return kSlotNames[static_cast<size_t>(slot)];
}

std::string_view hiddenHostName(HiddenHostSlot host) {
  return kHostNames[static_cast<size_t>(host)];
}

void LibraryParts::fill(LibrarySlot slot, Factory factory) {
  factories_[index(slot)] = std::move(factory);
}

void LibraryParts::addLoadStep(HiddenHostSlot host, std::string what, HiddenHost::LoadStep step) {
  loadSteps_[static_cast<size_t>(host)].push_back({std::move(what), std::move(step)});
}

void registerLibraryParts(LibraryParts& parts) {
  // The start routine's singletons.
  parts.fill(LibrarySlot::Coordinates, plain<Coordinates>());
  parts.fill(LibrarySlot::PathCache, [](const LibraryParts&) { return PathCache::create(); });
  // Unit names for "the display unit" follow the configuration once the database is loaded.
  parts.fill(LibrarySlot::Measurement, [](const LibraryParts&) {
    return std::make_shared<Measurement>([] {
      const Library* library = Library::running();
      if (!library || !library->configuration())
        throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      return library->configuration()->unit();
    });
  });
  parts.fill(LibrarySlot::Ethernet, plain<Ethernet>());
  parts.fill(LibrarySlot::ProgramData, plain<ProgramData>());
  parts.fill(LibrarySlot::Calibration, plain<Calibration>());
  parts.fill(LibrarySlot::SingleMotorProgram, plain<SingleMotorProgram>());
  parts.fill(LibrarySlot::Commands, plain<Commands>());
  parts.fill(LibrarySlot::DevCommands, plain<DevCommands>());
  // The checker reads the chain's motor count and the programs folder of the running library.
  parts.fill(LibrarySlot::Error, plain<Error>());
  parts.fill(LibrarySlot::DataImporter, plain<DataImporter>());
  parts.fill(LibrarySlot::Excel, plain<Excel>());
  parts.fill(LibrarySlot::LinearSlides,
             [](const LibraryParts& all) { return std::make_shared<LinearSlides>(all.slides); });
  parts.fill(LibrarySlot::Server, plain<Server>());

  // The coordinated-motion driver of a real chain and the repair sequence (RunDiagnostics).
  parts.slides.diagnostics = [](LinearSlides& slides) {
    return std::make_shared<SlidesDiagnostics>(slides);
  };
  parts.slides.motion = [](LinearSlides& slides) { return std::make_shared<Motion>(slides); };
  // Virtual mode: the simulated chain, its driver and the simulated motor.
  parts.slides.communicationSimulation = [] { return std::make_shared<CommunicationSimulation>(); };
  parts.slides.motionSimulation = [](LinearSlides& slides) {
    return std::make_shared<MotionSimulation>(slides);
  };
  parts.slides.motorSimulation = [] { return std::make_shared<MotorSimulation>(); };

  // The database bootstrap's plant I/O. The operator panel keeps the database loaded now; the
  // camera, the serial port and the load cell make their devices with themselves (so frmInvisible1
  // needs no step for them).
  parts.fill(LibrarySlot::Hmi, plain<Hmi>());
  parts.fill(LibrarySlot::Vision, plain<Vision>());
  parts.fill(LibrarySlot::Serial, plain<Serial>());
  parts.fill(LibrarySlot::External, plain<External>());
  parts.fill(LibrarySlot::IOData, plain<IOData>());
  parts.fill(LibrarySlot::IODataSimulation, plain<IODataSimulation>());

  // The hidden hosts' load steps, each host's in its order: frmInvisible1 (the simulation
  // timer, the camera socket, the serial control), frmInvisible2 (the operator panel's Modbus
  // slave), frmInvisible (the EBC control).
  parts.addLoadStep(HiddenHostSlot::frmInvisible1, "simulation timer",
                    [](HiddenHost&) { librarySimulationTimer().load(); });
  // The operator panel's Modbus slave: started, then Hmi.initialize; the host keeps it.
  parts.addLoadStep(HiddenHostSlot::frmInvisible2, "Modbus slave", [](HiddenHost& host) {
    const Library* library = Library::running();
    auto hmi =
        library ? std::dynamic_pointer_cast<Hmi>(library->object(LibrarySlot::Hmi)) : nullptr;
    if (hmi) host.keep("modbusSlave", startOperatorPanel(*hmi));
  });
  // The EBC control, and the search of the configured module for whichever I/O object the
  // bootstrap made.
  parts.addLoadStep(HiddenHostSlot::frmInvisible, "EBC control",
                    [](HiddenHost& host) { loadExternalIOHost(host, libraryIOData()); });
}

}  // namespace korrin
