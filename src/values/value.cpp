/*
 * Decodes DMX channel bytes into numbers and reads and writes the settings that control it. A
 * DmxSpec joins up to four channel bytes in a chosen byte order and sign, then applies the first
 * of its ranges that matches to scale and offset the result. A Value owns a DmxSpecs collection
 * and wraps every change in beginEdit/endEdit, which report the change to its ValueList and that
 * list's observer. The ValueList builds its Values in place in 64-slot blocks and keeps an update
 * order of the enabled ones. Each update copies their specs and ranges into flat arrays, runs
 * decodeValue on that copy, and writes back only the state that changed.
 */
#include "values/value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/runlog.h"
#include "platform/clock.h"
#include "values/load.h"

namespace lmv {

// Gives the largest unsigned raw number that byteCount bytes can hold, for example 2 gives 65535;
// any count outside 1..3, 0 included, gives the four-byte value.
uint32_t fullRawValue(int byteCount) {
  switch (byteCount) {
    case 1:
      return 0xFFu;
    case 2:
      return 0xFFFFu;
    case 3:
      return 0xFFFFFFu;
    default:
      return 0xFFFFFFFFu;
  }
}

namespace {

// Keeps a channel count within 1..4, so 0 becomes 1 and 7 becomes 4.
int clampCount(int n) {
  return n < 1 ? 1 : (n > 4 ? 4 : n);
}

// The sign-filled integer of n bytes (n = 1..4) taken in the given byte order.
template <class ByteAt>
uint32_t assemble(int n, int bigEndian, int isSigned, ByteAt byteAt) {
  // The sign comes from the top bit of the most significant byte, which is channel 0 for big
  // endian and channel n-1 otherwise. Example: n=2, signed, big endian, bytes 0xFF 0x80: v starts
  // as 0xFFFFFFFF, i=0 puts 0x80 in bits 0..7, i=1 puts 0xFF in bits 8..15, giving 0xFFFFFF80,
  // which is -128.
  uint8_t msb = bigEndian ? byteAt(0) : byteAt(n - 1);
  uint32_t v = (isSigned && (msb & 0x80)) ? 0xFFFFFFFFu : 0u;
  for (int i = 0; i < n; ++i) {
    uint8_t b = bigEndian ? byteAt(n - 1 - i) : byteAt(i);
    // Each byte replaces only its own eight bits, so the sign fill above byte n is kept.
    v = (v & ~(0xFFu << (8 * i))) | (uint32_t(b) << (8 * i));
  }
  return v;
}

// A spec's decoding: its channels assembled, then the first range that applies. R is a
// spec's own Range or the flat copy a value list decodes from; both go through this code,
// so they give the same numbers.
template <class R>
bool evaluateRanges(int channelCount, int bigEndian, int isSigned, const int* channels,
                    const R* ranges, size_t rangeCount, const DmxView& dmx, double& out) {
  // With no channels, v and raw both stay 0, so a range whose span includes 0 still applies.
  int n = channelCount > 4 ? 4 : channelCount;
  uint32_t v = 0;
  uint32_t raw = 0;
  if (n > 0) {
    v = assemble(n, bigEndian, isSigned, [&](int i) { return dmx.at(channels[i]); });
    // raw has no sign fill and is what the range bounds are checked against; the output uses v
    // read as int32, so signed specs give negative numbers. Example: one signed byte 0xF0 gives
    // raw 240 and v -16. The n == 4 case is separate because shifting 1u by 32 is undefined.
    raw = n == 4 ? v : v & ((1u << (8 * n)) - 1u);
  }
  for (size_t i = 0; i < rangeCount; ++i) {
    const R& r = ranges[i];
    // A selector channel restricts the range: it is skipped unless that channel's byte lies within
    // selLow..selHigh.
    if (r.selectChannel >= 0) {
      int b = dmx.at(r.selectChannel);
      if (b < r.selLow || b > r.selHigh) continue;
    }
    // Both bounds are read as unsigned, so a high bound stored from fullRawValue(4) covers every
    // raw value.
    if (uint32_t(r.low) <= raw && raw <= uint32_t(r.high)) {
      out = double(int32_t(v)) * r.scale + r.offset;
      return true;
    }
  }
  // When no range applies, the output is 0 and the result is false.
  out = 0;
  return false;
}

// Turns a phase p in [0,1) into a value. If the last range's low bound is below 65536, the phase
// is spread across all k ranges: with k=4 and p=0.6, kp is 2.4, so range 2 is used with f=0.4.
// Otherwise p is used inside the last range alone. The result is low+(high-low)*f, then scaled and
// offset.
template <class R>
double interpolateRanges(const R* ranges, int k, double p) {
  if (k == 0) return 0;
  const R* r = &ranges[k - 1];
  double f = p;
  if (uint32_t(r->low) < 65536u) {
    double kp = k * p;
    int index = int(std::trunc(kp));
    f = kp - std::trunc(kp);
    // Clamping catches a phase outside [0,1); p=1 would otherwise index range k.
    if (index < 0) index = 0;
    if (index >= k) index = k - 1;
    r = &ranges[index];
  }
  double low = uint32_t(r->low);
  double high = uint32_t(r->high);
  return ((high - low) * f + low) * r->scale + r->offset;
}

}  // namespace

// ---------------------------------------------------------------- DmxSpec

void DmxSpec::beginEdit() {
  // Edits nest. Only the outermost beginEdit reaches the owning value, so the owner gets one
  // notice per outermost edit.
  if (editDepth++ == 0 && owner) owner->beginEdit();
}

void DmxSpec::endEdit() {
  // Extra endEdit calls reset the depth to 0 without notifying the owner a second time; only a
  // close that reaches exactly 0 is passed on.
  if (--editDepth <= 0) {
    bool closing = editDepth == 0;
    editDepth = 0;
    if (closing && owner) owner->endEdit();
  }
}

// Returns 1000000 when the spec has no channels.
int DmxSpec::lowestChannel() const {
  int n = channelCount < 0 ? 0 : (channelCount > 4 ? 4 : channelCount);
  int low = 1000000;
  for (int i = 0; i < n; ++i)
    if (channels[i] < low) low = channels[i];
  return low;
}

// An offset of 65536 or more marks an absolute placement, and start reports it by adding 65536.
// Example: offset 65546 puts the channels at 10, and start returns 65546.
int DmxSpec::start() const {
  return lowestChannel() + (specOffset >= 65536 ? 65536 : 0);
}

void DmxSpec::noteChange() {
  if (owner && owner->list) owner->list->specsChanged();
}

// A negative base means the spec is not placed, so nothing moves. Otherwise every channel and
// every selector channel shifts by the same delta, keeping their spacing. Example: base 100,
// offset 5, channels 3 and 4 gives target 105, delta 102, channels 105 and 106. The move is all or
// nothing: if any channel would leave int range, none moves.
void DmxSpec::rebase() {
  if (specBase < 0) return;
  noteChange();
  // Wide arithmetic: a base near the top of int must not wrap the channels around.
  const int64_t target =
      specOffset < 65536 ? int64_t(specBase) + specOffset : int64_t(specOffset) - 65536;
  const int64_t delta = target - lowestChannel();
  const int n = channelCount < 0 ? 0 : (channelCount > 4 ? 4 : channelCount);
  auto fits = [&](int channel) {
    const int64_t moved = channel + delta;
    return moved >= INT32_MIN && moved <= INT32_MAX;
  };
  bool ok = true;
  for (int i = 0; i < n; ++i) ok = ok && fits(channels[i]);
  for (const Range& r : ranges) ok = ok && (r.selectChannel < 0 || fits(r.selectChannel));
  if (!ok) {
    logWarning("DMX base %d with offset %d is beyond the last channel; the patch is refused",
               specBase, specOffset);
    return;
  }
  for (int i = 0; i < n; ++i) channels[i] = int(channels[i] + delta);
  for (Range& r : ranges)
    if (r.selectChannel >= 0) r.selectChannel = int(r.selectChannel + delta);
}

void DmxSpec::setBase(int base) {
  beginEdit();
  specBase = base;
  rebase();
  endEdit();
}

void DmxSpec::setOffset(int offset) {
  beginEdit();
  specOffset = offset;
  rebase();
  endEdit();
}

// Makes the channels consecutive after channel 0 in all four slots, whatever the count: channel 0
// at 10 gives 11, 12, 13.
void DmxSpec::setLayout(int count, int be, int sign) {
  beginEdit();
  channelCount = clampCount(count);
  bigEndian = be;
  isSigned = sign;
  for (int i = 1; i < 4; ++i) channels[i] = channels[0] + i;
  endEdit();
}

// The first range covers the full raw span of the new channel count. Its offset is chosen so
// rawRef maps to valueRef: scale 0.5, rawRef 100, valueRef 20 gives offset -30. The setLayout edit
// nests inside this one, so the owner is notified once.
void DmxSpec::configure(int count, int be, int sign, double scale, double rawRef, double valueRef) {
  beginEdit();
  setLayout(count, be, sign);
  if (ranges.empty()) ranges.emplace_back();
  Range& r = ranges.front();
  r.low = 0;
  r.high = int(fullRawValue(channelCount));
  r.scale = scale;
  r.offset = valueRef - rawRef * scale;
  endEdit();
}

void DmxSpec::addRange(int low, int high, double scale, double offset) {
  beginEdit();
  ranges.emplace_back(low, high, scale, offset);
  endEdit();
}

void DmxSpec::clearRanges() {
  beginEdit();
  ranges.clear();
  endEdit();
}

// The owner and edit depth are not copied, so the spec stays with its own value. Ranges are
// rebuilt with their selector fields.
void DmxSpec::copyFrom(const DmxSpec& o) {
  beginEdit();
  mode = o.mode;
  channelCount = o.channelCount;
  memcpy(channels, o.channels, sizeof channels);
  mask = o.mask;
  bigEndian = o.bigEndian;
  isSigned = o.isSigned;
  ranges.clear();
  for (const Range& r : o.ranges) {
    Range& c = ranges.emplace_back(r.low, r.high, r.scale, r.offset);
    c.selectChannel = r.selectChannel;
    c.selLow = r.selLow;
    c.selHigh = r.selHigh;
  }
  maxRate = o.maxRate;
  specBase = o.specBase;
  specOffset = o.specOffset;
  endEdit();
}

// Doubles are compared exactly; owner and edit depth are ignored.
bool DmxSpec::sameAs(const DmxSpec& o) const {
  if (mode != o.mode || channelCount != o.channelCount || mask != o.mask ||
      bigEndian != o.bigEndian || isSigned != o.isSigned || maxRate != o.maxRate ||
      specBase != o.specBase || specOffset != o.specOffset || ranges.size() != o.ranges.size() ||
      memcmp(channels, o.channels, sizeof channels) != 0)
    return false;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const Range &a = ranges[i], &b = o.ranges[i];
    if (a.low != b.low || a.high != b.high || a.scale != b.scale || a.offset != b.offset ||
        a.selectChannel != b.selectChannel || a.selLow != b.selLow || a.selHigh != b.selHigh)
      return false;
  }
  return true;
}

