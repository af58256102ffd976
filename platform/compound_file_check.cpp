// The structure check of compound files: header, sector tables, directory tree and chains.
#include "platform/compound_file_check.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tavlo {
namespace {

// Checks a compound file held in memory in ordered steps, each relying on fields the earlier ones
// filled: header, sector table, directory, mini tables, then the directory tree with its streams.
// Every chain of full sectors goes through one ownership table, so a loop or an overlap shows up
// as a second claim on a sector; mini sectors have a similar table of their own. The first problem
// throws a Fault, which ends the check and becomes the text that compoundFileFault returns. The
// bytes are only viewed, so the caller's buffer must stay alive during the call.
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// Numbers above this are markers, such as free or end of chain, and never name a sector.
constexpr uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeaderBytes = 512;
constexpr size_t kHeaderTableEntries = 109;
constexpr size_t kEntryBytes = 128;
constexpr size_t kMiniSectorBytes = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum EntryType : uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

// The fault that ends the check.
struct Fault {
  std::string what;
};

class Check {
 public:
  explicit Check(std::string_view bytes) : bytes_(bytes) {}

  // The order matters: the header sets the sector size behind every offset, the sector table
  // supplies the links that follow() needs, and entry 0 of the directory says where the mini
  // stream starts. The tree comes last because small streams need the mini tables.
  void run() {
    readHeader();
    readSectorTable();
    readDirectory();
    readMiniTables();
    walkTree();
  }

 private:
  // Does no bounds check: the caller must already know that the four bytes exist, from the
  // header's length or from a claimed sector. The copy allows any alignment and takes the host's
  // byte order.
  uint32_t u32(size_t offset) const {
    uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + offset, 4);
    return value;
  }
  uint16_t u16(size_t offset) const {
    uint16_t value = 0;
    std::memcpy(&value, bytes_.data() + offset, 2);
    return value;
  }

  // The header fills the place before sector 0, hence the + 1: with 512-byte sectors, sector 0
  // starts at byte 512 and sector 3 at 2048.
  size_t sectorOffset(uint32_t sector) const { return (size_t{sector} + 1) * sectorBytes_; }

  // The sector as part of what owner names; refused when it is not in the file (whole, unless
  // only its first bytes are needed) or already belongs to another owner.
  void claim(uint32_t sector, const std::string& owner, size_t bytesNeeded) {
    if (sector > kLastRegularSector) throw Fault{"the chain of " + owner + " is broken"};
    // With 512-byte sectors and a file of 1124 bytes, sector 1 starts at 1024 and has 100 bytes: a
    // chain needing 100 there passes, one needing the whole sector is refused.
    if (sector >= sectorCount_ || sectorOffset(sector) + bytesNeeded > bytes_.size())
      throw Fault{owner + " lies beyond its end (it is cut short or damaged)"};
    if (owners_[sector] != 0 && ownerNames_[owners_[sector] - 1] == owner)
      throw Fault{"its sector " + std::to_string(sector) + " is taken twice by " + owner +
                  " (a loop)"};
    if (owners_[sector] != 0)
      throw Fault{"its sector " + std::to_string(sector) + " belongs both to " +
                  ownerNames_[owners_[sector] - 1] + " and to " + owner};
    // A chain's sectors are claimed in a row, so its name is stored once and they share its
    // number. That number is the index plus one, which leaves 0 for unclaimed sectors.
    if (ownerNames_.empty() || ownerNames_.back() != owner) ownerNames_.push_back(owner);
    owners_[sector] = static_cast<uint32_t>(ownerNames_.size());
  }

  // With 512-byte sectors a table sector holds 128 links, so the link of sector 300 is number 44
  // in table sector 2. A sector past the tables yields the free marker, which claim() refuses as a
  // broken chain if the walk goes on.
  uint32_t nextSector(uint32_t sector) const {
    const size_t perSector = sectorBytes_ / 4;
    const size_t table = sector / perSector;
    if (table >= fatSectors_.size()) return kFreeSector;
    return u32(sectorOffset(fatSectors_[table]) + (sector % perSector) * 4);
  }

