// The structure check of compound files and the history reader process. Sound files of every
// writer at hand (libgsf through this program, with a sector table beyond the header's list;
// gsf createole; the tests' own writer with 512- and 4096-byte sectors) pass and read as
// python3-olefile reads them. Crafted and damaged files are refused with what is wrong. A reader
// process that crashes, hangs, answers nonsense or is missing ends in an error message.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "testsupport/temp_folder.h"
#include "tuner/compound_file_check.h"
#include "tuner/compound_file_reader.h"
#include "tuner/tests/crafted_compound_file.h"
#include "tuner/tests/python_peer.h"

namespace tuner {
namespace {

using testing::CraftedCompoundFile;
using testing::kNone;

// Puts compound files through the structure check and the loader, and runs the separate reader
// with replacement programs. Sound files are reduced to sorted lines of path, size and SHA-1, once
// from the loaded tree and once by a Python script with olefile, so that two independent readers
// are compared as text. Bad files come from a builder or from patching a sound file, and the check
// and the loader must give the same exact fault. The last test uses short shell scripts to try the
// ways a reader process can end.
std::string sha1(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1)
      .toHex()
      .toStdString();
}

// "path size sha1" of every stream, sorted.
void listStreams(const CompoundElement& storage, const std::string& path,
                 std::vector<std::string>& lines) {
  for (const CompoundElement& element : storage.children) {
    // The root's name is left out because path starts empty. A stream then reads
    // History/1700000000, the form that the Python script gives by joining the parts of an entry.
    const std::string name = path.empty() ? element.name : path + "/" + element.name;
    if (element.storage)
      listStreams(element, name, lines);
    else
      lines.push_back(name + " " + std::to_string(element.bytes.size()) + " " +
                      sha1(element.bytes));
  }
}

// Sorting makes the comparison independent of the order in which a writer placed its directory
// entries; olefileListing sorts in the same way.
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
  // A fatal assertion cannot be used in a function that returns a value. After a failed run the
  // test goes on with the lines that were printed, and the comparison there fails too if any are
  // missing.
  EXPECT_EQ(listed.exitCode, 0) << listed.errors;
  std::vector<std::string> lines;
  std::istringstream output(listed.output);
  for (std::string line; std::getline(output, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(CompoundFileCheckTest, SoundFilesOfEveryWriterPassAndReadAsOlefileReadsThem) {
  tavlo::testing::TempFolder folder;
  CompoundElement ours;
  ours.storage = true;
  ours.children.push_back({"History", true, {}, {}});
  // The size arguments are 90, 1440 and 23040, on both sides of the 4096 bytes below which the
  // format keeps a stream in mini sectors.
  for (int i = 0; i < 3; ++i)
    ours.children[0].children.push_back({std::to_string(1700000000 + i),
                                         false,
                                         testing::craftedRecord(size_t{90} << (4 * i), 'r'),
                                         {}});
  // Copied before the big stream is added, so ours stays a small file.
  CompoundElement large = ours;
  // 9 MB: the sector table takes more sectors than the header lists.
  large.children[0].children.push_back(
      {"1800000000", false, testing::craftedRecord(9 << 20, 'L'), {}});

  const QString tree = QString::fromStdString(folder.file("tree"));
  ASSERT_TRUE(QDir().mkpath(tree + "/History"));
  // The size arguments are 50, 1600 and 51200, so this writer too has to use both mini and
  // ordinary sectors.
  for (int i = 0; i < 3; ++i)
    std::ofstream((tree + "/History/" + QString::number(1600000000 + i)).toStdString(),
                  std::ios::binary)
        << testing::craftedRecord(size_t{50} << (5 * i), 'g');
  QProcess gsf;
  // gsf runs inside the folder so that it can be given the relative name History, without the
  // temporary path.
  gsf.setWorkingDirectory(tree);
  gsf.start("gsf", {"createole", QString::fromStdString(folder.file("gsf.tnh")), "History"});
  // A machine without gsf fails here, since waitForFinished returns false for a process that could
  // not start.
  ASSERT_TRUE(gsf.waitForFinished(120000));
  ASSERT_EQ(gsf.exitCode(), 0);
  std::ifstream made(folder.file("gsf.tnh"), std::ios::binary);
  const std::string gsfBytes((std::istreambuf_iterator<char>(made)), {});

  // The first argument of craftedHistoryFile is the sector size as a power of two: 9 gives 512
  // bytes and 12 gives 4096. With 512 bytes, 9 MB of data fills 18432 sectors. One sector of the
  // table describes 128 of them, so the table needs at least 144 sectors, more than the 109 that
  // the header can list.
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"our own file", *composeCompoundFile(ours)},
      {"our own file of 9 MB", *composeCompoundFile(large)},
      {"a file of gsf createole", gsfBytes},
      {"512-byte sectors", testing::craftedHistoryFile(9, 20000)},
      {"4096-byte sectors", testing::craftedHistoryFile(12, 20000)},
      {"512-byte sectors, 9 MB", testing::craftedHistoryFile(9, 9 << 20)},
  };
  for (const auto& file : files) {
    EXPECT_EQ(compoundFileFault(file.bytes), std::nullopt) << file.what;
    const CompoundLoad load = loadCompoundFile(file.bytes);
    ASSERT_TRUE(load.tree) << file.what << ": " << load.fault;
    const std::string path = folder.file("file.tnh");
    // The name is used again in each round, so the old content is cut off. The temporary stream
    // closes at the end of the statement, and the bytes are on file before Python opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
    const std::vector<std::string> expected = olefileListing(path);
    // Two empty listings would be equal, so a minimum of three streams guards the comparison
    // below.
    EXPECT_GE(expected.size(), 3u) << file.what;
    EXPECT_EQ(listing(*load.tree), expected) << file.what;
  }
}

TEST(CompoundFileCheckTest, CraftedAndDamagedFilesAreRefusedWithWhatIsWrong) {
  const std::string sound = testing::craftedHistoryFile(9, 20000);
  // The bytes are taken by value, so a patch changes a copy and sound can serve the other cases.
  const auto patched = [](std::string bytes, size_t at, uint32_t value) {
    CraftedCompoundFile::put32(bytes, at, value);
    return bytes;
  };
  std::string wideSectors = sound;
  // The header holds the sector size as a power of two, so 10 claims 1024 bytes; the format knows
  // 512 and 4096.
  CraftedCompoundFile::put16(wideSectors, 0x1E, 10);
  const auto built = [](const std::function<void(CraftedCompoundFile&)>& make) {
    CraftedCompoundFile file;
    make(file);
    return file.bytes();
  };

  // The root is entry 0, so a is entry 1 and b entry 2. Once they are linked as siblings, b's
  // right link is turned back to a, and a walk of the tree meets entry 1 again.
  const std::string cycle = built([](CraftedCompoundFile& file) {
    const uint32_t a = file.addStream(u"a", "1");
    const uint32_t b = file.addStream(u"b", "2");
    file.chainChildren(0, {a, b});
    file.entry(b).right = a;
  });
  const std::string nested = built([](CraftedCompoundFile& file) {
    // Starts at the root, and each new storage becomes the parent of the next. The 40 levels go
    // past the limit of 32 that the expected fault names.
    uint32_t outer = 0;
    for (int i = 0; i < 40; ++i) {
      const uint32_t storage = file.add({u"s", 1});
      file.chainChildren(outer, {storage});
      outer = storage;
    }
  });
  // The file really holds one chain of 8192 bytes, while the entry may claim another start or
  // size. Sizes of 4096 and more are looked up in the ordinary sectors, so these cases do not
  // touch the mini sectors.
  const auto oneStream = [&built](uint32_t start, uint64_t size) {
    return built([start, size](CraftedCompoundFile& file) {
      file.addChain(std::string(8192, 'x'));
      file.chainChildren(0, {file.add({u"odd", 2, kNone, kNone, kNone, start, size})});
    });
  };
  const std::string sharedMini = built([](CraftedCompoundFile& file) {
    // 100 bytes take two mini sectors of 64 bytes. Both entries start at the same one, so the
    // clash shows at the first, number 0.
    const uint32_t mini = file.addMiniChain(std::string(100, 'm'));
    const uint32_t a = file.add({u"a", 2, kNone, kNone, kNone, mini, 100});
    const uint32_t b = file.add({u"b", 2, kNone, kNone, kNone, mini, 100});
    file.chainChildren(0, {a, b});
  });
  const std::string unusedInTree = built([](CraftedCompoundFile& file) {
    file.chainChildren(0, {file.add({u"", 0})});
  });
  CraftedCompoundFile named;
  named.chainChildren(0, {named.addStream(u"a", "1")});
  std::string badName = named.bytes();
  // This field is the length of the name in bytes. The name has room for 64, so 70 cannot be
  // right. The builder is kept in a variable here because it has to tell where entry 1 lies.
  CraftedCompoundFile::put16(badName, named.entryOffset(1) + 0x40, 70);

  // The faults are compared as whole texts, including the entry, sector and stream they name, so a
  // change of wording or of the order of the checks shows up here.
  const struct {
    const char* what;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"an empty file", "", "it is empty"},
      {"a text", "not a compound file, only text", "it is not a compound file"},
      {"a file cut short", sound.substr(0, sound.size() / 2),
       "the sector table lies beyond its end (it is cut short or damaged)"},
      {"40,000 sibling entries", testing::siblingEntriesFile(40000),
       "its directory holds more than 4096 entries"},
      {"64 streams sharing one chain", testing::sharedChainFile(64, 512 << 10),
       "its sector 0 belongs both to the stream \"1700000000\" and to the stream \"1700000001\""},
      {"a cycle", cycle, "its directory tree reaches entry 1 twice (a cycle)"},
      {"storages 40 deep", nested, "its storages nest deeper than 32 levels"},
      {"a stream larger than the file", oneStream(0, 1 << 30),
       "the stream \"odd\" is larger than the file"},
      {"a chain beyond the file", oneStream(5000, 8192),
       "the stream \"odd\" lies beyond its end (it is cut short or damaged)"},
      {"a broken chain", oneStream(0xFFFFFFFD, 8192), "the chain of the stream \"odd\" is broken"},
      {"a sector table larger than the file", patched(sound, 0x2C, 100000),
       "its sector table claims more sectors than the file holds"},
      {"a mini sector of two streams", sharedMini, "its mini sector 0 belongs to two streams"},
      {"a sector size of 1024", wideSectors, "its header is damaged (sector size)"},
      {"a damaged name", badName, "its directory entry 1 has a damaged name"},
      {"an unused entry in the tree", unusedInTree,
       "its directory tree holds entry 1, which is no storage and no stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compoundFileFault(c.bytes), c.fault) << c.what;
    // The loader must refuse the file with the check's own text and hand out no tree.
    const CompoundLoad load = loadCompoundFile(c.bytes);
    EXPECT_FALSE(load.tree) << c.what;
    EXPECT_EQ(load.fault, c.fault) << c.what;
  }
  // The root's child beyond the directory.
  CraftedCompoundFile far;
  // Entry 0 is the root. Its child link points far past the few entries this file has, so the
  // number must be checked before it is used as an index.
  far.entry(0).child = 9999;
  EXPECT_EQ(compoundFileFault(far.bytes()),
            "its directory refers to entry 9999, which it does not hold");
}

TEST(CompoundFileReaderTest, AReaderProcessThatFailsEndsInAnErrorMessage) {
  tavlo::testing::TempFolder folder;
  const auto script = [&folder](const char* name, const std::string& text) {
    const std::string path = folder.file(name);
    // The temporary stream is closed before the script is started; Linux refuses to run a file
    // that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << text << "\n";
    // Reading is needed as well as executing, because the shell opens the script itself.
    QFile::setPermissions(QString::fromStdString(path),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
  };
  // The input is sound in each case, so a fault can only come from the program that is run.
  const std::string sound = testing::craftedHistoryFile(9, 20000);
  // damaged: whether the file is to blame (so that the Tuner may keep it aside as damaged).
  const struct {
    const char* what;
    std::string program;
    std::string fault;
    // True for a crash, nonsense, an endless answer and exit code 2, which is the reader's own
    // code for no compound file. False for a time-out, exit code 127 and a program that does not
    // start, which say nothing about the file.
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
  // The 300 ms deadline gives the "0.3 seconds" in the expected text. The endless answer has to be
  // stopped by its size before that time is up, or its fault would be the time-out's.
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
