// IOData: the EBC I/O module's points read and set through the control of frmInvisible.
#include "library/script/io_data_module.h"

#include <vector>

#include "library/foundation/hidden_host.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/io_module_search.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/variant.h"

namespace korrin {

namespace {

// Reads and switches points of the real module by turning a point's position into a block and a
// point number and calling the EBC control by member name. Each access first checks the found
// flag, then computes the address, then fetches the control from the hidden host. The flag is set
// by the host's load step, so until that has run reads answer false and writes do nothing.
bool moduleMissing(bool found) {
  if (found) return false;
  logMessage(LogLevel::WARNING, "No external device is found.");
  return true;
}

}  // namespace

// Input 17 gives n = 16, so block 16 / 16 = 1 and point 16 % 16 = 0.
ModuleAddress inputAddress(int16_t inputNumber) {
  const int32_t n = inputNumber - 1;
  return {static_cast<int16_t>(n / IOConstants::IO_PER_BLOCK),
          static_cast<int16_t>(n % IOConstants::IO_PER_BLOCK)};
}

// With two input blocks, output 18 gives n = 17, so block 1 + 2 = 3 and point 1.
ModuleAddress outputAddress(int16_t outputNumber, int16_t inBlocks) {
  const int32_t n = outputNumber - 1;
  return {static_cast<int16_t>(n / IOConstants::IO_PER_BLOCK + inBlocks),
          static_cast<int16_t>(n % IOConstants::IO_PER_BLOCK)};
}

IOData::IOData() {
  logMessage(LogLevel::DEVELOPER, "Initializing External IO Configuration data");
  loadPointsAndSettings();
}

std::shared_ptr<tavlo::Dispatch> IOData::control() {
  const std::shared_ptr<HiddenHost> host = libraryHiddenHost("frmInvisible");
  std::shared_ptr<tavlo::Dispatch> control =
      host ? host->part<tavlo::Dispatch>(kEbcControlPart) : nullptr;
  // A missing host and a host without the control end in the same error, so callers can use the
  // result without a null check.
  if (!control) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return control;
}

bool IOData::readPoint(ModuleAddress address) {
  // The device argument is left out: the control uses the device selected at the search.
  std::vector<tavlo::Variant> args = {tavlo::Variant(address.point), tavlo::Variant(address.block)};
  // The control takes the point before the block, the reverse of the field order in ModuleAddress.
  return tavlo::invokeMember(*control(), "GetDeviceOutput", tavlo::MemberKind::Method, args)
      .toBool();
}

bool IOData::getInputState(int16_t inputNumber) {
  if (moduleMissing(externalDeviceFound())) return false;
  return readPoint(inputAddress(inputNumber));
}

bool IOData::getOutputState(int16_t outputNumber) {
  if (moduleMissing(externalDeviceFound())) return false;
  return readPoint(outputAddress(outputNumber, ioInBlocks()));
}

void IOData::setOutputState(int16_t outputNumber, bool state) {
  if (moduleMissing(externalDeviceFound())) return;
  // The input block count is read at each call, so a change of ioInBlocks moves the outputs at
  // once: going from 1 to 2 moves output 1 from block 1 to block 2.
  const ModuleAddress address = outputAddress(outputNumber, ioInBlocks());
  std::vector<tavlo::Variant> args = {tavlo::Variant(state), tavlo::Variant(address.point),
                                      tavlo::Variant(address.block)};
  // The control's answer is not used: a failed write shows in the next read.
  tavlo::invokeMember(*control(), "SetDeviceOutput", tavlo::MemberKind::Method, args);
}

const tavlo::ClassInfo& IOData::classInfo() const {
  static const tavlo::ClassInfo info = buildMemberTable("IOData");
  return info;
}

}  // namespace korrin
