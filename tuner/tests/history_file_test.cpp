// The history file's layers: the record's bytes (golden bytes, a record written by python's
// struct, every length and count checked), the run label, the label's code page, and the compound
// file through COleFileManager, checked against python3-olefile and files made by gsf createole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/headless_ui_services.h"
#include "testsupport/temp_folder.h"
#include "tuner/history_record.h"
#include "tuner/ole_file_manager.h"
#include "tuner/tests/message_boxes.h"
#include "tuner/tests/python_peer.h"

namespace tuner {
namespace {

using testing::runPeer;
using testing::runPython;

// Checks the history file from the inside out: first the bytes of one record, then labels, then
// compound files that hold one stream per run. The record tests encode and decode in memory,
// against fixed bytes or bytes packed by python, so that an error made alike in both directions
// still shows. The file tests go through COleFileManager and compare with olefile, gsf or a second
// holder of the same file. They share a fixture that collects message boxes, since the manager
// reports its failures there as well as by its return value.
HistoryRecord sampleRecord() {
  HistoryRecord record;
  record.label = "Tue 14, 2023  22:13:20";
  record.peakAcceleration = 2700;
  // Negative on purpose, like the last gain: the golden bytes then show two's complement, with
  // -160000 stored as 00 8f fd ff.
  record.peakVelocity = -160000;
  record.samples = 3;
  record.positionOffset = 500;
  record.autoScale = 1;
  record.gains = {10, 20, 30, 40, 5, 60, 70, -8388608};
  record.pairs = {{0, 0}, {250, 3}, {499, 7}};
  return record;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string hex(const std::string& bytes) {
  std::string out;
  char pair[3];
  for (char c : bytes) {
    // Without the cast, a char that is signed would widen with its sign: e9 would become ffffffe9
    // and be cut to "ff" by the three-byte buffer.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<uint8_t>(c));
    out += pair;
  }
  return out;
}

// Packs values as 32-bit little-endian, independently of the encoder under test: 1002 is 0x3ea and
// gives ea 03 00 00. The cast to unsigned makes -1 come out as four ff bytes.
std::string le(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values)
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF));
  return out;
}

TEST(HistoryRecordTest, ARecordHasItsGoldenBytes) {
  const std::string expected =
      "ea03000016000000"                              // version 1002, label length 22
      "5475652031342c2032303233202032323a31333a3230"  // the label
      "8c0a0000"
      "008ffdff"
      "03000000"
      "f4010000"
      "01000000"  // the five run settings
      "03000000"  // count
      "0a000000"
      "14000000"
      "1e000000"
      "28000000"
      "05000000"
      "3c000000"
      "46000000"
      "000080ff"
      "0000000000000000"
      "fa00000003000000"
      "f301000007000000";
  // The fixed bytes pin the layout; the round trip below would pass even if encoder and decoder
  // swapped the same two fields.
  EXPECT_EQ(hex(encodeRecord(sampleRecord())), expected);
  EXPECT_EQ(decodeRecord(encodeRecord(sampleRecord())), sampleRecord());
}

TEST(HistoryRecordTest, ARecordWrittenByPythonReadsBackFieldForField) {
  const testing::PeerResult written = runPython(R"(
import struct, sys
label = "R\xe9glage \u20ac".encode("cp1252")
data = struct.pack("<ii", 1002, len(label)) + label
data += struct.pack("<6i", 123456, -7, 2, 1000, 0, 2)
data += struct.pack("<8i", 1, 2, 3, 4, 255, 65535, 0, 8388607)
data += struct.pack("<4i", -12, 0, 2147483647, 2)
sys.stdout.write(data.hex())
)");
  ASSERT_EQ(written.exitCode, 0) << written.errors;
  std::string bytes;
  // Python prints hex because the record holds zero bytes and may hold line ends, which a text
  // pipe could alter. Two digits make one byte; a lone last digit would be skipped.
  for (size_t i = 0; i + 1 < written.output.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(written.output.substr(i, 2), nullptr, 16)));
  const std::optional<HistoryRecord> record = decodeRecord(bytes);
  ASSERT_TRUE(record);
  // The label is 9 bytes in code page 1252, with é as e9 and € as 80, so its length field counts
  // bytes of that code page, not of UTF-8.
  EXPECT_EQ(labelText(record->label), QString::fromUtf8("Réglage €"));
  EXPECT_EQ(record->peakAcceleration, 123456);
  EXPECT_EQ(record->peakVelocity, -7);
  EXPECT_EQ(record->samples, 2);
  EXPECT_EQ(record->positionOffset, 1000);
  EXPECT_EQ(record->autoScale, 0);
  EXPECT_EQ(record->gains, (Gains{1, 2, 3, 4, 255, 65535, 0, 8388607}));
  // The largest 32-bit value must come through as a pair's first number, and a negative one too.
  EXPECT_EQ(record->pairs, (std::vector<SamplePair>{{-12, 0}, {2147483647, 2}}));
}

