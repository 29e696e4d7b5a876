// The gobo library "default.glb".
#include <cstdint>
#include <string>

#include "fixtures/gobolist.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = lmvfuzz::folder("gobo");
  lmvfuzz::writeBytes(folder + "default.glb", data, size);
  lmv::GoboList gobos;
  gobos.loadGobos(folder);
  return 0;
}
