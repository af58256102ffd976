// A writer of compound files for tests, with every structure in the test's hand: directory
// entries with their sibling and child links as given, streams in sectors or in the mini stream,
// the sector table made to fit, with its list beyond the header's 109 where needed, and 512- or
// 4096-byte sectors. What it writes is sound unless the test makes it otherwise (entries that
// share a chain, a tree with a cycle, a file cut short); the tests show a sound one to
// python3-olefile, an independent reader. Below it, files shaped as the Tuner's history files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::testing {

inline constexpr uint32_t kNone = 0xFFFFFFFF;
inline constexpr uint32_t kChainEnd = 0xFFFFFFFE;

struct CraftedEntry {
  std::u16string name;
  // 1 storage, 2 stream, 5 root.
  uint8_t type = 2;
  uint32_t left = kNone;
  uint32_t right = kNone;
  uint32_t child = kNone;
  uint32_t start = kChainEnd;
  uint64_t size = 0;
};

class CraftedCompoundFile {
 public:
  // Sector size 2^shift (9 or 12); entry 0 is the root.
  explicit CraftedCompoundFile(int shift = 9) : shift_(shift), sectorBytes_(size_t{1} << shift) {
    entries_.push_back({u"Root Entry", 5});
  }

  // Adds an entry; its number.
  uint32_t add(CraftedEntry entry) {
    entries_.push_back(std::move(entry));
    return static_cast<uint32_t>(entries_.size() - 1);
  }
  CraftedEntry& entry(uint32_t n) { return entries_[n]; }

  // The bytes in a chain of whole sectors; its first sector.
  uint32_t addChain(std::string_view bytes) {
    const size_t count = (bytes.size() + sectorBytes_ - 1) / sectorBytes_;
    if (count == 0) return kChainEnd;
    const uint32_t first = static_cast<uint32_t>(sectors_.size() / sectorBytes_);
    sectors_.append(bytes);
    sectors_.append(count * sectorBytes_ - bytes.size(), '\0');
    chains_.push_back({first, count});
    return first;
  }
  // The bytes in a chain of mini sectors; its first mini sector.
  uint32_t addMiniChain(std::string_view bytes) {
    const size_t count = (bytes.size() + 63) / 64;
    const uint32_t first = static_cast<uint32_t>(mini_.size() / 64);
    mini_.append(bytes);
    mini_.append(count * 64 - bytes.size(), '\0');
    miniChains_.push_back({first, count});
    return first;
  }
  // A stream entry whose bytes go where the format puts them (the mini stream below 4096).
  uint32_t addStream(const std::u16string& name, std::string_view bytes) {
    const uint32_t start = bytes.size() < 4096 ? addMiniChain(bytes) : addChain(bytes);
    return add({name, 2, kNone, kNone, kNone, start, bytes.size()});
  }
  // Makes the entries children of the storage, each the right sibling of the one before.
  void chainChildren(uint32_t storage, const std::vector<uint32_t>& children) {
    entries_[storage].child = children.empty() ? kNone : children.front();
    for (size_t i = 0; i + 1 < children.size(); ++i)
      entries_[children[i]].right = children[i + 1];
  }

