/*
 * Maps one GDTF mode onto the attribute slots of a FixtureEntry and writes it out as a personality
 * and an extension file. mapGdtfMode gives each first-break DMX offset to one channel, picks a
 * slot by the channel's attribute name, and turns the feeding channel functions into DMX ranges
 * with linear output: physical values scaled, inverted or reversed, or wheel channel sets resolved
 * to gobo indices by name or to the nearest entry of the colour table. It builds the personality
 * text and a readable table of what is shown and why. importGdtfFixture loads the gobo and colour
 * tables, refuses to replace a personality it did not write, then writes the archive copy, the
 * extension and the personality through AtomicFile.
 */
#include "exchange/gdtfimport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/text.h"
#include "exchange/exchangeio.h"
#include "fixtures/attributes.h"
#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "fixtures/specbytes.h"
#include "fixtures/wizardtext.h"
#include "platform/files.h"
#include "values/value.h"

namespace lmv {

// Written as the personality's first line; importGdtfFixture replaces an existing personality only
// when its first line starts with this text.
const char kGdtfMarker[] = "// Imported from GDTF by Lumivor";

namespace {

// How a GDTF attribute reaches a slot.
enum class Output {
  Physical,  // the channel functions' physical values (angles, degrees)
  Level,     // physical 0..1 as 0..255
  Inverted,  // physical 0..1 as 255..0 (subtractive mixing)
  Closing,   // iris: physical 0 open .. 1 closed as aperture 1..0
  Wheel,     // channel sets to gobo or colour indices
  Raw        // the DMX value itself, 0..255
};

struct SlotMatch {
  int slot = kNoSlot;
  Output output = Output::Raw;
};

std::string lower(std::string s) {
  for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Matching ignores case; a name neither listed nor a shutter or strobe gets kNoSlot and is listed
// as not shown.
SlotMatch slotFor(const std::string& attribute) {
  const std::string a = lower(attribute);
  static const std::map<std::string, SlotMatch> exact = {
      {"pan", {kPan, Output::Physical}},
      {"tilt", {kTilt, Output::Physical}},
      {"dimmer", {kDimmer, Output::Level}},
      {"zoom", {kZoom, Output::Physical}},
      {"iris", {kIris, Output::Closing}},
      {"focus1", {kFocus, Output::Raw}},
      {"focus", {kFocus, Output::Raw}},
      {"prism1", {kPrism, Output::Raw}},
      {"frost1", {kFrost, Output::Raw}},
      {"gobo1", {kGobo1, Output::Wheel}},
      {"gobo1pos", {kGobo1Rotate, Output::Physical}},
      {"gobo2", {kGobo2, Output::Wheel}},
      {"gobo2pos", {kGobo2Rotate, Output::Physical}},
      {"color1", {kColorWheel1, Output::Wheel}},
      {"color2", {kColorWheel2, Output::Wheel}},
      {"color3", {kColorWheel3, Output::Wheel}},
      {"color4", {kColorWheel4, Output::Wheel}},
      {"coloradd_r", {kRed, Output::Level}},
      {"coloradd_g", {kGreen, Output::Level}},
      {"coloradd_b", {kBlue, Output::Level}},
      {"colorrgb_red", {kRed, Output::Level}},
      {"colorrgb_green", {kGreen, Output::Level}},
      {"colorrgb_blue", {kBlue, Output::Level}},
      {"colorsub_c", {kRed, Output::Inverted}},
      {"colorsub_m", {kGreen, Output::Inverted}},
      {"colorsub_y", {kBlue, Output::Inverted}},
      {"colorrgb_cyan", {kRed, Output::Inverted}},
      {"colorrgb_magenta", {kGreen, Output::Inverted}},
      {"colorrgb_yellow", {kBlue, Output::Inverted}},
  };
  if (auto it = exact.find(a); it != exact.end()) return it->second;
  // The first shutter and every strobe mode drive the one shutter we show.
  if (a.rfind("strobe", 0) == 0) return {kShutter, Output::Raw};
  if (a.rfind("shutter1", 0) == 0 ||
      (a.rfind("shutter", 0) == 0 && a.find_first_of("0123456789") == std::string::npos))
    return {kShutter, Output::Raw};
  return {};
}

// Which functions of a channel feed its slot: those of the channel's own attribute (a gobo
// wheel's spin or a dimmer's curve functions are other attributes), all of them for raw ones.
bool feeds(const GdtfFunction& fn, const std::string& main, Output output) {
  return output == Output::Raw || equalsNoCase(fn.attribute, main);
}

// Iris at physical 0.25 gives aperture 0.75; subtractive cyan at 0.25 gives red 191.25.
double physicalOut(Output o, double p) {
  switch (o) {
    case Output::Level:
      return 255 * p;
    case Output::Inverted:
      return 255 * (1 - p);
    case Output::Closing:
      return 1 - p;
    default:
      return p;
  }
}

// Nearest colour of the table to a CIE 1931 xyY colour, brightness left aside.
int nearestColour(const GdtfSlot& s, const ColorTable* table) {
  // No table, or one of a single entry, always answers index 0.
  if (!table || table->count() <= 1) return 0;
  double x = s.x, y = s.y;
  double rgb[3] = {1, 1, 1};
  // A slot without a usable colour stays white; otherwise xy becomes XYZ with Y fixed at 1, so
  // luminance plays no part.
  if (s.hasColour && y > 1e-6 && x >= 0 && y <= 1 && x + y <= 1.0001) {
    double X = x / y, Y = 1, Z = (1 - x - y) / y;
    rgb[0] = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    rgb[1] = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    rgb[2] = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
    double top = 0;
    for (double& c : rgb) {
      c = c < 0 ? 0 : c;
      top = std::max(top, c);
    }
    // Negative components are dropped and the largest is scaled to 1 before the transfer curve, so
    // only hue and saturation choose the entry.
    for (double& c : rgb) {
      c = top > 0 ? c / top : 1;
      c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    }
  }
  int best = 0;
  double bestDistance = 1e300;
  for (int i = 0; i < table->count(); ++i) {
    const ColourEntry& e = table->colourAt(i);
    double d = 0;
    const int comp[3] = {e.red, e.green, e.blue};
    // Squared distance in 0..255 RGB; a tie keeps the earlier entry.
    for (int k = 0; k < 3; ++k) d += (255 * rgb[k] - comp[k]) * (255 * rgb[k] - comp[k]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int goboIndex(const GdtfSlot& s, int slotIndex, const GoboList* gobos) {
  int count = gobos ? gobos->count() : 1;
  if (gobos && !s.name.empty())
    for (int i = 0; i < count; ++i)
      if (gobos->goboAt(i).name() == s.name) return i;
  // An unmatched name falls back to slot position: slot 3 gives index 2, clamped to the list, and
  // always 0 without a list.
  return std::clamp(slotIndex - 1, 0, std::max(0, count - 1));
}

// Quotes and line breaks become spaces because the text lands in quoted fields of one-line
// records; trailing spaces left by the cut are trimmed.
std::string cleanText(const std::string& s, size_t max) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\n' || c == '\r' || c == '\t') c = ' ';
    out += c;
  }
  if (out.size() > max) out.resize(max);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string number(double v) {
  return formatNumber(v);
}

// A 32-bit hash of the whole name, used below to tell cut device names apart.
uint32_t hashText(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// used is 2 for any channel of two or more offsets, so a 24-bit channel is read through its first
// two bytes only.
struct ChannelPlan {
  const GdtfChannel* channel;
  int coarse;  // 1-based within the fixture
  int fine;    // 0 when 8-bit
  int bytes;   // as declared
  int used;    // 1 or 2
};

// A 16-bit channel on 5 and 6 reads "16-bit coarse 5 fine 6"; a 24-bit one adds that its lower
// bytes are not read.
std::string layoutText(const ChannelPlan& p) {
  std::string s = std::to_string(p.bytes * 8) + "-bit ";
  if (p.used == 1) return s + "channel " + std::to_string(p.coarse);
  s += "coarse " + std::to_string(p.coarse) + " fine " + std::to_string(p.fine);
  if (p.bytes > 2) s += " (lower bytes not read)";
  return s;
}

}  // namespace

// The highest first-break offset, so gaps count: offsets 1, 2 and 7 give a footprint of 7.
int gdtfFootprint(const GdtfMode& m) {
  int n = 0;
  for (const GdtfChannel& c : m.channels)
    if (c.dmxBreak == 1)
      for (int o : c.offsets) n = std::max(n, o);
  return n;
}

std::vector<std::string> gdtfModeLines(const GdtfFixture& f) {
  std::vector<std::string> lines;
  for (const GdtfMode& m : f.modes)
    lines.push_back(m.name + ": " + std::to_string(gdtfFootprint(m)) + " channels");
  return lines;
}

// Letters and digits stay and each run of other characters becomes one underscore, none leading or
// trailing: "Maker One." with "Spot 1" and mode "Std" gives Maker_One_Spot_1_Std.
std::string gdtfDeviceName(const GdtfFixture& f, const GdtfMode& m) {
  std::string whole = (f.manufacturer.empty() ? "GDTF" : f.manufacturer) + "_" +
                      (f.name.empty() ? "Fixture" : f.name) + "_" + m.name;
  std::string out;
  for (char c : whole) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep)
      out += c;
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.empty()) out = "GDTF";
  // Over 63 characters the name is cut to 54 and given "_" with eight hex digits of the hash, 63
  // in all, so names sharing their first 54 characters get different tails unless their hashes
  // collide.
  if (out.size() > 63) {
    char tail[10];
    snprintf(tail, sizeof tail, "_%08x", hashText(whole));
    out = out.substr(0, 54) + tail;
  }
  return out;
}

bool mapGdtfMode(const GdtfFixture& f, const GdtfMode& m, const GoboList* gobos,
                 const ColorTable* colours, const std::string& source, GdtfMapping& out,
                 std::string& error) {
  out = GdtfMapping{};
  out.entry = std::make_unique<FixtureEntry>();
  // The footprint and its channels: every DMX slot of the first break held by one channel.
  std::map<int, const GdtfChannel*> owner;
  std::vector<ChannelPlan> plans;
  int skippedBreaks = 0;
  for (const GdtfChannel& c : m.channels) {
    // Virtual channels hold no DMX slot; channels of other breaks are only counted, for one
    // summary line.
    if (c.offsets.empty()) continue;  // virtual
    if (c.dmxBreak != 1) {
      ++skippedBreaks;
      continue;
    }
    for (int o : c.offsets) {
      if (o > kMaxGdtfFootprint) {
        error = "mode \"" + m.name + "\": footprint over " + std::to_string(kMaxGdtfFootprint) +
                " channels (offset " + std::to_string(o) + ")";
        return false;
      }
      // An offset already owned fails the whole mode, naming both channels' attributes.
      auto [it, fresh] = owner.emplace(o, &c);
      if (!fresh) {
        error = "mode \"" + m.name + "\": duplicate offset " + std::to_string(o) + " (" +
                it->second->attribute + " and " + c.attribute + ")";
        return false;
      }
    }
    // Only the first two offsets are planned, as coarse and fine.
    ChannelPlan p{&c, c.offsets[0], c.offsets.size() > 1 ? c.offsets[1] : 0, c.byteCount(),
                  c.offsets.size() > 1 ? 2 : 1};
    plans.push_back(p);
  }
  // The footprint, not the number of plans, so an offset gap still counts toward channelCount.
  out.channelCount = gdtfFootprint(m);
  if (out.channelCount == 0) {
    error = "mode \"" + m.name + "\" has no DMX channel";
    return false;
  }
  out.device = gdtfDeviceName(f, m);
  out.maker = cleanText(f.manufacturer.empty() ? "GDTF" : f.manufacturer, 30);
  out.model = cleanText((f.name.empty() ? "Fixture" : f.name) + " " + m.name, 50);

  FixtureEntry& entry = *out.entry;
  int slotChannel[kAttributeSlots] = {};
  std::string personalityLines;
  bool pan = false, tilt = false;
  double panLo = 0, panHi = 0, tiltLo = 0, tiltHi = 0;
  for (const ChannelPlan& p : plans) {
    const GdtfChannel& c = *p.channel;
    const std::string label =
        c.attribute.empty() ? "Channel " + std::to_string(p.coarse) : c.attribute;
    SlotMatch match = slotFor(c.attribute);
    if (match.slot == kNoSlot) {
      out.table.push_back(label + ": not shown");
      continue;
    }
    const AttributeInfo* info = attributeForSlot(match.slot);
    // The first channel to claim a slot keeps it in mode order; later ones are listed with that
    // channel's number.
    if (slotChannel[match.slot]) {
      out.table.push_back(label + ": not shown (" + info->name + " is on channel " +
                          std::to_string(slotChannel[match.slot]) + ")");
      continue;
    }
    // Values are dropped to the bytes actually read: a 24-bit DMXFrom of 1193046 (0x123456)
    // becomes 4660 (0x1234).
    const int shift = 8 * (p.bytes - p.used);
    const uint64_t fullMax = p.bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * p.bytes)) - 1;
    const int usedMax = p.used == 2 ? 65535 : 255;
    auto used = [&](uint64_t v) { return int(std::min<uint64_t>(v >> shift, uint64_t(usedMax))); };

    struct Row {
      int low, high;
      double outLow, outHigh;
    };
    std::vector<Row> rows;
    std::string summary;
    const auto& fns = c.functions;
    // Raw slots skip the functions altogether and take the whole-range row below.
    for (size_t i = 0; i < fns.size() && match.output != Output::Raw; ++i) {
      const GdtfFunction& fn = fns[i];
      if (!feeds(fn, c.attribute, match.output)) continue;
      // A function runs to just before the next function that starts higher, or to the channel's
      // maximum: starts 0 and 128 in one byte give 0..127 and 128..255.
      uint64_t end = fullMax;
      for (size_t j = i + 1; j < fns.size(); ++j)
        if (fns[j].from > fn.from) {
          end = fns[j].from - 1;
          break;
        }
      if (match.output == Output::Wheel) {
        // A function without its own wheel uses the wheel named like the channel's attribute.
        const GdtfWheel* wheel = f.wheel(fn.wheel.empty() ? c.attribute : fn.wheel);
        for (size_t k = 0; k < fn.sets.size(); ++k) {
          const GdtfChannelSet& set = fn.sets[k];
          uint64_t setEnd = end;
          // Set ends follow the same rule and never pass the function's end.
          for (size_t j = k + 1; j < fn.sets.size(); ++j)
            if (fn.sets[j].from > set.from) {
              setEnd = std::min(end, fn.sets[j].from - 1);
              break;
            }
          if (set.wheelSlot < 1 || set.from > setEnd) continue;
          GdtfSlot slot;
          // A slot number past the wheel leaves a default slot, nameless and colourless, which
          // falls to the slot position or to white.
          if (wheel && size_t(set.wheelSlot) <= wheel->wheelSlots.size())
            slot = wheel->wheelSlots[size_t(set.wheelSlot - 1)];
          int index = isGoboWheel(match.slot) ? goboIndex(slot, set.wheelSlot, gobos)
                                              : nearestColour(slot, colours);
          // Wheel rows are flat: every value in the range gives the same index.
          rows.push_back({used(set.from), used(setEnd), double(index), double(index)});
        }
        if (wheel) summary = "wheel: " + std::to_string(wheel->wheelSlots.size()) + " slots";
      } else {
        rows.push_back({used(fn.from), used(end), physicalOut(match.output, fn.physicalFrom),
                        physicalOut(match.output, fn.physicalTo)});
      }
    }
    // Over 0..usedMax the output runs linearly: Level 0..255, Inverted 255..0, Closing 1..0,
    // Physical 0..1, Raw 0..255.
    if (rows.empty() && match.output != Output::Wheel) {
      // Raw, or a channel without a function of its own attribute: the value as it comes.
      double hi = match.output == Output::Raw ? 255 : physicalOut(match.output, 1);
      rows.push_back({0, usedMax,
                      physicalOut(match.output == Output::Raw ? Output::Physical : match.output, 0),
                      hi});
    }
    // Only a wheel channel gets here, when none of its sets gave a row.
    if (rows.empty()) {
      out.table.push_back(label + ": not shown (no wheel slots)");
      continue;
    }
    DmxSpecs* specs = entry.ensureAttribute(match.slot);
    DmxSpec* spec = specs->specFor(ModeValue, p.used, nullptr, p.used == 2 ? 65535 : 255, 1, 0);
    // The second entry is the fine channel's distance from the coarse one: fine 7 for coarse 5
    // gives 2.
    int offsets[4] = {0, p.used == 2 ? p.fine - p.coarse : 1, 2, 3};
    placeSpecBytes(*spec, p.coarse - 1, offsets);
    spec->clearRanges();
    double lo = 1e300, hi = -1e300;
    for (const Row& r : rows) {
      if (r.low > r.high) continue;
      // Each row becomes out = scale * dmx + base with base chosen so the row's high end meets
      // outHigh: 0..255 to 0..540 gives scale 540/255 and base 0, and a one-value row gets scale 0
      // and base outHigh.
      double scale = r.high == r.low ? 0 : (r.outHigh - r.outLow) / (r.high - r.low);
      spec->addRange(r.low, r.high, scale, r.outHigh - r.high * scale);
      lo = std::min({lo, r.outLow, r.outHigh});
      hi = std::max({hi, r.outLow, r.outHigh});
    }
    slotChannel[match.slot] = p.coarse;
    if (match.slot == kPan) pan = true, panLo = lo, panHi = hi;
    if (match.slot == kTilt) tilt = true, tiltLo = lo, tiltHi = hi;
    if (summary.empty()) summary = number(lo) + ".." + number(hi);
    std::string shown = label == info->name ? "" : std::string(" -> ") + info->name;
    out.table.push_back(label + " " + layoutText(p) + ", " + summary + shown);
    // Every lettered slot but focus gets one CHAN line, 'S' for a two-byte channel and 'B' for one
    // byte; the format cuts the name to 20 characters.
    if (info->letter && match.slot != kFocus) {
      char line[96];
      snprintf(line, sizeof line, "CHAN %d %c %d 0 -- %c 0 \"%.20s\" 0 0 0\n", p.coarse,
               p.used == 2 ? 'S' : 'B', p.coarse, info->letter, info->name);
      personalityLines += line;
    }
  }
  if (skippedBreaks)
    out.table.push_back(std::to_string(skippedBreaks) + " channels of other DMX breaks: not shown");

