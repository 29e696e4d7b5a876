// What the DMX step costs per frame: the shared block of 32 universes read into a rig of
// 1000 patched moving heads with every value updated after it (levels that stay, and levels
// that all move every frame), the tester's 100 rows, and the
// decoding of a full six-universe plain serial frame and of the worst run-length frames (one
// run per byte). allocs/frame counts allocations inside the measured loop (the goal is 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "dmx/dmxwire.h"
#include "engine/dmxsimulator.h"
#include "model/content.h"
#include "model/mhlight.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "platform/clock.h"
#include "platform/sharedblock.h"
#include "values/value.h"

namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

// Not inlined: the compiler would pair an inlined malloc with operator delete and warn.
[[gnu::noinline]] void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

using namespace lmv;

namespace {

struct AllocationCount {
  explicit AllocationCount(benchmark::State& s) : state(s), start(allocations.load()) {}
  ~AllocationCount() {
    state.counters["allocs/frame"] =
        double(allocations.load() - start) / double(state.iterations() ? state.iterations() : 1);
  }
  benchmark::State& state;
  int64_t start;
};

// The bundled library copied to a folder of this process (the fixture index writes a cache).
struct LibraryCopy {
  LibraryCopy() {
    namespace fs = std::filesystem;
    root = fs::temp_directory_path() / ("lmvdmxbench_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* sub : {"Personalities", "Extensions"})
      fs::copy(fs::path(LMV_SOURCE_DIR) / "data" / sub, root / sub, fs::copy_options::recursive);
  }
  ~LibraryCopy() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string folder(const char* sub) const { return (root / sub).string() + "/"; }
  std::filesystem::path root;
};

const LibraryCopy& library() {
  static LibraryCopy copy;
  return copy;
}

// A theatre of patched heads behind a real POSIX block (names with this pid) that a writer
// filled with 32 universes and a few selected handles.
struct SharedRig {
  explicit SharedRig(int heads)
      : names(SharedBlockNames::withSuffix("_bench" + std::to_string(getpid()))) {
    unlinkSharedBlock(names);
    theatre = std::make_unique<Theatre>(0, library().folder("Personalities"),
                                        library().folder("Extensions"));
    theatre->resizeDmxBuffer(32 * kUniverseSize);  // room to patch every head
    ObjectList& objects = *theatre->content->objectList;
    for (int i = 0; i < heads; ++i) {
      MHLight* h = objects.newMHLight();
      h->bindPersonality("Orbit250", false);
      h->fixtureHandle = i;
    }
    std::string error;
    writer = SharedBlockWriter::open(names, size_t(sharedBlockSize(32, 16)), &error);
    std::vector<uint8_t> levels(32 * kUniverseSize);
    std::mt19937 rng(5);
    for (auto& b : levels) b = uint8_t(rng());
    std::vector<int32_t> handles;
    for (int i = 0; i < 16; ++i) handles.push_back(i * 7);
    writeBlock(writer->bytes(), levels, 32, handles);
    DmxPlatform p;
    p.openSharedBlock = [this]() -> std::unique_ptr<SharedBlock> {
      return PosixSharedBlock::open(names, nullptr);
    };
    sim = std::make_unique<DmxSimulator>(std::move(p));
    sim->setTheatre(theatre.get());
    sim->dmxSource = DmxFile;
    sim->stepDmx(0);  // sizes the buffer once
  }
  ~SharedRig() {
    sim.reset();
    writer.reset();
    unlinkSharedBlock(names);
  }
  SharedBlockNames names;
  std::unique_ptr<Theatre> theatre;
  std::unique_ptr<SharedBlockWriter> writer;
  std::unique_ptr<DmxSimulator> sim;
};

void BM_StepSharedBlock(benchmark::State& state) {
  SharedRig rig(int(state.range(0)));
  AllocationCount count(state);
  int64_t tick = 0;
  for (auto _ : state) rig.sim->stepDmx(tick += 40);
  state.counters["channels"] = rig.theatre->dmxBuffer.size();
}
BENCHMARK(BM_StepSharedBlock)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same step when every level moves from frame to frame: the writer puts one of two random
// level sets into the block before each step (its 16 KB copy is measured too), so every
// driven value decodes to another number.
void BM_StepSharedBlockMoving(benchmark::State& state) {
  SharedRig rig(int(state.range(0)));
  std::vector<uint8_t> levels[2];
  std::mt19937 rng(7);
  for (auto& l : levels) {
    l.resize(32 * kUniverseSize);
    for (auto& b : l) b = uint8_t(rng());
  }
  const std::vector<int32_t> handles;
  AllocationCount count(state);
  int64_t tick = 0;
  int flip = 0;
  for (auto _ : state) {
    writeBlock(rig.writer->bytes(), levels[flip ^= 1], 32, handles);
    rig.sim->stepDmx(tick += 40);
  }
}
BENCHMARK(BM_StepSharedBlockMoving)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The two halves of that step: the value update alone, and the block alone (copy and
// selection) with DMX decoding switched off.
void BM_ValueUpdateOnly(benchmark::State& state) {
  SharedRig rig(int(state.range(0)));
  int values = 0, enabled = 0;
  for (Value* v : rig.theatre->valueList.values) {
    ++values;
    enabled += v->dmxEnabled != 0;
  }
  AllocationCount count(state);
  for (auto _ : state) rig.theatre->valueList.update();
  state.counters["values"] = values;
  state.counters["dmxValues"] = enabled;
}
BENCHMARK(BM_ValueUpdateOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BlockOnly(benchmark::State& state) {
  SharedRig rig(int(state.range(0)));
  for (Value* v : rig.theatre->valueList.values) v->disableDmx();
  AllocationCount count(state);
  for (auto _ : state) rig.sim->stepDmx(0);
}
BENCHMARK(BM_BlockOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_StepTester(benchmark::State& state) {
  Theatre theatre;
  DmxPlatform p;
  p.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
  DmxSimulator sim(std::move(p));
  sim.setTheatre(&theatre);
  for (int r = 0; r < kSimulatorRows; ++r)
    sim.simulatorTable[size_t(r)] = {r * 40, r * 40 + 1, 0, 65535, 3};
  sim.dmxSource = DmxSimulate;
  AllocationCount count(state);
  int64_t tick = 0;
  for (auto _ : state) sim.stepDmx(tick += 40);
}
BENCHMARK(BM_StepTester)->Unit(benchmark::kMicrosecond);

void BM_DecodePlainFrame(benchmark::State& state) {
  std::vector<uint8_t> levels(6 * kUniverseSize, 0x5A);
  const std::vector<uint8_t> frame = encodePlainFrame(levels, 6);
  const std::span<const uint8_t> body = std::span(frame).subspan(kHeaderSize);
  DmxBuffer dmx(kDefaultDmxSize);
  AllocationCount count(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(applyDmxBody(body, dmx));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodePlainFrame);

// The most runs a frame can hold: one-byte skips over all 4096 channels, or one-byte data
// runs (two bytes each) over as many channels as fit.
void BM_DecodeRunLengthWorst(benchmark::State& state) {
  std::vector<uint8_t> body{1, 0};
  if (state.range(0) == 0) {
    body.insert(body.end(), kSerialChannels, 0x80);
  } else {
    for (int c = 0; c < (kMaxFrameLength - 4) / 2; ++c) {
      body.push_back(0x00);
      body.push_back(uint8_t(c));
    }
  }
  DmxBuffer dmx(kDefaultDmxSize);
  AllocationCount count(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(applyDmxBody(body, dmx));
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) == 0 ? "4096 one-channel skips" : "2047 one-byte data runs");
}
BENCHMARK(BM_DecodeRunLengthWorst)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