  // The file. The sectors are laid out as: the chains added, the mini stream, the mini sector
  // table, the directory, the sector table and its list.
  std::string bytes() {
    const size_t perSector = sectorBytes_ / 4;
    if (!mini_.empty()) {
      entries_[0].start = addChain(mini_);
      entries_[0].size = mini_.size();
      std::vector<uint32_t> table(
          (miniChains_.back().first + miniChains_.back().count + perSector - 1) / perSector *
              perSector,
          0xFFFFFFFF);
      for (const Chain& chain : miniChains_)
        for (size_t i = 0; i < chain.count; ++i)
          table[chain.first + i] =
              i + 1 < chain.count ? static_cast<uint32_t>(chain.first + i + 1) : kChainEnd;
      miniTableStart_ = addChain(words(table));
      miniTableSectors_ = static_cast<uint32_t>(table.size() / perSector);
    }
    std::string directory;
    for (const CraftedEntry& entry : entries_)
      directory += entryBytes(entry);
    const size_t perDirectorySector = sectorBytes_ / 128;
    while (directory.size() / 128 % perDirectorySector != 0)
      directory += entryBytes({u"", 0});
    directoryStart_ = addChain(directory);
    directorySectors_ = static_cast<uint32_t>(directory.size() / sectorBytes_);

    // The sector table must cover every sector, its own and its list's among them.
    const size_t used = sectors_.size() / sectorBytes_;
    size_t tables = 1;
    size_t lists = 0;
    for (;;) {
      lists = tables > 109 ? (tables - 109 + perSector - 2) / (perSector - 1) : 0;
      if (tables * perSector >= used + tables + lists) break;
      ++tables;
    }
    std::vector<uint32_t> table(tables * perSector, 0xFFFFFFFF);
    for (const Chain& chain : chains_)
      for (size_t i = 0; i < chain.count; ++i)
        table[chain.first + i] =
            i + 1 < chain.count ? static_cast<uint32_t>(chain.first + i + 1) : kChainEnd;
    std::vector<uint32_t> tableSectors;
    for (size_t i = 0; i < tables; ++i) {
      tableSectors.push_back(static_cast<uint32_t>(used + i));
      table[used + i] = 0xFFFFFFFD;
    }
    for (size_t i = 0; i < lists; ++i)
      table[used + tables + i] = 0xFFFFFFFC;
    sectors_ += words(table);
    std::vector<uint32_t> list;
    for (size_t i = 109; i < tableSectors.size(); ++i) {
      if (list.size() % perSector == perSector - 1)
        list.push_back(static_cast<uint32_t>(used + tables + list.size() / perSector + 1));
      list.push_back(tableSectors[i]);
    }
    if (lists > 0) {
      list.resize(lists * perSector, 0xFFFFFFFF);
      list.back() = kChainEnd;
      sectors_ += words(list);
    }

    std::string header(sectorBytes_, '\0');
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, shift_ == 9 ? 3 : 4);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, static_cast<uint16_t>(shift_));
    put16(header, 0x20, 6);
    put32(header, 0x28, shift_ == 9 ? 0 : directorySectors_);
    put32(header, 0x2C, static_cast<uint32_t>(tables));
    put32(header, 0x30, directoryStart_);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, miniTableSectors_ ? miniTableStart_ : kChainEnd);
    put32(header, 0x40, miniTableSectors_);
    put32(header, 0x44, lists ? static_cast<uint32_t>(used + tables) : kChainEnd);
    put32(header, 0x48, static_cast<uint32_t>(lists));
    for (size_t i = 0; i < 109; ++i)
      put32(header, 0x4C + i * 4, i < tables ? tableSectors[i] : 0xFFFFFFFF);
    return header + sectors_;
  }

  // Where a directory entry lies in the bytes made last.
  size_t entryOffset(uint32_t n) const {
    return (size_t{directoryStart_} + 1) * sectorBytes_ + size_t{n} * 128;
  }

  static void put16(std::string& bytes, size_t at, uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
  }
  static void put32(std::string& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
  }

 private:
  struct Chain {
    uint32_t first;
    size_t count;
  };

  static std::string words(const std::vector<uint32_t>& values) {
    std::string out(values.size() * 4, '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
  }

  static std::string entryBytes(const CraftedEntry& entry) {
    std::string out(128, '\0');
    const size_t length = std::min<size_t>(entry.name.size(), 31);
    std::memcpy(out.data(), entry.name.data(), length * 2);
    put16(out, 0x40, static_cast<uint16_t>(entry.type == 0 ? 0 : (length + 1) * 2));
    out[0x42] = static_cast<char>(entry.type);
    out[0x43] = 1;
    put32(out, 0x44, entry.left);
    put32(out, 0x48, entry.right);
    put32(out, 0x4C, entry.child);
    put32(out, 0x74, entry.start);
    put32(out, 0x78, static_cast<uint32_t>(entry.size));
    put32(out, 0x7C, static_cast<uint32_t>(entry.size >> 32));
    return out;
  }

  int shift_;
  size_t sectorBytes_;
  std::vector<CraftedEntry> entries_;
  std::string sectors_;
  std::vector<Chain> chains_;
  std::string mini_;
  std::vector<Chain> miniChains_;
  uint32_t miniTableStart_ = kChainEnd;
  uint32_t miniTableSectors_ = 0;
  uint32_t directoryStart_ = kChainEnd;
  uint32_t directorySectors_ = 0;
};

// The stream names of the Tuner's runs: the decimal numbers from 1700000000.
inline std::u16string runName(int i) {
  const std::string digits = std::to_string(1700000000 + i);
  return std::u16string(digits.begin(), digits.end());
}

// Bytes that read as the start of a run's record (version 1002), filled up to size.
inline std::string craftedRecord(size_t size, char fill) {
  std::string bytes(size, fill);
  bytes[0] = static_cast<char>(0xEA);
  bytes[1] = 0x03;
  return bytes;
}

// A sound history file of the tests' writer: a storage "History" with streams in the mini stream
// and in sectors, the last of bigStream bytes.
inline std::string craftedHistoryFile(int shift, size_t bigStream) {
  CraftedCompoundFile file(shift);
  const uint32_t history = file.add({u"History", 1});
  std::vector<uint32_t> runs;
  runs.push_back(file.addStream(runName(0), craftedRecord(100, 'a')));
  runs.push_back(file.addStream(runName(1), craftedRecord(5000, 'b')));
  runs.push_back(file.addStream(runName(2), craftedRecord(63, 'c')));
  runs.push_back(file.addStream(runName(3), craftedRecord(bigStream, 'd')));
  file.chainChildren(0, {history});
  file.chainChildren(history, runs);
  return file.bytes();
}

// A directory of count stream entries below the root, each the right sibling of the one before:
// a tree as deep as it is wide.
inline std::string siblingEntriesFile(int count) {
  CraftedCompoundFile file;
  std::vector<uint32_t> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(file.add({runName(i)}));
  file.chainChildren(0, entries);
  return file.bytes();
}

// A storage "History" of count streams that all name one chain of chainBytes as theirs.
inline std::string sharedChainFile(int count, size_t chainBytes) {
  CraftedCompoundFile file;
  const uint32_t chain = file.addChain(craftedRecord(chainBytes, '\0'));
  const uint32_t history = file.add({u"History", 1});
  std::vector<uint32_t> streams;
  for (int i = 0; i < count; ++i)
    streams.push_back(file.add({runName(i), 2, kNone, kNone, kNone, chain, chainBytes}));
  file.chainChildren(0, {history});
  file.chainChildren(history, streams);
  return file.bytes();
}

}  // namespace tavlo::testing
