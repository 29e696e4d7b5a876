#pragma once
// DMX-driven numbers. A Value holds what the user set or, with DMX enabled, what its
// DmxSpecs decode each frame from the theatre's DMX buffer. Values live in the theatre's
// ValueList, which owns them for the theatre's lifetime (so undo records and objects may keep
// plain pointers); "removing" a value only unlinks it. Nothing here throws or allocates per
// frame; bad channels read as 0.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dmx/dmxbuffer.h"
#include "values/linkedlist.h"

namespace lmv {

class Load;
class Value;
class Clock;
class ColorLookup;

enum DmxMode : int { ModeValue = 0, ModeSpeed = 1, ModeStrobe = 2, ModeTime = 3, ModePulse = 4 };

// Kept for the extension-file wizard; this program does not fill them.
struct WizNodes {
  int count = 0;
  std::vector<int> nodes;
};

struct Range {
  Range() = default;
  Range(int lo, int hi, double sc, double off) : low(lo), high(hi), scale(sc), offset(off) {}
  int low = 0;  // low and high compare as unsigned raw numbers
  int high = 255;
  double scale = 1.0;
  double offset = 0.0;
  WizNodes wizardNodes;
  int selectChannel = -1;  // -1: no condition
  int selLow = -32768;
  int selHigh = 32767;
};

// The full raw value of n bytes (all 32 bits for 4).
uint32_t fullRawValue(int byteCount);

class DmxSpec {
 public:
  explicit DmxSpec(Value* owner = nullptr) : owner(owner) {}
  DmxSpec(const DmxSpec&) = delete;
  DmxSpec& operator=(const DmxSpec&) = delete;

  Value* owner;
  int mode = ModeValue;
  int channelCount = 1;
  int channels[4] = {0, 1, 2, 3};
  WizNodes wizardNodes[4];
  int mask = -1;  // kept and edited, not used in decoding
  int bigEndian = 1;
  int isSigned = 0;
  std::vector<Range> ranges;
  double maxRate = 1000000.0;  // kept and edited, not used in decoding
  int specBase = 0;            // below 0: not patched
  int specOffset = 0;          // 65536 or more: absolute first channel (specOffset - 65536)
  int editDepth = 0;

  void beginEdit();
  void endEdit();

  void rebase();
  void setBase(int base);
  void setOffset(int offset);
  int offset() const { return specOffset; }
  // Lowest used channel, plus 65536 when the offset is absolute.
  int start() const;
  int lowestChannel() const;

  void setLayout(int count, int bigEndian, int isSigned);
  void configure(int count, int bigEndian, int isSigned, double scale, double rawRef,
                 double valueRef);
  void addRange(int low, int high, double scale, double offset);
  void clearRanges();
  void copyFrom(const DmxSpec& other);
  // Whether copyFrom(other) would change nothing.
  bool sameAs(const DmxSpec& other) const;

  bool evaluate(const DmxView& dmx, double& out) const;
  double interpolate(double p) const;
  int rawForValue(double x) const;

  void load(Load& in);
  void save(FILE* f, const std::string& prefix) const;

 private:
  // Tells the owner's list, which keeps a copy of the specs it decodes.
  void noteChange();
};

// A list of specs, owned; used by values and, standalone, as the fixture library's per-
// attribute templates (with the eight integers the library keeps with them).
class DmxSpecs {
 public:
  explicit DmxSpecs(Value* owner = nullptr) : owner(owner) {}
  DmxSpecs(const DmxSpecs&) = delete;
  DmxSpecs& operator=(const DmxSpecs&) = delete;

  Value* owner;
  int editDepth = 0;
  int extra[8] = {};
  std::vector<std::unique_ptr<DmxSpec>> specs;

  int count() const { return int(specs.size()); }
  DmxSpec* at(int i) const { return i >= 0 && i < count() ? specs[size_t(i)].get() : nullptr; }
  DmxSpec* append();
  // The first spec of the mode, created if missing, then given the layout (channels optional).
  DmxSpec* specFor(int mode, int count, const int* channels, int mask, int bigEndian, int isSigned);
  // The first VALUE spec, created like a new value's when missing.
  DmxSpec* positionSpec();
  DmxSpec* firstOfMode(int mode) const;
  void clearSpecs();
  // Own copies of the other's specs (ranges included), and its eight integers.
  void copyFrom(const DmxSpecs& other);
  // For each spec, the ranges of the first spec of the same mode in other (select defaults).
  void takeRangesFrom(const DmxSpecs& other);

 private:
  void noteChange();
};

struct DMXEntry {
  int startChan = 0;
  int endChan = 0;
};

class ValueList;

// Aligned to a cache line, so that the numbers every frame reads sit in one.
class alignas(64) Value {
 public:
  Value();
  ~Value();
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  // What a frame reads and its update writes comes first, within the first cache line.
  double value = 0;
  double base = 0;
  int dmxEnabled = 0;
  int strobeOn = 0;
  int rotating = 0;
  double lastTime = 0;
  double strobeStart = 0;
  double phase = 0;
  double direction = 0;
  DmxSpecs specs{this};
  int editDepth = 0;

  LinkedListEntry<Value> links;
  ValueList* list = nullptr;  // the list it was created in; none for private copies
  int listedEnabled = -1;     // dmxEnabled when the list last gathered its DMX values

  double currentValue() const { return value + base; }
  void beginEdit();
  void endEdit();
  void setValue(double x, bool asBase = false);

