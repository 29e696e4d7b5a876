#include "dmx/networksource.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/runlog.h"
#include "platform/settings.h"

namespace lmv {

int NetworkDmxRange::bufferSize() const {
  return std::max(kDefaultDmxSize, kUniverseSize * count);
}

NetworkDmxRange clampNetworkDmxRange(long long first, long long count) {
  NetworkDmxRange range;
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

NetworkDmxRange networkRangeFromText(const std::string& first, const std::string& count,
                                     const NetworkDmxRange& present, std::string& warning) {
  warning.clear();
  long long typed[2] = {present.first, present.count};
  const std::string* texts[2] = {&first, &count};
  for (int i = 0; i < 2; ++i) {
    const char* s = texts[i]->c_str();
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end != s) typed[i] = v;
  }
  const NetworkDmxRange range = clampNetworkDmxRange(typed[0], typed[1]);
  const char* names[2] = {"First universe", "Universe count"};
  const int used[2] = {range.first, range.count};
  // The bounds as the settings reader brings values into range.
  const NetworkDmxRange lowest = clampNetworkDmxRange(LLONG_MIN, LLONG_MIN);
  const NetworkDmxRange highest = clampNetworkDmxRange(LLONG_MAX, LLONG_MAX);
  const int low[2] = {lowest.first, lowest.count}, high[2] = {highest.first, highest.count};
  for (int i = 0; i < 2; ++i) {
    if (typed[i] == used[i]) continue;
    char line[200];
    snprintf(line, sizeof line, "%s %lld is out of range (%d to %d): %d is used", names[i],
             typed[i], low[i], high[i], used[i]);
    warning += warning.empty() ? line : std::string("\n") + line;
  }
  return range;
}

namespace {

// A whole decimal number in [low, high], nothing else.
bool readNumber(const std::string& text, long long low, long long high, long long& out) {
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
  range.first = static_cast<int>(first);
  range.count = static_cast<int>(count);
  return true;
}

}  // namespace lmv
