// Tools: starts one of the outside tools (the tuning utility Tuner, or the I/O module's network
// tool) and waits until it has ended while the windows stay responsive. Tuner needs the serial
// port of the motor chain, so the launcher closes the motor connection first and opens it again,
// at the rate it ran at before, once the tool has run. A tool that did not start leaves the
// connection closed; the status bar says so and how to open it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"
#include "platform/ui_services.h"

namespace tavlo::shell {

namespace ToolIDs {
enum : int16_t {
  TUNER_TOOL = 1,
  NETEDIT_TOOL = 2,
};
}  // namespace ToolIDs

class Tools : public tavlo::Dispatch {
 public:
  // The per-user State value naming the command of the network tool, which has no build of our
  // own: without it the network tool cannot be launched.
  static constexpr const char* kNetEditCommandKey = "netEditCommand";
  // What the status bar adds to a failure after which the motor connection stays closed.
  static constexpr const char* kConnectionClosedText =
      "The motor connection is closed: press Diagnostics to open it again.";

  Tools();
  ~Tools() override;

  // Logs "Launching Tool (<path>)", remembers the chain's rate, closes the motor connection at
  // 9600 baud, runs the tool until it ends (events keep flowing) and reopens the connection at
  // the remembered rate on the configured port. A failure shows its description in the main
  // window's status bar and skips the remaining steps, followed by kConnectionClosedText when
  // the connection stays closed. Returns whether the tool ran.
  bool launchTool(int16_t toolID);
  // Ends the tool started last when it still runs; nothing otherwise.
  void exitTool();

  // The program a tool identifier starts; empty for an unknown identifier or an unset command.
  static std::string programOf(int16_t toolID);

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // Starts the program and waits for its end; failures throw.
  void runToolAndWait(const std::string& program);

  // The tool started last, held from its start: only this object is ever terminated.
  std::unique_ptr<tavlo::ProcessHandle> process_;
};

}  // namespace tavlo::shell
