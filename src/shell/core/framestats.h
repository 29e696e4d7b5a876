#pragma once
// Frame-time statistics of the status bar: the start tick and duration (ms) of the last ten
// drawn frames. The mean is over all ten slots and the rate over the span from the oldest
// start, so both read low until ten frames have been drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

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

// Frame times in microseconds for measuring from outside (D-Bus): everything since the last
// take(). The percentile is over the latest kKept frames when more were drawn in between.
struct FrameTimeSummary {
  int64_t frames = 0;
  int64_t meanUs = 0;
  int64_t p95Us = 0;  // the smallest time at least 95 % of the frames took no longer than
  int64_t maxUs = 0;
};

class FrameTimes {
 public:
  static constexpr std::size_t kKept = 65536;
  void record(int64_t us);
  // The summary since the last call, which starts a new period.
  FrameTimeSummary take();

 private:
  std::vector<int64_t> kept;  // a ring once full
  std::size_t next = 0;
  int64_t frames = 0;
  int64_t sum = 0;
  int64_t most = 0;
};

}  // namespace lmv