bool DmxSpec::evaluate(const DmxView& dmx, double& out) const {
  return evaluateRanges(channelCount, bigEndian, isSigned, channels, ranges.data(), ranges.size(),
                        dmx, out);
}

double DmxSpec::interpolate(double p) const {
  return interpolateRanges(ranges.data(), int(ranges.size()), p);
}

// Inverts the first range whose raw span contains (x-offset)/scale, with tiny results snapped to
// 0. For one-channel specs the result is multiplied by 256. Example: scale 0.5, offset 0, x 10
// gives 20 for two channels and 5120 for one. Results are capped at INT_MAX, and -1 means no range
// contains x.
int DmxSpec::rawForValue(double x) const {
  for (const Range& r : ranges) {
    double a = (x - r.offset) / r.scale;
    if (std::fabs(a) < 0.000001) a = 0;
    if (double(uint32_t(r.low)) <= a && a <= double(uint32_t(r.high))) {
      double raw = channelCount == 1 ? std::trunc(a * 256 + 0.5) : std::trunc(a + 0.5);
      return raw > 2147483647.0 ? 2147483647 : int(raw);
    }
  }
  return -1;
}

// Ranges are cleared first so each "range" member appends a new one. The channel count comes from
// the number of tokens, at most 4, so the empty channel line that save writes reads back as 0. The
// "select" member is retired and its line skipped.
void DmxSpec::load(Load& in) {
  noteChange();
  ranges.clear();
  readSection(in, "DmxSpec", {"mode", "channels", "mbimdd", "select", "range"}, [&](int key) {
    switch (key) {
      case 0:
        readInt(in, mode);
        break;
      case 1:
        if (in.nextLine()) {
          // Five or more tokens on a range line mean it also carries a selector channel and its
          // bounds.
          int n = in.tokenCount() > 4 ? 4 : in.tokenCount();
          channelCount = n;
          for (int i = 0; i < n; ++i) in.intAt(i, channels[i]);
        }
        break;
      case 2:
        if (in.nextLine()) {
          in.intAt(0, mask);
          in.intAt(1, bigEndian);
          in.intAt(2, isSigned);
          in.doubleAt(3, maxRate);
          in.intAt(4, specBase);
          in.intAt(5, specOffset);
        }
        break;
      case 3:
        skipValueLine(in);
        break;
      case 4: {
        Range& r = ranges.emplace_back();
        if (in.nextLine()) {
          in.intAt(0, r.low);
          in.intAt(1, r.high);
          in.doubleAt(2, r.scale);
          in.doubleAt(3, r.offset);
          if (in.tokenCount() >= 5) {
            in.intAt(4, r.selectChannel);
            in.intAt(5, r.selLow);
            in.intAt(6, r.selHigh);
          }
        }
        break;
      }
    }
  });
}

