// The fixture index cache "r20.lst", taken as fresh beside the bundled personalities; every
// entry it lists is then loaded.
#include <cstdint>
#include <string>

#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "fuzzutil.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string personalities = [] {
    std::string f = lmvfuzz::folder("cache/Personalities");
    lmvfuzz::copyBundled("Personalities", f);
    return f;
  }();
  static const std::string extensions = [] {
    std::string f = lmvfuzz::folder("cache/Extensions");
    lmvfuzz::copyBundled("Extensions", f);
    return f;
  }();
  // Written in place and touched, so the cache is newer than its folder and is read.
  const std::string cache = personalities + "r20.lst";
  lmvfuzz::writeBytes(cache, data, size);
  lmv::touchFile(cache);
  lmv::GoboList gobos;
  gobos.loadGobos(extensions);
  lmv::ColorTable colours;
  colours.loadColours(extensions);
  lmv::FixtureList index(&gobos, &colours);
  index.scan(personalities, extensions);
  for (lmv::FixtureEntry* e = index.firstEntry(); e; e = index.nextEntry(e)) e->loadPersonality();
  return 0;
}
