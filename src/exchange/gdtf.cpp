/*
 * Turns a GDTF description into a GdtfFixture. parseGdtfDescription loads the XML with a depth
 * limit, reads the wheels with their slot colours, walks the geometry tree once to learn each
 * geometry's top-level ancestor and its references, then reads each mode's channels. A channel
 * whose break is "Overwrite" is copied once per matching geometry reference, with that reference's
 * break and offset, and the channel total over all modes is capped. parseDmxValue brings each
 * DMXFrom to the channel's own byte count. The file and byte readers open a zip and hand its
 * description.xml to the same parser.
 */
#include "exchange/gdtf.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "base/text.h"
#include "exchange/exchangeio.h"
#include "exchange/ziparchive.h"

namespace lmv {

namespace {

// 1 byte gives 255 and 2 give 65535; 8 or more returns all ones because shifting a 64-bit value by
// 64 is undefined.
uint64_t maxOf(int bytes) {
  return bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1;
}

double floatAttr(const pugi::xml_node& n, const char* name, double fallback) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  const char* s = a.value();
  char* end = nullptr;
  double v = strtod(s, &end);
  // Missing, non-numeric, infinite or NaN text falls back rather than failing the read.
  if (end == s || !std::isfinite(v)) return fallback;
  return v;
}

// "0.64,0.33,21.3"
void readColour(const char* text, GdtfSlot& slot) {
  double v[3];
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    v[i] = strtod(p, &end);
    // One bad number leaves the slot untouched, hasColour false and its default colour kept.
    if (end == p || !std::isfinite(v[i])) return;
    p = end;
    while (*p == ' ' || *p == ',') ++p;
  }
  slot.x = v[0];
  slot.y = v[1];
  slot.luminance = v[2];
  slot.hasColour = true;
}

bool containsNoCase(const std::string& text, const char* word) {
  std::string a = text, b = word;
  for (char& c : a) c = char(tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = char(tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

// Each geometry's top-level ancestor, the geometry references by what they reference, and
// whether any geometry is a mirror.
struct Geometries {
  std::map<std::string, std::string> top;
  struct Reference {
    std::string name;
    std::string target;
    int overwriteBreak = 1;
    int overwriteOffset = 1;
  };
  std::vector<Reference> references;
  bool mirror = false;

  void read(const pugi::xml_node& collect) {
    // Depth first in document order: references keep the order the file gives them.
    std::vector<std::pair<pugi::xml_node, std::string>> stack;
    // Top-level geometries are pushed last to first so the stack pops them in document order;
    // every descendant carries its top-level ancestor's name as root.
    for (pugi::xml_node g = collect.last_child(); g; g = g.previous_sibling())
      if (g.type() == pugi::node_element) stack.push_back({g, g.attribute("Name").value()});
    while (!stack.empty()) {
      auto [n, root] = stack.back();
      stack.pop_back();
      std::string name = n.attribute("Name").value();
      // emplace keeps the first entry, so a name that appears twice keeps the ancestor of its
      // first appearance.
      top.emplace(name, root);
      if (containsNoCase(name, "mirror")) mirror = true;
      if (strcmp(n.name(), "GeometryReference") == 0) {
        Reference r{name, n.attribute("Geometry").value()};
        // The last break given is the one for channels that say "Overwrite".
        for (pugi::xml_node b = n.child("Break"); b; b = b.next_sibling("Break")) {
          // as_int(1) gives 1 for a missing attribute, so a Break without DMXBreak or DMXOffset
          // means break 1, offset 1.
          r.overwriteBreak = b.attribute("DMXBreak").as_int(1);
          r.overwriteOffset = b.attribute("DMXOffset").as_int(1);
        }
        references.push_back(std::move(r));
      }
      for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element) stack.push_back({c, root});
    }
  }
};

// Empty text or "None" is a valid empty list; otherwise integers from 1 to 1000000 separated by
// commas: "1, 2" gives {1, 2}, while "0" or "1;2" fail.
bool parseOffsets(const char* text, std::vector<int>& out) {
  out.clear();
  std::string s = text;
  if (s.empty() || equalsNoCase(s, "None")) return true;
  const char* p = s.c_str();
  while (*p) {
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p || v < 1 || v > 1000000) return false;
    out.push_back(int(v));
    p = end;
    while (*p == ' ') ++p;
    if (*p == ',')
      ++p;
    else if (*p)
      return false;
  }
  return true;
}

std::string lastPart(const char* node) {
  const char* dot = strrchr(node, '.');
  return dot ? dot + 1 : node;
}

bool readChannel(const pugi::xml_node& c, GdtfChannel& ch, std::string& error) {
  if (!parseOffsets(c.attribute("Offset").value(), ch.offsets)) {
    error = "channel offset \"" + std::string(c.attribute("Offset").value()) +
            "\" is not a list of numbers";
    return false;
  }
  const char* brk = c.attribute("DMXBreak").value();
  // No DMXBreak means break 1 and "Overwrite", in any case, means 0.
  ch.dmxBreak = equalsNoCase(brk, "Overwrite") ? 0 : *brk ? atoi(brk) : 1;
  ch.geometry = c.attribute("Geometry").value();
  // The byte count is the number of offsets, one for a virtual channel; it sets the resolution
  // every DMXFrom below is read in.
  int bytes = ch.offsets.empty() ? 1 : int(ch.offsets.size());
  if (bytes > 8) {
    error = "a channel of " + std::to_string(bytes) + " bytes";
    return false;
  }
  for (pugi::xml_node lc = c.child("LogicalChannel"); lc; lc = lc.next_sibling("LogicalChannel")) {
    std::string lcAttr = lastPart(lc.attribute("Attribute").value());
    // The channel's attribute comes from its first logical channel; a function without its own
    // Attribute takes its logical channel's.
    if (ch.attribute.empty()) ch.attribute = lcAttr;
    for (pugi::xml_node f = lc.child("ChannelFunction"); f; f = f.next_sibling("ChannelFunction")) {
      GdtfFunction fn;
      fn.attribute = f.attribute("Attribute") ? lastPart(f.attribute("Attribute").value()) : lcAttr;
      // An unreadable DMXFrom makes the function start at 0, and an unreadable set starts where
      // its function does.
      if (!parseDmxValue(f.attribute("DMXFrom").value(), bytes, fn.from)) fn.from = 0;
      fn.physicalFrom = floatAttr(f, "PhysicalFrom", 0);
      fn.physicalTo = floatAttr(f, "PhysicalTo", 1);
      fn.wheel = lastPart(f.attribute("Wheel").value());
      for (pugi::xml_node s = f.child("ChannelSet"); s; s = s.next_sibling("ChannelSet")) {
        GdtfChannelSet set;
        if (!parseDmxValue(s.attribute("DMXFrom").value(), bytes, set.from)) set.from = fn.from;
        set.wheelSlot = s.attribute("WheelSlotIndex").as_int(0);
        set.name = s.attribute("Name").value();
        fn.sets.push_back(std::move(set));
      }
      ch.functions.push_back(std::move(fn));
    }
  }
  return true;
}

}  // namespace