// Writes the members in the order load reads them. Reals go through fitNumber so the reader
// accepts them on reload, and range value lines sit under the child prefix.
void DmxSpec::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  fprintf(f, "%sDmxSpec\n", p);
  fprintf(f, "%s mode\n", p);
  fprintf(f, "%s  %d\n", p, mode);
  fprintf(f, "%s channels\n", p);
  // An empty channel line still marks the member, so a spec without channels reads back.
  fprintf(f, "%s ", p);
  int n = channelCount > 4 ? 4 : channelCount;
  for (int i = 0; i < n; ++i) fprintf(f, " %d", channels[i]);
  fprintf(f, "\n");
  fprintf(f, "%s mbimdd\n", p);
  fprintf(f, "%s  %d %d %d %lf %d %d\n", p, mask, bigEndian, isSigned, fitNumber(maxRate), specBase,
          specOffset);
  std::string child = prefix + "  ";
  for (size_t j = 0; j < ranges.size(); ++j) {
    const Range& r = ranges[j];
    fprintf(f, "%s range %d\n", p, int(j));
    fprintf(f, "%s%d %d %lf %lf %d %d %d\n", child.c_str(), r.low, r.high, fitNumber(r.scale),
            fitNumber(r.offset), r.selectChannel, r.selLow, r.selHigh);
  }
}

