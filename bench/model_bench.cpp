// Costs that grow with the shape of a rig rather than with its size on the screen: world
// placement through deeply nested groups (what a dump or a report asks of every object) and
// tearing down a theatre of many groups.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/content.h"
#include "model/group.h"
#include "model/mhlight.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "report/report.h"

using namespace lmv;

namespace {

ObjectList& objects(Theatre& t) {
  return *t.content->objectList;
}

// levels groups, each holding the next and one riser (or a head); the innermost holds only
// its riser.
void nest(Theatre& t, int levels, bool lights) {
  ObjectList& list = objects(t);
  Group* inner = nullptr;
  for (int i = 0; i < levels; ++i) {
    Group* g = list.newGroup();
    ObjectEntry* member = lights ? static_cast<ObjectEntry*>(list.newMHLight())
                                 : static_cast<ObjectEntry*>(list.newRiser());
    member->setWorldPosition(Vec3{double(i), 10, double(i % 7)});
    g->addMember(member);
    if (inner) g->addMember(inner);
    g->setWorldOrientation(Vec3{0, double(i % 5), 0});
    inner = g;
  }
}

// Every object's world position and orientation, as a dump or a frame asks for them.
void BM_WorldPlacementNested(benchmark::State& state) {
  Theatre t;
  nest(t, int(state.range(0)), false);
  ObjectList& list = objects(t);
  for (auto _ : state) {
    const ObjectList::PlacementFrame frame(list);
    double sum = 0;
    for (int i = 0; i < list.count(); ++i) {
      const ObjectEntry* o = list.at(i);
      sum += o->worldPosition().x + o->worldOrientation().y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * list.count());
}
BENCHMARK(BM_WorldPlacementNested)->Arg(50)->Arg(400)->Arg(3200)->Unit(benchmark::kMillisecond);

// A report of heads at every level of the nesting.
void BM_ExportNestedLights(benchmark::State& state) {
  Theatre t;
  nest(t, int(state.range(0)), true);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lmv_modelbench_" + std::to_string(getpid()) + ".csv"))
                               .string();
  for (auto _ : state) benchmark::DoNotOptimize(exportReport(t, path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ExportNestedLights)->Arg(200)->Arg(3200)->Unit(benchmark::kMillisecond);

// Destroying a theatre of many groups side by side, each with one riser.
void BM_TeardownFlatGroups(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<Theatre>();
    ObjectList& list = objects(*t);
    for (int i = 0; i < state.range(0); ++i) list.newGroup()->addMember(list.newRiser());
    state.ResumeTiming();
    t.reset();
  }
}
BENCHMARK(BM_TeardownFlatGroups)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
