// IODataSimulation: external I/O states kept in memory over the points of table IO.
#include "library/script/io_data_simulation.h"

#include "library/foundation/library_links.h"
#include "library/script/io_point.h"
#include "platform/member_table.h"

namespace korrin {

// Answers reads and writes from the point objects loaded from table IO, so an output reads back
// what was last set on its object. A reload through loadIOs makes new objects and thereby clears
// the states.
IODataSimulation::IODataSimulation() {
  loadPointsAndSettings();
}

// No call of this class sets an input; a simulated input is switched on its point object, which
// ios(1) hands out.
bool IODataSimulation::getInputState(int16_t inputNumber) {
  return points().input(inputNumber).state();
}

bool IODataSimulation::getOutputState(int16_t outputNumber) {
  return points().output(outputNumber).state();
}

void IODataSimulation::setOutputState(int16_t outputNumber, bool state) {
  points().output(outputNumber).setState(state);
}

const tavlo::ClassInfo& IODataSimulation::classInfo() const {
  static const tavlo::ClassInfo info = buildMemberTable("IODataSimulation");
  return info;
}

}  // namespace korrin