TEST(HistoryRecordTest, LengthsAndCountsThatDoNotFitAreRefused) {
  const std::string good = encodeRecord(sampleRecord());
  // Five run settings and, below, eight gains: with a version, a label length and a count they
  // make up a complete record without pairs.
  const std::string settings = le({1, 2, 3, 4, 0});
  const std::string gains = le({1, 2, 3, 4, 5, 6, 7, 8});
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
  };
  // The huge values test the arithmetic as well as the limits: 10^9 pairs of 8 bytes are 8 * 10^9
  // bytes, more than 32 bits hold, so a wrapped product could pass for a small size. Version 1003
  // is read as long as the layout fits, and bytes left over at the end are no fault.
  const Case cases[] = {
      {"whole", good, true},
      {"truncated in the last pair", good.substr(0, good.size() - 1), false},
      {"truncated in the label", good.substr(0, 12), false},
      {"empty", "", false},
      {"version 1001", le({1001, 0}) + settings + le({0}) + gains, false},
      {"version 1003 with this layout", le({1003, 0}) + settings + le({0}) + gains, true},
      {"label length 2^31 - 1", le({1002, 2147483647}) + "ab", false},
      {"label length -1", le({1002, -1}) + settings + le({0}) + gains, false},
      {"count -1", le({1002, 0}) + settings + le({-1}) + gains, false},
      {"count 10^9", le({1002, 0}) + settings + le({1000000000}) + gains + le({1, 2}), false},
      {"count one pair more than held", le({1002, 0}) + settings + le({2}) + gains + le({1, 2}),
       false},
      {"bytes after the pairs", good + "xyz", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeRecord(c.bytes).has_value(), c.read) << c.what;
    // The label can be read on its own when only the part behind it is damaged. The expectation is
    // taken from the case's name, so renaming a "count" case or the last-pair case changes what is
    // expected here.
    EXPECT_EQ(decodeRecordLabel(c.bytes).has_value(),
              c.read || std::string(c.what).starts_with("count") ||
                  std::string(c.what) == "truncated in the last pair")
        << c.what;
  }
}

TEST(HistoryRecordTest, ARelabelKeepsEverythingAfterTheLabel) {
  HistoryRecord record = sampleRecord();
  const std::string extra = "kept as stored";
  // The new label has 9 bytes and the old one 22, so what follows moves forward by 13 bytes. The
  // extra text, which no field describes, must survive the move.
  const std::optional<std::string> relabelled =
      relabelRecord(encodeRecord(record) + extra, "first run");
  ASSERT_TRUE(relabelled);
  record.label = "first run";
  EXPECT_EQ(*relabelled, encodeRecord(record) + extra);
  EXPECT_FALSE(relabelRecord(le({1001, 0}), "x"));
}