// ---------------------------------------------------------------- DmxSpecs

void DmxSpecs::noteChange() {
  if (owner && owner->list) owner->list->specsChanged();
}

// Specs are held by unique_ptr, so a returned pointer stays valid until clearSpecs or copyFrom
// empties the collection.
DmxSpec* DmxSpecs::append() {
  noteChange();
  specs.push_back(std::make_unique<DmxSpec>(owner));
  return specs.back().get();
}

DmxSpec* DmxSpecs::firstOfMode(int mode) const {
  for (const auto& s : specs)
    if (s->mode == mode) return s.get();
  return nullptr;
}

// Reuses the first spec of the given mode or appends one. A null channels pointer keeps the
// existing channels; otherwise only the clamped count is copied.
DmxSpec* DmxSpecs::specFor(int mode, int count, const int* channels, int mask, int bigEndian,
                           int isSigned) {
  DmxSpec* s = firstOfMode(mode);
  if (!s) s = append();
  s->beginEdit();
  s->mode = mode;
  s->channelCount = clampCount(count);
  if (channels) memcpy(s->channels, channels, sizeof(int) * size_t(s->channelCount));
  s->mask = mask;
  s->bigEndian = bigEndian;
  s->isSigned = isSigned;
  s->endEdit();
  return s;
}

// Returns the first ModeValue spec; if there is none, it appends a spec with four channels.
DmxSpec* DmxSpecs::positionSpec() {
  if (DmxSpec* s = firstOfMode(ModeValue)) return s;
  DmxSpec* s = append();
  s->channelCount = 4;
  return s;
}

void DmxSpecs::clearSpecs() {
  noteChange();
  specs.clear();
}

// Makes deep copies of the other collection's specs; extra is copied bytewise.
void DmxSpecs::copyFrom(const DmxSpecs& other) {
  noteChange();
  specs.clear();
  for (const auto& s : other.specs) append()->copyFrom(*s);
  memcpy(extra, other.extra, sizeof extra);
}

// Each spec takes the ranges of the other collection's first spec with the same mode. Only bounds,
// scale and offset are copied, not selectors; specs with no match are left as they are.
void DmxSpecs::takeRangesFrom(const DmxSpecs& other) {
  for (auto& s : specs) {
    const DmxSpec* o = other.firstOfMode(s->mode);
    if (!o) continue;
    s->beginEdit();
    s->ranges.clear();
    for (const Range& r : o->ranges) s->ranges.emplace_back(r.low, r.high, r.scale, r.offset);
    s->endEdit();
  }
}

// ---------------------------------------------------------------- Value

Value::Value() {
  // A new value starts with one four-channel spec.
  specs.append()->channelCount = 4;
}

Value::~Value() = default;

// The list hears of every edit; the observer hears only of the outermost one.
void Value::beginEdit() {
  if (list) list->valueEdited();
  if (editDepth++ == 0 && list && list->observer) list->observer->valueAboutToChange(*this);
}

// The generation count and the observer notice advance only when the outermost edit closes on a
// value that is in a list. The list is also told when dmxEnabled no longer matches the state its
// update order was built with.
void Value::endEdit() {
  if (--editDepth < 0) editDepth = 0;
  if (editDepth != 0 || !list) return;
  ++list->generation;
  if (dmxEnabled != listedEnabled) list->dmxSwitchChanged();
  if (list->observer) list->observer->valueEdited(*this);
}

void Value::setValue(double x, bool asBase) {
  // Whatever sets it, a value stays one that a theatre file can hold.
  if (std::isnan(x)) x = 0;
  x = std::clamp(x, -kMaxMagnitude, kMaxMagnitude);
  beginEdit();
  // As a base, x replaces the base and the value is zeroed; save writes value+base, so setValue(3,
  // true) saves as 3.
  if (asBase) {
    base = x;
    value = 0;
  } else {
    value = x;
  }
  endEdit();
}

void Value::clearSpecs() {
  beginEdit();
  specs.clearSpecs();
  endEdit();
}

// List membership and links are not copied; the observer sees one edit for the whole copy.
void Value::copyFrom(const Value& o) {
  beginEdit();
  value = o.value;
  dmxEnabled = o.dmxEnabled;
  specs.copyFrom(o.specs);
  lastTime = o.lastTime;
  strobeOn = o.strobeOn;
  rotating = o.rotating;
  strobeStart = o.strobeStart;
  phase = o.phase;
  base = o.base;
  direction = o.direction;
  endEdit();
}

