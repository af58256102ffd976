// The program folder: TAVLO_HOME, the build tree, or the user's data folder of an installed
// program (an install laid out in a temporary prefix), and the first start that fills the latter
// from the installed data without ever replacing a file that is there.
#include "app/shell/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/temp_folder.h"

namespace tavlo::shell {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An install in a temporary prefix: bin, and share/tavlo with the fresh database and data files.
struct Install {
  TempFolder prefix;
  fs::path bin = prefix.path() / "bin";
  fs::path data = prefix.path() / "share/tavlo";

  Install() {
    fs::create_directories(bin);
    prefix.write("share/tavlo/data.mdb", "fresh database");
    prefix.write("share/tavlo/smp_syntax.txt", "keywords");
    prefix.write("share/tavlo/examples/ebc_demo_devices.json", "{}");
    prefix.write("share/tavlo/docs/tavlo/topic1.html", "help page");
    prefix.write("share/tavlo/wizards/mmp_palletizing_body_template.txt", "grid");
  }
};

TEST(ProgramFolder, IsChosenFromTheEnvironmentAndWhereTheExecutableIs) {
  Install install;
  TempFolder buildTree;
  struct Case {
    const char* what;
    bool installed;
    FolderEnvironment environment;
    std::string folder;  // below the temporary prefix, or absolute
    bool copiesData;
  };
  const Case cases[] = {
      {"TAVLO_HOME wins over an install",
       true,
       {"/plant/home", "/x", "/home/anna"},
       "/plant/home",
       false},
      {"TAVLO_HOME in a build tree", false, {"/plant/home", "", ""}, "/plant/home", false},
      {"a build tree keeps its data beside the executable",
       false,
       {"", "/x", "/home/anna"},
       "",
       false},
      {"installed, XDG_DATA_HOME", true, {"", "/x/data", "/home/anna"}, "/x/data/tavlo", true},
      {"installed, HOME", true, {"", "", "/home/anna"}, "/home/anna/.local/share/tavlo", true},
      {"installed, a relative XDG_DATA_HOME counts as unset",
       true,
       {"", "data", "/home/anna"},
       "/home/anna/.local/share/tavlo",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path executableFolder = c.installed ? install.bin : buildTree.path();
    const ProgramFolderChoice choice = chooseProgramFolder(executableFolder, c.environment);
    EXPECT_EQ(choice.folder, c.folder.empty() ? executableFolder : fs::path(c.folder));
    EXPECT_EQ(choice.installedData, c.copiesData ? install.data : fs::path());
  }
}

TEST(ProgramFolder, AnInstalledProgramWithoutAHomeFolderSaysWhatToSet) {
  Install install;
  for (const FolderEnvironment& environment :
       {FolderEnvironment{"", "", ""}, FolderEnvironment{"", "relative", "also/relative"}}) {
    try {
      chooseProgramFolder(install.bin, environment);
      ADD_FAILURE() << "a program folder was chosen";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("TAVLO_HOME"), std::string::npos) << e.what();
    }
  }
}

TEST(ProgramFolder, TheFirstStartMakesTheFolderAndASecondStartReplacesNothing) {
  Install install;
  TempFolder home;
  const ProgramFolderChoice choice =
      chooseProgramFolder(install.bin, {"", "", home.path().string()});
  prepareProgramFolder(choice);

  const fs::path folder = home.path() / ".local/share/tavlo";
  for (const char* subfolder : {"data", "programs", "logs", "utils", "images", "docs"})
    EXPECT_TRUE(fs::is_directory(folder / subfolder)) << subfolder;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the user's data folder is the user's alone";
  EXPECT_EQ(contentOf(folder / "data/data.mdb"), "fresh database");
  EXPECT_EQ(contentOf(folder / "data/smp_syntax.txt"), "keywords");
  EXPECT_FALSE(fs::exists(folder / "data/examples")) << "examples stay in the install";
  EXPECT_FALSE(fs::exists(folder / "data/ebc_demo_devices.json"));
  EXPECT_EQ(contentOf(folder / "data/wizards/mmp_palletizing_body_template.txt"), "grid");

  // The user's database and a file the user removed: the next start keeps the one and brings
  // back the other, and leaves no file of its own work behind.
  std::ofstream(folder / "data/data.mdb", std::ios::trunc) << "the plant's accounts";
  fs::remove(folder / "data/smp_syntax.txt");
  prepareProgramFolder(choice);
  EXPECT_EQ(contentOf(folder / "data/data.mdb"), "the plant's accounts");
  EXPECT_EQ(contentOf(folder / "data/smp_syntax.txt"), "keywords");
  size_t files = 0;
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(folder / "data"))
    ++files;
  EXPECT_EQ(files, 3u);  // the database, the keywords and the wizards' folder
}

TEST(ProgramFolder, TheHelpPagesComeFromTheInstallAndAnUpgradeBringsNewOnes) {
  Install install;
  TempFolder home;
  const ProgramFolderChoice choice =
      chooseProgramFolder(install.bin, {"", "", home.path().string()});
  prepareProgramFolder(choice);
  const fs::path page = home.path() / ".local/share/tavlo/docs/tavlo/topic1.html";
  EXPECT_EQ(contentOf(page), "help page");

  // A start with the same install copies nothing again; an upgrade's newer page replaces the
  // copy.
  std::ofstream(page, std::ios::trunc) << "copy of the same page";
  fs::last_write_time(page, fs::last_write_time(install.data / "docs/tavlo/topic1.html"));
  prepareProgramFolder(choice);
  EXPECT_EQ(contentOf(page), "copy of the same page");
  std::ofstream(install.data / "docs/tavlo/topic1.html", std::ios::trunc) << "upgraded page";
  fs::last_write_time(install.data / "docs/tavlo/topic1.html",
                      fs::last_write_time(page) + std::chrono::seconds(5));
  prepareProgramFolder(choice);
  EXPECT_EQ(contentOf(page), "upgraded page");
  size_t files = 0;
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(page.parent_path()))
    ++files;
  EXPECT_EQ(files, 1u) << "no partial copy is left behind";
}

TEST(ProgramFolder, AFolderThatCannotBeMadeIsNamed) {
  Install install;
  TempFolder home;
  // A file where the data folder's parent should be.
  home.write(".local", "not a folder");
  const ProgramFolderChoice choice =
      chooseProgramFolder(install.bin, {"", "", home.path().string()});
  try {
    prepareProgramFolder(choice);
    ADD_FAILURE() << "the folder was made";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(home.file(".local")), std::string::npos) << e.what();
  }
}

TEST(ProgramFolder, OutsideTheUsersDataFolderNothingIsMade) {
  TempFolder buildTree;
  const fs::path home = buildTree.path() / "home";
  prepareProgramFolder(chooseProgramFolder(buildTree.path(), {home.string(), "", ""}));
  prepareProgramFolder(chooseProgramFolder(buildTree.path(), {"", "", ""}));
  EXPECT_FALSE(fs::exists(home));
  EXPECT_FALSE(fs::exists(buildTree.path() / "data"));
}

}  // namespace
}  // namespace tavlo::shell
