#pragma once
// What the light properties dialog does to a light, without a window: the texts its boxes show
// (LightForm), how those texts are read back into the light (applyLightForm), the DMX refresh,
// "Add One", "Locate", the effects of a personality change and the conventions between the
// boxes and the light (size columns, the shown y angle, the compass, the tilt choices, DMX
// lines and channels). Texts that do not hold a number keep the light's present value (the
// placement boxes read 0, as typed text with "," removed). Nothing here throws or logs; the
// caller opens the undo step.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/dialogedits.h"

namespace lmv {

class FixtureList;
class Light;
class ObjectList;
class SettingsStore;

// ---- DMX addresses as the dialogs show them: a line letter ("A" = index 0) and a channel
// 1..512; address = line index * 512 + channel - 1.
struct DmxLineChannel {
  int line = 0;
  int channel = 1;
};
DmxLineChannel splitDmxAddress(int address);
// The line box's text for an index: a letter while one of `letters` items, else index + 1.
std::string dmxLineText(int index, int letters = 12);
// A letter (case-insensitive) or a typed number n (index n - 1); -1 when it is neither.
int dmxLineIndex(const std::string& text);
// False when the line or the channel text cannot be read.
bool readDmxAddress(const std::string& line, const std::string& channel, int& address);

// ---- numbers typed into boxes
// Like "%d": leading blanks, a sign and digits; trailing text ignored. False for no number.
bool scanDecimal(const std::string& text, int& out);
// Every "," removed, then read as an integer; 0 when it is not one.
int readPlacementNumber(const std::string& text);

// ---- orientation y as shown: (y + 90) and (shown - 90), each modulo 360 with the sign of
// the dividend.
int shownOrientY(int y);
int orientYFromShown(int shown);
// 0 north, 1 east, 2 south, 3 west for the shown y (0, 90, 180, 270; -270, -180, -90); -1.
int compassFor(int shownY);
inline constexpr int kCompassAngles[4] = {0, 90, 180, 270};

struct TiltChoice {
  const char* text;
  int angle;
};
inline constexpr TiltChoice kFixtureTilts[16] = {
    {"-Horizontal", -90}, {"30 deg Up", -30},  {"25 deg Up", -25},  {"20 deg Up", -20},
    {"15 deg Up", -15},   {"10 deg Up", -10},  {"5 deg Up", -5},    {"Vertical Down", 0},
    {"5 deg Down", 5},    {"10 deg Down", 10}, {"15 deg Down", 15}, {"20 deg Down", 20},
    {"25 deg Down", 25},  {"30 deg Down", 30}, {"Horizontal", 90},  {"Vertical Up", 180},
};
// The item of a z angle, -1 when none.
int tiltChoiceFor(int z);

// ---- personalities offered for a kind ('h' or 'm'), in the index's order.
struct PersonalityChoice {
  std::string label;   // display name, or the device name without one
  std::string device;  // what the light binds
};
std::vector<PersonalityChoice> personalityChoices(const FixtureList* index, char kind);
// The item the personality box means: the selected item when its label equals the text,
// else the first item with that label, else the first device name equal to it; -1 for none.
int resolvePersonality(const std::string& text, int selected,
                       const std::vector<PersonalityChoice>& choices);

// ---- the light
bool isTemplateLight(const Light& light);
// Neither a template nor a member of a group.
bool canDeleteLight(const Light& light);

// The dialog's boxes as texts. Size columns: sizeX shows the light's size z, sizeY its size
// x (the body length), sizeZ its size y.
struct LightForm {
  std::array<std::string, 3> pos, size, orient;  // orient[1] is the shown y
  std::string coneAngle, pan, tilt, fixtureHandle;
  std::string red, green, blue;
  int goboTab = 0;
  std::string goboNumber, goboOrient;
  bool lockDevice = false;
  bool autoButt = false;
  bool dmxEnable = false;
  bool dmxAuto = false;
  std::string dmxLine = "A", dmxChannel = "1";
  bool dimmerEnabled = false;
  std::string dimmerLine, dimmerChannel;
  std::array<std::string, 3> offsets = {"25", "0", "0"};
};

// Everything the fill shows from the light except the DMX boxes (the refresh fills those)
// and the offsets (kept from earlier).
void fillLightForm(const Light& light, LightForm& form);
// The gobo boxes for a tab.
void fillGoboTab(const Light& light, int tab, LightForm& form);

// The box of a form by its control name ("fixtureHandle", "posX", "offZ", "dmxLine" ...); null
// for a name the form has no text for.
std::string* lightFormText(LightForm& form, std::string_view field);
// The DMX lines a light may be patched on: the theatre's DMX buffer, and never fewer than the
// twelve lines the dialog offers ("A" to "L").
int lightDmxLines(const Light& light);
// Typed values the light cannot take: a number outside its up-down's range (the handle may
// also be -1, none; the gobo number stays below the gobo count), a DMX line that is no line or
// lies beyond lightDmxLines. Text that holds no number is no refusal (the light keeps what it
// has, as before). Apply keeps the light's present value for every refused box.
std::vector<FormRefusal> lightFormRefusals(const Light& light, const LightForm& form);

// Apply after the personality was bound: placement, beam, handle, lock, the patch (a
// template's DMX base, else setPatch / disablePatch), the offsets into the store (templates),
// intensity 255 and the separate dimmer channel, filters 0, colour as typed, and the start of
// the next free-address search.
void applyLightForm(Light& light, const LightForm& form, SettingsStore* store);

struct DmxRefresh {
  int address = 0;
  bool dimmerEnabled = false;
  int dimmerAddress = -1;  // shown when dimmerEnabled
};
// The DMX refresh after the personality was bound; `patch` false while the dialog fills
// (nothing is patched then). Templates are never patched.
DmxRefresh refreshLightDmx(Light& light, bool enable, bool autoAddress, bool patch);
// Shows the refresh in the form.
void showDmxRefresh(const DmxRefresh& r, LightForm& form);

// "Add One" after Apply: the template moves by the offsets and a new light of its kind is
// added there, patched as the template says. Returns the new light (null for no template).
Light* addOneLight(Light& templ, const std::array<int, 3>& offsets);
// Offsets read from their texts; unreadable ones count as 0.
std::array<int, 3> readOffsets(const LightForm& form);

// "Locate": straight down in a narrow white beam.
void locateLight(Light& light);
// After a personality change: intensity 255, filters 0, aperture 1, and white when red has
// no DMX. True when the colour was made white.
bool resetBeamAfterPersonality(Light& light);
// Every light of the list gets the colour (values as they are, not scaled), in a step of its
// own.
void setAllBeamColours(ObjectList& list, int red, int green, int blue);

// Each press in the light dialog is one undo step, opened here so that nothing joins the step
// before it. An edit of a placed light takes its outline off the panes first.
void beginLightEdit(Light& light);
// The auto-butt switch, in a step of its own.
void setLightAutoButt(Light& light, bool on);

}  // namespace lmv
