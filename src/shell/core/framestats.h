#pragma once
// Frame-time statistics of the status bar: the start tick and duration (ms) of the last ten
// drawn frames. The mean is over all ten slots and the rate over the span from the oldest
// start, so both read low until ten frames have been drawn.
#include <cstdint>

namespace lmv {

class FrameStats {
 public:
  // A frame that started at tick t0 and ended at now; updates average() and rate().
  void record(int64_t t0, int64_t now);
  int average() const { return avg; }     // ms, integer mean of the ten durations
  int rate() const { return perSecond; }  // frames per second, 9000 / span
  int index() const { return k; }

 private:
  int64_t start[10] = {};
  int64_t duration[10] = {};
  int k = 0;
  int avg = 0;
  int perSecond = 0;
};

}  // namespace lmv