// Exact names are tried first, so a name differing only in case cannot shadow the exact one.
const GdtfWheel* GdtfFixture::wheel(const std::string& n) const {
  for (const GdtfWheel& w : wheels)
    if (w.name == n) return &w;
  for (const GdtfWheel& w : wheels)
    if (equalsNoCase(w.name, n)) return &w;
  return nullptr;
}

const GdtfMode* GdtfFixture::mode(const std::string& n) const {
  for (const GdtfMode& m : modes)
    if (m.name == n) return &m;
  for (const GdtfMode& m : modes)
    if (equalsNoCase(m.name, n)) return &m;
  return nullptr;
}

// Accepts "V", "V/N" or "V/Ns" with N from 1 to 8 and nothing after it. V is clamped to N bytes
// and brought to channelBytes: equal widths pass unchanged, a wider value loses its low bytes
// (65535/2 in one byte is 255), a narrower "s" value moves up (255/1s in two bytes is 65280), and
// any other narrower one repeats its bytes.
bool parseDmxValue(const std::string& text, int channelBytes, uint64_t& out) {
  const char* p = text.c_str();
  // strtoull would accept a leading minus and negate the value, so it is refused here.
  if (!*p || *p == '-') return false;
  char* end = nullptr;
  unsigned long long v = strtoull(p, &end, 10);
  if (end == p) return false;
  int n = 1;
  bool shift = false;
  if (*end == '/') {
    const char* q = end + 1;
    char* e2 = nullptr;
    long b = strtol(q, &e2, 10);
    if (e2 == q || b < 1 || b > 8) return false;
    n = int(b);
    if (*e2 == 's') {
      shift = true;
      ++e2;
    }
    if (*e2) return false;
  } else if (*end) {
    return false;
  }
  if (channelBytes < 1) channelBytes = 1;
  if (channelBytes > 8) return false;
  if (v > maxOf(n)) v = maxOf(n);
  if (n == channelBytes) {
    out = v;
  } else if (n > channelBytes) {
    out = v >> (8 * (n - channelBytes));
  } else if (shift) {
    out = uint64_t(v) << (8 * (channelBytes - n));
  } else {
    // Byte mirroring: the value's bytes repeated down the wider channel (255/1 is 65535/2).
    uint64_t r = 0;
    // 128/1 in three bytes builds 0x808080 and shifts by 0; 1/2 in three bytes builds 0x00010001
    // and drops its low byte to 0x000100, that is 256.
    for (int i = 0; i < channelBytes; i += n) r = (r << (8 * n)) | v;
    out = r >> (8 * ((n - channelBytes % n) % n));
  }
  return true;
}

