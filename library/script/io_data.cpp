// IIOData: the member table that every external I/O implementation publishes.
#include "library/script/io_data.h"

#include "library/foundation/automation_values.h"
#include "platform/member_table.h"

namespace korrin {

// Publishes the external I/O interface to scripts through one member table that its
// implementations share. Entries lead either straight to a virtual function or to a small adapter
// that takes its arguments by reference and calls one, so a script call ends in the implementing
// class. The type names pass through an adapter as well, because a script needs the fixed array as
// a Variant.
tavlo::Variant IIOData::scriptIoTypeNames() const {
  const std::array<std::string, 3> names = ioTypeNames();
  return textArray(names);
}

// Only the class name differs between implementations. Property reads bound to virtual functions
// follow the object, so the simulation's own answer for externalDeviceFound comes through this
// same table.
tavlo::ClassInfo IIOData::buildMemberTable(std::string className) {
  return tavlo::ClassBuilder<IIOData>(std::move(className))
      .get("externalDeviceFound", &IIOData::externalDeviceFound)
      .let("externalDeviceFound", &IIOData::scriptSetExternalDeviceFound, {{"value"}})
      .get("ioIP", &IIOData::ioIP)
      .let("ioIP", &IIOData::scriptSetIoIP, {{"value"}})
      .get("ioInBlocks", &IIOData::ioInBlocks)
      .let("ioInBlocks", &IIOData::scriptSetIoInBlocks, {{"value"}})
      .get("ioOutBlocks", &IIOData::ioOutBlocks)
      .let("ioOutBlocks", &IIOData::scriptSetIoOutBlocks, {{"value"}})
      .get("ioTypeNames", &IIOData::scriptIoTypeNames)
      .get("ios", &IIOData::scriptIos, {{"ioType"}})
      .method("getInputState", &IIOData::scriptGetInputState, {{"inputNumber"}})
      .method("getOutputState", &IIOData::scriptGetOutputState, {{"outputNumber"}})
      .method("setOutputState", &IIOData::scriptSetOutputState, {{"outputNumber"}, {"state"}})
      .method("getOutputLabelIndex", &IIOData::scriptGetOutputLabelIndex, {{"label"}})
      .method("getInputLabelIndex", &IIOData::scriptGetInputLabelIndex, {{"label"}})
      .method("loadIOs", &IIOData::loadIOs)
      .method("saveIOs", &IIOData::saveIOs)
      .build();
}

}  // namespace korrin