  // Follows a chain of sectors from start for count sectors (all of it up to its end when count
  // is none), claiming each; the sectors in order.
  std::vector<uint32_t> follow(uint32_t start, std::optional<size_t> count,
                               const std::string& owner, size_t lastBytes) {
    std::vector<uint32_t> chain;
    uint32_t sector = start;
    // A counted chain stops at its count, wherever the last link points. An uncounted one stops
    // only at the end marker, and claim() breaks any loop on the way.
    while (count ? chain.size() < *count : sector != kEndOfChain) {
      if (sector == kEndOfChain) throw Fault{owner + " ends before its size"};
      const bool last = count && chain.size() + 1 == *count;
      claim(sector, owner, last ? lastBytes : sectorBytes_);
      chain.push_back(sector);
      // Tested while walking, so an oversized directory stops early: at 4 entries per 512-byte
      // sector, 1024 sectors pass and the 1025th is refused.
      if (!count && chain.size() * (sectorBytes_ / kEntryBytes) > kMaxCompoundEntries)
        throw Fault{"its directory holds more than " + std::to_string(kMaxCompoundEntries) +
                    " entries"};
      sector = nextSector(sector);
    }
    return chain;
  }

  void readHeader() {
    if (bytes_.empty()) throw Fault{"it is empty"};
    // This also guarantees 512 bytes, which covers every fixed header field and the 109 table
    // entries, the last of which ends exactly at byte 512.
    if (!startsAsCompoundFile(bytes_)) throw Fault{"it is not a compound file"};
    if (u16(0x1C) != 0xFFFE) throw Fault{"its header is damaged (byte order)"};
    const uint16_t shift = u16(0x1E);
    if (shift != 9 && shift != 12) throw Fault{"its header is damaged (sector size)"};
    if (u16(0x20) != 6) throw Fault{"its header is damaged (mini sector size)"};
    if (u32(0x38) != kMiniStreamCutoff) throw Fault{"its header is damaged (mini stream cutoff)"};
    sectorBytes_ = size_t{1} << shift;
    // Version 4 files give the header a whole sector.
    if (bytes_.size() <= sectorBytes_) throw Fault{"it is cut short (it holds no sectors)"};
    // Rounds up so that a partial last sector counts: 1300 bytes with 512-byte sectors leave 788
    // after the header, giving 2 sectors. The size test above keeps the subtraction from wrapping.
    sectorCount_ = (bytes_.size() - sectorBytes_ + sectorBytes_ - 1) / sectorBytes_;
    owners_.assign(sectorCount_, 0);
  }

  void readSectorTable() {
    const uint32_t tables = u32(0x2C);
    const uint32_t extensions = u32(0x48);
    if (tables == 0) throw Fault{"its header is damaged (no sector table)"};
    // Bounds both counts by the file's real size before the list of table sectors grows.
    if (tables > sectorCount_ || extensions > sectorCount_)
      throw Fault{"its sector table claims more sectors than the file holds"};
    const std::string owner = "the sector table";
    for (size_t i = 0; i < kHeaderTableEntries && fatSectors_.size() < tables; ++i)
      fatSectors_.push_back(u32(0x4C + i * 4));
    // Beyond the header's 109, the sector table's sectors are listed in a chain of its own,
    // each sector ending with the next one's number.
    uint32_t extension = u32(0x44);
    // The last slot of each list sector holds the next one's number, leaving 127 table entries in
    // 512 bytes.
    const size_t perExtension = sectorBytes_ / 4 - 1;
    for (uint32_t n = 0; n < extensions && fatSectors_.size() < tables; ++n) {
      // Claimed before it is read, so the reads below stay within the file and a list that loops
      // is refused.
      claim(extension, "the sector table's list", sectorBytes_);
      const size_t at = sectorOffset(extension);
      for (size_t i = 0; i < perExtension && fatSectors_.size() < tables; ++i)
        fatSectors_.push_back(u32(at + i * 4));
      extension = u32(at + perExtension * 4);
    }
    if (fatSectors_.size() < tables) throw Fault{"its sector table is incomplete"};
    // Each table sector must be present in full, because nextSector() reads links from it without
    // further checks. A sector listed twice is refused here too.
    for (uint32_t sector : fatSectors_)
      claim(sector, owner, sectorBytes_);
  }

  void readDirectory() {
    directory_ = follow(u32(0x30), std::nullopt, "the directory", sectorBytes_);
    entryCount_ = directory_.size() * (sectorBytes_ / kEntryBytes);
    // An empty chain gives no entries, so the count is tested before entry 0 is read.
    if (entryCount_ == 0 || type(0) != kRoot) throw Fault{"its directory has no root entry"};
  }

