// The colour library "default.clb", read from memory.
#include <cstdint>
#include <cstdio>

#include "fixtures/colortable.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Calling scratch() once silences the log before any input is read.
  static const bool quiet = (lmvfuzz::scratch(), true);
  (void)quiet;
  FILE* f = lmvfuzz::openBytes(data, size);
  if (!f) return 0;
  lmv::ColorTable colours;
  colours.readColours(f, "default.clb");
  int rgb[3];
  // Indices -1 and count lie one step outside 0..count-1 on each side.
  for (int i = -1; i <= colours.count(); ++i) colours.colorRgb(i, rgb);
  return 0;
}
