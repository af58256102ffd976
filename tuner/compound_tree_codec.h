// The compound-file tree as the history reader process sends it: every element in order, a
// storage's elements between its start and its end, each name and stream with its length. The
// decoding checks every length against the bytes and bounds the elements and the nesting, so a
// reader that went wrong cannot make the program take more than it sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tuner/compound_file.h"

namespace tuner {

// The root's elements, encoded.
std::string encodeCompoundTree(const CompoundElement& root);
// The tree of the encoded bytes, at most maxElements elements nested at most maxDepth deep;
// nullopt when the bytes are anything else.
std::optional<CompoundElement> decodeCompoundTree(std::string_view bytes, size_t maxElements,
                                                  int maxDepth);

}  // namespace tuner
