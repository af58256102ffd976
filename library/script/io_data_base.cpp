// IODataBase: the points and module settings shared by the real I/O module and its simulation.
#include "library/script/io_data_base.h"

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"

namespace korrin {

// Joins the point table and the module settings for both I/O implementations, whose constructors
// fill them through loadPointsAndSettings.
IODataBase::~IODataBase() {
  try {
    // An exception that left the destructor would end the program, so a failing log call is
    // swallowed.
    logMessage(LogLevel::DEVELOPER, "Terminating ioData");
  } catch (...) {
  }
}

void IODataBase::loadPointsAndSettings() {
  // A database failure is only logged in here, so the settings are still read when no points could
  // be loaded.
  loadIOs();
  const IOModuleSettings settings = IOModuleSettings::fromConfiguration();
  ip_ = settings.ip;
  inBlocks_ = settings.inBlocks;
  outBlocks_ = settings.outBlocks;
}

int16_t IODataBase::getOutputLabelIndex(const std::string& label) const {
  return points_.outputLabelIndex(label);
}

int16_t IODataBase::getInputLabelIndex(const std::string& label) const {
  return points_.inputLabelIndex(label);
}

void IODataBase::loadIOs() {
  points_.load();
}

void IODataBase::saveIOs() {
  points_.save();
}

std::optional<std::string> IODataBase::saveIOsReporting() {
  return points_.saveReporting();
}

}  // namespace korrin
