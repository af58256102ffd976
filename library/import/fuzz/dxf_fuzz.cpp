// Fuzz target of the DXF reader: any bytes must be read without a fault, and whatever comes
// back must be consistent (no lines from a file that is no drawing, finite coordinates only).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/import/dxf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const korrin::DxfDrawing drawing =
      korrin::readDxf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (drawing.loadStatus != 1 && (!drawing.lines.empty() || drawing.failure)) std::abort();
  for (const korrin::DxfLine& l : drawing.lines) {
    for (double v : {l.x1, l.y1, l.z1, l.x2, l.y2, l.z2}) {
      if (!std::isfinite(v)) std::abort();
    }
  }
  return 0;
}