// Compares the value's settings and direction, but not its strobe or rotation timing.
bool Value::sameSetting(const Value& o) const {
  if (value != o.value || base != o.base || dmxEnabled != o.dmxEnabled ||
      direction != o.direction || specs.count() != o.specs.count() ||
      memcmp(specs.extra, o.specs.extra, sizeof specs.extra) != 0)
    return false;
  for (int i = 0; i < specs.count(); ++i)
    if (!specs.at(i)->sameAs(*o.specs.at(i))) return false;
  return true;
}

void Value::swapWith(Value& other) {
  // temp belongs to no list, so its own edits notify no one; each copyFrom notifies its target's
  // list.
  Value temp;
  temp.copyFrom(*this);
  copyFrom(other);
  other.copyFrom(temp);
}

// These forwarders act on positionSpec, which creates the position spec when it is missing.
void Value::setDmxBase(int b) {
  positionSpec()->setBase(b);
}
void Value::setDmxOffset(int o) {
  positionSpec()->setOffset(o);
}
int Value::dmxStart() {
  return positionSpec()->start();
}
int Value::dmxOffset() {
  return positionSpec()->offset();
}
void Value::copySpecToPosition(const DmxSpec& spec) {
  positionSpec()->copyFrom(spec);
}

void Value::configure(int count, int be, int sign, double scale, double rawRef, double valueRef) {
  positionSpec()->configure(count, be, sign, scale, rawRef, valueRef);
}

void Value::setLayout(int count, int be, int sign) {
  positionSpec()->setLayout(count, be, sign);
}

// Moves every spec, not only the position spec, onto base b, and turns DMX on.
void Value::setBaseAll(int b) {
  beginEdit();
  for (auto& s : specs.specs) {
    s->specBase = b;
    s->rebase();
  }
  dmxEnabled = 1;
  endEdit();
}

void Value::enableDmx() {
  beginEdit();
  dmxEnabled = 1;
  endEdit();
}

void Value::disableDmx() {
  beginEdit();
  dmxEnabled = 0;
  endEdit();
}

int Value::rawForValue(double x) const {
  const DmxSpec* s = specs.firstOfMode(ModeValue);
  return s ? s->rawForValue(x) : -1;
}

namespace {

// One value's update from its specs, as a list of `count()` specs with their mode, channel
// count, decoding and interpolation by index: the value's own specs or the flat copy of its
// list, and its state (value, strobe and rotation) in the value or in that copy.
template <class State, class Specs>
void decodeValue(State& v, const Specs& specs, const DmxView& dmx, double now) {
  const int count = specs.count();
  // Gives the output of the first spec of that mode whose ranges apply. has() lets the flat copy
  // skip the scan for modes it lacks.
  auto firstApplying = [&](int mode, double& result) {
    if (specs.has(mode))
      for (int i = 0; i < count; ++i)
        if (specs.mode(i) == mode && specs.evaluate(i, dmx, result)) return true;
    result = 0;
    return false;
  };
  double strobeRate = 0, rate = 0;
  bool strobeActive = firstApplying(ModeStrobe, strobeRate);
  bool speedActive = firstApplying(ModeSpeed, rate);
  // A pulse spec is consulted only when no speed spec applies, so speed takes priority.
  bool pulseActive = !speedActive && firstApplying(ModePulse, rate);

  v.value = 0;
  // posSpec keeps the last ModeValue spec tried, even if none applied, for interpolation and the
  // strobe's open value.
  int posSpec = -1;
  bool posActive = false;
  for (int i = 0; i < count; ++i) {
    if (specs.mode(i) != ModeValue) continue;
    posSpec = i;
    if (specs.evaluate(i, dmx, v.value)) {
      posActive = true;
      break;
    }
  }

  // The strobe start time is set only when the strobe turns on, so the blink cycle counts from
  // that moment.
  if (strobeActive && !v.strobeOn) {
    v.strobeOn = 1;
    v.strobeStart = now;
  } else if (!strobeActive) {
    v.strobeOn = 0;
  }

  // Rotation begins at phase 0, moving forward, at the moment it turns on.
  if (speedActive || pulseActive) {
    if (!v.rotating) {
      v.rotating = 1;
      v.phase = 0;
      v.lastTime = now;
      v.direction = 1;
    }
  } else {
    v.rotating = 0;
  }

  if (v.rotating) {
    double dt = now - v.lastTime;
    v.lastTime = now;
    // Rate is in cycles per minute: rate 30 over dt 0.5 s adds 0.25 to the phase.
    double p = rate * (1.0 / 60) * dt * v.direction + v.phase;
    // A pulse bounces: reaching 1 turns it back just below 1, and reaching 0 turns it forward. A
    // speed phase keeps growing, and only its fraction is used.
    if (pulseActive) {
      if (p >= 1) {
        v.direction = -1;
        p = 0.9999;
      } else if (!(p > 0)) {
        v.direction = 1;
        p = 0;
      }
    }
    v.phase = p;
    // The fraction is brought into [0,1): a phase of -0.25 from a negative rate becomes 0.75 for
    // speed and 0 for pulse.
    double f = p - std::trunc(p);
    if (std::fabs(f) < 0.000001) f = 0;
    if (f < 0) f = pulseActive ? 0 : f + 1;
    if (f >= 1) f = pulseActive ? 0.9999 : f - 1;
    v.value = posSpec >= 0 ? specs.interpolate(posSpec, f) : 0;
  }

  // A strobe rate of 0 forces 0 and a rate of 1 stays open. Otherwise the first half of each cycle
  // is open: at rate 120, 0.3 s in gives t=0.6, which is past half, so the value is 0. Open means
  // the full raw value of the position spec's channels, or 255, and applies only when neither
  // rotation nor a position decode set the value.
  if (v.strobeOn) {
    double open = posSpec >= 0 ? double(fullRawValue(specs.channelCount(posSpec))) : 255.0;
    if (std::fabs(strobeRate) < 0.000001) {
      v.value = 0;
    } else if (std::fabs(strobeRate - 1) < 0.000001) {
      if (!v.rotating && !posActive) v.value = open;
    } else {
      double t = (now - v.strobeStart) * strobeRate / 60;
      double f = t - std::trunc(t);
      if (f > 0.5)
        v.value = 0;
      else if (!v.rotating && !posActive)
        v.value = open;
    }
  }
}

// A value's own specs, for decodeValue.
struct OwnSpecs {
  const std::vector<std::unique_ptr<DmxSpec>>& specs;
  int count() const { return int(specs.size()); }
  // Own specs carry no mode mask, so the scan decides.
  bool has(int /*mode*/) const { return true; }
  int mode(int i) const { return specs[size_t(i)]->mode; }
  int channelCount(int i) const { return specs[size_t(i)]->channelCount; }
  bool evaluate(int i, const DmxView& dmx, double& out) const {
    return specs[size_t(i)]->evaluate(dmx, out);
  }
  double interpolate(int i, double p) const { return specs[size_t(i)]->interpolate(p); }
};

}  // namespace

