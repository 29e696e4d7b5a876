// Network DMX: the frame side's take of 8 and 64 universes (idle and while olad streams into
// the receiver), and the time from a sender's SendDmx to the value in the frame's buffer.
// Runs a private olad of its own (as root: as nobody) in a network namespace of its own; without
// that, only the idle take runs.
#include <benchmark/benchmark.h>
#include <ola/DmxBuffer.h>
#include <ola/client/StreamingClient.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/dmxsimulator.h"
#include "model/theatre.h"
#include "platform/ola/oladmxsource.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"
#include "privateolad.h"
#include "testing/memorysharedblock.h"

using namespace lmv;
using namespace std::chrono_literals;

namespace {

// olad runs in a network namespace of its own, so that nothing it sends reaches a real network;
// without one there is no olad.
struct Daemon {
  Daemon() {
    signal(SIGPIPE, SIG_IGN);
    if (!netns.ok()) {
      fprintf(stderr, "no private olad: %s\n", netns.reason().c_str());
      return;
    }
    std::string error;
    up = olad.start(error);
    if (!up) fprintf(stderr, "no private olad: %s\n", error.c_str());
  }
  testing::NetworkNamespace netns;
  testing::PrivateOlad olad;
  bool up = false;
};

Daemon& daemon() {
  static Daemon d;
  return d;
}

std::unique_ptr<ola::client::StreamingClient> sender() {
  ola::client::StreamingClient::Options options;
  options.auto_start = false;
  auto client = std::make_unique<ola::client::StreamingClient>(options);
  if (!client->Setup()) return nullptr;
  return client;
}

bool waitConnected(const OlaDmxSource& source) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (source.link() != OlaDmxSource::Link::connected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The take alone: the receiver waits for data or for its next attempt.
void BM_TakeLatest(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  OlaDmxSource source;
  source.start({1, count});
  std::vector<uint8_t> buffer(NetworkDmxRange{1, count}.bufferSize());
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.takeLatest(buffer));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TakeLatest)->Arg(8)->Arg(64);

// The engine's whole DMX step on the network source (an empty theatre: no values to decode).
void BM_NetworkStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Theatre theatre;
  MemorySettings settings;
  settings.writeInt(kPreferencesKey, "OlaUniverseCount", count);
  DmxPlatform platform;
  platform.settings = &settings;
  platform.openSharedBlock = [] { return std::make_unique<MemorySharedBlock>(8113); };
  platform.newNetworkSource = [] { return std::make_unique<OlaDmxSource>(); };
  DmxSimulator sim(std::move(platform));
  sim.setTheatre(&theatre);
  sim.selectSource(DmxNetwork);
  int64_t tick = 0;
  for (auto _ : state) {
    sim.stepDmx(tick += 100);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NetworkStep)->Arg(8)->Arg(64);

// The take while a sender streams every universe of the range as fast as olad takes it.
void BM_TakeLatestWhileReceiving(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (!daemon().up) {
    state.SkipWithError("no olad");
    return;
  }
  OlaDmxSource source;
  source.start({1, count});
  auto client = sender();
  if (!client || !waitConnected(source)) {
    state.SkipWithError("no connection to olad");
    return;
  }
  std::atomic<bool> done{false};
  std::thread streaming([&] {
    ola::DmxBuffer data;
    data.Blackout();
    uint8_t v = 0;
    while (!done.load()) {
      data.SetChannel(0, ++v);
      for (int k = 0; k < count; ++k) client->SendDmx(1 + k, data);
      std::this_thread::sleep_for(1ms);
    }
  });
  std::vector<uint8_t> buffer(NetworkDmxRange{1, count}.bufferSize());
  int64_t busy = 0;
  for (auto _ : state) {
    if (!source.takeLatest(buffer)) ++busy;
    benchmark::ClobberMemory();
  }
  done = true;
  streaming.join();
  state.counters["busy"] =
      benchmark::Counter(static_cast<double>(busy), benchmark::Counter::kAvgIterations);
  state.counters["frames"] = static_cast<double>(source.framesReceived());
}
BENCHMARK(BM_TakeLatestWhileReceiving)->Arg(8)->Arg(64)->UseRealTime();

// SendDmx to the value in the buffer, with the frame side taking as often as it can.
void BM_SendToBuffer(benchmark::State& state) {
  if (!daemon().up) {
    state.SkipWithError("no olad");
    return;
  }
  OlaDmxSource source;
  source.start({1, 8});
  auto client = sender();
  if (!client || !waitConnected(source)) {
    state.SkipWithError("no connection to olad");
    return;
  }
  std::vector<uint8_t> buffer(4096);
  ola::DmxBuffer data;
  data.Blackout();
  // Registration is asynchronous: wait until a first frame gets through.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  data.SetChannel(0, 1);
  while (buffer[0] != 1) {
    if (std::chrono::steady_clock::now() > deadline) {
      state.SkipWithError("no frame arrived");
      return;
    }
    client->SendDmx(1, data);
    std::this_thread::sleep_for(1ms);
    source.takeLatest(buffer);
  }
  uint8_t v = 1;
  double worst = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    v = v == 255 ? 2 : v + 1;
    data.SetChannel(0, v);
    const auto sent = std::chrono::steady_clock::now();
    client->SendDmx(1, data);
    auto resend = sent + 200ms;
    while (!(source.takeLatest(buffer) && buffer[0] == v)) {
      if (std::chrono::steady_clock::now() > resend) {
        ++lost;
        client->SendDmx(1, data);
        resend += 200ms;
      }
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    worst = std::max(worst, took);
    state.SetIterationTime(took);
  }
  state.counters["worst_ms"] = worst * 1000;
  state.counters["resent"] = static_cast<double>(lost);
}
BENCHMARK(BM_SendToBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