  void readMiniTables() {
    const uint32_t tables = u32(0x40);
    if (tables > sectorCount_)
      throw Fault{"its mini sector table claims more sectors than the file holds"};
    if (tables > 0) miniTable_ = follow(u32(0x3C), tables, "the mini sector table", sectorBytes_);
    // The mini stream: the root entry's chain.
    const uint64_t size = entrySize(0);
    // Comes before the rounding below, so a huge size can neither overflow it nor ask for an
    // absurd number of sectors.
    if (size > bytes_.size()) throw Fault{"its mini stream is larger than the file"};
    // For 1100 bytes and 512-byte sectors this gives 3 sectors, the last needing only 76 bytes;
    // the same size makes 18 mini sectors.
    const size_t sectors = (size + sectorBytes_ - 1) / sectorBytes_;
    if (sectors > 0)
      miniStream_ =
          follow(entryStart(0), sectors, "the mini stream", size - (sectors - 1) * sectorBytes_);
    miniSectorCount_ = (size + kMiniSectorBytes - 1) / kMiniSectorBytes;
    miniOwners_.assign(miniSectorCount_, false);
  }

  // Entries are numbered along the directory's chain, not by file position: with 512-byte sectors,
  // entry 6 lies 256 bytes into the chain's second sector. The entry must be below entryCount_.
  size_t entryOffset(uint32_t entry) const {
    const size_t perSector = sectorBytes_ / kEntryBytes;
    return sectorOffset(directory_[entry / perSector]) + (entry % perSector) * kEntryBytes;
  }
  uint8_t type(uint32_t entry) const {
    return static_cast<uint8_t>(bytes_[entryOffset(entry) + 0x42]);
  }
  uint32_t entryStart(uint32_t entry) const { return u32(entryOffset(entry) + 0x74); }
  uint64_t entrySize(uint32_t entry) const {
    // Version 3 files keep a size in 32 bits; what some writers leave in the high half is not
    // part of it.
    const uint64_t low = u32(entryOffset(entry) + 0x78);
    const uint64_t high = sectorBytes_ == 512 ? 0 : u32(entryOffset(entry) + 0x7C);
    return low | (high << 32);
  }

  // The name field has 64 bytes of two-byte characters. Checking the length before streamName()
  // runs keeps that loop inside the field.
  void checkName(uint32_t entry) const {
    const uint16_t length = u16(entryOffset(entry) + 0x40);
    if (length > 64 || length % 2 != 0)
      throw Fault{"its directory entry " + std::to_string(entry) + " has a damaged name"};
  }

  std::string streamName(uint32_t entry) const {
    const size_t at = entryOffset(entry);
    std::u16string name;
    for (size_t i = 0; i + 2 <= u16(at + 0x40); i += 2) {
      const char16_t c = u16(at + i);
      if (c == 0) break;
      // Control characters become question marks so that the message stays readable.
      name += c < 0x20 ? u'?' : c;
    }
    return "the stream \"" + QString::fromStdU16String(name).toStdString() + "\"";
  }

  // Follows the directory's tree from the root entry (its siblings too, which readers follow)
  // without recursion, each entry at most once.
  void walkTree() {
    // The depth is that of the entry itself: 0 for the root, 1 for what it holds, one more inside
    // each storage. Siblings keep the same depth.
    struct Step {
      uint32_t entry;
      int depth;
    };
    std::vector<bool> reached(entryCount_, false);
    std::vector<Step> todo{{0, 0}};
    while (!todo.empty()) {
      const Step step = todo.back();
      todo.pop_back();
      if (step.entry == kNoEntry) continue;
      if (step.entry >= entryCount_)
        throw Fault{"its directory refers to entry " + std::to_string(step.entry) +
                    ", which it does not hold"};
      if (reached[step.entry])
        throw Fault{"its directory tree reaches entry " + std::to_string(step.entry) +
                    " twice (a cycle)"};
      // Marked before its links are pushed, so each entry adds at most three steps and the list of
      // work stays bounded by the directory's size.
      reached[step.entry] = true;
      checkName(step.entry);
      const size_t at = entryOffset(step.entry);
      todo.push_back({u32(at + 0x44), step.depth});
      todo.push_back({u32(at + 0x48), step.depth});
      const uint8_t kind = type(step.entry);
      // The root type counts only at entry 0; anywhere else it falls through to the refusal at the
      // end.
      if (kind == kRoot && step.entry == 0) {
        todo.push_back({u32(at + 0x4C), 1});
      } else if (kind == kStorage) {
        // A storage at depth 31 passes and its contents get depth 32, where streams are still
        // accepted but another storage is not.
        if (step.depth >= kMaxStorageDepth)
          throw Fault{"its storages nest deeper than " + std::to_string(kMaxStorageDepth) +
                      " levels"};
        todo.push_back({u32(at + 0x4C), step.depth + 1});
      } else if (kind == kStream) {
        checkStream(step.entry);
      } else {
        throw Fault{"its directory tree holds entry " + std::to_string(step.entry) +
                    ", which is no storage and no stream"};
      }
    }
  }