bool parseGdtfDescription(const std::string& xml, GdtfFixture& out, std::string& error,
                          const GdtfLimits& limits) {
  // Reset first, so a failed parse never leaves parts of a previous fixture behind.
  out = GdtfFixture{};
  pugi::xml_document doc;
  if (!loadXml(xml, "description.xml", limits.maxDepth, doc, error)) return false;
  pugi::xml_node ft = doc.child("GDTF").child("FixtureType");
  if (!ft) {
    error = "description.xml has no GDTF/FixtureType";
    return false;
  }
  out.manufacturer = ft.attribute("Manufacturer").value();
  out.name = ft.attribute("Name").value();
  out.longName = ft.attribute("LongName").value();
  if (out.name.empty()) out.name = ft.attribute("ShortName").value();

  for (pugi::xml_node w = ft.child("Wheels").child("Wheel"); w; w = w.next_sibling("Wheel")) {
    GdtfWheel wheel{w.attribute("Name").value(), {}};
    for (pugi::xml_node s = w.child("Slot"); s; s = s.next_sibling("Slot")) {
      GdtfSlot slot;
      slot.name = s.attribute("Name").value();
      if (s.attribute("Color")) readColour(s.attribute("Color").value(), slot);
      wheel.wheelSlots.push_back(std::move(slot));
    }
    out.wheels.push_back(std::move(wheel));
  }

  Geometries geometries;
  geometries.read(ft.child("Geometries"));
  out.mirror = geometries.mirror;

  // total counts channel instances over all modes, so maxChannels bounds the whole fixture, not
  // each mode.
  int total = 0;
  for (pugi::xml_node m = ft.child("DMXModes").child("DMXMode"); m; m = m.next_sibling("DMXMode")) {
    GdtfMode mode;
    mode.name = m.attribute("Name").value();
    for (pugi::xml_node c = m.child("DMXChannels").child("DMXChannel"); c;
         c = c.next_sibling("DMXChannel")) {
      GdtfChannel ch;
      if (!readChannel(c, ch, error)) {
        error = "mode \"" + mode.name + "\": " + error;
        return false;
      }
      // A channel of a referenced geometry stands for one channel per reference, moved by
      // the reference's offset.
      std::vector<GdtfChannel> instances;
      if (ch.dmxBreak == 0) {
        // The channel's geometry is mapped to its top-level ancestor; a name outside the tree
        // stands for itself.
        std::string t =
            geometries.top.count(ch.geometry) ? geometries.top[ch.geometry] : ch.geometry;
        for (const auto& ref : geometries.references) {
          // A reference matches when it is the channel's geometry or points at that ancestor; with
          // two references of offsets 1 and 21, a channel at offset 3 becomes channels at 3 and
          // 23.
          if (ref.name != ch.geometry && ref.target != t) continue;
          GdtfChannel copy = ch;
          copy.dmxBreak = ref.overwriteBreak;
          for (int& o : copy.offsets) o += ref.overwriteOffset - 1;
          instances.push_back(std::move(copy));
        }
        if (instances.empty()) {
          // With no reference to copy it for, the channel stays unmoved and is treated as break 1.
          ch.dmxBreak = 1;
          instances.push_back(std::move(ch));
        }
      } else {
        instances.push_back(std::move(ch));
      }
      for (auto& i : instances) {
        if (++total > limits.maxChannels) {
          error = "more than " + std::to_string(limits.maxChannels) + " DMX channels";
          return false;
        }
        mode.channels.push_back(std::move(i));
      }
    }
    out.modes.push_back(std::move(mode));
  }
  if (out.modes.empty()) {
    error = "description.xml has no DMX mode";
    return false;
  }
  return true;
}

bool readGdtfArchive(const ZipArchive& archive, GdtfFixture& out, std::string& error) {
  std::string xml;
  return archive.readNamed("description.xml", xml, error) && parseGdtfDescription(xml, out, error);
}

// Only this reader prefixes the path, once, whether the zip or the description failed.
bool readGdtfFile(const std::string& path, GdtfFixture& out, std::string& error) {
  std::string reason;
  auto archive = ZipArchive::openFile(path, reason);
  bool ok = archive && readGdtfArchive(*archive, out, reason);
  if (!ok) error = path + ": " + reason;
  return ok;
}

bool readGdtfBytes(const void* data, size_t size, GdtfFixture& out, std::string& error) {
  auto archive = ZipArchive::openBytes(data, size, error);
  return archive && readGdtfArchive(*archive, out, error);
}

}  // namespace lmv
