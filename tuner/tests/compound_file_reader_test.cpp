// Compound files loaded through the structure check and the history reader process. Sound files
// of every writer at hand (libgsf through this program, with a sector table beyond the header's
// list; gsf createole; the tests' own writer with 512- and 4096-byte sectors) pass and read as
// python3-olefile reads them. Crafted and damaged files are refused with what is wrong. A reader
// process that crashes, hangs, answers nonsense or is missing ends in an error message.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/compound_file_check.h"
#include "testsupport/compound_file_faults.h"
#include "testsupport/crafted_compound_file.h"
#include "testsupport/temp_folder.h"
#include "tuner/compound_file_reader.h"
#include "tuner/tests/python_peer.h"

namespace tuner {
namespace {

// Puts whole compound files through the structure check and the reader process, and compares the
// outcome with an independent reader or an exact error text. For a sound file, the loaded tree and
// python3-olefile's view of the same bytes are both flattened to sorted lines of path, size and
// SHA-1, so equal lists mean equal names and contents. For a refused file the tree must be absent
// and the fault must match word for word. The last test puts small shell scripts in the reader's
// place to bring about its failures.
std::string sha1(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1)
      .toHex()
      .toStdString();
}

// "path size sha1" of every stream, sorted.
void listStreams(const CompoundElement& storage, const std::string& path,
                 std::vector<std::string>& lines) {
  // A storage adds no line of its own, only its name as a prefix, as in "History/1700000000". An
  // empty storage therefore leaves no trace, which matches the olefile listing, where storages are
  // left out too.
  for (const CompoundElement& element : storage.children) {
    const std::string name = path.empty() ? element.name : path + "/" + element.name;
    if (element.storage)
      listStreams(element, name, lines);
    else
      lines.push_back(name + " " + std::to_string(element.bytes.size()) + " " +
                      sha1(element.bytes));
  }
}

// Sorted because the two readers need not give the streams in the same order; the comparison is of
// contents, not of directory order.
std::vector<std::string> listing(const CompoundElement& root) {
  std::vector<std::string> lines;
  listStreams(root, "", lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> olefileListing(const std::string& path) {
  const testing::PeerResult listed = testing::runPython(R"(
import hashlib, olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=False):
    data = ole.openstream(entry).read()
    print("/".join(entry), len(data), hashlib.sha1(data).hexdigest())
)",
                                                        {QString::fromStdString(path)});
  // ASSERT_EQ cannot stand in a function that returns a value, so a failed python run is recorded
  // here and the lines printed so far are still returned.
  EXPECT_EQ(listed.exitCode, 0) << listed.errors;
  std::vector<std::string> lines;
  std::istringstream output(listed.output);
  for (std::string line; std::getline(output, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(CompoundFileReaderTest, SoundFilesOfEveryWriterPassAndReadAsOlefileReadsThem) {
  tavlo::testing::TempFolder folder;
  CompoundElement ours;
  ours.storage = true;
  ours.children.push_back({"History", true, {}, {}});
  // The sizes passed are 90, 1440 and 23040. The format keeps streams under 4096 bytes in the mini
  // stream and larger ones in sectors of their own, so one file takes both paths.
  for (int i = 0; i < 3; ++i)
    ours.children[0].children.push_back({std::to_string(1700000000 + i),
                                         false,
                                         tavlo::testing::craftedRecord(size_t{90} << (4 * i), 'r'),
                                         {}});
  // With 512-byte sectors, 9 << 20 bytes fill 18432 sectors. A table sector holds 128 entries, so
  // the table needs at least 144 sectors, while the header has room for 109. The copy leaves the
  // small file as it was.
  CompoundElement large = ours;
  // 9 MB: the sector table takes more sectors than the header lists.
  large.children[0].children.push_back(
      {"1800000000", false, tavlo::testing::craftedRecord(9 << 20, 'L'), {}});

  const QString tree = QString::fromStdString(folder.file("tree"));
  ASSERT_TRUE(QDir().mkpath(tree + "/History"));
  // Sizes 50, 1600 and 51200, again on both sides of the 4096-byte limit.
  for (int i = 0; i < 3; ++i)
    std::ofstream((tree + "/History/" + QString::number(1600000000 + i)).toStdString(),
                  std::ios::binary)
        << tavlo::testing::craftedRecord(size_t{50} << (5 * i), 'g');
  QProcess gsf;
  gsf.setWorkingDirectory(tree);
  gsf.start("gsf", {"createole", QString::fromStdString(folder.file("gsf.tnh")), "History"});
  ASSERT_TRUE(gsf.waitForFinished(120000));
  ASSERT_EQ(gsf.exitCode(), 0);
  std::ifstream made(folder.file("gsf.tnh"), std::ios::binary);
  const std::string gsfBytes((std::istreambuf_iterator<char>(made)), {});

  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"our own file", *composeCompoundFile(ours)},
      {"our own file of 9 MB", *composeCompoundFile(large)},
      {"a file of gsf createole", gsfBytes},
      {"512-byte sectors", tavlo::testing::craftedHistoryFile(9, 20000)},
      {"4096-byte sectors", tavlo::testing::craftedHistoryFile(12, 20000)},
      {"512-byte sectors, 9 MB", tavlo::testing::craftedHistoryFile(9, 9 << 20)},
  };
  // Each round writes over the same file.tnh. The temporary stream is closed at the end of its
  // statement, so the bytes are on disk before python opens them.
  for (const auto& file : files) {
    EXPECT_EQ(tavlo::compoundFileFault(file.bytes), std::nullopt) << file.what;
    const CompoundLoad load = loadCompoundFile(file.bytes);
    ASSERT_TRUE(load.tree) << file.what << ": " << load.fault;
    const std::string path = folder.file("file.tnh");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
    const std::vector<std::string> expected = olefileListing(path);
    // Guards against an empty match: two listings without a line would be equal as well.
    EXPECT_GE(expected.size(), 3u) << file.what;
    EXPECT_EQ(listing(*load.tree), expected) << file.what;
  }
}

TEST(CompoundFileReaderTest, CraftedAndDamagedFilesAreRefusedWithWhatIsWrong) {
  // The texts are compared whole, so a file refused for another reason than the one it was crafted
  // for fails the test. Rewording a fault means changing its case too.
  for (const tavlo::testing::CompoundFileFaultCase& c : tavlo::testing::compoundFileFaultCases()) {
    const CompoundLoad load = loadCompoundFile(c.bytes);
    EXPECT_FALSE(load.tree) << c.what;
    EXPECT_EQ(load.fault, c.fault) << c.what;
  }
}

TEST(CompoundFileReaderTest, AReaderProcessThatFailsEndsInAnErrorMessage) {
  tavlo::testing::TempFolder folder;
  // The stream is closed before the script is run; Linux refuses to execute a file that is still
  // open for writing. Read permission is needed besides execute, since the shell has to read the
  // script.
  const auto script = [&folder](const char* name, const std::string& text) {
    const std::string path = folder.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << text << "\n";
    QFile::setPermissions(QString::fromStdString(path),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
  };
  const std::string sound = tavlo::testing::craftedHistoryFile(9, 20000);
  // damaged: whether the file is to blame (so that the Tuner may keep it aside as damaged).
  const struct {
    // A crash, nonsense, an endless answer and exit code 2 blame the file. A timeout, exit code
    // 127 and a program that cannot be started do not, as they can happen with a sound file. The
    // bytes are sound in every case, so the outcome depends on the program alone.
    const char* what;
    std::string program;
    std::string fault;
    bool damaged;
  } cases[] = {
      {"a crash", script("crash", "kill -SEGV $$"),
       "the compound-file reader failed on it (signal 11)", true},
      {"no end", script("hang", "exec sleep 60"), "reading it took longer than 0.3 seconds", false},
      {"nonsense", script("nonsense", "echo nonsense"), "the compound-file reader failed on it",
       true},
      {"an answer without end", script("flood", "exec cat /dev/zero"),
       "the compound-file reader failed on it (an answer without end)", true},
      {"no compound file", script("refuse", "exit 2"), "it is not a compound file", true},
      {"a reader that cannot work", script("broken", "exit 127"),
       "the compound-file reader failed (exit code 127)", false},
      {"no program", folder.file("missing"),
       "the history file reader " + folder.file("missing") +
           " cannot be started (No such file or directory); is the Tuner installed completely?",
       false},
  };
  // The 300 ms limit is what the "0.3 seconds" in the timeout text comes from; change both
  // together.
  for (const auto& c : cases) {
    const CompoundLoad load =
        readCompoundTreeApart(sound, c.program, std::chrono::milliseconds(300));
    EXPECT_FALSE(load.tree) << c.what;
    EXPECT_EQ(load.fault, c.fault) << c.what;
    EXPECT_EQ(load.damaged, c.damaged) << c.what;
  }
  // The real reader, for comparison, reads it.
  EXPECT_TRUE(readCompoundTreeApart(sound, compoundReaderProgram(), kCompoundReadDeadline).tree);
}

}  // namespace
}  // namespace tuner
