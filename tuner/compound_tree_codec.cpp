// Encoding and decoding of compound-file trees: one tag byte per element ('S' a storage starts,
// 'F' a stream, 'E' a storage ends), names and streams as a 32-bit or 64-bit little-endian
// length and their bytes.
#include "tuner/compound_tree_codec.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tuner {
namespace {

constexpr char kStorageStart = 'S';
constexpr char kStream = 'F';
constexpr char kStorageEnd = 'E';

void putLength(std::string& out, uint64_t length, size_t width) {
  for (size_t i = 0; i < width; ++i)
    out += static_cast<char>((length >> (8 * i)) & 0xFF);
}

void encodeChildren(const CompoundElement& storage, std::string& out) {
  for (const CompoundElement& element : storage.children) {
    out += element.storage ? kStorageStart : kStream;
    putLength(out, element.name.size(), 4);
    out += element.name;
    if (element.storage) {
      encodeChildren(element, out);
      out += kStorageEnd;
    } else {
      putLength(out, element.bytes.size(), 8);
      out += element.bytes;
    }
  }
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return at_ == bytes_.size(); }
  std::optional<char> tag() {
    if (atEnd()) return std::nullopt;
    return bytes_[at_++];
  }
  // The bytes of a length of width bytes that follows; nullopt when they are not all there.
  std::optional<std::string> counted(size_t width) {
    if (bytes_.size() - at_ < width) return std::nullopt;
    uint64_t length = 0;
    for (size_t i = 0; i < width; ++i)
      length |= uint64_t{static_cast<uint8_t>(bytes_[at_ + i])} << (8 * i);
    at_ += width;
    if (length > bytes_.size() - at_) return std::nullopt;
    std::string text(bytes_.substr(at_, static_cast<size_t>(length)));
    at_ += static_cast<size_t>(length);
    return text;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace

// The encoded size of a storage's elements.
static size_t encodedSize(const CompoundElement& storage) {
  size_t size = 0;
  for (const CompoundElement& element : storage.children)
    size += 1 + 4 + element.name.size() +
            (element.storage ? encodedSize(element) + 1 : 8 + element.bytes.size());
  return size;
}

std::string encodeCompoundTree(const CompoundElement& root) {
  std::string out;
  out.reserve(encodedSize(root));
  encodeChildren(root, out);
  return out;
}

std::optional<CompoundElement> decodeCompoundTree(std::string_view bytes, size_t maxElements,
                                                  int maxDepth) {
  CompoundElement root;
  root.storage = true;
  // The open storages, innermost last (each the last child of the one before, which no later
  // element moves while it is open).
  std::vector<CompoundElement*> open{&root};
  size_t elements = 0;
  Reader reader(bytes);
  while (!reader.atEnd()) {
    const std::optional<char> tag = reader.tag();
    if (*tag == kStorageEnd) {
      if (open.size() == 1) return std::nullopt;
      open.pop_back();
      continue;
    }
    if ((*tag != kStorageStart && *tag != kStream) || ++elements > maxElements) return std::nullopt;
    CompoundElement element;
    std::optional<std::string> name = reader.counted(4);
    if (!name) return std::nullopt;
    element.name = std::move(*name);
    element.storage = *tag == kStorageStart;
    if (!element.storage) {
      std::optional<std::string> content = reader.counted(8);
      if (!content) return std::nullopt;
      element.bytes = std::move(*content);
    }
    open.back()->children.push_back(std::move(element));
    if (*tag == kStorageStart) {
      if (static_cast<int>(open.size()) > maxDepth) return std::nullopt;
      open.push_back(&open.back()->children.back());
    }
  }
  if (open.size() != 1) return std::nullopt;
  return root;
}

}  // namespace tuner
