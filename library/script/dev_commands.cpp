// DevCommands: one raw command line to a motor and the reading of reply lines, through the link
// of the open connection.
#include "library/script/dev_commands.h"

#include "library/foundation/error.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "library/script/command_support.h"
#include "library/script/script_binding.h"
#include "platform/automation_error.h"

namespace korrin {

using namespace commands;

namespace {

// Asks for the link on every call, so a connection opened or closed in between is noticed. Without
// one the call fails with ObjectVariableNotSet. The caller gets a reference and does not own the
// link.
ICommunication& openLink() {
  const std::shared_ptr<ICommunication>& link = slides().getCommunication();
  if (!link) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *link;
}

}  // namespace

DevCommands::DevCommands() {
  logDeveloper("DevCommands initialized");
}

DevCommands::~DevCommands() {
  logDeveloper("DevCommands terminated");
}

void DevCommands::warnOnce() {
  if (warned_) return;
  // Set before the message goes out, so a failure while logging does not bring the warning back.
  warned_ = true;
  logMessage(LogLevel::Error,
             "TAVLODEV commands are used primarily for experimentations. Please consider using "
             "equivalent TAVLO commands.");
}

// Motor 3 with the command "XY" sends "3XY". The link is asked for last, so the warning is logged
// even when no connection is open.
void DevCommands::WriteDrivonCommand(int16_t motorIndex, const std::string& motorCommand) {
  checker().validateAxis(motorIndex, false);
  warnOnce();
  openLink().WriteCommand(std::to_string(motorIndex) + motorCommand);
}

std::string DevCommands::ReadDrivonResponse() {
  warnOnce();
  return openLink().ReadResponse();
}

const tavlo::ClassInfo& DevCommands::classInfo() const {
  // Built at the first call and shared from then on; the quoted names are the ones scripts call.
  static const tavlo::ClassInfo info =
      ScriptClassBinder<DevCommands>("DevCommands")
          .method("WriteDrivonCommand", &DevCommands::WriteDrivonCommand)
          .method("ReadDrivonResponse", &DevCommands::ReadDrivonResponse)
          .creatable()
          .build();
  return info;
}

}  // namespace korrin
