#pragma once
// Network DMX through the Open Lighting Architecture daemon (olad): a libola client on a
// thread of its own registers the universes of a range and keeps the newest complete frame of
// each. It connects when started and, when olad goes away, retries until it answers again.
// The frame side takes the universes under a lock it only tries. Link state changes are
// reported through the log from the frame side, so log and status bar stay on one thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "dmx/networksource.h"

namespace lmv {

class OlaDmxSource final : public NetworkDmxSource {
 public:
  enum class Link { idle, connected, notRunning };

  explicit OlaDmxSource(std::chrono::milliseconds retryInterval = std::chrono::milliseconds(1000));
  ~OlaDmxSource() override;
  OlaDmxSource(const OlaDmxSource&) = delete;
  OlaDmxSource& operator=(const OlaDmxSource&) = delete;

  void start(const NetworkDmxRange& range) override;
  void stop() override;
  bool takeLatest(std::span<uint8_t> out) override;
  bool hasConnected() const override { return connectedOnce.load(); }

  // For tests and monitors: the receiver's view, without touching the frame side's report.
  Link link() const { return linkState.load(); }
  // Frames of registered universes received since the start.
  uint64_t framesReceived() const { return frames.load(); }
  NetworkDmxRange range() const { return current; }

 private:
  friend class OlaConnection;
  void run(NetworkDmxRange range);
  void store(unsigned universe, const uint8_t* data, unsigned length);
  // Sleeps for the retry interval unless stopped first; false when stopped.
  bool waitForRetry();

  const std::chrono::milliseconds retryInterval;
  NetworkDmxRange current;
  bool running = false;

  std::mutex dataMutex;  // guards latest
  std::vector<uint8_t> latest;

  std::mutex controlMutex;  // guards the wait for the next attempt
  std::condition_variable wake;
  std::atomic<bool> stopping{false};

  std::atomic<Link> linkState{Link::idle};
  std::atomic<uint64_t> frames{0};
  std::atomic<bool> connectedOnce{false};
  Link reported = Link::idle;  // frame side only

  std::thread receiver;
};

}  // namespace lmv