  void checkStream(uint32_t entry) {
    const std::string name = streamName(entry);
    const uint64_t size = entrySize(entry);
    if (size > bytes_.size()) throw Fault{name + " is larger than the file"};
    // The size alone decides where the data lies: 4095 bytes are looked up in the mini stream,
    // 4096 in full sectors. With 512-byte sectors, 5000 bytes take 10 sectors, the last needing
    // 392 bytes.
    if (size >= kMiniStreamCutoff) {
      const size_t sectors = (size + sectorBytes_ - 1) / sectorBytes_;
      follow(entryStart(entry), sectors, name, size - (sectors - 1) * sectorBytes_);
    } else {
      followMini(entryStart(entry), size, name);
    }
    // Each sector is claimed once, so this holds already; said here, it bounds what a reader
    // takes out of the file.
    streamBytes_ += size;
    if (streamBytes_ > bytes_.size()) throw Fault{"its streams together are larger than the file"};
  }

  // Follows a chain of mini sectors holding size bytes, claiming each.
  void followMini(uint32_t start, uint64_t size, const std::string& name) {
    const size_t sectors = (size + kMiniSectorBytes - 1) / kMiniSectorBytes;
    const size_t perTable = sectorBytes_ / 4;
    uint32_t sector = start;
    for (size_t n = 0; n < sectors; ++n) {
      // A chain that ends before its size is met is caught here as well, since the end marker is
      // far above the mini sector numbers in use.
      if (sector >= miniSectorCount_) throw Fault{name + " lies outside the mini stream"};
      if (miniOwners_[sector])
        throw Fault{"its mini sector " + std::to_string(sector) + " belongs to two streams"};
      miniOwners_[sector] = true;
      const size_t table = sector / perTable;
      // The link is read even after the last mini sector, so the table must cover each one the
      // stream uses.
      if (table >= miniTable_.size()) throw Fault{name + " lies outside the mini sector table"};
      sector = u32(sectorOffset(miniTable_[table]) + (sector % perTable) * 4);
    }
  }

  std::string_view bytes_;
  size_t sectorBytes_ = 512;
  size_t sectorCount_ = 0;
  // Per sector, the number of its owner's name (0: none).
  std::vector<uint32_t> owners_;
  std::vector<std::string> ownerNames_;
  // Sector numbers of the sector table in table order; nextSector() indexes it by the range of
  // sectors each one covers.
  std::vector<uint32_t> fatSectors_;
  std::vector<uint32_t> directory_;
  size_t entryCount_ = 0;
  std::vector<uint32_t> miniTable_;
  std::vector<uint32_t> miniStream_;
  size_t miniSectorCount_ = 0;
  // Only a flag per mini sector, without an owner, so the message about a shared one cannot name
  // the streams.
  std::vector<bool> miniOwners_;
  uint64_t streamBytes_ = 0;
};

}  // namespace

bool startsAsCompoundFile(std::string_view bytes) {
  // The length is tested first, so the comparison never reads past a short buffer.
  return bytes.size() >= kHeaderBytes && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

// Only a Fault becomes text; another exception, such as running out of memory, passes on to the
// caller.
std::optional<std::string> compoundFileFault(std::string_view bytes) {
  try {
    Check(bytes).run();
  } catch (const Fault& fault) {
    return fault.what;
  }
  return std::nullopt;
}

}  // namespace tavlo
