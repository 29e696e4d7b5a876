// The theatre file reader, and what a loaded theatre is then asked for: world placement of
// every object, a DMX update and the build phase of a frame.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "fuzzutil.h"
#include "model/content.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "values/load.h"
#include "values/value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lmvfuzz::scratch();
  std::string text(reinterpret_cast<const char*>(data), size);
  lmv::Theatre theatre;
  lmv::Load in;
  if (!in.attach(fmemopen(text.data(), text.size(), "rb"))) return 0;
  theatre.load(in);
  const lmv::ObjectList& objects = *theatre.content->objectList;
  for (int i = 0; i < objects.count(); ++i) {
    const lmv::ObjectEntry* o = objects.at(i);
    (void)o->worldPosition();
    (void)o->worldOrientation();
  }
  theatre.dmxBuffer.write(0, std::span(data, std::min(size, size_t(theatre.dmxBuffer.size()))));
  theatre.valueList.update();
  theatre.buildPhase();
  return 0;
}
