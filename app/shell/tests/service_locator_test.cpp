// ServiceLocator against the library's Server: the accessors in slot order, each the running
// library's instance (asked again on every call), empty references before a singleton exists.
#include <gtest/gtest.h>

#include "app/shell/service_locator.h"
#include "library/context/library.h"
#include "library/settings/configuration.h"
#include "platform/member_table.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace tavlo::shell {
namespace {

TEST(ServiceLocator, AccessorsInSlotOrder) {
  testing::TempLibrary lib;
  ServiceLocator locator;
  std::vector<std::string> names;
  for (const tavlo::MemberInfo& m : locator.classInfo().members()) {
    names.push_back(m.name);
    EXPECT_EQ(m.kind, tavlo::MemberKind::Method);
    EXPECT_TRUE(m.params.empty());
  }
  const std::vector<std::string> slotOrder = {
      "linearSlides", "log",         "user",   "calibration",        "configuration",
      "programData",  "measurement", "utils",  "dataImporter",       "commands",
      "devCommands",  "hmi",         "vision", "ethernet",           "excel",
      "serial",       "external",    "ioData", "singleMotorProgram", "datasets"};
  EXPECT_EQ(names, slotOrder);
}

TEST(ServiceLocator, EachAccessorAsksTheServerAgain) {
  testing::TempLibrary lib;
  ServiceLocator locator;
  const korrin::Server& server = locator.server();
  korrin::Library& library = lib.library();
  EXPECT_EQ(locator.linearSlides(), library.linearSlides());
  EXPECT_EQ(locator.log(), library.log());
  EXPECT_EQ(locator.user(), library.user());
  EXPECT_EQ(locator.measurement(), library.measurement());
  EXPECT_EQ(locator.utils(), library.utils());
  EXPECT_EQ(locator.dataImporter(), library.dataImporter());
  EXPECT_EQ(locator.excel(), library.excel());
  EXPECT_NE(locator.ethernet(), nullptr);
  EXPECT_EQ(locator.ethernet(), library.object(korrin::LibrarySlot::Ethernet));
  // Before the database: the Server's empty references.
  EXPECT_EQ(locator.configuration(), nullptr);
  EXPECT_EQ(locator.datasets(), nullptr);
  EXPECT_EQ(locator.commands(), server.commands());
  EXPECT_EQ(locator.calibration(), server.calibration());
  EXPECT_EQ(locator.ioData(), server.ioData());

  // Loaded later, the same locator hands out the new singletons.
  testing::loadFreshSettings(lib);
  EXPECT_NE(locator.configuration(), nullptr);
  EXPECT_EQ(locator.configuration(), library.configuration());
  EXPECT_EQ(locator.datasets(), library.dataSets());

  // Late-bound callers reach the same objects by name.
  EXPECT_EQ(tavlo::getMember(locator, "Configuration").toObject(),
            std::static_pointer_cast<tavlo::Dispatch>(library.configuration()));
}

TEST(ServiceLocator, ALibraryStartedAnewIsWhatTheLocatorHandsOut) {
  testing::TempLibrary lib;
  ServiceLocator locator;
  const auto before = locator.linearSlides();
  lib.restart();
  EXPECT_NE(locator.linearSlides(), before);
  EXPECT_EQ(locator.linearSlides(), lib.library().linearSlides());
}

}  // namespace
}  // namespace tavlo::shell
