// ServiceLocator: the gateway through which the windows of the main program reach the motion
// library. It holds one Server of the library and keeps nothing else: every accessor asks the
// Server again on each call, so the windows always get the library's current single instance
// (an empty reference while that singleton does not exist, say before the database is loaded).
#pragma once

#include <memory>

#include "library/context/server.h"
#include "platform/dispatch.h"

namespace tavlo::shell {

class ServiceLocator : public tavlo::Dispatch {
 public:
  // Creates the Server (which logs "Init of Server").
  ServiceLocator();
  ~ServiceLocator() override;
  ServiceLocator(const ServiceLocator&) = delete;
  ServiceLocator& operator=(const ServiceLocator&) = delete;

  // The accessors in the order of the interface's slots; a failing Server call reaches the
  // caller.
  auto linearSlides() const { return server_->getLinearSlides(); }
  auto log() const { return server_->logger(); }
  auto user() const { return server_->user(); }
  auto calibration() const { return server_->calibration(); }
  auto configuration() const { return server_->configuration(); }
  auto programData() const { return server_->programData(); }
  auto measurement() const { return server_->measurement(); }
  auto utils() const { return server_->utils(); }
  auto dataImporter() const { return server_->dataImporter(); }
  auto commands() const { return server_->commands(); }
  auto devCommands() const { return server_->devCommands(); }
  auto hmi() const { return server_->hmi(); }
  auto vision() const { return server_->vision(); }
  auto ethernet() const { return server_->ethernet(); }
  auto excel() const { return server_->excel(); }
  auto serial() const { return server_->serial(); }
  auto external() const { return server_->external(); }
  auto ioData() const { return server_->ioData(); }
  auto singleMotorProgram() const { return server_->singleMotorProgram(); }
  auto datasets() const { return server_->dataSets(); }

  // The Server this locator asks.
  const korrin::Server& server() const { return *server_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  std::shared_ptr<korrin::Server> server_;
};

}  // namespace tavlo::shell
