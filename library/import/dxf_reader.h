// The reader of drawings in the Drawing Exchange Format (text form): the LINE entities of the
// drawing's ENTITIES section, in file order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

struct DxfLine {
  double x1 = 0, y1 = 0, z1 = 0;
  double x2 = 0, y2 = 0, z2 = 0;
};

struct DxfDrawing {
  // 1 when the bytes were read as a drawing (they hold at least one section); 0 when they are
  // no text DXF file at all (an empty file, a binary DXF file, any other file).
  int32_t loadStatus = 0;
  // The LINE entities of the ENTITIES section in file order. Lines inside block definitions
  // (the BLOCKS section) are not among them; neither are those of any other section.
  std::vector<DxfLine> lines;
  // Set when the drawing breaks off: a group code that is no number, a coordinate that is no
  // number, a file that ends inside its ENTITIES section. The lines read before stay.
  std::optional<std::string> failure;
};

// Reads a drawing from the bytes of a file. Never throws for any content.
//
// The group codes and values are first scanned by a strict reader of our own that keeps only
// the section markers and the LINE entities of the ENTITIES section with their coordinates,
// each checked to be a number; only that cleaned stream reaches the DXF library. The library's
// handlers of other entity types are thereby never fed outside input: some of them trust
// counts taken from the file and write past their buffers on a crafted one.
DxfDrawing readDxf(std::string_view bytes);

}  // namespace korrin