// State is written straight into the value, unlike ValueList::update, which works on a flat copy.
void Value::update(const DmxView& dmx, double now) {
  if (!dmxEnabled) return;
  decodeValue(*this, OwnSpecs{specs.specs}, dmx, now);
}

void Value::load(Load& in) {
  // Files below version 5000 use the old layout, read by loadOldValues.
  if (list && list->fileVersion < 5000) {
    Value* self = this;
    loadOldValues(in, &self, 1);
    return;
  }
  specs.clearSpecs();
  readSection(in, "Value", {"valueBuffer", "dmxEnabled", "dmxSpec"}, [&](int key) {
    switch (key) {
      case 0:
        readDouble(in, value);
        break;
      case 1:
        readInt(in, dmxEnabled);
        if (list) list->dmxSwitchChanged();
        break;
      case 2: {
        // A spec whose section lacks its mode keeps mode -1; the next one must not land on it.
        DmxSpec* spec = specs.firstOfMode(-1);
        // Either branch leaves a new spec with mode -1, one channel, mask -1, big endian and
        // unsigned, for the section to overwrite.
        if (spec) {
          spec = specs.append();
          spec->beginEdit();
          spec->mode = -1;
          spec->channelCount = 1;
          spec->mask = -1;
          spec->bigEndian = 1;
          spec->isSigned = 0;
          spec->endEdit();
        } else {
          spec = specs.specFor(-1, 1, nullptr, -1, 1, 0);
        }
        spec->load(in);
        break;
      }
    }
  });
}

void Value::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  fprintf(f, "%sValue\n", p);
  fprintf(f, "%s valueBuffer\n", p);
  fprintf(f, "%s  %lf\n", p, fitNumber(value + base));
  fprintf(f, "%s dmxEnabled\n", p);
  fprintf(f, "%s  %d\n", p, dmxEnabled);
  std::string child = prefix + "  ";
  for (int i = 0; i < specs.count(); ++i) {
    fprintf(f, "%s dmxSpec %d\n", p, i);
    specs.at(i)->save(f, child);
  }
}

