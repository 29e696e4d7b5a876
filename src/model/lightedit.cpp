/*
 * Backs the light edit form, whose boxes are text in a LightForm. fillLightForm and fillGoboTab
 * write the light's present values as text. lightFormRefusals range-checks only the boxes that
 * differ from that text. applyLightForm first puts the present text back into refused boxes
 * through withoutRefused, then writes placement, beam, colour and patch. A DMX address is one
 * integer split into a line and a 1-based channel of 512, shown as a letter or a number. Other
 * helpers resolve personalities, map shown orientation, and add, locate or recolour lights,
 * opening undo steps where they edit.
 */
#include "model/lightedit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "model/beam.h"
#include "model/color.h"
#include "model/coordinates.h"
#include "model/light.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectlist.h"
#include "model/undo.h"
#include "platform/settings.h"
#include "values/value.h"

namespace lmv {

namespace {

std::string realText(double v) {
  // %.15g keeps up to 15 significant digits without trailing zeros, so 13.5 shows as 13.5.
  char text[64];
  snprintf(text, sizeof text, "%.15g", v);
  return text;
}

int truncated(double v) {
  // NaN, the only value unequal to itself, gives 0. Out-of-range values clamp before the int cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return int(v);
}

}  // namespace

// ---------------------------------------------------------------- addresses and numbers

DmxLineChannel splitDmxAddress(int address) {
  if (address < 0) address = 0;
  return {address / 512, address % 512 + 1};
}

std::string dmxLineText(int index, int letters) {
  // Letters are used only for indices below both letters and 26; otherwise the 1-based number is
  // computed in 64 bits so INT_MAX does not overflow. For example, with 12 letters index 2 gives C
  // and index 12 gives 13.
  if (index >= 0 && index < letters && index < 26) return std::string(1, char('A' + index));
  return std::to_string(int64_t(index) + 1);
}

int dmxLineIndex(const std::string& text) {
  // Trims whitespace first. A single letter of either case gives its alphabet index, with no limit
  // on the letter count; a decimal n of 1 or more gives n-1; anything else gives -1. For example,
  // c gives 2 and 13 gives 12.
  size_t b = 0, e = text.size();
  while (b < e && isspace(uint8_t(text[b]))) ++b;
  while (e > b && isspace(uint8_t(text[e - 1]))) --e;
  if (e - b == 1 && isalpha(uint8_t(text[b]))) return toupper(uint8_t(text[b])) - 'A';
  int n = 0;
  if (!scanDecimal(text.substr(b, e - b), n) || n < 1) return -1;
  return n - 1;
}

bool readDmxAddress(const std::string& line, const std::string& channel, int& address) {
  const int l = dmxLineIndex(line);
  int c = 0;
  // Line indices above 4194303 are refused. The channel is not range-checked here, but the 64-bit
  // address must lie in 0..INT_MAX. For example, line B, channel 1 gives 512.
  if (l < 0 || l > 4194303 || !scanDecimal(channel, c)) return false;
  const int64_t a = int64_t(l) * 512 + c - 1;
  if (a < 0 || a > INT_MAX) return false;
  address = int(a);
  return true;
}

bool scanDecimal(const std::string& text, int& out) {
  // Leading spaces are skipped and any trailing text is ignored, so 12abc reads 12. Out-of-range
  // values clamp instead of failing. With no digits the result is false and out is left unchanged.
  const char* s = text.c_str();
  while (*s && isspace(uint8_t(*s))) ++s;
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(s, &end, 10);
  if (end == s) return false;
  out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
  return true;
}

int readPlacementNumber(const std::string& text) {
  // Commas are dropped, so 1,250 reads 1250; unreadable text reads 0.
  std::string plain;
  for (char c : text)
    if (c != ',') plain += c;
  int v = 0;
  return scanDecimal(plain, v) ? v : 0;
}

// ---------------------------------------------------------------- orientation

int shownOrientY(int y) {
  // The shown value is the stored one plus 90. % keeps the dividend's sign, so results lie in
  // -359..359; for example, -100 shows -10 and 300 shows 30.
  return int((int64_t(y) + 90) % 360);
}

int orientYFromShown(int shown) {
  // Inverse of the above: shown 0 stores -90 and shown 30 stores -60, the same angle modulo 360 as
  // the earlier 300.
  return int((int64_t(shown) - 90) % 360);
}

int compassFor(int shownY) {
  // Only exact multiples of 90, of either sign, map to 0 through 3; for example, both 270 and -90
  // give 3. Any other angle gives -1.
  switch (shownY) {
    case 0:
      return 0;
    case 90:
    case -270:
      return 1;
    case 180:
    case -180:
      return 2;
    case 270:
    case -90:
      return 3;
    default:
      return -1;
  }
}

int tiltChoiceFor(int z) {
  // Returns the first of the 16 tilt entries with exactly this angle, or -1.
  for (int i = 0; i < 16; ++i)
    if (kFixtureTilts[i].angle == z) return i;
  return -1;
}

// ---------------------------------------------------------------- personalities

std::vector<PersonalityChoice> personalityChoices(const FixtureList* index, char kind) {
  std::vector<PersonalityChoice> out;
  // Returns entries of the given kind in the index's order; no index gives an empty list.
  if (!index) return out;
  for (const FixtureEntry* e = index->firstEntry(); e; e = index->nextEntry(e))
    if (e->kind() == kind) out.push_back({e->label(), e->device()});
  return out;
}

int resolvePersonality(const std::string& text, int selected,
                       const std::vector<PersonalityChoice>& choices) {
  const int n = int(choices.size());
  // The selected row wins while its label still equals the text. Otherwise the first matching
  // label wins, then the first matching device; -1 if none matches.
  int i = selected >= 0 && selected < n ? selected : -1;
  if (i < 0 || choices[size_t(i)].label != text) {
    i = -1;
    for (int k = 0; k < n && i < 0; ++k)
      if (choices[size_t(k)].label == text) i = k;
  }
  for (int k = 0; k < n && i < 0; ++k)
    if (choices[size_t(k)].device == text) i = k;
  return i;
}

// ---------------------------------------------------------------- the light

bool isTemplateLight(const Light& light) {
  // Compares identity against the list's two default lights.
  const ObjectList& list = light.objectList();
  return &light == static_cast<const Light*>(list.defaultMHLight.get()) ||
         &light == static_cast<const Light*>(list.defaultMMLight.get());
}

bool canDeleteLight(const Light& light) {
  // Template lights, grouped lights and lights outside the list cannot be deleted.
  return !isTemplateLight(light) && !light.parentGroup && light.objectList().contains(&light);
}

void fillGoboTab(const Light& light, int tab, LightForm& form) {
  form.goboTab = tab;
  form.goboNumber = std::to_string(light.beam->goboIndex(tab));
  form.goboOrient = std::to_string(light.beam->goboOrientation(tab));
}

void fillLightForm(const Light& light, LightForm& form) {
  const IVec3 p = light.worldPositionInt();
  const IVec3 o = light.worldOrientationInt();
  const IVec3 s = light.getSize();
  form.pos = {std::to_string(p.x), std::to_string(p.y), std::to_string(p.z)};
  // Size is shown z, x, y, and applyLightForm reads it back as size[1], size[2], size[0].
  // Orientation Y is shown shifted by 90.
  form.size = {std::to_string(s.z), std::to_string(s.x), std::to_string(s.y)};
  form.orient = {std::to_string(o.x), std::to_string(shownOrientY(o.y)), std::to_string(o.z)};
  form.autoButt = light.getAutoButt() != 0;
  form.lockDevice = light.locked != 0;
  form.coneAngle = realText(light.beam->getConeAngle());
  form.pan = std::to_string(roundToInt(light.getPan()));
  form.tilt = std::to_string(roundToInt(light.getTilt()));
  form.fixtureHandle = std::to_string(light.fixtureHandle);
  fillGoboTab(light, 0, form);
  const Color& c = *light.beam->colour;
  // Colours truncate toward zero. dmxBase -1 shows DMX as off and -2 as automatic.
  form.red = std::to_string(truncated(c.rgbo[0]->currentValue()));
  form.green = std::to_string(truncated(c.rgbo[1]->currentValue()));
  form.blue = std::to_string(truncated(c.rgbo[2]->currentValue()));
  form.dmxEnable = light.dmxBase != -1;
  form.dmxAuto = light.dmxBase == -2;
}

std::string* lightFormText(LightForm& form, std::string_view field) {
  // A stem plus X, Y or Z picks an array element, so sizeY is size[1]; other names match a single
  // field; an unknown name gives null. Every name the callers in this file pass is listed here.
  static const char* const axes = "XYZ";
  struct Row {
    const char* stem;
    std::array<std::string, 3> LightForm::*texts;
  };
  const Row rows[] = {{"pos", &LightForm::pos},
                      {"size", &LightForm::size},
                      {"orient", &LightForm::orient},
                      {"off", &LightForm::offsets}};
  for (const Row& r : rows)
    for (int a = 0; a < 3; ++a)
      if (field == std::string(r.stem) + axes[a]) return &(form.*r.texts)[size_t(a)];
  struct Single {
    const char* name;
    std::string LightForm::*text;
  };
  const Single singles[] = {{"coneAngle", &LightForm::coneAngle},
                            {"pan", &LightForm::pan},
                            {"tilt", &LightForm::tilt},
                            {"fixtureHandle", &LightForm::fixtureHandle},
                            {"red", &LightForm::red},
                            {"green", &LightForm::green},
                            {"blue", &LightForm::blue},
                            {"goboNumber", &LightForm::goboNumber},
                            {"goboOrient", &LightForm::goboOrient},
                            {"dmxLine", &LightForm::dmxLine},
                            {"dmxChannel", &LightForm::dmxChannel},
                            {"dimmerLine", &LightForm::dimmerLine},
                            {"dimmerChannel", &LightForm::dimmerChannel}};
  for (const Single& f : singles)
    if (field == f.name) return &(form.*f.text);
  return nullptr;
}

int lightDmxLines(const Light& light) {
  // Gives at least 12 lines, or more when the DMX buffer holds more lines of 512.
  return std::max(light.objectList().dmxBufferSize() / 512, 12);
}

std::vector<FormRefusal> lightFormRefusals(const Light& light, const LightForm& form) {
  std::vector<FormRefusal> out;
  LightForm texts = form;
  // What the light holds already was not typed (a handle above 255 read from a file stays).
  LightForm present;
  fillLightForm(light, present);
  fillGoboTab(light, form.goboTab, present);
  std::string message;
  auto check = [&](const std::string& field, const char* caption, BoxRange range,
                   bool placementBox = false) {
    std::string text = *lightFormText(texts, field);
    // A box whose text equals what the light shows now is never checked, so a stored out-of-range
    // value is not refused just because it is shown.
    if (text == *lightFormText(present, field)) return;
    // The placement boxes read with their "," taken out.
    if (placementBox) text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (!checkBoxRange(text, caption, range, message)) out.push_back({field, message});
  };
  const char* axes[3] = {"X", "Y", "Z"};
  const BoxRange placement{-32767, 32767};
  for (int a = 0; a < 3; ++a) {
    check(std::string("pos") + axes[a], "Position", placement, true);
    check(std::string("size") + axes[a], "Size", placement, true);
    check(std::string("orient") + axes[a], "Orientation", placement, true);
    // The offsets count for a template only (the other lights' boxes are disabled).
    if (isTemplateLight(light)) check(std::string("off") + axes[a], "Offset", kOffsetRange);
  }
  check("fixtureHandle", "Fixture handle", {-1, 255});
  check("pan", "Pan", {-10000, 10000});
  check("tilt", "Tilt", {-10000, 10000});
  check("coneAngle", "Cone angle", {0, 255});
  check("red", "Red", {0, 255});
  check("green", "Green", {0, 255});
  check("blue", "Blue", {0, 255});
  const GoboList* gobos = light.objectList().gobos;
  // Without a gobo list, or with an empty one, the range is 0..0.
  const int goboCount = gobos ? gobos->count() : 1;
  check("goboNumber", "Gobo number", {0, goboCount > 0 ? goboCount - 1 : 0});
  check("goboOrient", "Gobo orientation", {-10000, 10000});
  const int lines = lightDmxLines(light);
  const std::string last = dmxLineText(lines - 1);
  auto checkLine = [&](const char* field, const std::string& text, bool used) {
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    // Line boxes are checked only while they are in use and not blank, against the line count
    // instead of a box range.
    if (!used || blank) return;
    const int index = dmxLineIndex(text);
    if (index >= 0 && index < lines) return;
    char line[300];
    snprintf(line, sizeof line, "DMX line must be A to L or a number from 1 to %d: %.40s refused",
             lines, text.c_str());
    out.push_back({field, line});
  };
  checkLine("dmxLine", form.dmxLine, form.dmxEnable);
  check("dmxChannel", "DMX channel", kDmxChannelRange);
  checkLine("dimmerLine", form.dimmerLine, form.dmxEnable && form.dimmerEnabled);
  // The DMX channel box is always checked; the dimmer channel box only while the dimmer is
  // enabled.
  if (form.dimmerEnabled) check("dimmerChannel", "Dimmer channel", kDmxChannelRange);
  return out;
}

namespace {

// The form with every refused box holding what the light has now.
LightForm withoutRefused(const Light& light, const LightForm& form) {
  const std::vector<FormRefusal> refused = lightFormRefusals(light, form);
  if (refused.empty()) return form;
  LightForm present;
  fillLightForm(light, present);
  fillGoboTab(light, form.goboTab, present);
  present.offsets = {"", "", ""};  // not stored: an unreadable offset is not written
  // An unreadable line or channel keeps the patch and the dimmer as they are.
  present.dmxLine = present.dmxChannel = present.dimmerLine = present.dimmerChannel = "";
  LightForm out = form;
  // For example, a typed pan of 20000 is refused and replaced with the light's current pan, so
  // applying it writes the same pan back.
  for (const FormRefusal& r : refused)
    if (std::string* typed = lightFormText(out, r.field)) *typed = *lightFormText(present, r.field);
  return out;
}

// A decimal real ("13.0588"); false for text that starts with none.
bool scanReal(const std::string& text, double& out) {
  const size_t i = text.find_first_not_of(" \t");
  // The first non-blank character must start a number, which turns away inf and nan spellings; a
  // non-finite result is refused as well.
  if (i == std::string::npos || !strchr("+-.0123456789", text[i])) return false;
  const char* s = text.c_str() + i;
  char* end = nullptr;
  const double v = strtod(s, &end);
  if (end == s || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

void applyLightForm(Light& light, const LightForm& typed, SettingsStore* store) {
  // Applies in order: placement, beam and pan/tilt, handle and lock, patch, colour, then the
  // list's next DMX address. An unreadable placement box reads as 0; other unreadable boxes leave
  // their value alone.
  const LightForm form = withoutRefused(light, typed);
  const bool templ = isTemplateLight(light);
  light.setWorldPosition(readPlacementNumber(form.pos[0]), readPlacementNumber(form.pos[1]),
                         readPlacementNumber(form.pos[2]));
  light.setSize(readPlacementNumber(form.size[1]), readPlacementNumber(form.size[2]),
                readPlacementNumber(form.size[0]));
  light.setWorldOrientation(readPlacementNumber(form.orient[0]),
                            orientYFromShown(readPlacementNumber(form.orient[1])),
                            readPlacementNumber(form.orient[2]));

  int v = 0;
  Beam& beam = *light.beam;
  // The box shows the angle as a real: reading it back must not cut it to whole degrees.
  double cone = 0;
  if (scanReal(form.coneAngle, cone) && cone >= 0 && cone <= 255) beam.setConeAngle(cone);
  if (scanDecimal(form.goboNumber, v)) beam.setGoboIndex(form.goboTab, v);
  if (scanDecimal(form.pan, v)) light.setPan(v);
  if (scanDecimal(form.tilt, v)) light.setTilt(v);
  if (scanDecimal(form.goboOrient, v)) beam.setGoboOrientation(form.goboTab, v);
  // Recorded like the values, so that an undo (or a cancelled preview) puts them back.
  if (scanDecimal(form.fixtureHandle, v)) setFixtureHandle(light, v);
  setLocked(light, form.lockDevice ? 1 : 0);

  int address = 0;
  const bool haveAddress = readDmxAddress(form.dmxLine, form.dmxChannel, address);
  // A template stores its patch as dmxBase: -1 for off, -2 for automatic, or the typed address. An
  // unreadable address with DMX on and auto off leaves it unchanged.
  if (templ) {
    if (!form.dmxEnable)
      setTemplateDmxBase(light, -1);
    else if (form.dmxAuto)
      setTemplateDmxBase(light, -2);
    else if (haveAddress)
      setTemplateDmxBase(light, address);
    static const char* const names[3] = {"DefaultLightDistanceX", "DefaultLightDistanceY",
                                         "DefaultLightDistanceZ"};
    // Offsets go to the settings store only for a template and only when a store is given.
    if (store) {
      store->createKey(kPreferencesKey);
      for (int i = 0; i < 3; ++i)
        if (scanDecimal(form.offsets[size_t(i)], v)) store->writeInt(kPreferencesKey, names[i], v);
    }
  } else if (!form.dmxEnable) {
    // Other lights are patched or unpatched through patchObject.
    patchObject(light, -1);
  } else if (haveAddress) {
    patchObject(light, address);
  }

  Color& colour = *beam.colour;
  // Intensity is reset to full and filters to 0 on every apply. A readable dimmer address moves
  // the intensity offset to 65536 plus the address, where refreshLightDmx reads it back; otherwise
  // the offset stays.
  colour.intensity->setValue(255);
  int dimmer = 0;
  if (form.dimmerEnabled && readDmxAddress(form.dimmerLine, form.dimmerChannel, dimmer))
    colour.intensity->setDmxOffset(65536 + dimmer);
  for (Value* f : colour.filters) f->setValue(0);
  const std::string* rgb[3] = {&form.red, &form.green, &form.blue};
  for (int i = 0; i < 3; ++i)
    if (scanDecimal(*rgb[i], v)) colour.rgbo[i]->setValue(v);

  // Only a readable address updates the list's next address, whether or not DMX is enabled.
  if (haveAddress) light.objectList().nextDmxAddress() = address;
}

DmxRefresh refreshLightDmx(Light& light, bool enable, bool autoAddress, bool patch) {
  // Works out what the DMX boxes should show. The change is applied at once only when patch is set
  // and the light is not a template. A dimmer address shows only when the intensity starts at
  // 65536 or more.
  const bool templ = isTemplateLight(light);
  const bool change = patch && !templ;
  const ObjectList& list = light.objectList();
  DmxRefresh r;
  if (enable) {
    if (!templ) {
      const int start = light.beam->colour->intensity->dmxStart();
      if (start >= 65536) {
        r.dimmerEnabled = true;
        r.dimmerAddress = start - 65536;
      }
    }
    if (autoAddress) {
      // With auto, the light is unpatched before findFreeDmxBase searches. Without auto, a patched
      // non-template keeps its base.
      if (change) patchObject(light, -1);
      r.address = list.findFreeDmxBase(light);
    } else {
      r.address = templ || light.dmxBase < 0 ? list.findFreeDmxBase(light) : light.dmxBase;
    }
    if (change) patchObject(light, r.address);
  } else {
    // Disabling unpatches the light but still proposes a free base for the boxes.
    if (change) patchObject(light, -1);
    r.address = list.findFreeDmxBase(light);
  }
  return r;
}

void showDmxRefresh(const DmxRefresh& r, LightForm& form) {
  // For example, address 515 gives line index 1 and channel 4; a dimmer address is split the same
  // way.
  const DmxLineChannel at = splitDmxAddress(r.address);
  form.dmxLine = dmxLineText(at.line);
  form.dmxChannel = std::to_string(at.channel);
  form.dimmerEnabled = r.dimmerEnabled;
  if (r.dimmerEnabled) {
    const DmxLineChannel d = splitDmxAddress(r.dimmerAddress);
    form.dimmerLine = dmxLineText(d.line);
    form.dimmerChannel = std::to_string(d.channel);
  } else {
    form.dimmerLine.clear();
    form.dimmerChannel.clear();
  }
}

std::array<int, 3> readOffsets(const LightForm& form) {
  std::array<int, 3> out{};
  for (size_t i = 0; i < 3; ++i)
    if (!scanDecimal(form.offsets[i], out[i])) out[i] = 0;
  return out;
}

Light* addOneLight(Light& templ, const std::array<int, 3>& offsets) {
  // Returns null for a light that is not a template. The template itself moves by the offsets,
  // from its posn values, before the new light is made, so repeated calls step further: offsets
  // (100, 0, 0) twice put the template 200 further along x.
  if (!isTemplateLight(templ)) return nullptr;
  int p[3];
  templ.posn->get(p);
  templ.setWorldPosition(p[0] + offsets[0], p[1] + offsets[1], p[2] + offsets[2]);
  ObjectList& list = templ.objectList();
  if (&templ == static_cast<Light*>(list.defaultMMLight.get())) return list.newMMLight();
  return list.newMHLight();
}

void locateLight(Light& light) {
  // Sets cone angle 1, pan and tilt 0, and full red, green and blue.
  light.beam->setConeAngle(1);
  light.setPan(0);
  light.setTilt(0);
  for (Value* c : light.beam->colour->rgbo) c->setValue(255);
}

bool resetBeamAfterPersonality(Light& light) {
  // Intensity, filters and aperture are reset in every case. If red is DMX-driven the colour is
  // left alone and false is returned; otherwise the light is set to white and true is returned.
  Color& colour = *light.beam->colour;
  colour.intensity->setValue(255);
  for (Value* f : colour.filters) f->setValue(0);
  light.beam->setAperture(1);
  if (colour.rgbo[0]->dmxEnabled) return false;
  for (Value* c : colour.rgbo) c->setValue(255);
  return true;
}

void setAllBeamColours(ObjectList& list, int red, int green, int blue) {
  // The whole recolour is one undo step; lights without a beam are skipped.
  list.undo().beginStep();
  const int rgb[3] = {red, green, blue};
  for (const auto& o : list.objects()) {
    auto* light = o->isLight() ? dynamic_cast<Light*>(o.get()) : nullptr;
    if (!light || !light->beam) continue;
    for (int i = 0; i < 3; ++i) light->beam->colour->rgbo[i]->setValue(rgb[i]);
  }
}

void beginLightEdit(Light& light) {
  // Opens an undo step before the edit. The outline is erased only for lights that are not
  // templates.
  light.objectList().undo().beginStep();
  if (!isTemplateLight(light)) light.eraseOutline();
}

void setLightAutoButt(Light& light, bool on) {
  // Auto-butt gets an undo step of its own.
  light.objectList().undo().beginStep();
  light.setAutoButt(on ? 1 : 0);
}

}  // namespace lmv
