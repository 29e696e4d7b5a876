// A personality file in a folder of its own: the index scan reads its header, the full load
// its channels.
#include <cstdint>
#include <string>

#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string personalities = lmvfuzz::folder("personality/Personalities");
  static const std::string extensions = [] {
    std::string f = lmvfuzz::folder("personality/Extensions");
    lmvfuzz::copyBundled("Extensions", f);
    return f;
  }();
  std::remove((personalities + "r20.lst").c_str());  // scan the file, not a cache of it
  lmvfuzz::writeBytes(personalities + "fuzz.r20", data, size);
  lmv::GoboList gobos;
  gobos.loadGobos(extensions);
  lmv::ColorTable colours;
  colours.loadColours(extensions);
  lmv::FixtureList index(&gobos, &colours);
  index.scan(personalities, extensions);
  // The device name is whatever the file says: every entry there is gets loaded.
  for (lmv::FixtureEntry* e = index.firstEntry(); e; e = index.nextEntry(e)) e->loadPersonality();
  return 0;
}