  DmxSpec* positionSpec() { return specs.positionSpec(); }
  DmxSpec* specFor(int mode, int count, const int* channels, int mask, int bigEndian,
                   int isSigned) {
    return specs.specFor(mode, count, channels, mask, bigEndian, isSigned);
  }
  void clearSpecs();
  void copyFrom(const Value& other);
  // Whether the two hold the same setting: number, DMX switch and specs (the running DMX
  // state, such as a strobe's phase, does not count).
  bool sameSetting(const Value& other) const;
  void swapWith(Value& other);
  void setDmxBase(int b);
  void setDmxOffset(int o);
  int dmxStart();
  int dmxOffset();
  void copySpecToPosition(const DmxSpec& spec);
  void configure(int count, int bigEndian, int isSigned, double scale, double rawRef,
                 double valueRef);
  void setLayout(int count, int bigEndian, int isSigned);
  void setBaseAll(int b);
  void enableDmx();
  void disableDmx();
  int rawForValue(double x) const;

  void update(const DmxView& dmx, double now);

  void load(Load& in);
  void save(FILE* f, const std::string& prefix) const;
};

// Reads one old-syntax section into up to three values (one for plain values, three for
// coordinates and colour components).
void loadOldValues(Load& in, Value* const* values, int valueCount);

// Told about every value change so the theatre can record undo steps and redraw. Each edit
// is announced before it starts and reported once it is over, whether or not it changed
// anything.
class ValueObserver {
 public:
  virtual ~ValueObserver() = default;
  virtual void valueAboutToChange(Value& v) = 0;
  virtual void valueEdited(Value& v) = 0;
  virtual void valueAdded(Value& v) = 0;
  virtual void valueRemoved(Value& v) = 0;
};

class ValueList {
 public:
  ValueList();
  ~ValueList();
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;

  // Creates a value at the end of the list and reports it as added.
  Value* newValue();
  // Unlinks the value and reports it as removed; it stays allocated until the list dies.
  void removeValue(Value* v);
  // Without reporting (undo and redo).
  void unlink(Value* v) {
    values.remove(v);
    orderStale = true;
  }
  void relink(Value* v) {
    values.append(v);
    orderStale = true;
  }

  // Decodes every DMX-driven value at the clock's time; true when any of them differs from
  // before.
  bool update();
  // The same, but nothing is decoded (false) when nothing could differ: the DMX bytes equal
  // those of the last update, no value runs by itself (rotation, strobe), and no value was
  // edited, added, removed or switched since. A frame loop calls this on every tick.
  bool updateIfNeeded();
  // A value was edited (its next update must run even on unchanged DMX).
  void valueEdited() { edited = true; }
  // A value's DMX switch changed without an edit (loading): gather the DMX values again.
  void dmxSwitchChanged() { orderStale = true; }
  // A value's specs changed without an edit (loading, rebasing): copy them again.
  void specsChanged() { orderStale = true; }

  // Values decode from raw bytes, or follow a buffer through its resizes.
  void setDmxBuffer(const uint8_t* data, int size) {
    buffer = nullptr;
    dmx = DmxView{data, size};
  }
  void setDmxBuffer(const DmxBuffer* b) { buffer = b; }
  DmxView dmxView() const { return buffer ? buffer->view() : dmx; }
  void setClock(const Clock* c) { clock = c; }
  double now = 0;

  ValueObserver* observer = nullptr;
  int loadingDmxBase = 0;
  // Moves on with every edit and every update: what was worked out of the values before
  // (kept world placements) is stale once it differs.
  uint64_t generation = 0;
  // Set by the document reader: values of files below version 5000 use the old syntax.
  int fileVersion = 7020;
  const std::vector<DMXEntry>* dmxList = nullptr;
  // The colour table filters of this list's colours look entries up in; none until the
  // theatre's content has one.
  const ColorLookup* colorLookup = nullptr;

  LinkedList<Value, &Value::links> values;

 private:
  // The values side by side in blocks, in the order they were made: a light's values lie
  // together, and a frame reading them meets few cache lines.
  struct Block;
  std::vector<std::unique_ptr<Block>> blocks;
  DmxView dmx;
  const DmxBuffer* buffer = nullptr;
  // The linked values that DMX drives, in list order, gathered again only after a value was
  // added, removed or switched on or off: the frame's update then neither walks the links
  // one load at a time nor touches the many values that DMX does not drive.
  std::vector<Value*> updateOrder;
  bool orderStale = true;
  // Their specs and ranges copied side by side in that order, taken again with updateOrder
  // and after every edit (every change of a value outside the update marks the list): a
  // frame then reads its decoding from three arrays in turn rather than following every
  // value's spec and range pointers.
  struct FlatRange {
    int low, high;
    double scale, offset;
    int selectChannel, selLow, selHigh;
  };
  struct FlatSpec {
    int mode, channelCount, bigEndian, isSigned;
    int channels[4];
    uint32_t firstRange, rangeCount;
  };
  // With a copy of the value's decoding state, which goes back to the value only when it
  // changed: a frame whose levels stay the same touches no value at all.
  struct FlatValue {
    Value* source;
    uint32_t firstSpec, specCount;
    uint32_t modes;  // bit m: a spec of mode m (0..4) is among them
    double value;
    int strobeOn, rotating;
    double lastTime, strobeStart, phase, direction;
  };
  std::vector<FlatValue> flatValues;
  std::vector<FlatSpec> flatSpecs;
  std::vector<FlatRange> flatRanges;
  void gatherDmxValues();
  const Clock* clock = nullptr;
  // What the last update decoded from, to tell whether the next one can be left out.
  std::vector<uint8_t> decoded;
  bool decodedValid = false;
  bool animated = false;
  bool edited = false;
};

}  // namespace lmv
