// An extension file, as "default.lmv" (read for every fixture) beside the bundled library:
// every personality is loaded through it.
#include <cstdint>
#include <string>

#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both folders are made and filled with bundled files once per process. Each input only
  // overwrites default.lmv in place.
  static const std::string personalities = [] {
    std::string f = lmvfuzz::folder("extension/Personalities");
    lmvfuzz::copyBundled("Personalities", f);
    return f;
  }();
  static const std::string extensions = [] {
    std::string f = lmvfuzz::folder("extension/Extensions");
    lmvfuzz::copyBundled("Extensions", f);
    return f;
  }();
  lmvfuzz::writeBytes(extensions + "default.lmv", data, size);
  // Gobos and colours are loaded before the list, because FixtureList is given pointers to them.
  lmv::GoboList gobos;
  gobos.loadGobos(extensions);
  lmv::ColorTable colours;
  colours.loadColours(extensions);
  lmv::FixtureList index(&gobos, &colours);
  index.scan(personalities, extensions);
  // Every indexed entry loads its personality, so each one reads the fuzzed default.lmv.
  for (lmv::FixtureEntry* e = index.firstEntry(); e; e = index.nextEntry(e)) e->loadPersonality();
  return 0;
}