// Reads one old-layout section shared by up to three values. dmxEntry gives a start channel from
// the list's dmxList, the value line gives raw bytes, and structure tokens 1..7 give n bytes per
// value, m values, byte order, sign, rawRef, valueRef and scale. Each described value gets a
// full-span position spec and its number from its own n bytes: with n=2 big endian, bytes 1 0 2 0
// give raws 256 and 512.
void loadOldValues(Load& in, Value* const* values, int valueCount) {
  if (valueCount < 1) return;
  if (valueCount > 3) valueCount = 3;
  ValueList* list = values[0]->list;
  int loadingBase = list ? list->loadingDmxBase : 0;
  bool haveEntry = false;
  int start = 0;
  std::vector<int> bytes;
  bool haveStructure = false;
  int n = 1, m = 1, be = 1, sign = 0, rawRef = 0, valueRef = 0;
  double scale = 1.0;

  readSection(in, "Value", {"dmxEntry", "value", "structure", "dmxBytes", "valueMask"},
              [&](int key) {
                switch (key) {
                  case 0: {
                    int index = -1;
                    if (readInt(in, index) && list && list->dmxList && index >= 0 &&
                        index < int(list->dmxList->size())) {
                      haveEntry = true;
                      start = (*list->dmxList)[size_t(index)].startChan;
                    }
                    break;
                  }
                  case 1:
                    if (in.nextLine()) {
                      bytes.assign(size_t(in.tokenCount()), 0);
                      for (int i = 0; i < in.tokenCount(); ++i) in.intAt(i, bytes[size_t(i)]);
                    }
                    break;
                  case 2:
                    if (in.nextLine() && in.intAt(1, n) && in.intAt(2, m) && in.intAt(3, be) &&
                        in.intAt(4, sign) && in.intAt(5, rawRef) && in.intAt(6, valueRef) &&
                        in.doubleAt(7, scale))
                      haveStructure = true;
                    break;
                  default:
                    skipValueLine(in);
                    break;
                }
              });

  n = clampCount(n);
  // A single value always counts as described; otherwise m is clamped to 0..valueCount.
  int described = valueCount == 1 ? 1 : (m < 0 ? 0 : (m > valueCount ? valueCount : m));
  if (haveStructure) {
    DmxSpec spec;
    spec.mode = ModeValue;
    spec.setLayout(n, be, sign);
    spec.ranges.emplace_back(0, int(fullRawValue(n)), scale, valueRef - rawRef * scale);
    for (int k = 0; k < described; ++k) {
      Value* v = values[k];
      v->copySpecToPosition(spec);
      size_t first = size_t(k) * size_t(n);
      // With too few bytes, the value keeps its current number.
      if (bytes.size() >= first + size_t(n)) {
        uint32_t raw = assemble(n, be, sign, [&](int i) { return uint8_t(bytes[first + i]); });
        v->value = double(int32_t(raw)) * scale + (valueRef - rawRef * scale);
      }
    }
  }
  if (haveEntry) {
    // Value k goes to channel start + k*stride, stored as an offset against the loading base so
    // rebase puts it there. Example: start 40, n=2, base 0 gives offsets 40 and 42. Without a
    // structure line, every value is placed one channel apart.
    int count = haveStructure ? described : valueCount;
    int stride = haveStructure ? n : 1;
    for (int k = 0; k < count; ++k) {
      DmxSpec* s = values[k]->positionSpec();
      s->specBase = loadingBase;
      s->specOffset = k * stride + start - loadingBase;
      s->rebase();
      values[k]->dmxEnabled = 1;
      if (values[k]->list) values[k]->list->dmxSwitchChanged();
    }
  }
}

// ---------------------------------------------------------------- ValueList

struct ValueList::Block {
  // Raw storage for 64 Values built in place, so a Value's address stays fixed as the list grows.
  // The destructor destroys only the slots that were constructed.
  static constexpr int kValues = 64;
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    for (int i = 0; i < used; ++i) at(i)->~Value();
  }
  Value* at(int i) {
    return std::launder(reinterpret_cast<Value*>(storage + size_t(i) * sizeof(Value)));
  }
  Value* make() {
    Value* v = new (storage + size_t(used) * sizeof(Value)) Value();
    ++used;
    return v;
  }
  bool full() const { return used == kValues; }

  alignas(Value) unsigned char storage[kValues * sizeof(Value)];
  int used = 0;
};

ValueList::ValueList() {}
ValueList::~ValueList() = default;

// A new block is added only when the last one is full. removeValue only unlinks a value, so a
// removed Value stays built in its block until the list is destroyed.
Value* ValueList::newValue() {
  if (values.empty()) now = 0;
  if (blocks.empty() || blocks.back()->full()) blocks.push_back(std::make_unique<Block>());
  Value* v = blocks.back()->make();
  v->list = this;
  values.append(v);
  orderStale = true;
  if (observer) observer->valueAdded(*v);
  return v;
}

void ValueList::removeValue(Value* v) {
  if (!v || !LinkedList<Value, &Value::links>::contains(v)) return;
  values.remove(v);
  orderStale = true;
  if (observer) observer->valueRemoved(*v);
}

