#pragma once
// What the patch editor shows of the theatre, without a window: the objects it offers (the
// four templates, then the object list), the Values of an object in the order of their labels,
// an object's first and last DMX channel and separate dimmer as line letter and channel, and
// one DMX spec of a Value as texts. Read only: nothing here changes the model.
#include <array>
#include <string>
#include <vector>

namespace lmv {

class ObjectEntry;
class ObjectList;
class Value;

struct PatchObjectItem {
  std::string text;
  ObjectEntry* object = nullptr;
  bool isTemplate = false;
};
std::vector<PatchObjectItem> patchObjectItems(const ObjectList& list);
// The item to select: the list's selected object when it is offered, else 0.
int patchSelectedItem(const std::vector<PatchObjectItem>& items, const ObjectEntry* selected);

struct PatchValueItem {
  const char* label;
  Value* value = nullptr;  // null: the object has no such Value (a colour wheel or gobo 2)
};
// Placement for every object; size and auto-butt for real objects; the light attributes for
// lights.
std::vector<PatchValueItem> patchValueItems(ObjectEntry& object);

// "%c %d" texts of the first and last DMX channel and of a light's separate dimmer; empty
// where there is nothing to show (templates, unpatched objects).
struct PatchRange {
  std::string first, last, dimmer;
};
PatchRange patchRange(ObjectEntry& object, bool isTemplate);
std::string lineChannelText(int address);

struct PatchSpecView {
  bool present = false;
  // Line item per channel box (0: the empty item, 1: "A", ...) and the channel (0: blank).
  std::array<int, 4> lineItem{};
  std::array<int, 4> channel{};
  std::string mask, maxRate;
  bool bigEndian = false;
  bool isSigned = false;
  std::vector<std::array<std::string, 4>> ranges;  // low, high, scale, offset
};
// The first spec of the mode of the Value; an empty view without one (or without a Value).
PatchSpecView patchSpecView(Value* value, int mode);
// The labels over the first and last channel: "MSB"/"LSB" for big-endian, else the reverse.
inline const char* firstChannelLabel(bool bigEndian) {
  return bigEndian ? "MSB" : "LSB";
}
inline const char* lastChannelLabel(bool bigEndian) {
  return bigEndian ? "LSB" : "MSB";
}

}  // namespace lmv
