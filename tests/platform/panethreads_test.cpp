#include "platform/panethreads.h"

#include <gtest/gtest.h>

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
  uint64_t picture = 0;
  std::thread::id completedOn;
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
    for (int v : pending) picture = picture * 31 + uint64_t(v);
    pending.clear();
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

}  // namespace