namespace {

// The flat copy of one value's specs, for decodeValue.
template <class FlatSpec, class FlatRange>
struct FlatSpecs {
  const FlatSpec* specs;
  int n;
  uint32_t modes;
  const FlatRange* ranges;
  int count() const { return n; }
  // The modes mask comes from gatherDmxValues and has bits only for ModeValue..ModePulse.
  bool has(int mode) const { return (modes >> mode) & 1u; }
  int mode(int i) const { return specs[i].mode; }
  int channelCount(int i) const { return specs[i].channelCount; }
  bool evaluate(int i, const DmxView& dmx, double& out) const {
    const FlatSpec& s = specs[i];
    return evaluateRanges(s.channelCount, s.bigEndian, s.isSigned, s.channels,
                          ranges + s.firstRange, s.rangeCount, dmx, out);
  }
  double interpolate(int i, double p) const {
    return interpolateRanges(ranges + specs[i].firstRange, int(specs[i].rangeCount), p);
  }
};

}  // namespace

// The update order is rebuilt only when stale. listedEnabled records the state it was built with,
// which endEdit checks. Then every listed value's specs and ranges are flattened into contiguous
// arrays: each FlatValue points to its first spec and count, each FlatSpec to its ranges, and the
// value's state is copied in for decoding.
void ValueList::gatherDmxValues() {
  if (orderStale) {
    updateOrder.clear();
    for (Value* v : values) {
      v->listedEnabled = v->dmxEnabled;
      if (v->dmxEnabled) updateOrder.push_back(v);
    }
    orderStale = false;
  }
  flatValues.clear();
  flatSpecs.clear();
  flatRanges.clear();
  for (Value* v : updateOrder) {
    FlatValue& flat = flatValues.emplace_back();
    flat = {v,
            uint32_t(flatSpecs.size()),
            uint32_t(v->specs.specs.size()),
            0,
            v->value,
            v->strobeOn,
            v->rotating,
            v->lastTime,
            v->strobeStart,
            v->phase,
            v->direction};
    for (const auto& spec : v->specs.specs) {
      const DmxSpec& d = *spec;
      if (d.mode >= ModeValue && d.mode <= ModePulse) flat.modes |= 1u << d.mode;
      FlatSpec& f = flatSpecs.emplace_back();
      f.mode = d.mode;
      f.channelCount = d.channelCount;
      f.bigEndian = d.bigEndian;
      f.isSigned = d.isSigned;
      memcpy(f.channels, d.channels, sizeof f.channels);
      f.firstRange = uint32_t(flatRanges.size());
      f.rangeCount = uint32_t(d.ranges.size());
      for (const Range& r : d.ranges)
        flatRanges.push_back(
            {r.low, r.high, r.scale, r.offset, r.selectChannel, r.selLow, r.selHigh});
    }
  }
}

bool ValueList::update() {
  if (values.empty()) return false;
  // Time is in seconds, from the set clock or else the steady clock.
  now = double((clock ? *clock : steadyClock()).nowMs()) * 0.001;
  ++generation;
  // Specs change only through their value's edits and loading, which both mark the list.
  if (orderStale || edited) gatherDmxValues();
  const DmxView view = dmxView();
  bool changed = false;
  bool running = false;
  const FlatSpec* specs = flatSpecs.data();
  const FlatRange* ranges = flatRanges.data();
  for (FlatValue& f : flatValues) {
    // The state before decoding, compared afterwards to decide what to write back.
    const FlatValue before = f;
    decodeValue(
        f, FlatSpecs<FlatSpec, FlatRange>{specs + f.firstSpec, int(f.specCount), f.modes, ranges},
        view, now);
    // Bitwise, so that a NaN that stays counts as unchanged and -0 against 0 as a change.
    auto differs = [](const double& a, const double& b) {
      return std::memcmp(&a, &b, sizeof a) != 0;
    };
    const bool newValue = differs(before.value, f.value);
    changed |= newValue;
    running |= (f.rotating | f.strobeOn) != 0;
    if (newValue || before.strobeOn != f.strobeOn || before.rotating != f.rotating ||
        differs(before.lastTime, f.lastTime) || differs(before.strobeStart, f.strobeStart) ||
        differs(before.phase, f.phase) || differs(before.direction, f.direction)) {
      // Only values whose decoded state changed are written back to their Value.
      Value& v = *f.source;
      v.value = f.value;
      v.strobeOn = f.strobeOn;
      v.rotating = f.rotating;
      v.lastTime = f.lastTime;
      v.strobeStart = f.strobeStart;
      v.phase = f.phase;
      v.direction = f.direction;
    }
  }
  // animated keeps updateIfNeeded running while any strobe or rotation moves, and decoded keeps
  // the DMX bytes for its comparison.
  animated = running;
  edited = false;
  decoded.assign(view.data, view.data + view.size);
  decodedValid = true;
  return changed;
}

// Skips the update when nothing that feeds decoding has changed: the same DMX bytes, no edits, no
// order change and no animation.
bool ValueList::updateIfNeeded() {
  if (values.empty()) return false;
  const DmxView view = dmxView();
  const bool same = decodedValid && !orderStale && !animated && !edited &&
                    size_t(view.size) == decoded.size() &&
                    (view.size == 0 || std::memcmp(view.data, decoded.data(), decoded.size()) == 0);
  return same ? false : update();
}

}  // namespace lmv
