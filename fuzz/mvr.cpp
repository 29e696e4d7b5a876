// MVR rigs: input starting with "PK" is a whole archive, imported into a theatre (with the GDTF
// types it carries); anything else the text of its GeneralSceneDescription.xml. Every object
// placed must have a finite world placement.
#include <cmath>
#include <cstdint>
#include <string>

#include "exchange/mvr.h"
#include "exchange/mvrrig.h"
#include "fuzzutil.h"
#include "model/content.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string personalities = lmvfuzz::folder("mvr/Personalities");
  static const std::string extensions = [] {
    std::string f = lmvfuzz::folder("mvr/Extensions");
    lmvfuzz::copyBundled("Extensions", f);
    return f;
  }();
  if (size < 2 || data[0] != 'P' || data[1] != 'K') {
    lmv::MvrScene scene;
    std::string error;
    lmv::parseMvrScene(std::string(reinterpret_cast<const char*>(data), size), scene, error);
    return 0;
  }
  lmvfuzz::restoreFolder(personalities);
  lmvfuzz::restoreFolder(extensions);
  const std::string path = lmvfuzz::scratch() + "rig.mvr";
  lmvfuzz::writeBytes(path, data, size);
  lmv::Theatre theatre(0, personalities, extensions);
  lmv::MvrImportResult r =
      lmv::importMvr(theatre, {path, personalities, extensions, 10, false, false});
  if (!r.ok) return 0;
  for (const auto& o : theatre.content->objectList->objects()) {
    lmv::Vec3 p = o->worldPosition();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      lmvfuzz::fail("an imported object has no finite place");
  }
  return 0;
}
