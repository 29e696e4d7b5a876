/*
 * Moves the shell's settings between the settings store and the program: window bounds,
 * preferences with their colours, distances and background, and the run settings. Each reader
 * opens its key as a SettingsGroup and returns an empty text at once when the key is absent,
 * leaving the targets unchanged. Otherwise it chains typed reads into the targets or into locals
 * that are checked afterwards, and returns the group's error text. Writers create the key and
 * attempt every value, returning false if any step failed. The preferences dialog round-trips
 * through fillPreferencesForm and storePreferences.
 */
#include "shell/core/shellsettings.h"

#include <climits>
#include <cstdio>

#include "base/text.h"
#include "platform/canvas.h"
#include "platform/settings.h"

namespace lmv {
namespace {

// Same order as ColorFields: index i names component i % 3 of colour i / 3.
const char* const kColorNames[18] = {"MMLightColorRed", "MMLightColorGreen", "MMLightColorBlue",
                                     "MHLightColorRed", "MHLightColorGreen", "MHLightColorBlue",
                                     "RiserColorRed",   "RiserColorGreen",   "RiserColorBlue",
                                     "TrussColorRed",   "TrussColorGreen",   "TrussColorBlue",
                                     "SelobjColorRed",  "SelobjColorGreen",  "SelobjColorBlue",
                                     "SelgrpColorRed",  "SelgrpColorGreen",  "SelgrpColorBlue"};

// Light, riser and truss, x, y and z each, matching PreferenceExtras::distances.
const char* const kDistanceNames[9] = {
    "DefaultLightDistanceX", "DefaultLightDistanceY", "DefaultLightDistanceZ",
    "DefaultRiserDistanceX", "DefaultRiserDistanceY", "DefaultRiserDistanceZ",
    "DefaultTrussDistanceX", "DefaultTrussDistanceY", "DefaultTrussDistanceZ"};

std::string result(const SettingsGroup& g) {
  return g.failed() ? g.error() : std::string();
}

// True only when the text starts with a decimal integer; trailing text is ignored, so "12abc"
// gives 12, and out stays untouched on failure.
bool parseInt(const std::string& text, int& out) {
  return sscanf(text.c_str(), "%d", &out) == 1;
}

}  // namespace

std::string readPositions(const SettingsStore& store, WindowBounds& b) {
  SettingsGroup g(store, kPositionsKey);
  if (!g.keyExists()) return {};
  // Reads start from the current bounds, so values that are absent or lie after a bad one keep
  // them; a stored Left of -5 becomes 0, a Width of -1 becomes 100.
  int left = b.left, top = b.top, width = b.width, height = b.height;
  g.readInt("Left", left).readInt("Top", top).readInt("Width", width).readInt("Height", height);
  // Whatever was read before a bad value still applies, clamped.
  b.left = left < 0 ? 0 : left;
  b.top = top < 0 ? 0 : top;
  b.width = width < 0 ? 100 : width;
  b.height = height < 0 ? 100 : height;
  return result(g);
}

bool writePositions(SettingsStore& store, const WindowBounds& b) {
  // Each write runs before the && test, so a failed write does not stop the later ones from being
  // attempted.
  bool ok = store.createKey(kPositionsKey);
  ok = store.writeInt(kPositionsKey, "Left", b.left) && ok;
  ok = store.writeInt(kPositionsKey, "Top", b.top) && ok;
  ok = store.writeInt(kPositionsKey, "Width", b.width) && ok;
  ok = store.writeInt(kPositionsKey, "Height", b.height) && ok;
  return ok;
}

std::string readPreferences(const SettingsStore& store, ShellPreferences& p) {
  SettingsGroup g(store, kPreferencesKey);
  if (!g.keyExists()) return {};
  ShellFolders& f = p.folders;
  // Paths are read into copies so each can be given its trailing slash below; the theatre file
  // name is read directly and gets none.
  std::string theatres = f.theatres, extensions = f.extensions, fixtures = f.fixtures,
              dmxCard = f.dmxCard;
  g.readString("DefaultTheatreFile", f.defaultTheatreName)
      .readString("DefaultTheatrePath", theatres)
      .readString("ExtensionPath", extensions)
      .readString("FixturePath", fixtures)
      .readString("DMXFilePath", dmxCard)
      .readInt("AutoLoadDefault", p.autoLoadDefault)
      .readInt("AutoCenterObject", p.autoCenterObject)
      .readInt("DMXOptions", p.dmxOptions)
      .readInt("DMXBase", p.cardBaseSegment)
      .readInt("DMXSerialPort", p.serialPort);
  f.theatres = withTrailingSlash(theatres);
  f.extensions = withTrailingSlash(extensions);
  f.fixtures = withTrailingSlash(fixtures);
  f.dmxCard = withTrailingSlash(dmxCard);
  return result(g);
}

ColorFields defaultColorFields() {
  // Triples in field order: mirror light 0,255,255; head light 255,255,0; riser 255,128,128; truss
  // 255,192,64; selected object 0,0,255; selected group 255,0,0.
  return {"0",   "255", "255", "255", "255", "0",   "255", "128", "128",
          "255", "192", "64",  "0",   "0",   "255", "255", "0",   "0"};
}

void colorsFromFields(const ColorFields& fields, int out[6][3]) {
  // n carries over between fields, so a bad first field gives 0 and a later bad one repeats the
  // field before it.
  int n = 0;
  for (int i = 0; i < 18; ++i) {
    parseInt(fields[size_t(i)], n);  // a field that does not parse keeps n
    out[i / 3][i % 3] = n;
  }
}

std::string bkColorText(int red, int green, int blue) {
  // Components must be 0..255 to fit six digits: 255, 128, 0 gives "0x02ff8000".
  return format("0x02%06x", red * 65536 + green * 256 + blue);
}

bool backgroundFromBkColor(const std::string& text, int& color) {
  unsigned v = 0;
  // "%x" accepts the 0x prefix, so the whole text including the tag is read as one number.
  if (sscanf(text.c_str(), "%x", &v) != 1) return false;
  color = colorNumber(int(v >> 16), int(v >> 8), int(v));  // rrggbb; the 0x02 tag drops
  return true;
}

std::string readPreferenceExtras(const SettingsStore& store, PreferenceExtras& e) {
  SettingsGroup g(store, kPreferencesKey);
  if (!g.keyExists()) return {};
  // A value is taken only when present; INT_MIN marks "not read".
  for (int i = 0; i < 9; ++i) {
    // Distances absent from the store stay empty rather than becoming 0.
    int v = INT_MIN;
    g.readInt(kDistanceNames[i], v);
    if (v != INT_MIN) e.distances[size_t(i)] = v;
  }
  for (int i = 0; i < 18; ++i) {
    int v = INT_MIN;
    g.readInt(kColorNames[i], v);
    // Colours are kept as decimal text so that the dialog fields and colorsFromFields both use
    // them.
    if (v != INT_MIN) e.colors[size_t(i)] = std::to_string(v);
  }
  std::string bk;
  g.readString("BkColor", bk);
  // An empty or non-hexadecimal BkColor leaves backgroundColor as it was.
  if (!bk.empty()) backgroundFromBkColor(bk, e.backgroundColor);
  return result(g);
}

std::string readLogLevel(const SettingsStore& store, RunSettings& run) {
  SettingsGroup g(store, kSettingsKey);
  if (!g.keyExists()) return {};
  // Only LogLevel is read here; the other Settings values come from readRunSettings.
  g.readInt("LogLevel", run.logLevel);
  return result(g);
}

std::string readRunSettings(const SettingsStore& store, RunSettings& run) {
  SettingsGroup g(store, kSettingsKey);
  if (!g.keyExists()) return {};
  int delay = run.renderDelay;
  g.readInt("RenderDelay", delay)
      .readInt("DMXSerialBaud", run.serialBaud)
      .readInt("DMXSerialTimeout", run.serialTimeout)
      .readInt("DMXSource", run.dmxSource);
  // A timer interval of 0 or less would spin the processor or never fire.
  if (delay >= 1) run.renderDelay = delay;
  return result(g);
}

void fillPreferencesForm(PreferencesForm& form, const ShellPreferences& p, int background) {
  form.defaultTheatreFile = p.folders.defaultTheatreName;
  form.defaultTheatrePath = p.folders.theatres;
  form.extPath = p.folders.extensions;
  form.fixturePath = p.folders.fixtures;
  form.dmxPath = p.folders.dmxCard;
  // Card base shown as lowercase hexadecimal without a prefix: 0xd000 becomes "d000".
  form.dmxCardBase = format("%x", p.cardBaseSegment);
  form.portUpDown = p.serialPort;
  form.bkColorRed = std::to_string(redOf(background));
  form.bkColorGreen = std::to_string(greenOf(background));
  form.bkColorBlue = std::to_string(blueOf(background));
}

bool storePreferences(SettingsStore& store, const PreferencesForm& form, int dmxOptions,
                      ShellPreferences& p, int& background) {
  ShellFolders& f = p.folders;
  f.defaultTheatreName = form.defaultTheatreFile;
  f.theatres = form.defaultTheatrePath;
  f.extensions = form.extPath;
  f.fixtures = form.fixturePath;
  f.dmxCard = form.dmxPath;
  p.autoLoadDefault = form.autoLoadDefault ? 1 : 0;
  p.autoCenterObject = form.autoCenter ? 1 : 0;
  unsigned base = 0;
  // A base that is not hexadecimal keeps the previous segment; "D000" gives 0xd000.
  if (sscanf(form.dmxCardBase.c_str(), "%x", &base) == 1) p.cardBaseSegment = int(base);
  p.serialPort = form.portUpDown;
  p.dmxOptions = dmxOptions;

  const char* key = kPreferencesKey;
  bool ok = store.createKey(key);
  ok = store.writeString(key, "DefaultTheatreFile", f.defaultTheatreName) && ok;
  ok = store.writeString(key, "DefaultTheatrePath", f.theatres) && ok;
  ok = store.writeString(key, "ExtensionPath", f.extensions) && ok;
  ok = store.writeString(key, "FixturePath", f.fixtures) && ok;
  ok = store.writeString(key, "DMXFilePath", f.dmxCard) && ok;
  ok = store.writeInt(key, "AutoLoadDefault", p.autoLoadDefault) && ok;
  ok = store.writeInt(key, "AutoCenterObject", p.autoCenterObject) && ok;
  ok = store.writeInt(key, "dmxOptions", dmxOptions) && ok;
  ok = store.writeInt(key, "DMXBase", p.cardBaseSegment) && ok;
  ok = store.writeInt(key, "DMXSerialPort", p.serialPort) && ok;
  for (int i = 0; i < 18; ++i) {
    int v = 0;
    // A field that holds no number leaves its stored value alone.
    if (parseInt(form.colors[size_t(i)], v)) ok = store.writeInt(key, kColorNames[i], v) && ok;
  }
  // Components that do not parse become 0; masking keeps each to one byte, so 300 becomes 44.
  int r = 0, g = 0, b = 0;
  parseInt(form.bkColorRed, r);
  parseInt(form.bkColorGreen, g);
  parseInt(form.bkColorBlue, b);
  std::string bk = bkColorText(r & 0xFF, g & 0xFF, b & 0xFF);
  ok = store.writeString(key, "BkColor", bk) && ok;
  // The background is taken from the same text that was written, so the program and the store
  // agree.
  backgroundFromBkColor(bk, background);
  return ok;
}

}  // namespace lmv
