#pragma once
// The main program's settings in the settings store: the window bounds (Positions), the
// preferences (Preferences) and the run settings (Settings), each read as one group that a
// value of the wrong type ends (the values after it keep their defaults), with the clamps
// the program applies. Reads return the message of the value that ended the group, or an
// empty text; they never throw.
#include <array>
#include <optional>
#include <string>

#include "shell/core/startup.h"

namespace lmv {

class SettingsStore;

// DMX options bit set: which sources the user is offered.
constexpr int kDmxOptionTester = 1;
constexpr int kDmxOptionCard = 2;
constexpr int kDmxOptionSerial = 4;

struct WindowBounds {
  int left = 50;
  int top = 50;
  int width = 540;
  int height = 380;
};
// Negative left and top become 0, negative width and height 100.
std::string readPositions(const SettingsStore& store, WindowBounds& bounds);
bool writePositions(SettingsStore& store, const WindowBounds& bounds);

struct ShellPreferences {
  ShellFolders folders;  // the five paths and file names
  int autoLoadDefault = 1;
  int autoCenterObject = 0;
  int dmxOptions = kDmxOptionSerial;
  int cardBaseSegment = 0xd000;
  int serialPort = 1;
};
// The five paths (each given a trailing "/"), the start-up switches and the DMX options.
std::string readPreferences(const SettingsStore& store, ShellPreferences& prefs);

// Colour fields in the order moving-mirror light, moving-head light, riser, truss, selected
// object, selected group; red, green, blue each. Their texts are the live colour settings.
using ColorFields = std::array<std::string, 18>;
ColorFields defaultColorFields();
// Each field parsed as a decimal number; one that does not parse takes its predecessor's.
void colorsFromFields(const ColorFields& fields, int out[6][3]);

// Background colours travel in the store as "0x02rrggbb"; in the program as colour numbers
// (red in the low byte), which the panes are cleared with.
std::string bkColorText(int red, int green, int blue);
// False when the text is no hexadecimal number.
bool backgroundFromBkColor(const std::string& text, int& color);

struct PreferenceExtras {
  // Light, riser, truss; x, y, z each. Empty where the store holds none.
  std::array<std::optional<int>, 9> distances;
  ColorFields colors = defaultColorFields();
  int backgroundColor = 0;
};
std::string readPreferenceExtras(const SettingsStore& store, PreferenceExtras& extras);

struct RunSettings {
  int logLevel = 2;
  int renderDelay = 100;  // ms; values below 1 keep the default
  int serialBaud = 38400;
  int serialTimeout = 2000;
  // Beyond the classic keys: "DMXSource" selects a source at start-up, as a click on its
  // button would; -1 (absent) selects none.
  int dmxSource = -1;
};
std::string readLogLevel(const SettingsStore& store, RunSettings& run);
std::string readRunSettings(const SettingsStore& store, RunSettings& run);

// What the preferences dialog edits, as its fields hold it.
struct PreferencesForm {
  std::string defaultTheatreFile;
  std::string defaultTheatrePath;
  std::string extPath;
  std::string fixturePath;
  std::string dmxPath;
  std::string dmxCardBase = "D000";
  bool autoLoadDefault = true;
  bool autoCenter = true;
  int portUpDown = 1;
  ColorFields colors = defaultColorFields();
  std::string bkColorRed = "0";
  std::string bkColorGreen = "0";
  std::string bkColorBlue = "0";
};
// Fills the dialog from the program's state before it is shown.
void fillPreferencesForm(PreferencesForm& form, const ShellPreferences& prefs, int backgroundColor);
// After OK: the values go back into prefs and backgroundColor and are written to the
// Preferences key in their fixed order; false when the store could not be written.
bool storePreferences(SettingsStore& store, const PreferencesForm& form, int dmxOptions,
                      ShellPreferences& prefs, int& backgroundColor);

}  // namespace lmv
