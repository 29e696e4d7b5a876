// The gobo library "default.glb", read from memory.
#include <cstdint>
#include <cstdio>

#include "fixtures/gobolist.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs lmvfuzz::scratch() once per process, at the first input, through a static initializer.
  static const bool quiet = (lmvfuzz::scratch(), true);
  (void)quiet;
  FILE* f = lmvfuzz::openBytes(data, size);
  // An input that cannot be opened is skipped.
  if (!f) return 0;
  lmv::GoboList gobos;
  gobos.readGobos(f);
  return 0;
}