  out.kind = f.mirror ? 'm' : 'h';
  out.moves = pan || tilt;
  // A fixture that cannot move keeps its beam where the light points it.
  auto hold = [&](int slot) {
    DmxSpec* s = entry.ensureAttribute(slot)->specFor(ModeValue, 1, nullptr, 255, 1, 0);
    int offsets[4] = {0, 1, 2, 3};
    placeSpecBytes(*s, 0, offsets);
    s->clearRanges();
    // One range with scale 0 and base 0 gives 0 at every DMX level.
    s->addRange(0, 255, 0, 0);
  };
  if (!pan) hold(kPan);
  if (!tilt) hold(kTilt);
  if (!out.moves) out.table.push_back("no pan or tilt: the beam stays where the light points");
  // Limits are rounded to whole numbers within a million either way; an axis without a channel
  // keeps 0..0.
  auto whole = [](double v) { return int(std::lround(std::clamp(v, -1e6, 1e6))); };
  out.panMin = whole(panLo);
  out.panMax = whole(panHi);
  out.tiltMin = whole(tiltLo);
  out.tiltMax = whole(tiltHi);

  std::string text = std::string(kGdtfMarker) + ": " + cleanText(source, 40) + "\n";
  text += "DEVICE " + out.device + "\n";
  text += "NAME \"" + out.maker + "\" \"" + out.model + "\"\n";
  text += "TYPE 1 " + std::to_string(out.channelCount) + "\n";
  // MIRROR carries spans, not ends: a pan of -270..270 writes 540.
  text += "MIRROR " + std::string(out.kind == 'm' ? "1" : "0") + " " +
          std::to_string(out.panMax - out.panMin) + " " +
          std::to_string(out.tiltMax - out.tiltMin) + "\n";
  text += "DMX\n" + personalityLines + "END\n";
  out.personalityText = std::move(text);
  return true;
}

GdtfImportResult importGdtf(const GdtfImport& request) {
  GdtfFixture f;
  GdtfImportResult result;
  if (!readGdtfFile(request.path, f, result.error)) return result;
  return importGdtfFixture(f, request);
}

GdtfImportResult importGdtfFixture(const GdtfFixture& f, const GdtfImport& request) {
  GdtfImportResult result;
  auto fail = [&](const std::string& reason) {
    result.error = request.path + ": " + reason;
    return result;
  };
  // An empty request takes the first mode; a name is looked up exactly, then without case.
  const GdtfMode* mode = request.mode.empty() ? &f.modes.front() : f.mode(request.mode);
  if (!mode) {
    std::string names;
    for (const GdtfMode& m : f.modes) names += (names.empty() ? "" : ", ") + ("\"" + m.name + "\"");
    return fail("no mode \"" + request.mode + "\" (modes: " + names + ")");
  }
  GoboList gobos;
  gobos.loadGobos(request.extensionFolder);
  ColorTable colours;
  colours.loadColours(request.extensionFolder);
  GdtfMapping map;
  std::string error;
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is the base
  // name.
  std::string base = request.path.substr(request.path.find_last_of('/') + 1);
  if (!mapGdtfMode(f, *mode, &gobos, &colours, base, map, error)) return fail(error);

  result.personalityPath = request.fixtureFolder + map.device + ".r20";
  result.extensionPath = request.extensionFolder + map.device + ".lmv";
  // Only what an import wrote is replaced.
  if (FILE* old = fopen(result.personalityPath.c_str(), "r")) {
    char first[64] = {};
    bool ours =
        fgets(first, sizeof first, old) && strncmp(first, kGdtfMarker, strlen(kGdtfMarker)) == 0;
    fclose(old);
    if (!ours)
      return fail(result.personalityPath + " exists and was not imported from GDTF: not replaced");
  }
  std::string archive = request.archiveBytes;
  // Without given bytes the archive is reread from disk; a failed read leaves it empty and no copy
  // is kept.
  if (archive.empty()) readFileBytes(request.path, archive);
  const std::string keptPath = request.extensionFolder + map.device + ".gdtf";
  AtomicFile personality(result.personalityPath);
  AtomicFile extension(result.extensionPath);
  std::unique_ptr<AtomicFile> kept;
  if (!archive.empty()) {
    kept = std::make_unique<AtomicFile>(keptPath);
    if (!kept->stream() ||
        fwrite(archive.data(), 1, archive.size(), kept->stream()) != archive.size())
      return fail("cannot write " + keptPath + ": " + strerror(errno));
  }
  if (!personality.stream())
    return fail("cannot write " + result.personalityPath + ": " + strerror(errno));
  if (!extension.stream())
    return fail("cannot write " + result.extensionPath + ": " + strerror(errno));
  fputs(map.personalityText.c_str(), personality.stream());
  writeExtensionText(extension.stream(), map.device + ".lmv", map.device, *map.entry,
                     WizardTables{&gobos, &colours},
                     "Lumivor GDTF import of " + cleanText(base, 60));
  // Commits run extension, personality, archive copy, and each failure returns before the later
  // ones.
  if (!extension.commit())
    return fail("cannot write " + result.extensionPath + ": " + strerror(errno));
  if (!personality.commit())
    return fail("cannot write " + result.personalityPath + ": " + strerror(errno));
  if (kept && !kept->commit()) return fail("cannot write " + keptPath + ": " + strerror(errno));
  // The cache would hide the new file while its time equals the folder's.
  std::remove((request.fixtureFolder + "r20.lst").c_str());
  // The index learns of the new personality by file name in the fixture folder.
  if (request.index) request.index->addFile(request.fixtureFolder, map.device + ".r20");
  result.ok = true;
  result.device = map.device;
  result.kind = map.kind;
  result.channelCount = map.channelCount;
  result.table = std::move(map.table);
  return result;
}

}  // namespace lmv
