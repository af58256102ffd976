// Which HEI library the control loads, what a missing library or function does, and the one
// log line of the simulated library.
#include <gtest/gtest.h>

#include <filesystem>

#include "ebcio/ebc_comm.h"
#include "ebcio/hei_loader.h"
#include "platform/automation_error.h"
#include "platform/settings_store.h"
#include "testsupport/simulated_hei.h"
#include "testsupport/temp_library.h"

namespace vrel::testing {
namespace {

using tavlo::testing::SimDevice;
using tavlo::testing::SimulatedHei;
using tavlo::testing::TempLibrary;

// Creates controls under different machine settings and checks which HEI library they load, how a
// failed load surfaces and what reaches the log. Settings have to be written before the control is
// constructed, because the library is chosen and loaded during construction. The fixture gathers
// log lines in lines_ for linesAt to filter, and creationError turns a thrown AutomationError into
// values that can be compared. The simulated library's handle shows whether a control really ran
// on it.
struct LoggedLine {
  std::string text;
  int16_t level;
};

class HeiLoaderTest : public ::testing::Test {
 protected:
  HeiLoaderTest() {
    connection_ = lib_.library().log()->messagedLogged.connect(
        [this](const std::string& text, int16_t level) {
          lines_.push_back({text, level});
        });
  }

  void setMachineValue(const std::string& name, const std::string& value) {
    tavlo::SettingsKey key =
        tavlo::SettingsStore::create(kHeiSettingsKey, tavlo::SettingsScope::Machine);
    key.setText(name, value);
    // Synced here so that a control created next finds the value. A failed ASSERT leaves only this
    // helper; the calling test goes on, marked as failed.
    ASSERT_TRUE(key.sync());
  }

  static std::string binFile(const std::string& name) {
    // The partial libraries are expected in the same folder as the simulated one.
    return (std::filesystem::path(SimulatedHei::libraryFile()).parent_path() / name).string();
  }

  std::vector<LoggedLine> linesAt(int16_t level) const {
    std::vector<LoggedLine> found;
    for (const LoggedLine& l : lines_) {
      // Matches the level exactly, so errors are not counted among warnings.
      if (l.level == level) found.push_back(l);
    }
    return found;
  }

  // The creation error's number and description.
  std::pair<int, std::string> creationError() {
    // The control lives only inside the try block. A creation that succeeds gives number 0 and an
    // empty description; exceptions of another type pass through to gtest.
    try {
      EBCComm control;
    } catch (const tavlo::AutomationError& e) {
      return {e.number(), e.description()};
    }
    return {0, {}};
  }

