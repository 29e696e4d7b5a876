// GDTF fixture types: input starting with "PK" is a whole archive, anything else the text of
// its description.xml. Every mode is mapped; the first is imported into a folder of its own,
// and what the import writes must load as a personality of the footprint it reported.
#include <cstdint>
#include <string>

#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "fuzzutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string personalities = lmvfuzz::folder("gdtf/Personalities");
  static const std::string extensions = [] {
    std::string f = lmvfuzz::folder("gdtf/Extensions");
    lmvfuzz::copyBundled("Extensions", f);
    return f;
  }();
  lmv::GdtfFixture fixture;
  std::string error;
  bool read = size >= 2 && data[0] == 'P' && data[1] == 'K'
                  ? lmv::readGdtfBytes(data, size, fixture, error)
                  : lmv::parseGdtfDescription(
                        std::string(reinterpret_cast<const char*>(data), size), fixture, error);
  if (!read) return 0;
  lmvfuzz::restoreFolder(personalities);
  lmvfuzz::restoreFolder(extensions);
  lmv::GoboList gobos;
  gobos.loadGobos(extensions);
  lmv::ColorTable colours;
  colours.loadColours(extensions);
  for (const lmv::GdtfMode& m : fixture.modes) {
    lmv::GdtfMapping map;
    lmv::mapGdtfMode(fixture, m, &gobos, &colours, "fuzz.gdtf", map, error);
  }
  lmv::GdtfImportResult r =
      lmv::importGdtfFixture(fixture, {"fuzz.gdtf", "", personalities, extensions, nullptr, {}});
  if (!r.ok) return 0;
  lmv::FixtureList index(&gobos, &colours);
  index.scan(personalities, extensions);
  lmv::FixtureEntry* e = index.findEntry(r.device);
  if (!e || e->loadPersonality() != 1) lmvfuzz::fail("an imported personality does not load");
  if (e->channelCount() != r.channelCount) lmvfuzz::fail("the footprint changed on the way");
  std::remove(r.personalityPath.c_str());
  std::remove(r.extensionPath.c_str());
  std::remove((extensions + r.device + ".gdtf").c_str());
  return 0;
}
