// Crafted and damaged compound files, each with the fault that the structure check
// (platform/compound_file_check.h) names: the one table that the check's own test, the Tuner's
// history loader and the library's workbook reader are all tested against.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/crafted_compound_file.h"

namespace tavlo::testing {

// Builds a table of damaged files, each paired with a label and the exact fault text expected for
// it. Some cases overwrite or cut a sound file, others are assembled entry by entry with a wrong
// link, start sector or size, and a few come ready made from helpers. The expected texts name
// entry and sector numbers, so changing the order in which a case adds its entries can change its
// text.
struct CompoundFileFaultCase {
  const char* what;
  std::string bytes;
  std::string fault;
};

// The cases; the first two ("an empty file", "a text") are no compound file at all, every other
// one starts as a compound file does.
inline std::vector<CompoundFileFaultCase> compoundFileFaultCases() {
  // The base of three cases: cut in half, given a false sector table size, and given a wrong
  // sector size.
  const std::string sound = craftedHistoryFile(9, 20000);
  // Takes the bytes by value, so the sound file stays intact for the other cases.
  const auto patched = [](std::string bytes, size_t at, uint32_t value) {
    CraftedCompoundFile::put32(bytes, at, value);
    return bytes;
  };
  std::string wideSectors = sound;
  // The header stores the sector size as a power of two at 0x1E: 10 means 1024 bytes, where 9
  // would mean 512.
  CraftedCompoundFile::put16(wideSectors, 0x1E, 10);
  const auto built = [](const std::function<void(CraftedCompoundFile&)>& make) {
    CraftedCompoundFile file;
    make(file);
    return file.bytes();
  };

  const std::string cycle = built([](CraftedCompoundFile& file) {
    const uint32_t a = file.addStream(u"a", "1");
    const uint32_t b = file.addStream(u"b", "2");
    file.chainChildren(0, {a, b});
    // Points the last sibling back at the first, so a walk of the tree meets entry 1 again.
    file.entry(b).right = a;
  });
  const std::string nested = built([](CraftedCompoundFile& file) {
    // Starts at the root, entry 0, and hangs each new storage under the one before. Forty levels
    // pass the limit of 32, while the few entries stay far below the limit of 4096.
    uint32_t outer = 0;
    for (int i = 0; i < 40; ++i) {
      const uint32_t storage = file.add({u"s", 1});
      file.chainChildren(outer, {storage});
      outer = storage;
    }
  });
  // The directory entry's start and size are chosen freely, apart from the real chain of 8192
  // bytes, which is 16 sectors of 512. A start of 5000 therefore points past the end, and a size
  // of 1 << 30 exceeds the whole file.
  const auto oneStream = [&built](uint32_t start, uint64_t size) {
    return built([start, size](CraftedCompoundFile& file) {
      file.addChain(std::string(8192, 'x'));
      file.chainChildren(0, {file.add({u"odd", 2, kNone, kNone, kNone, start, size})});
    });
  };
  // 100 bytes fill two mini sectors of 64 bytes; both entries start at the first of them, so the
  // clash shows at mini sector 0.
  const std::string sharedMini = built([](CraftedCompoundFile& file) {
    const uint32_t mini = file.addMiniChain(std::string(100, 'm'));
    const uint32_t a = file.add({u"a", 2, kNone, kNone, kNone, mini, 100});
    const uint32_t b = file.add({u"b", 2, kNone, kNone, kNone, mini, 100});
    file.chainChildren(0, {a, b});
  });
  // The directory's one sector is followed by itself in the sector table.
  std::string directoryLoop = CraftedCompoundFile().bytes();
  uint32_t directory = 0;
  uint32_t table = 0;
  // The header holds the directory's first sector at 0x30 and the first sector of the sector table
  // at 0x4C, both little-endian, so the plain copy needs a little-endian host.
  std::memcpy(&directory, directoryLoop.data() + 0x30, 4);
  std::memcpy(&table, directoryLoop.data() + 0x4C, 4);
  // The header takes the first 512 bytes, so sector n starts at (n + 1) * 512, and each table
  // entry is 4 bytes. With table 1 and directory 0 the write would land at 1024.
  CraftedCompoundFile::put32(directoryLoop, (size_t{table} + 1) * 512 + directory * 4, directory);
  const std::string unusedInTree = built([](CraftedCompoundFile& file) {
    file.chainChildren(0, {file.add({u"", 0})});
  });
  CraftedCompoundFile named;
  named.chainChildren(0, {named.addStream(u"a", "1")});
  std::string badName = named.bytes();
  // The name's length in bytes stands at 0x40 of the entry, right after the 64 bytes for the name
  // itself, so 70 cannot fit.
  CraftedCompoundFile::put16(badName, named.entryOffset(1) + 0x40, 70);

  // Keep the two cases that are no compound file first, as readers of the table may rely on that
  // order.
  return {
      {"an empty file", "", "it is empty"},
      {"a text", "not a compound file, only text", "it is not a compound file"},
      {"a file cut short", sound.substr(0, sound.size() / 2),
       "the sector table lies beyond its end (it is cut short or damaged)"},
      {"40,000 sibling entries", siblingEntriesFile(40000),
       "its directory holds more than 4096 entries"},
      {"64 streams sharing one chain", sharedChainFile(64, 512 << 10),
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
      {"a directory chain in a loop", directoryLoop,
       "its sector 0 is taken twice by the directory (a loop)"},
      {"a sector size of 1024", wideSectors, "its header is damaged (sector size)"},
      {"a damaged name", badName, "its directory entry 1 has a damaged name"},
      {"an unused entry in the tree", unusedInTree,
       "its directory tree holds entry 1, which is no storage and no stream"},
  };
}

}  // namespace tavlo::testing