  TempLibrary lib_;
  SimulatedHei sim_;
  std::vector<LoggedLine> lines_;
  // Declared last and so destroyed first, while lines_ and the library whose log it listens to
  // still exist.
  korrin::Event<const std::string&, int16_t>::Connection connection_;
};

TEST_F(HeiLoaderTest, WithoutAConfiguredLibraryTheSimulationServesItsDeviceFile) {
  const std::string file =
      lib_.folder().write("plant/ebc.json", tavlo::testing::simNetworkJson({SimDevice{}}));
  // Only the device file is set. Library stays unset, which is what brings in the simulation and
  // its warning.
  setMachineValue("DeviceFile", file);
  EBCComm control;
  const auto warnings = linesAt(korrin::LogLevel::WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find(
                "No HEI library is configured (Library in section [General] of Tavlo/HEI.ini in "
                "the machine's configuration folder " +
                tavlo::SettingsStore::folder(tavlo::SettingsScope::Machine) +
                "): the EBC control uses the simulated HEI library " + simulatedHeiLibraryFile()),
            std::string::npos)
      << warnings[0].text;
  EXPECT_NE(warnings[0].text.find("device file " + file + ": 1 device"), std::string::npos)
      << warnings[0].text;
  EXPECT_EQ(control.BrowseDevices(), 1);
  EXPECT_EQ(sim_.libraryOpenCount(), 1) << "the control runs on the test's loaded copy";
}

TEST_F(HeiLoaderTest, TheDefaultDeviceFileLiesInTheProgramFoldersDataFolder) {
  // The variable is process-wide, so it is set just for the construction, where the default path
  // is worked out, and removed before later code can see it.
  qputenv("TAVLO_HOME", QByteArray::fromStdString(lib_.folder().path().string()));
  EBCComm control;
  qunsetenv("TAVLO_HOME");
  ASSERT_EQ(linesAt(korrin::LogLevel::WARNING).size(), 1u);
  EXPECT_NE(linesAt(korrin::LogLevel::WARNING)[0].text.find(
                "device file " + lib_.file("data/ebc_devices.json") + " (absent): no device"),
            std::string::npos)
      << linesAt(korrin::LogLevel::WARNING)[0].text;
  EXPECT_EQ(control.BrowseDevices(), 0) << "no device file: an empty network";
}

TEST_F(HeiLoaderTest, ADeviceFileThatIsNoJsonGivesAnEmptyNetworkAndTheLineNamesTheFault) {
  // A broken device file does not fail creation: the control is made, the single warning names the
  // fault, and browsing finds nothing.
  setMachineValue("DeviceFile", lib_.folder().write("bad.json", "{ devices: oops"));
  EBCComm control;
  const auto warnings = linesAt(korrin::LogLevel::WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("not a JSON document"), std::string::npos) << warnings[0].text;
  EXPECT_NE(warnings[0].text.find("no device"), std::string::npos);
  EXPECT_EQ(control.BrowseDevices(), 0);
}

TEST_F(HeiLoaderTest, AConfiguredLibraryThatCannotBeLoadedFailsCreation) {
  // This path is never written, so the load fails because the file is absent.
  const std::string missing = lib_.file("lib/libhei.so");
  setMachineValue("Library", missing);
  const auto [number, description] = creationError();
  EXPECT_EQ(number, tavlo::ErrorNumber::ErrorInLoadingDll);
  EXPECT_NE(description.find(missing), std::string::npos) << description;
  EXPECT_NE(description.find("No such file"), std::string::npos) << "the loader's message";
  const auto errors = linesAt(korrin::LogLevel::Error);
  // The failure is logged once, in the same words as the exception, at Error level. A configured
  // library that fails is not replaced by the simulation, hence no warning and an empty journal.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, description);
  EXPECT_TRUE(linesAt(korrin::LogLevel::WARNING).empty());
  EXPECT_TRUE(sim_.journal().empty()) << "no simulated fallback";
}

TEST_F(HeiLoaderTest, AConfiguredFileThatIsNoLibraryFailsCreation) {
  // Here the file exists but its content cannot be loaded; the error number is the same as for an
  // absent file.
  const std::string text = lib_.folder().write("libhei.so", "not a shared library");
  setMachineValue("Library", text);
  const auto [number, description] = creationError();
  EXPECT_EQ(number, tavlo::ErrorNumber::ErrorInLoadingDll);
  EXPECT_NE(description.find(text), std::string::npos) << description;
}

TEST_F(HeiLoaderTest, NamingTheSimulatedLibraryLogsNothing) {
  // The warning belongs to a missing setting, not to the simulation itself, so naming that library
  // explicitly keeps the log quiet.
  setMachineValue("Library", SimulatedHei::libraryFile());
  sim_.load({SimDevice{}});
  EBCComm control;
  EXPECT_TRUE(linesAt(korrin::LogLevel::WARNING).empty());
  EXPECT_EQ(control.BrowseDevices(), 1);
}

TEST_F(HeiLoaderTest, AMissingFunctionFailsTheOperationsThatNeedIt) {
  setMachineValue("Library", binFile("libhei_without_query.so"));
  // Creation succeeds without the query function. Browsing then returns 0 instead of throwing, and
  // the address of an unlisted device is an empty string.
  EBCComm control;
  int32_t maxDevices = 100;
  EXPECT_EQ(control.BrowseDevices(3, maxDevices), 0);
  EXPECT_EQ(control.NumberDevices(), 0);
  EXPECT_EQ(control.GetDeviceIP(0), "");
}

TEST_F(HeiLoaderTest, ALibraryWithoutItsOpenFunctionFailsCreation) {
  const std::string file = binFile("libhei_without_open.so");
  setMachineValue("Library", file);
  const auto [number, description] = creationError();
  // The open function is needed at creation, so its absence is reported there, with a number
  // different from that of a failed load.
  EXPECT_EQ(number, tavlo::ErrorNumber::DllFunctionNotFound);
  EXPECT_NE(description.find(file), std::string::npos) << description;
  EXPECT_NE(description.find("PASCAL_HEIOpen"), std::string::npos) << description;
}

}  // namespace
}  // namespace vrel::testing
