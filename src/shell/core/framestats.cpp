/*
 * Records frame timings two ways: FrameStats keeps a ten-slot millisecond ring for the status bar,
 * and FrameTimes collects microsecond times until take() summarises and resets them.
 */
#include "shell/core/framestats.h"

#include <algorithm>

namespace lmv {

void FrameStats::record(int64_t t0, int64_t now) {
  start[k] = t0;
  duration[k] = now - t0;
  int64_t sum = 0;
  for (int64_t d : duration) sum += d;
  avg = int(sum / 10);
  // The slot after k holds the oldest start, so the span covers nine intervals; frames every 100
  // ms give 9000 / 900 = 10 per second.
  int64_t span = start[k] - start[(k + 1) % 10];
  perSecond = span > 0 ? int(9000 / span) : 0;
  k = (k + 1) % 10;
}

void FrameTimes::record(int64_t us) {
  if (us < 0) us = 0;
  if (kept.size() < kKept) {
    kept.push_back(us);
  } else {
    kept[next] = us;
    next = (next + 1) % kKept;
  }
  ++frames;
  sum += us;
  most = std::max(most, us);
}

FrameTimeSummary FrameTimes::take() {
  FrameTimeSummary s;
  s.frames = frames;
  if (frames > 0) {
    s.meanUs = sum / frames;
    s.maxUs = most;
    // Nearest rank: the ceil(0.95 n)-th smallest.
    const size_t rank = (kept.size() * 95 + 99) / 100;
    // For 20 kept times the rank is (1900 + 99) / 100 = 19, the 19th smallest; the reordering is
    // harmless because kept is cleared below.
    std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(rank - 1), kept.end());
    s.p95Us = kept[rank - 1];
  }
  kept.clear();
  next = 0;
  frames = 0;
  sum = 0;
  most = 0;
  return s;
}

}  // namespace lmv
