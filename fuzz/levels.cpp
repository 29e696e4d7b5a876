// LEVELS text, as lmvbatch --dmx reads it.
#include <cstdint>
#include <string>

#include "dmx/levels.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmv::LevelsResult r = lmv::parseLevels(std::string(reinterpret_cast<const char*>(data), size));
  for (const lmv::Level& l : r.levels)
    if (l.channel < 0 || l.channel >= 512 * 1000 || l.value < 0 || l.value > 255) __builtin_trap();
  return 0;
}