TEST(HistoryRecordTest, TheRunLabelIsTheLocalTimeInTheCLocalesWords) {
  const char* oldTz = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(runLabel(1700000000), "Tue 14, 2023  22:13:20");
  EXPECT_EQ(runLabel(1704067205), "Mon 01, 2024  00:00:05");
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // The same second as the first case, one hour later on the clock, since Berlin is at UTC+1 in
  // November.
  EXPECT_EQ(runLabel(1700000000), "Tue 14, 2023  23:13:20");
  // An unset TZ is not the same as an empty one, so it is removed again rather than set to "". The
  // checks above are EXPECT, not ASSERT, so that a failure still gets here and later tests keep
  // their time zone.
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(HistoryRecordTest, LabelsAreStoredInWindows1252) {
  // Ω has no place in the code page and becomes a question mark, so storing such a label loses the
  // character.
  EXPECT_EQ(labelBytes(QString::fromUtf8("é€–Ω")), "\xe9\x80\x96?");
  // Byte 81 is unassigned in Windows-1252; it reads as the control character U+0081 instead of
  // failing the label.
  EXPECT_EQ(labelText("\xe9\x80\x96\x81"), QString::fromUtf8("é€–\u0081"));
}

class CompoundFileTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so ui already exists here although it is
  // declared further down.
  CompoundFileTest() { tavlo::setUiServices(ui); }
  ~CompoundFileTest() override { tavlo::setUiServices(nullptr); }
  std::string path(const char* name) const { return folder.file(name); }
  std::vector<std::string> boxes() const { return testing::boxTexts(*ui); }

  tavlo::testing::TempFolder folder;
  std::shared_ptr<tavlo::HeadlessUiServices> ui = std::make_shared<tavlo::HeadlessUiServices>();
};

TEST_F(CompoundFileTest, OurFilesReadInOlefileWithOneStreamPerRun) {
  const std::string file = path("History.tnh");
  std::map<std::string, std::string> runs;
  {
    // The manager lives only in this block, so it is gone before python opens the file.
    COleFileManager manager;
    ASSERT_TRUE(manager.CreateFile(file));
    CompoundElement* history = manager.CreateSubStorage(kHistoryStorage);
    ASSERT_NE(history, nullptr);
    // The file is committed after each run, as the history grows, and the storage pointer has to
    // stay usable across those commits.
    for (int i = 0; i < 3; ++i) {
      HistoryRecord record = sampleRecord();
      record.samples = i;
      const std::string name = std::to_string(1700000000 + i);
      runs[name] = encodeRecord(record);
      history->children.push_back({name, false, runs[name], {}});
      ASSERT_TRUE(manager.Commit());
    }
    // Three runs are stored and the count is still 1: the streams inside the History storage are
    // not counted.
    EXPECT_EQ(manager.streamCount(), 1);
  }
  const testing::PeerResult listed = runPython(R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join(entry)
    kind = ole.get_type(entry)
    data = ole.openstream(entry).read().hex() if kind == olefile.STGTY_STREAM else "storage"
    print(path, data)
)",
                                               {QString::fromStdString(file)});
  ASSERT_EQ(listed.exitCode, 0) << listed.errors;
  std::string expected = "History storage\n";
  for (const auto& [name, bytes] : runs)
    expected += "History/" + name + " " + hex(bytes) + "\n";
  EXPECT_EQ(listed.output, expected);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CompoundFileTest, FilesOfAnotherWriterOpenWhateverTheCaseOfTheStorage) {
  for (const char* storageName : {"History", "HISTORY"}) {
    const QString tree = QString::fromStdString(path("tree"));
    // Clears the first round's folder, or gsf would start the second from a tree that still holds
    // the other storage.
    QDir(tree).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(tree + "/" + storageName));
    // Written out of order, so that a reader relying on the order of creation would be noticed.
    // The samples field serves as a mark of which run it is; it need not agree with the three
    // pairs stored.
    for (int i : {2, 0, 1}) {
      HistoryRecord record = sampleRecord();
      record.samples = i;
      writeBytes((tree + "/" + storageName + "/" + QString::number(1700000000 + i)).toStdString(),
                 encodeRecord(record));
    }
    const std::string file = path("made.tnh");
    std::remove(file.c_str());
    QProcess gsf;
    gsf.setWorkingDirectory(tree);
    gsf.start("gsf", {"createole", QString::fromStdString(file), storageName});
    ASSERT_TRUE(gsf.waitForFinished(120000));
    ASSERT_EQ(gsf.exitCode(), 0) << gsf.readAllStandardError().toStdString();

    COleFileManager manager;
    ASSERT_TRUE(manager.OpenFile(file)) << storageName;
    EXPECT_TRUE(manager.HasElement("history"));
    CompoundElement* history = manager.OpenSubStorage(kHistoryStorage);
    ASSERT_NE(history, nullptr) << storageName;
    ASSERT_EQ(history->children.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const CompoundElement* stream = history->child(std::to_string(1700000000 + i));
      ASSERT_NE(stream, nullptr);
      ASSERT_TRUE(decodeRecord(stream->bytes));
      EXPECT_EQ(decodeRecord(stream->bytes)->samples, i);
    }
    // A change keeps the storage's own name.
    ASSERT_TRUE(manager.DeleteElement(*history, "1700000001"));
    // Closing and opening again shows that the deletion reached the file without a separate
    // Commit. The storage is then looked up anew instead of using the pointer from before the
    // close.
    manager.CloseFile();
    ASSERT_TRUE(manager.OpenFile(file));
    ASSERT_NE(manager.OpenSubStorage(storageName), nullptr);
    EXPECT_EQ(manager.OpenSubStorage(storageName)->name, storageName);
    EXPECT_EQ(manager.OpenSubStorage(storageName)->children.size(), 2u);
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CompoundFileTest, AFileChangedByAnotherHolderIsReadAgain) {
  const std::string file = path("History.tnh");
  COleFileManager first;
  ASSERT_TRUE(first.CreateFile(file));
  ASSERT_NE(first.CreateSubStorage(kHistoryStorage), nullptr);
  // Has to come before the second manager opens the file, since a holder keeps others out.
  first.CloseFile();
  {
    COleFileManager second;
    ASSERT_TRUE(second.OpenFile(file));
    second.OpenSubStorage(kHistoryStorage)->children.push_back({"1", false, "run", {}});
    ASSERT_TRUE(second.Commit());
  }
  ASSERT_TRUE(first.OpenFile(file));
  ASSERT_EQ(first.OpenSubStorage(kHistoryStorage)->children.size(), 1u);
  first.CloseFile();
  // Written over in place, at the same size (no new file, as another program might).
  CompoundElement changed;
  changed.storage = true;
  // "RUN" for "run" keeps the length, so the file's size gives no hint of the change.
  changed.children.push_back({"History", true, {}, {{"1", false, "RUN", {}}}});
  const std::optional<std::string> bytes = composeCompoundFile(changed);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), fileBytes(file).size());
  // Opening for both input and output keeps the file from being emptied or replaced, so it stays
  // the same file with new content.
  std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << *bytes;
  ASSERT_TRUE(first.OpenFile(file));
  EXPECT_EQ(first.OpenSubStorage(kHistoryStorage)->children[0].bytes, "RUN");
}

