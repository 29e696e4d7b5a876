#include "platform/panethreads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/canvas.h"

using namespace lmv;

namespace {

// Records which thread completed it and how often; its "picture" is a sum over what was
// drawn, so that a test sees the drawing done before completion returns.
class CountingCanvas : public Canvas {
 public:
  int completions = 0;
  std::atomic<bool> completed{false};  // for a caller waiting while another thread completes
  uint64_t picture = 0;
  std::thread::id completedOn;
  cpu_set_t completedOnCores;  // the completing thread's allowed cores
  std::vector<int> pending;

 protected:
  void drawLine(int x0, int y0, int x1, int y1) override { pending.push_back(x0 + y0 + x1 + y1); }
  void drawRectangle(int, int, int, int) override {}
  void fillRectangle(int, int, int, int) override {}
  void drawText(int, int, std::string_view) override {}
  void clearAll(int) override { pending.clear(); }
  void completeDrawing() override {
    ++completions;
    completedOn = std::this_thread::get_id();
    sched_getaffinity(0, sizeof completedOnCores, &completedOnCores);
    for (int v : pending) picture = picture * 31 + uint64_t(v);
    pending.clear();
    completed.store(true);  // last: what it says is seen with it
  }
};

TEST(PaneThreads, EveryCanvasIsCompletedOnceWhateverTheThreadCount) {
  const int before = drawThreads();
  for (int threads : {1, 2, 3, 4, 16}) {
    SCOPED_TRACE(threads);
    setDrawThreads(threads);
    EXPECT_EQ(drawThreads(), threads);
    for (int frame = 0; frame < 50; ++frame) {
      CountingCanvas canvases[4];
      Canvas* panes[5] = {&canvases[0], &canvases[1], nullptr, &canvases[2], &canvases[3]};
      for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 100; ++i) {
          canvases[p].moveTo(p, i);
          canvases[p].lineTo(i, frame);
        }
      completeCanvases(panes, 5);
      for (int p = 0; p < 4; ++p) {
        // The same picture as one thread makes of the same drawing.
        CountingCanvas alone;
        for (int i = 0; i < 100; ++i) {
          alone.moveTo(p, i);
          alone.lineTo(i, frame);
        }
        alone.complete();
        EXPECT_EQ(canvases[p].completions, 1);
        EXPECT_EQ(canvases[p].picture, alone.picture);
        if (threads == 1) {
          EXPECT_EQ(canvases[p].completedOn, std::this_thread::get_id());
        }
      }
    }
  }
  setDrawThreads(0);
  EXPECT_EQ(drawThreads(), 1);
  setDrawThreads(99);
  EXPECT_EQ(drawThreads(), 16);
  completeCanvases(nullptr, 0);
  setDrawThreads(before);
}

// Restores the thread setting a test changes.
struct ThreadSetting {
  ThreadSetting() : before(drawThreads()) {}
  ~ThreadSetting() { setDrawThreads(before); }
  int before;
};

// Waits, without finishing, until the pool has completed a canvas handed to it.
bool completedByThePool(const CountingCanvas& canvas) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!canvas.completed.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return canvas.completed.load();
}

TEST(PaneThreads, AHandedInCanvasIsCompletedWhileTheCallerGoesOn) {
  ThreadSetting keep;
  setDrawThreads(2);
  CountingCanvas first, second;
  first.moveTo(0, 0);
  first.lineTo(5, 5);
  CanvasCompletion completion;
  completion.add(&first);
  // Nobody but the pool completes it while the caller draws the next pane.
  ASSERT_TRUE(completedByThePool(first));
  EXPECT_NE(first.completedOn, std::this_thread::get_id());
  second.moveTo(1, 1);
  second.lineTo(2, 2);
  completion.add(&second);
  completion.finish();
  EXPECT_EQ(second.completions, 1);
  EXPECT_EQ(second.picture, uint64_t(6));
  completion.finish();  // once only
  EXPECT_EQ(first.completions, 1);
}

TEST(PaneThreads, ForEachRunsEveryPieceOnceAndPassesOnAFailure) {
  ThreadSetting keep;
  for (int threads : {1, 2, 4}) {
    setDrawThreads(threads);
    for (int count : {0, 1, 7, 1000}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " pieces");
      std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
      auto body = [&](int i) {
        runs[size_t(i)].fetch_add(1);
        // Work asked for from inside a piece is done there.
        int inner = 0;
        auto nested = [&](int) { ++inner; };
        forEachOnDrawThreads(3, nested);
        EXPECT_EQ(inner, 3);
      };
      forEachOnDrawThreads(count, body);
      for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    }
    // A failing piece: the caller gets the exception once the others are done.
    std::atomic<int> done{0};
    auto failing = [&](int i) {
      if (i == 5) throw std::runtime_error("piece 5");
      done.fetch_add(1);
    };
    EXPECT_THROW(forEachOnDrawThreads(40, failing), std::runtime_error);
    EXPECT_LT(done.load(), 40);
    // The pool is usable again.
    std::atomic<int> after{0};
    auto count = [&](int) { after.fetch_add(1); };
    forEachOnDrawThreads(40, count);
    EXPECT_EQ(after.load(), 40);
  }
}

cpu_set_t coresOfThisThread() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof cores, &cores);
  return cores;
}

// On a thread of its own, so that no other test sees the cores it sets.
template <class F>
void onOwnThread(F f) {
  std::thread t(f);
  t.join();
}

TEST(PaneThreads, AFrameKeepsItsThreadsOnCoresOfTheirOwn) {
  ThreadSetting keep;
  onOwnThread([] {
    const cpu_set_t all = coresOfThisThread();
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core";
    if (sched_setaffinity(0, sizeof all, &all) != 0) GTEST_SKIP() << "cores cannot be chosen here";
    setDrawThreads(2);
    {
      const DrawingCores cores;
      ASSERT_TRUE(cores.pinned());
      const cpu_set_t mine = coresOfThisThread();
      EXPECT_EQ(CPU_COUNT(&mine), 1);
      EXPECT_TRUE(CPU_ISSET(sched_getcpu(), &mine));
      // A canvas the pool completes while the caller waits: on the helper, on another core.
      CountingCanvas canvas;
      canvas.moveTo(0, 0);
      canvas.lineTo(1, 1);
      CanvasCompletion completion;
      completion.add(&canvas);
      ASSERT_TRUE(completedByThePool(canvas));
      completion.finish();
      EXPECT_EQ(CPU_COUNT(&canvas.completedOnCores), 1);
      cpu_set_t both;
      CPU_AND(&both, &canvas.completedOnCores, &mine);
      EXPECT_EQ(CPU_COUNT(&both), 0);
    }
    cpu_set_t after = coresOfThisThread();
    EXPECT_TRUE(CPU_EQUAL(&after, &all));

    // One thread, or fewer cores than threads: the scheduler's to place, as before.
    setDrawThreads(1);
    EXPECT_FALSE(DrawingCores().pinned());
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    setDrawThreads(2);
    {
      const DrawingCores cores;
      EXPECT_FALSE(cores.pinned());
      after = coresOfThisThread();
      EXPECT_TRUE(CPU_EQUAL(&after, &one));
    }
  });
}

}  // namespace
