/*
 * Both readings truncate the same monotonic steady_clock to whole units; steadyClock returns one
 * function-local static, built on first call.
 */
#include "platform/clock.h"

#include <chrono>

namespace lmv {
int64_t SteadyClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::nowUs() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

const Clock& steadyClock() {
  static const SteadyClock steady;
  return steady;
}

}  // namespace lmv
