#include "shell/core/framestats.h"

namespace lmv {

void FrameStats::record(int64_t t0, int64_t now) {
  start[k] = t0;
  duration[k] = now - t0;
  int64_t sum = 0;
  for (int64_t d : duration) sum += d;
  avg = int(sum / 10);
  int64_t span = start[k] - start[(k + 1) % 10];
  perSecond = span > 0 ? int(9000 / span) : 0;
  k = (k + 1) % 10;
}

}  // namespace lmv
