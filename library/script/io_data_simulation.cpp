// IODataSimulation: external I/O states kept in memory over the points of table IO.
#include "library/script/io_data_simulation.h"

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/io_point.h"
#include "platform/member_table.h"

namespace korrin {

IODataSimulation::IODataSimulation() {
  loadIOs();
  const IOModuleSettings settings = IOModuleSettings::fromConfiguration();
  ip_ = settings.ip;
  inBlocks_ = settings.inBlocks;
  outBlocks_ = settings.outBlocks;
}

IODataSimulation::~IODataSimulation() {
  try {
    logMessage(LogLevel::DEVELOPER, "Terminating ioData");
  } catch (...) {
  }
}

bool IODataSimulation::getInputState(int16_t inputNumber) {
  return points_.input(inputNumber).state();
}

bool IODataSimulation::getOutputState(int16_t outputNumber) {
  return points_.output(outputNumber).state();
}

void IODataSimulation::setOutputState(int16_t outputNumber, bool state) {
  points_.output(outputNumber).setState(state);
}

int16_t IODataSimulation::getOutputLabelIndex(const std::string& label) const {
  return points_.outputLabelIndex(label);
}

int16_t IODataSimulation::getInputLabelIndex(const std::string& label) const {
  return points_.inputLabelIndex(label);
}

void IODataSimulation::loadIOs() {
  points_.load();
}

void IODataSimulation::saveIOs() {
  points_.save();
}

const tavlo::ClassInfo& IODataSimulation::classInfo() const {
  static const tavlo::ClassInfo info = buildMemberTable("IODataSimulation");
  return info;
}

}  // namespace korrin
