/*
 * Turns stored settings or a typed source option into the range of daemon universes that feed the
 * DMX buffer. Values from settings are clamped and a warning is logged. Typed text is checked
 * strictly and rejected whole, leaving the range unchanged.
 */
#include "dmx/networksource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/runlog.h"
#include "platform/settings.h"

namespace lmv {

int NetworkDmxRange::bufferSize() const {
  // Example: 10 universes need 5120 channels, while 4 would need only 2048, so the default of 4096
  // is kept.
  return std::max(kDefaultDmxSize, kUniverseSize * count);
}

NetworkDmxRange clampNetworkDmxRange(long long first, long long count) {
  NetworkDmxRange range;
  // Clamping as long long brings any out-of-range value to its limit before it is narrowed to int.
  range.first = static_cast<int>(std::clamp<long long>(first, 0, kNetworkMaxFirstUniverse));
  range.count = static_cast<int>(std::clamp<long long>(count, 1, kNetworkMaxUniverses));
  return range;
}

NetworkDmxRange readNetworkDmxRange(const SettingsStore& store) {
  int first = kNetworkDefaultFirstUniverse;
  int count = kNetworkDefaultUniverseCount;
  SettingsGroup(store, kPreferencesKey)
      .readInt("OlaFirstUniverse", first)
      .readInt("OlaUniverseCount", count);
  const NetworkDmxRange range = clampNetworkDmxRange(first, count);
  // The settings file may have been edited by hand: a value that is not used says so.
  if (range.first != first)
    logWarning("OlaFirstUniverse %d is out of range 0 to %d; %d is used", first,
               kNetworkMaxFirstUniverse, range.first);
  if (range.count != count)
    logWarning("OlaUniverseCount %d is out of range 1 to %d; %d is used", count,
               kNetworkMaxUniverses, range.count);
  return range;
}

namespace {

// A whole decimal number in [low, high], nothing else.
bool readNumber(const std::string& text, long long low, long long high, long long& out) {
  // At most nine digits means strtoll cannot overflow, and allowing digits only means no sign or
  // space gets through.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::strtoll(text.c_str(), nullptr, 10);
  return out >= low && out <= high;
}

}  // namespace

bool parseNetworkDmxRange(const std::string& text, NetworkDmxRange& range, std::string& error) {
  if (text.empty()) return true;
  if (text[0] != ':') {
    error = "expected ola, ola:FIRST or ola:FIRST,COUNT";
    return false;
  }
  const std::string rest = text.substr(1);
  // Without a comma, substr(0, npos) takes the whole rest as the first universe. ":5," leaves an
  // empty count text, which fails.
  const auto comma = rest.find(',');
  long long first = 0;
  if (!readNumber(rest.substr(0, comma), 0, kNetworkMaxFirstUniverse, first)) {
    error = "first universe must be a number from 0 to 65535";
    return false;
  }
  long long count = range.count;
  if (comma != std::string::npos &&
      !readNumber(rest.substr(comma + 1), 1, kNetworkMaxUniverses, count)) {
    error = "universe count must be a number from 1 to 64";
    return false;
  }
  // Both values are assigned only after both numbers pass, so a failure leaves `range` as it was.
  // ":5" keeps the earlier count.
  range.first = static_cast<int>(first);
  range.count = static_cast<int>(count);
  return true;
}

}  // namespace lmv
