/*
 * Turns fixture specs into the wizard's display texts and into an extension file. The display
 * helpers show channels 1-based and outputs as offset + dmx * scale. A value-mode range with zero
 * scale on a wheel is named from the gobo or colour table. writeExtensionFile writes a header, the
 * Device line, then one ChanRef block per spec, writing a mapping by name only when the reader
 * would take that name back as the same index.
 */
#include "wizardtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fixtures/attributes.h"
#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/gobolist.h"
#include "model/value.h"
#include "platform/files.h"

namespace lmv {

namespace {

// Indexed by attribute slot; wizardAttributeName returns an empty string outside it.
const char* const kTreeNames[kAttributeSlots] = {"Iris",
                                                 "Dimmer",
                                                 "Pan",
                                                 "Tilt",
                                                 "Zoom",
                                                 "Gobo 1",
                                                 "Gobo 1 Rotate",
                                                 "Gobo 2",
                                                 "Gobo 2 Rotate",
                                                 "Red Component",
                                                 "Green Component",
                                                 "Blue Component",
                                                 "Color Wheel 1",
                                                 "Color Wheel 2",
                                                 "Color Wheel 3",
                                                 "Color Wheel 4",
                                                 "Focus",
                                                 "Shutter",
                                                 "Prism",
                                                 "Effect Rotate",
                                                 "Frost"};

// Extension files read lines of at most 97 characters before the line feed.
constexpr size_t kMaxLine = 97;

// Channel count clamped to 1..4: 0 counts as 1 and 6 as 4.
int usedBytes(const DmxSpec& s) {
  return s.channelCount < 1 ? 1 : s.channelCount > 4 ? 4 : s.channelCount;
}

// Rounds to the nearest integer, so 2.6 gives 3; NaN and magnitudes of 1e9 or more give -1, which
// the table lookups treat as out of range.
int nearestIndex(double v) {
  if (!(v > -1e9 && v < 1e9)) return -1;
  return int(std::lround(v));
}

}  // namespace

const char* wizardAttributeName(int slot) {
  return slot >= 0 && slot < kAttributeSlots ? kTreeNames[slot] : "";
}

const char* modeName(int mode) {
  switch (mode) {
    case ModeValue:
      return "Value";
    case ModeSpeed:
      return "Speed";
    case ModeStrobe:
      return "Strobe";
    case ModeTime:
      return "Time";
    default:
      return "";
  }
}

// 2.500 becomes "2.5" and 3.000 becomes "3"; -0.0004 prints as "-0.000", which is trimmed to "-0"
// and then set to "0".
std::string formatNumber(double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.3f", v);
  std::string s(buf);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// With zero scale the output is the constant offset, which is read as a table index.
bool isNamedRange(int slot, const DmxSpec& spec, const Range& r) {
  return spec.mode == ModeValue && r.scale == 0 && (isGoboWheel(slot) || isColourWheel(slot));
}

std::string tableName(int slot, int index, const WizardTables& t) {
  if (isGoboWheel(slot) && t.gobos && index >= 0 && index < t.gobos->count())
    return t.gobos->goboAt(index).name();
  if (isColourWheel(slot) && t.colours && index >= 0 && index < t.colours->count())
    return t.colours->colourAt(index).name;
  return {};
}

std::string rangeText(int slot, const DmxSpec& spec, const Range& r, const WizardTables& tables) {
  std::string s = "Dmx " + std::to_string(r.low);
  if (r.high != r.low) s += ".." + std::to_string(r.high);
  s += " -> ";
  bool named = false;
  // An index outside the table still counts as named, shown as "Output Value" with the rounded
  // index instead of the raw offset.
  if (isNamedRange(slot, spec, r)) {
    int index = nearestIndex(r.offset);
    int count = isGoboWheel(slot) ? (tables.gobos ? tables.gobos->count() : 0)
                                  : (tables.colours ? tables.colours->count() : 0);
    if (index >= 0 && index < count) {
      s += tableName(slot, index, tables);
      named = true;
    } else {
      s += "Output Value " + std::to_string(index);
      named = true;
    }
  }
  // With offset 0, scale 0.5 and Dmx 0..255, this reads "Output Value 0..127.5". A zero scale
  // shows one number, since both ends are equal.
  if (!named) {
    s += spec.mode == ModeSpeed    ? "Speed "
         : spec.mode == ModeStrobe ? "Strobe Rate "
                                   : "Output Value ";
    s += formatNumber(r.offset + r.low * r.scale);
    if (r.high != r.low && r.scale != 0) s += ".." + formatNumber(r.offset + r.high * r.scale);
  }
  if (r.selectChannel >= 0)
    s += " if Channel " + std::to_string(r.selectChannel + 1) + " is " + std::to_string(r.selLow) +
         ".." + std::to_string(r.selHigh);
  return s;
}

std::string channelsText(const DmxSpec& spec) {
  std::string s = "Channels:";
  // With bytes {4, 5} and two channels, this gives "Channels: 5 6".
  for (int i = 0; i < usedBytes(spec); ++i) s += " " + std::to_string(spec.channels[i] + 1);
  return s;
}

std::string maskText(const DmxSpec& spec) {
  return "Mask: " + std::to_string(spec.mask);
}

namespace {

// A name that the reader takes back as this very index: it must be found at that index and
// hold none of the characters that make the reader expect numbers.
bool nameReadsBack(int slot, int index, const std::string& name, const WizardTables& t) {
  if (name.empty() || name.find_first_of("0123456789+-") != std::string::npos) return false;
  if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  if (name.find_first_of("\r\n;#") != std::string::npos || name.find("//") != std::string::npos)
    return false;
  if (name.back() == ' ' || name.back() == '\t') return false;
  // The table is dereferenced without a check; writeSpec tests it first. If an earlier entry has
  // the same name, the lookup finds that one and the test fails.
  int found = isGoboWheel(slot) ? t.gobos->findGobo(name) : t.colours->findColour(name);
  return found == index;
}

void writeSpec(FILE* f, int slot, const DmxSpec& s, const WizardTables& tables) {
  const AttributeInfo* info = attributeForSlot(slot);
  fprintf(f, "ChanRef %s\n", info ? info->name : "");
  fprintf(f, "    Lmvmode %s\n", modeName(s.mode));
  int width = usedBytes(s);
  fprintf(f, "    UseBits");
  // Bit b is written as b + 1, limited to the bits of the used bytes: mask 0x0F on one byte gives
  // "UseBits 1 2 3 4".
  for (int b = 0; b < 8 * width && b < 32; ++b)
    if (unsigned(s.mask) & (1u << b)) fprintf(f, " %d", b + 1);
  fprintf(f, "\n");
  // Byte 0 first: the reader places every byte it is not told about at byte 0's channel plus
  // the byte number, so each byte is listed up to the last one that sits elsewhere.
  int c0 = s.channels[0];
  int last = 0;
  for (int i = 1; i < width; ++i)
    if (s.channels[i] != i || s.channels[i] != c0 + i) last = i;
  fprintf(f, "    DmxOffset %d", c0 + 1);
  for (int i = 1; i <= last; ++i) fprintf(f, " %d", s.channels[i] + 1);
  fprintf(f, "\n");
  for (const Range& r : s.ranges) {
    char head[96];
    int n = 0;
    // The select channel is written 1-based, followed by its DMX window and then the range's own
    // low and high.
    if (r.selectChannel >= 0)
      n = snprintf(head, sizeof head, "    Mapping if %d %d %d %d %d ", r.selectChannel + 1,
                   r.selLow, r.selHigh, r.low, r.high);
    else
      n = snprintf(head, sizeof head, "    Mapping %d %d ", r.low, r.high);
    std::string line(head, size_t(n));
    std::string name;
    if (isNamedRange(slot, s, r) &&
        (isGoboWheel(slot) ? tables.gobos != nullptr : tables.colours != nullptr)) {
      int index = nearestIndex(r.offset);
      name = tableName(slot, index, tables);
      // A name that would not read back, or that would push the line past kMaxLine, falls back to
      // the numeric form.
      if (!nameReadsBack(slot, index, name, tables) || line.size() + name.size() > kMaxLine)
        name.clear();
    }
    if (!name.empty()) {
      line += name;
    } else {
      char out[160];
      // The outputs at low and high are printed with six decimals, so offset 3 and scale 0 give
      // "3.000000 3.000000".
      snprintf(out, sizeof out, "%lf %lf", r.offset + r.low * r.scale, r.offset + r.high * r.scale);
      line += out;
    }
    fprintf(f, "%s\n", line.c_str());
  }
  fprintf(f, "End\n\n");
}

}  // namespace

bool writeExtensionFile(const std::string& path, const FixtureEntry& fixture,
                        const WizardTables& tables) {
  // A stream that cannot be opened fails before anything is written; otherwise the result is what
  // commit reports.
  AtomicFile file(path);
  FILE* f = file.stream();
  if (!f) return false;
  const char* dashes =
      "//----------------------------------------------------------------------------";
  fprintf(f, "\n%s\n// File name: %s\n// Created by: LmvWiz version %s\n%s\n\n", dashes,
          path.c_str(), kWizardVersion, dashes);
  fprintf(f, "Device %s\n\n", fixture.device().c_str());
  // Specs are written in slot order and then in their stored order; slots without specs are
  // skipped.
  for (int slot = 0; slot < kAttributeSlots; ++slot) {
    const DmxSpecs* specs = fixture.attribute(slot);
    if (!specs) continue;
    for (const auto& s : specs->specs) writeSpec(f, slot, *s, tables);
  }
  return file.commit();
}

}  // namespace lmv