TEST_F(CompoundFileTest, AFileThatCannotBeOpenedIsLeftAsItIs) {
  const std::string file = path("History.tnh");
  writeBytes(file, "not a compound file");
  COleFileManager manager;
  EXPECT_FALSE(manager.OpenFile(file));
  EXPECT_FALSE(manager.OpenFile(path("missing.tnh")));
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Error OPENING Root Storage File\nThe file " + file +
                             " cannot be read: it is not a compound file.",
                         "Error OPENING Root Storage File\nThe file " + path("missing.tnh") +
                             " cannot be read: it cannot be opened (No such file or directory)."}));
  EXPECT_EQ(fileBytes(file), "not a compound file");

  // Held by another holder: refused while the lock lasts.
  ASSERT_TRUE(manager.CreateFile(file));
  manager.CloseFile();
  // flock belongs to the open file, not to the process, so this second descriptor conflicts with
  // the manager's just as another program's would.
  const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ui->clearCalls();
  EXPECT_FALSE(manager.OpenFile(file));
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error OPENING Root Storage File\nThe file " + file +
                                              " cannot be read: another program holds it."});
  ::close(other);
  EXPECT_TRUE(manager.OpenFile(file));

  // While we hold it, no one else gets it; the lock follows every rewrite.
  ASSERT_TRUE(manager.CreateSubStorage(kHistoryStorage));
  // The storage was created just before, while the file was held, so this probe meets the lock on
  // the file as it is now under that name. A lock left on a replaced file would let the probe
  // through.
  const int probe = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);

  ui->clearCalls();
  EXPECT_FALSE(manager.CreateFile(path("no-such-folder/History.tnh")));
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error Creating Root Storage File"});
  // Hidden files are listed too, so a temporary file with a leading dot would show up.
  EXPECT_EQ(
      QDir(QString::fromStdString(folder.path().string())).entryList(QDir::Hidden | QDir::Files),
      QStringList{"History.tnh"})
      << "no temporary file is left behind";
}

}  // namespace
}  // namespace tuner
