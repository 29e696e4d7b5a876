#pragma once
// What the property dialogs do to the theatre beyond arranging their controls: the DMX line
// and channel notation, the stage defaults, the truss origin shift, number reading, the
// theatre's settings as one record, the object selection's list and the end of a group edit.
// Nothing here throws; text that gives no number reads as false and the caller keeps what it
// had.
#include <string>
#include <vector>

#include "geometry/vector3.h"

namespace lmv {

class Content;
class ObjectEntry;
class ObjectList;
class Riser;
class Theatre;
class Truss;

inline constexpr int kDmxLines = 8;  // "A" to "H"

// An address counted from 0 is line index × 512 + channel − 1.
int dmxAddress(int line, int channel);
// Addresses outside the eight lines are shown on the nearest line end.
void dmxLineAndChannel(int address, int& line, int& channel);

// A square of floor in the middle of the box: two thirds of the shorter of width and depth.
struct StageDefaults {
  IVec3 position, size, orientation;
};
StageDefaults stageDefaults(const IVec3& walls);

// How far the position moves along x when a truss of this length changes its origin, so that
// its ends stay where they are.
int trussOriginShift(int oldOrigin, int newOrigin, int length);

// Fields the dialogs change that are no values (the truss's origin, the lock, the DMX base,
// the list's stage riser): these setters record the change in the open undo step as a value
// change ('v'), so that an undo puts them back together with the values that went with them.
void setTrussOrigin(Truss& truss, int origin);
void setLocked(ObjectEntry& object, int locked);
void setFixtureHandle(ObjectEntry& object, int handle);
// A template's patch is only its base: -1 none, -2 automatic (lights), else where new objects
// start looking.
void setTemplateDmxBase(ObjectEntry& templ, int base);
// setPatch(base), or disablePatch() for a negative base, with the DMX base recorded.
void patchObject(ObjectEntry& object, int base);
void setStage(ObjectList& list, Riser* riser);

// A box read as "%d" reads it: blanks, a sign, digits. False when no number starts the text
// or the number does not fit an int.
bool scanInt(const std::string& text, int& out);
// Only the digits and '-' of the text, in their order, read as scanInt ("1,000" is 1000).
bool scanDigits(const std::string& text, int& out);

// A typed number outside the range its box allows is refused: the value keeps what it had and
// the dialog shows the message ("Smoke must be from 0 to 100: 500 refused"). Text that holds no
// number is no refusal (the box keeps the present value, as before).
struct BoxRange {
  int low;
  int high;
};
bool checkBoxRange(const std::string& text, const char* caption, BoxRange range,
                   std::string& message);
std::string rangeRefusal(const char* caption, BoxRange range, const std::string& text);

// A refused box: the box's control name and the message for the user.
struct FormRefusal {
  std::string field;
  std::string message;
};

// The ranges of the riser, truss and theatre dialogs' boxes.
inline constexpr BoxRange kPlacementRange{-1000000, 1000000};  // position, orientation
inline constexpr BoxRange kObjectSizeRange{0, 1000000};
inline constexpr BoxRange kOffsetRange{-10000, 10000};  // offsets, the truss origin
inline constexpr BoxRange kDmxChannelRange{1, 512};
inline constexpr BoxRange kTheatreSizeRange{1, 1000000};
inline constexpr BoxRange kSmokeRange{0, 100};

// The theatre dialog's view of the theatre: box, smoke, grid, switches and the effective
// colours of the faces left, right, floor, ceiling and back.
struct TheatreSettings {
  int size[3] = {};
  int smoke = 0;
  int gridFrequency = 0;
  int spots = 0;
  int cones = 0;
  int faceRgb[5][3] = {};
};
TheatreSettings readTheatreSettings(const Theatre& theatre);
// The theatre dialog's typed sizes (x, y, z: width, height, depth) and smoke that are out of
// range, named by their boxes ("theatreSizeX" ... "theatreSmoke").
std::vector<FormRefusal> theatreRefusals(const std::string (&size)[3], const std::string& smoke);
// Smoke outside 0..100 becomes 100; a box edge below 1 keeps the present one. The views
// follow the box whenever the size is set.
void applyTheatreSettings(Theatre& theatre, const TheatreSettings& settings);

// The object selection's list in its mode ('a' all, 'p' at the last pick point, or a kind
// letter), starting at the picked object. Picks as it goes, like the content's own stepping;
// empty when there is nothing to list. Each object is listed once.
std::vector<ObjectEntry*> selectionList(Content& content, char mode);
// "Handle:%d Device:%s" with the fixture handle and the object's kind or personality.
std::string selectionLine(const ObjectEntry& object);

// The group window is done: a current group left without members goes (recorded in the open
// step) and the pick is cleared.
void endGroupEdit(Content& content);

}  // namespace lmv
