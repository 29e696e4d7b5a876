// The colour library "default.clb".
#include <cstdint>
#include <string>

#include "fixtures/colortable.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = lmvfuzz::folder("colour");
  lmvfuzz::writeBytes(folder + "default.clb", data, size);
  lmv::ColorTable colours;
  colours.loadColours(folder);
  int rgb[3];
  for (int i = -1; i <= colours.count(); ++i) colours.colorRgb(i, rgb);
  return 0;
}
