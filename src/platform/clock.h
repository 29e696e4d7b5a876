#pragma once
// Millisecond tick source. Model code takes a Clock so that tests drive time by hand.
#include <cstdint>

namespace lmv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() const = 0;
  // Finer ticks for measuring frames; by default the milliseconds scaled.
  virtual int64_t nowUs() const { return nowMs() * 1000; }
};

// Monotonic milliseconds since an arbitrary start.
class SteadyClock : public Clock {
 public:
  int64_t nowMs() const override;
  int64_t nowUs() const override;
};

class ManualClock : public Clock {
 public:
  int64_t nowMs() const override { return ms; }
  void set(int64_t t) { ms = t; }
  void advance(int64_t d) { ms += d; }

 private:
  int64_t ms = 0;
};

// A steady clock for whoever is given none (it holds no state, so one serves everybody).
const Clock& steadyClock();

}  // namespace lmv
