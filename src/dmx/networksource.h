#pragma once
// Network DMX (Art-Net, sACN, USB interfaces behind a daemon) as a source of the DMX step.
// The receiver runs on a thread of its own; the frame step only takes what has arrived and
// never waits. The core sees the interface alone, so it stays free of any network library.
#include <cstdint>
#include <span>
#include <string>

#include "dmx/dmxbuffer.h"

namespace lmv {

class SettingsStore;

inline constexpr int kDmxOptionNetwork = 8;  // "Network DMX" in the offered sources
inline constexpr int kNetworkDefaultFirstUniverse = 1;
inline constexpr int kNetworkDefaultUniverseCount = 8;
inline constexpr int kNetworkMaxUniverses = 64;
inline constexpr int kNetworkMaxFirstUniverse = 65535;

// Which universes of the daemon feed the buffer: daemon universe first + k fills buffer
// universe k, for k below count.
struct NetworkDmxRange {
  int first = kNetworkDefaultFirstUniverse;
  int count = kNetworkDefaultUniverseCount;

  bool operator==(const NetworkDmxRange&) const = default;
  // Channels the DMX buffer needs: 512 per universe, never below the usual 4096.
  int bufferSize() const;
};

// "OlaFirstUniverse" and "OlaUniverseCount" of the Preferences key; missing values keep their
// defaults, values out of range are brought into range (count 1..64, first 0..65535) with a
// warning naming the value.
NetworkDmxRange readNetworkDmxRange(const SettingsStore& store);
NetworkDmxRange clampNetworkDmxRange(long long first, long long count);

// The text after "ola" in a source option: "", ":FIRST" or ":FIRST,COUNT"; what it does not
// give keeps its value in `range`. False (with a message for the user, `range` untouched) for
// anything else; numbers out of range are errors here, not clamped, because a typed command
// deserves to hear about them.
bool parseNetworkDmxRange(const std::string& text, NetworkDmxRange& range, std::string& error);

class NetworkDmxSource {
 public:
  virtual ~NetworkDmxSource() = default;
  // Starts receiving the range (connecting on its own thread); a running source with another
  // range starts again with the new one, the same range changes nothing. Universes start as
  // silence (zeros), except after a stop with the same range: then the last frames stay.
  virtual void start(const NetworkDmxRange& range) = 0;
  // Stops receiving and forgets the link state; the last universes stay available.
  virtual void stop() = 0;
  // Copies the newest complete universes into `out` (universe k at k * 512, at most out.size()
  // bytes) and reports a change of the link state through the log, one message per change.
  // False, leaving `out` as it was, when the receiver held the universes at that moment.
  virtual bool takeLatest(std::span<uint8_t> out) = 0;
  // Whether the receiver reached its daemon at any time since the last start.
  virtual bool hasConnected() const = 0;
};

}  // namespace lmv
