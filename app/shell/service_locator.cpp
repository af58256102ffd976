// ServiceLocator and its member table in slot order.
#include "app/shell/service_locator.h"

#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/import/data_importer.h"
#include "library/import/excel.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/member_table.h"

namespace tavlo::shell {

// Creates one Server for each locator and publishes the accessors that forward to it as a table of
// named members. Code with the C++ type calls an accessor directly, while a caller working by name
// goes through classInfo(). Both routes end in the same member function, so they ask the same
// Server.
ServiceLocator::ServiceLocator() : server_(std::make_shared<korrin::Server>()) {}

ServiceLocator::~ServiceLocator() = default;

// The table describes the class and holds no object, so one static copy serves every locator. It
// is built on the first call, which C++ guarantees happens once even if threads race, and the
// returned reference stays valid until the program's static objects are destroyed.
const tavlo::ClassInfo& ServiceLocator::classInfo() const {
  using L = ServiceLocator;
  // The entries follow the order of the accessors in the class, and a new accessor is unknown to
  // this table until it is added here as well.
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<L>("ServiceLocator")
                                           .method("linearSlides", &L::linearSlides)
                                           .method("log", &L::log)
                                           .method("user", &L::user)
                                           .method("calibration", &L::calibration)
                                           .method("configuration", &L::configuration)
                                           .method("programData", &L::programData)
                                           .method("measurement", &L::measurement)
                                           .method("utils", &L::utils)
                                           .method("dataImporter", &L::dataImporter)
                                           .method("commands", &L::commands)
                                           .method("devCommands", &L::devCommands)
                                           .method("hmi", &L::hmi)
                                           .method("vision", &L::vision)
                                           .method("ethernet", &L::ethernet)
                                           .method("excel", &L::excel)
                                           .method("serial", &L::serial)
                                           .method("external", &L::external)
                                           .method("ioData", &L::ioData)
                                           .method("singleMotorProgram", &L::singleMotorProgram)
                                           .method("datasets", &L::datasets)
                                           .build();
  return info;
}

}  // namespace tavlo::shell
