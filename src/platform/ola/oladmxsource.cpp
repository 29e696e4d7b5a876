#include "platform/ola/oladmxsource.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/ClientWrapper.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstring>

#include "base/runlog.h"

namespace lmv {

namespace {

// How often the client loop looks for a stop request; bounds the time stop() takes.
constexpr unsigned kStopPollMs = 50;

}  // namespace

// Callbacks of one connection, run on the receiver thread.
class OlaConnection {
 public:
  explicit OlaConnection(OlaDmxSource* owner) : owner(owner) {}

  void onDmx(const ola::client::DMXMetadata& metadata, const ola::DmxBuffer& data) {
    owner->store(metadata.universe, data.GetRaw(), data.Size());
  }
  void onRegistered(const ola::client::Result&) {}
  bool checkStop(ola::io::SelectServer* server) {
    if (owner->stopping.load()) server->Terminate();
    return true;
  }

 private:
  OlaDmxSource* owner;
};

OlaDmxSource::OlaDmxSource(std::chrono::milliseconds retryInterval)
    : retryInterval(retryInterval) {}

OlaDmxSource::~OlaDmxSource() {
  stop();
}

void OlaDmxSource::start(const NetworkDmxRange& range) {
  if (running && range == current) return;
  stop();
  {
    // Picked again with the same universes, the last frames stay until new ones arrive.
    std::lock_guard<std::mutex> lock(dataMutex);
    const size_t size = static_cast<size_t>(range.count) * kUniverseSize;
    if (range != current || latest.size() != size) latest.assign(size, 0);
  }
  current = range;
  frames = 0;
  connectedOnce = false;
  stopping = false;
  running = true;
  receiver = std::thread(&OlaDmxSource::run, this, range);
}

void OlaDmxSource::stop() {
  if (!running) return;
  {
    std::lock_guard<std::mutex> lock(controlMutex);
    stopping = true;
  }
  wake.notify_all();
  receiver.join();
  running = false;
  linkState = Link::idle;
  reported = Link::idle;
}

bool OlaDmxSource::takeLatest(std::span<uint8_t> out) {
  const Link now = linkState.load();
  if (now != reported) {
    if (now == Link::connected) logStatus("Network DMX: connected to olad");
    if (now == Link::notRunning) logStatus("Network DMX: olad not running, retrying");
    reported = now;
  }
  std::unique_lock<std::mutex> lock(dataMutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  const size_t n = std::min(out.size(), latest.size());
  if (n > 0) std::memcpy(out.data(), latest.data(), n);
  return true;
}

void OlaDmxSource::store(unsigned universe, const uint8_t* data, unsigned length) {
  const long long k = static_cast<long long>(universe) - current.first;
  if (k < 0 || k >= current.count) return;
  const size_t n = std::min<size_t>(length, kUniverseSize);
  std::lock_guard<std::mutex> lock(dataMutex);
  uint8_t* slot = latest.data() + k * kUniverseSize;
  if (n > 0) std::memcpy(slot, data, n);
  std::memset(slot + n, 0, kUniverseSize - n);
  frames.fetch_add(1);
}

bool OlaDmxSource::waitForRetry() {
  std::unique_lock<std::mutex> lock(controlMutex);
  return !wake.wait_for(lock, retryInterval, [this] { return stopping.load(); });
}

void OlaDmxSource::run(NetworkDmxRange range) {
  // A write to a daemon that just died must give EPIPE here, not end the program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  while (!stopping.load()) {
    OlaConnection connection(this);
    // Without auto-start: we never launch a daemon of our own.
    ola::client::OlaClientWrapper wrapper(false);
    if (!wrapper.Setup()) {
      linkState = Link::notRunning;
      if (!waitForRetry()) break;
      continue;
    }
    ola::io::SelectServer* server = wrapper.GetSelectServer();
    ola::client::OlaClient* client = wrapper.GetClient();
    client->SetDMXCallback(ola::NewCallback(&connection, &OlaConnection::onDmx));
    for (int k = 0; k < range.count; ++k)
      client->RegisterUniverse(static_cast<unsigned>(range.first + k), ola::client::REGISTER,
                               ola::NewSingleCallback(&connection, &OlaConnection::onRegistered));
    server->RegisterRepeatingTimeout(
        kStopPollMs, ola::NewCallback(&connection, &OlaConnection::checkStop, server));
    linkState = Link::connected;
    connectedOnce = true;
    // Returns when olad closes the connection (the wrapper's default close action) or on stop.
    server->Run();
    if (stopping.load()) break;
    linkState = Link::notRunning;
    if (!waitForRetry()) break;
  }
}

}  // namespace lmv
