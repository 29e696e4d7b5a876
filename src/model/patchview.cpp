/*
 * Builds the display rows of the patch view from an object list. The object rows are the four
 * default objects, then every linked object with its list index and kind. The value rows give one
 * object's editable values, and further helpers give its DMX range as line-and-channel text and
 * one DMX spec's fields as strings. patchSelectedItem turns a selected object back into a row of
 * the list that patchObjectItems built.
 */
#include "model/patchview.h"

#include <cstdio>

#include "model/beam.h"
#include "model/color.h"
#include "model/coordinates.h"
#include "model/light.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/truss.h"
#include "values/value.h"

namespace lmv {

namespace {

// Any letter other than the five known kinds gives "Unknown".
const char* kindName(char letter) {
  switch (letter) {
    case 'm':
      return "MMLight";
    case 'h':
      return "MHLight";
    case 'r':
      return "Riser";
    case 't':
      return "Truss";
    case 'g':
      return "Group";
    default:
      return "Unknown";
  }
}

}  // namespace

// The four default rows come first and carry the true flag, so list object i lands at row i + 4;
// the number printed after "Fixture" is the list index i, not the row.
std::vector<PatchObjectItem> patchObjectItems(const ObjectList& list) {
  std::vector<PatchObjectItem> items = {
      {"Default MMLight", list.defaultMMLight.get(), true},
      {"Default MHLight", list.defaultMHLight.get(), true},
      {"Default Riser", list.defaultRiser.get(), true},
      {"Default Truss", list.defaultTruss.get(), true},
  };
  for (int i = 0; i < list.count(); ++i) {
    ObjectEntry* o = list.at(i);
    char text[160];
    int n = snprintf(text, sizeof text, "Fixture %d: %s", i, kindName(o->typeLetter));
    // n is the length the first snprintf wrote, so the handle text starts right after it; e.g.
    // "Fixture 3: Riser" gives n = 16. The handle is added only when that first text fit.
    if (o->fixtureHandle != -1 && n > 0 && size_t(n) < sizeof text)
      snprintf(text + n, sizeof text - size_t(n), ": handle %d", o->fixtureHandle);
    items.push_back({text, o, false});
  }
  return items;
}

// A null selection, or an object not among the rows, gives row 0, the Default MMLight row.
int patchSelectedItem(const std::vector<PatchObjectItem>& items, const ObjectEntry* selected) {
  for (size_t i = 0; selected && i < items.size(); ++i)
    if (items[i].object == selected) return int(i);
  return 0;
}

std::vector<PatchValueItem> patchValueItems(ObjectEntry& object) {
  std::vector<PatchValueItem> items = {
      {"Position x-coord", object.posn->v[0]},      {"Position y-coord", object.posn->v[1]},
      {"Position z-coord", object.posn->v[2]},      {"Orientation x-coord", object.orient->v[0]},
      {"Orientation y-coord", object.orient->v[1]}, {"Orientation z-coord", object.orient->v[2]},
  };
  // Size and auto-butt rows exist only for real objects that convert to a riser; the pan, tilt and
  // beam rows further need a light with a beam.
  Riser* riser = object.isReal() ? object.asRiser() : nullptr;
  if (!riser) return items;
  items.push_back({"Size x-coord", riser->size->v[0]});
  items.push_back({"Size y-coord", riser->size->v[1]});
  items.push_back({"Size z-coord", riser->size->v[2]});
  items.push_back({"Auto-butt", riser->autoButt});
  auto* light = object.isLight() ? dynamic_cast<Light*>(&object) : nullptr;
  if (!light || !light->beam) return items;
  Beam& beam = *light->beam;
  Color& c = *beam.colour;
  // A wheel or gobo the beam lacks still gets its row, holding a null value instead of being left
  // out.
  auto filter = [&](size_t k) { return k < c.filters.size() ? c.filters[k] : nullptr; };
  auto gobo = [&](int i, bool orientation) -> Value* {
    if (i >= beam.goboCount()) return nullptr;
    Gobo& g = *beam.gobos[size_t(i)];
    return orientation ? g.orientation : g.index;
  };
  const PatchValueItem more[] = {
      {"Pan angle", light->pan},        {"Tilt angle", light->tilt},
      {"Zoom", beam.coneAngle},         {"Iris", beam.aperture},
      {"Color red", c.rgbo[0]},         {"Color green", c.rgbo[1]},
      {"Color blue", c.rgbo[2]},        {"Color intensity", c.intensity},
      {"Color wheel 1", filter(0)},     {"Color wheel 2", filter(1)},
      {"Color wheel 3", filter(2)},     {"Color wheel 4", filter(3)},
      {"Gobo wheel 1", gobo(0, false)}, {"Gobo 1 orientation", gobo(0, true)},
      {"Gobo wheel 2", gobo(1, false)}, {"Gobo 2 orientation", gobo(1, true)},
  };
  items.insert(items.end(), std::begin(more), std::end(more));
  return items;
}

std::string lineChannelText(int address) {
  if (address < 0) return {};
  char text[32];
  // The address counts from 0 and has 512 channels per line: the line letter is address / 512,
  // wrapping after Z, and the channel is 1-based. E.g. 1030 gives 'C' and 7, so "C 7".
  snprintf(text, sizeof text, "%c %d", char('A' + address / 512 % 26), address % 512 + 1);
  return text;
}

PatchRange patchRange(ObjectEntry& object, bool isTemplate) {
  PatchRange r;
  if (isTemplate || object.dmxBase < 0) return r;
  const int a = object.dmxBase;
  r.first = lineChannelText(a);
  char text[32];
  // The last channel is the base's channel plus channelCount - 1, printed under the base's line
  // letter; e.g. base 0 with 16 channels gives "A 1" to "A 16".
  snprintf(text, sizeof text, "%c %d", char('A' + a / 512 % 26), a % 512 + object.channelCount);
  r.last = text;
  auto* light = object.isLight() ? dynamic_cast<Light*>(&object) : nullptr;
  if (light && light->beam) {
    Value* intensity = light->beam->colour->intensity;
    // A dimmer row is shown only when the intensity's DMX start is at least 65536; what lies above
    // 65536 is formatted as a line and channel.
    const int d = intensity->dmxEnabled ? intensity->dmxStart() : -1;
    if (d >= 65536) r.dimmer = lineChannelText(d - 65536);
  }
  return r;
}

PatchSpecView patchSpecView(Value* value, int mode) {
  PatchSpecView view;
  const DmxSpec* spec = value ? value->specs.firstOfMode(mode) : nullptr;
  if (!spec) return view;
  view.present = true;
  if (value->dmxEnabled) {
    // Only up to four channels are shown; the count is clamped to 0..4, and a negative channel
    // leaves its column as it was built.
    const int n = spec->channelCount < 0 ? 0 : spec->channelCount > 4 ? 4 : spec->channelCount;
    for (int i = 0; i < n; ++i) {
      const int c = spec->channels[i];
      if (c < 0) continue;
      view.lineItem[size_t(i)] = c / 512 + 1;
      view.channel[size_t(i)] = c % 512 + 1;
    }
  }
  char text[64];
  // The mask and range bounds are shown in hex, maxRate with up to 15 significant digits, and
  // scale and offset with three decimals.
  snprintf(text, sizeof text, "%x", unsigned(spec->mask));
  view.mask = text;
  snprintf(text, sizeof text, "%.15g", spec->maxRate);
  view.maxRate = text;
  view.bigEndian = spec->bigEndian != 0;
  view.isSigned = spec->isSigned != 0;
  for (const Range& r : spec->ranges) {
    std::array<std::string, 4> row;
    snprintf(text, sizeof text, "%x", unsigned(r.low));
    row[0] = text;
    snprintf(text, sizeof text, "%x", unsigned(r.high));
    row[1] = text;
    snprintf(text, sizeof text, "%.3lf", r.scale);
    row[2] = text;
    snprintf(text, sizeof text, "%.3lf", r.offset);
    row[3] = text;
    view.ranges.push_back(row);
  }
  return view;
}

}  // namespace lmv
