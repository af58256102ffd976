/*
 * Runs the file functions of Utils on real files in a temporary folder and compares what they
 * return, leave on disk and log. Reading, writing and copying do not throw when they fail: they
 * log a line and, where they return something, give an empty result. Renaming, deleting and asking
 * for a file's time throw an AutomationError instead. The log grows through a whole test, so a
 * check notes its length first and then looks only at what was added.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "library/context/library.h"
#include "library/foundation/date_time.h"
#include "library/foundation/utils.h"
#include "platform/automation_error.h"
#include "testsupport/hostile_files.h"
#include "testsupport/resident_memory.h"
#include "testsupport/small_file_system.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::TempLibrary;

class UtilsFilesTest : public ::testing::Test {
 protected:
  TempLibrary lib;
  Utils& u = *lib.library().utils();
  std::string write(const std::string& name, const std::string& bytes) const {
    return lib.folder().write(name, bytes);
  }
  // The argument is the log's length before the call under test. An unchanged log gives an empty
  // text.
  std::string logAdded(size_t from) const { return lib.logText().substr(from); }
};

TEST_F(UtilsFilesTest, LineEndsOfEveryKindEndALine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string read;
  };
  // Whatever ends a line in the file, each line comes back with CR LF, also a last line without an
  // end. In the windows-1252 case F6 announces a four-byte UTF-8 sequence but DF does not continue
  // it, so the file is not UTF-8. That literal is split before the "e" because \xdfe would be read
  // as one escape.
  const Case cases[] = {
      {"crlf", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"cr", "a\rb\r", "a\r\nb\r\n"},
      {"lf", "a\nb\n", "a\r\nb\r\n"},
      {"mixed", "a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"no end at the end", "a\r\nb", "a\r\nb\r\n"},
      {"empty lines kept", "a\n\n\nb\n", "a\r\n\r\n\r\nb\r\n"},
      {"empty file", "", ""},
      {"windows-1252",
       "Gr\xf6\xdf"
       "e\n",
       "Größe\r\n"},
      {"utf-8 with mark", "\xEF\xBB\xBFGröße\n", "Größe\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(u.ReadFile(write(std::string(c.name) + ".txt", c.bytes), "", false), c.read)
        << c.name;
}

TEST_F(UtilsFilesTest, CommentsAndBlankLines) {
  const std::string path = write("c.txt", "a\r\n\r\n  \r\n#c\r\n  #d\r\n x\r\n\tt\r\n");
  // Blanks before the comment character do not hide a comment, so "  #d" is dropped like "#c",
  // while " x" keeps its blank. The empty line and the one of two blanks stay as long as the last
  // argument is false.
  EXPECT_EQ(u.ReadFile(path, "#", false), "a\r\n\r\n  \r\n x\r\n\tt\r\n");
  EXPECT_EQ(u.ReadFile(path, "#", true), "a\r\n x\r\n\tt\r\n");
  EXPECT_EQ(u.ReadFile(path, "##", true), "a\r\n#c\r\n  #d\r\n x\r\n\tt\r\n")
      << "a comment text of two characters skips nothing";
  const auto lines = u.fileToCollection(path, "#", true);
  ASSERT_EQ(lines->count(), 3);
  // Collections count from 1, so item 2 is the second line that was kept.
  EXPECT_EQ(lines->item(2).toString(), " x");
  // In UTF-8 "ä" takes two bytes, so the length of a comment text has to be counted in characters;
  // counted in bytes it would skip nothing, as "##" does.
  EXPECT_EQ(u.ReadFile(write("multi.txt", "ä x\r\näy\r\n"), "ä", false), "")
      << "a comment character may be any one character";
}

TEST_F(UtilsFilesTest, ReadingAMissingFileLogsAndGivesNothing) {
  const size_t before = lib.logText().size();
  const std::string missing = lib.file("none.txt");
  EXPECT_EQ(u.ReadFile(missing, "", false), "");
  EXPECT_EQ(u.fileToCollection(missing, "", false)->count(), 0);
  EXPECT_NE(logAdded(before).find("] Error reading " + missing + "-->File not found\r\n"),
            std::string::npos)
      << logAdded(before);
}

TEST_F(UtilsFilesTest, DevicesPipesAndHugeFilesAreNotReadAndTheLogSaysWhy) {
  using tavlo::testing::HostileFile;
  int n = 0;
  for (const HostileFile kind : tavlo::testing::kHostileFiles) {
    const std::string path = lib.folder().file("hostile" + std::to_string(++n) + ".txt");
    ASSERT_TRUE(tavlo::testing::makeHostileFile(path, kind));
    // The sparse file is a regular one and is refused for its size alone; the other kinds are
    // refused for what they are.
    const std::string why = kind == HostileFile::Sparse
                                ? " is larger than 64 MiB, the most that is read of such a file (" +
                                      tavlo::testing::fileLimitSettingText("TextFileMiB") + ")"
                                : " is no regular file (it is a folder, a device or a pipe)";
    const std::string failure = "Error reading " + path + "-->The file " + path + why;
    // Counting starts before the first call and ends after the third. Growth below 16 MiB shows
    // that a file over the 64 MiB limit is refused without being loaded up to that limit.
    const tavlo::testing::PeakResidentGrowth memory;
    size_t from = lib.logText().size();
    EXPECT_EQ(u.ReadFile(path, "", false), "") << path;
    EXPECT_NE(logAdded(from).find(failure), std::string::npos) << logAdded(from);
    // The three calls log the same failure text, so the start moves up before each; otherwise the
    // first entry would satisfy the later checks.
    from = lib.logText().size();
    EXPECT_EQ(u.fileToCollection(path, "", false)->count(), 0) << path;
    EXPECT_NE(logAdded(from).find(failure), std::string::npos) << logAdded(from);
    from = lib.logText().size();
    // The source is refused before a target is made, so no empty copy.txt is left behind.
    u.copyBinaryFile(path, lib.folder().file("copy.txt"));
    EXPECT_NE(logAdded(from).find(failure), std::string::npos) << logAdded(from);
    EXPECT_FALSE(fs::exists(lib.folder().file("copy.txt")));
    EXPECT_LT(memory.mebibytes(), 16u) << path;
  }
}

TEST_F(UtilsFilesTest, WriteFileAppendsOrReplacesWithCrLf) {
  const std::string path = lib.file("w.txt");
  u.writeFile(path, "one", false);
  // Each call puts CR LF behind its text. With true the text goes to the end of the file, with
  // false it takes the place of the whole content.
  u.writeFile(path, "two", true);
  EXPECT_EQ(TempLibrary::readAll(path), "one\r\ntwo\r\n");
  u.writeFile(path, "three", false);
  EXPECT_EQ(TempLibrary::readAll(path), "three\r\n");
  const size_t before = lib.logText().size();
  // Missing folders are not created on the way; the failure goes to the log and the caller sees no
  // exception.
  u.writeFile(lib.file("no/such/folder/w.txt"), "x", false);
  EXPECT_NE(
      logAdded(before).find("] Error writing to file " + lib.file("no/such/folder/w.txt") + "-->"),
      std::string::npos);
}

TEST_F(UtilsFilesTest, AWriteThatFindsTheDiskFullKeepsTheOldFileAndSaysSo) {
  tavlo::testing::SmallFileSystem disk;
  // Where the small file system cannot be mounted the test counts as skipped, not as failed.
  if (!disk.mounted()) GTEST_SKIP() << disk.failure();
  // More than a tmpfs file may still have free in its last page.
  const std::string large(3 * 4096, 'n');
  const std::string source = write("large.bin", large);
  const std::string target = disk.file("program.mmp");
  const std::string old = "Sub Main\r\nEnd Sub\r\n";
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string logged;
  };
  // A copy that fails while writing its target is still logged as an error reading the source, so
  // the third case expects the source's path.
  const Case cases[] = {
      {"replace", [&] { u.writeFile(target, large, false); }, "Error writing to file " + target},
      {"append", [&] { u.writeFile(target, large, true); }, "Error writing to file " + target},
      {"copy", [&] { u.copyBinaryFile(source, target); }, "Error reading " + source},
  };
  // The unnamed stream is closed at the end of this statement, so the old content is on the disk
  // before fill() uses up the space that is left.
  std::ofstream(target, std::ios::binary) << old;
  disk.fill();
  // The cases share one target, so each one relies on the case before it having left the old
  // content in place.
  for (const Case& c : cases) {
    const size_t before = lib.logText().size();
    c.write();
    const std::string content = TempLibrary::readAll(target);
    // Comparing inside EXPECT_TRUE and printing 40 characters keeps a text of 12288 bytes out of
    // the failure message.
    EXPECT_TRUE(content == old) << c.what << ": " << content.substr(0, 40) << "...";
    EXPECT_NE(logAdded(before).find("] " + c.logged + "-->Disk full\r\n"), std::string::npos)
        << c.what << ": " << logAdded(before);
  }
}

TEST_F(UtilsFilesTest, CopyBinaryFile) {
  // The length is given because the bytes begin with a zero, where a constructor without a length
  // would stop and give an empty string. The literal is split so that the "e" is not read as part
  // of \x1a.
  const std::string bytes(
      "\x00\x01\xff\r\n\x1a"
      "end",
      9);
  const std::string from = write("from.bin", bytes);
  const std::string to = write("to.bin", std::string(100, 'x'));
  u.copyBinaryFile(from, to);
  EXPECT_EQ(TempLibrary::readAll(to), bytes) << "the longer target is cut to the source's length";
  const std::string empty = write("empty.bin", "");
  const size_t before = lib.logText().size();
  // An empty source is treated as a failed read: it is logged, and the target keeps the nine bytes
  // of the first copy.
  u.copyBinaryFile(empty, to);
  EXPECT_EQ(TempLibrary::readAll(to), bytes) << "an empty source leaves the target untouched";
  EXPECT_NE(logAdded(before).find("] Error reading " + empty + "-->"), std::string::npos);
}

TEST_F(UtilsFilesTest, RenameNeverReplacesAnExistingFile) {
  const std::string from = write("a.txt", "A");
  const std::string to = write("b.txt", "B");
  try {
    u.renameFile(from, to);
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), tavlo::ErrorNumber::FileAlreadyExists);
  }
  EXPECT_EQ(TempLibrary::readAll(to), "B");
  // The refused rename left the source where it was, so the same file can now be moved to a free
  // name.
  u.renameFile(from, lib.file("c.txt"));
  EXPECT_EQ(TempLibrary::readAll(lib.file("c.txt")), "A");
  EXPECT_FALSE(fs::exists(from));
  try {
    // The source is gone after the last rename, which gives a different error from the one for a
    // target that exists.
    u.renameFile(from, lib.file("d.txt"));
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 11);
    EXPECT_EQ(e.description(), "File " + from + " doesn't exist.");
  }
}

TEST_F(UtilsFilesTest, PresenceOfFilesAndFolders) {
  write("data/plan.mdb", "x");
  write("data/.hidden.mdb", "x");
  fs::create_directories(lib.file("data/sub.mdb"));
  EXPECT_TRUE(u.isFilePresent(lib.file("data/plan.mdb")));
  EXPECT_TRUE(u.isFilePresent(lib.file("data") + "\\plan.mdb")) << "old separators are read";
  // A question mark stands for one character and an asterisk for the rest, so this pattern finds
  // plan.mdb.
  EXPECT_TRUE(u.isFilePresent(lib.file("data/p?an.*")));
  // A name that begins with a dot is not found even when it is asked for exactly.
  EXPECT_FALSE(u.isFilePresent(lib.file("data/.hidden.mdb")));
  EXPECT_FALSE(u.isFilePresent(lib.file("data/sub.mdb"))) << "a folder is no file";
  EXPECT_FALSE(u.isFilePresent(lib.file("data/x*")));
  EXPECT_FALSE(u.isFilePresent(lib.file("nofolder/*")));
  EXPECT_FALSE(u.isFilePresent(""));
  EXPECT_TRUE(u.isDirPresent(lib.file("data")));
  EXPECT_FALSE(u.isDirPresent(lib.file("data/plan.mdb")));
  EXPECT_FALSE(u.isDirPresent(lib.file("nothing")));
}

TEST_F(UtilsFilesTest, GetFilesListsExactThreeLetterExtensions) {
  for (const char* name : {"data.mdb", "DATA.MDB", "b.mdb", "c.mdbx", "d.txt", ".e.mdb"})
    write(std::string("dir/") + name, "x");
  fs::create_directories(lib.file("dir/f.mdb"));
  // Two of the seven entries are left: the longer extension .mdbx, the .txt file, the dot file,
  // the folder f.mdb and the upper-case DATA.MDB get no entry of their own.
  const auto files = u.getFiles(lib.file("dir"), "mdb");
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(1).toString(), "b.mdb");
  EXPECT_EQ(files->item("data.mdb").toString(), "data.mdb");
  EXPECT_EQ(u.getFiles(lib.file("dir"), "jpeg")->count(), 0);
  // A missing folder gives an empty collection, so callers can loop over the result without a
  // check.
  EXPECT_EQ(u.getFiles(lib.file("missing"), "mdb")->count(), 0);
}

TEST_F(UtilsFilesTest, DeleteFiles) {
  write("del/a.tmp", "x");
  write("del/b.tmp", "x");
  write("del/keep.txt", "x");
  u.deleteFile(lib.file("del/*.tmp"));
  EXPECT_FALSE(fs::exists(lib.file("del/a.tmp")));
  EXPECT_FALSE(fs::exists(lib.file("del/b.tmp")));
  EXPECT_TRUE(fs::exists(lib.file("del/keep.txt")));
  u.deleteFile(lib.file("del/keep.txt"));
  EXPECT_FALSE(fs::exists(lib.file("del/keep.txt")));
  // A plain name and a pattern end in the same error when nothing matches, so deleting twice is
  // not silent.
  for (const std::string& path : {lib.file("del/keep.txt"), lib.file("del/*.tmp")}) {
    try {
      u.deleteFile(path);
      FAIL() << path;
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.number(), tavlo::ErrorNumber::FileNotFound) << path;
    }
  }
}

TEST_F(UtilsFilesTest, PartsOfPaths) {
  // The name ends at its last dot, so "plan.a.txt" gives "plan.a"; both kinds of separator are
  // understood.
  EXPECT_EQ(u.nameOfFileFromPath("C:\\plans\\plan.a.txt"), "plan.a");
  EXPECT_EQ(u.nameOfFileFromPath("/srv/plans/plan.a.txt"), "plan.a");
  EXPECT_EQ(u.nameOfFileFromPath("plan.txt"), "plan");
  // The dot in the folder's name does not count, and a file name without a dot throws.
  EXPECT_THROW(u.nameOfFileFromPath("C:\\my.plans\\plan"), tavlo::AutomationError);
  EXPECT_EQ(u.directoryOfFileFromPath("C:\\plans\\plan.txt"), "C:\\plans\\");
  EXPECT_EQ(u.directoryOfFileFromPath("/srv/plan.txt"), "/srv/");
  EXPECT_EQ(u.directoryOfFileFromPath("plan.txt"), "");
  // The last three characters are taken wherever the dot is, so "a.jpeg" gives "peg", and a
  // shorter text comes back whole. "ö" counts as one character although it has two bytes.
  EXPECT_EQ(u.getExtension("a.jpeg"), "peg");
  EXPECT_EQ(u.getExtension("ab"), "ab");
  EXPECT_EQ(u.getExtension("bild.jpö"), "jpö");
}

TEST_F(UtilsFilesTest, FileTimeIsTheLastWrite) {
  const std::string path = write("t.txt", "x");
  const QDateTime when(QDate(2021, 6, 1), QTime(8, 30, 15));
  // The first entry is the access time and the second the time of the last write. Nanoseconds of
  // zero let the value compare equal to a QDateTime of whole seconds.
  const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // utimensat does not set a creation time, so despite its name the function reports a time that
  // can be set afterwards.
  EXPECT_EQ(fromAutomationDate(u.getFileCreationTime(path)), when);
  EXPECT_THROW(u.getFileCreationTime(lib.file("none")), tavlo::AutomationError);
}

TEST_F(UtilsFilesTest, PresenceInACollection) {
  auto c = tavlo::Collection::create();
  c->add(tavlo::Variant(1), "Key");
  // Keys are compared without regard to case, and a null collection simply holds nothing.
  EXPECT_TRUE(u.isPresentInCollection(c, "KEY"));
  EXPECT_FALSE(u.isPresentInCollection(c, "other"));
  EXPECT_FALSE(u.isPresentInCollection(nullptr, "Key"));
}

}  // namespace
}  // namespace korrin
