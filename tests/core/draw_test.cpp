/*
 * Tests frame drawing and the frame loop by drawing into RecordingCanvas panes and checking the
 * recorded calls. Panes owns four recording canvases, and its layout step sizes a Theatre's pane
 * rectangles to fill them. Each test then calls drawFrame or FrameRunner::tick and looks at
 * segments picked out by colour, text positions or the raw call list. The checks cover the bare
 * box and its legends, single-pane mode, the colours and order of object bodies, when a tick
 * redraws, and that one theatre never draws on another's panes.
 */
#include "geometry/draw.h"
#include "engine/framerunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/theatre.h"
#include "model/viewlist.h"
#include "platform/clock.h"
#include "testing/recordingcanvas.h"
#include "testutil.h"

using namespace lmv;

namespace {

// Always makes four canvases, even when fewer panes are laid out, so tests can check that unused
// panes got no calls. raw holds non-owning Canvas pointers in the same order, because drawFrame
// and FrameRunner take a plain Canvas* array.
struct Panes {
  Panes(int w, int h) {
    for (int i = 0; i < 4; ++i) {
      canvas[i] = std::make_unique<RecordingCanvas>(w, h);
      raw[i] = canvas[i].get();
    }
  }
  // Each laid-out pane fills its canvas with an inclusive rectangle; a 400 x 300 canvas gives {0,
  // 0, 399, 299}. Rectangles past count keep whatever they held.
  void layout(Theatre& t, int count) {
    t.paneCount = count;
    for (int i = 0; i < count; ++i) {
      t.paneRects[i][0] = t.paneRects[i][1] = 0;
      t.paneRects[i][2] = canvas[i]->width() - 1;
      t.paneRects[i][3] = canvas[i]->height() - 1;
    }
  }
  std::unique_ptr<RecordingCanvas> canvas[4];
  Canvas* raw[4];
};

// Twelve white segments are the edges of the theatre box, and the canvases are 400 x 300 with a
// black background.
TEST(Draw, EmptyTheatreDrawsTwelveWhiteEdgesPerPaneAndLegends) {
  Panes panes(400, 300);
  Theatre t;
  panes.layout(t, 4);
  drawFrame(t, panes.raw, 0x000000);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RecordingCanvas& c = *panes.canvas[i];
    // On failure the full call list is printed, so a wrong count can be traced to the call that
    // caused it.
    EXPECT_EQ(c.segments(0xFFFFFF).size(), 12u) << c.describeCalls();
    // Only the box and, in the elevations, the yellow legend.
    EXPECT_EQ(c.segments().size(), c.segments(0xFFFFFF).size() + c.segments(0x00FFFF).size());
  }
  // Pane 1 shows the plan: "w" to the right, "d" downwards from the top-left corner.
  EXPECT_TRUE(panes.canvas[1]->hasSegment({0, 0, 15, 0, 0x00FFFF}));
  EXPECT_TRUE(panes.canvas[1]->hasSegment({0, 0, 0, 15, 0x00FFFF}));
  ASSERT_NE(panes.canvas[1]->findText("w"), nullptr);
  // The plan legend line ends at x 15 and its "w" label starts two pixels further on, at 17.
  EXPECT_EQ(panes.canvas[1]->findText("w")->x1, 17);
  // Side view (pane 2): depth across, height up from the bottom.
  EXPECT_TRUE(panes.canvas[2]->hasSegment({0, 299, 0, 284, 0x00FFFF}));
  // In the side view the legend starts at the bottom row, y 299 (height 300 minus 1), and runs 15
  // pixels up to 284; the "h" label sits above it at y 270.
  ASSERT_NE(panes.canvas[2]->findText("h"), nullptr);
  EXPECT_EQ(panes.canvas[2]->findText("h")->y1, 270);
  // The perspective pane has no legend.
  EXPECT_TRUE(panes.canvas[0]->segments(0x00FFFF).empty());
}

// With paneCount 1, pane 0 still gets its 12 box edges and no legend, and canvases 1 to 3 must
// record no call at all, not even a background fill.
TEST(Draw, SinglePaneModeDrawsOnlyPaneZero) {
  Panes panes(320, 200);
  Theatre t;
  panes.layout(t, 1);
  drawFrame(t, panes.raw, 0x102030);
  EXPECT_EQ(panes.canvas[0]->segments(0xFFFFFF).size(), 12u);
  EXPECT_TRUE(panes.canvas[0]->segments(0x00FFFF).empty());
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(panes.canvas[i]->calls().empty());
}

}  // namespace

#include "model/content.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/truss.h"

namespace {

// Packs a Globals colour triple through colorNumber so it can be compared with the colour stored
// on recorded segments.
int colourOf(const int rgb[3]) {
  return colorNumber(rgb[0], rgb[1], rgb[2]);
}

TEST(Draw, RoleColoursAndSelectedObjectLast) {
  Panes panes(400, 300);
  Theatre t;
  panes.layout(t, 4);
  ObjectList& objects = *t.content->objectList;
  Riser* riser = objects.newRiser();
  riser->setWorldPosition(200, 10, 100);
  riser->setSize(100, 20, 100);
  Truss* truss = objects.newTruss();
  truss->setWorldPosition(600, 150, 250);
  truss->setSize(300, 30, 30);
  Riser* member = objects.newRiser();
  member->setWorldPosition(800, 10, 400);
  member->setSize(50, 20, 50);
  Group* group = objects.newGroup();
  group->addMember(member);
  const Globals& g = *t.globals;

  // Each case chooses what is selected and whether the truss is marked, and gives the colour
  // expected on each of the three bodies.
  struct Case {
    const char* name;
    ObjectEntry* selected;
    bool markTruss;
    int riserColour, trussColour, memberColour;
  } cases[] = {
      {"nothing selected", nullptr, false, colourOf(g.riserColor), colourOf(g.trussColor),
       colourOf(g.riserColor)},
      {"group selected", group, false, colourOf(g.riserColor), colourOf(g.trussColor),
       colourOf(g.selectedGroupColor)},
      {"riser selected, truss marked", riser, true, colourOf(g.selectedObjectColor),
       colourOf(g.selectedObjectColor), colourOf(g.riserColor)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.selectedObject = c.selected;
    truss->marked = c.markTruss ? 1 : 0;
    // Canvases are cleared between cases so the segment indices below count only this case's
    // frame.
    for (auto& canvas : panes.canvas) canvas->reset();
    drawFrame(t, panes.raw, 0);
    for (int pane = 0; pane < 4; ++pane) {
      SCOPED_TRACE(pane);
      std::vector<Segment> all = panes.canvas[pane]->segments();
      // Box (12), then the three bodies of 12 segments each, the selected one last.
      ASSERT_GE(all.size(), 48u);
      // Segments 12 to 47 are the three 12-edge bodies that follow the box, and colourAt reads
      // each body's colour from its first edge.
      std::vector<Segment> bodies(all.begin() + 12, all.begin() + 48);
      auto colourAt = [&](int body) { return bodies[size_t(body) * 12].color; };
      std::vector<int> order;
      std::vector<int> expected;
      // A selected riser is drawn last, so the order becomes truss, member, riser. With the group
      // or nothing selected the bodies stay in creation order, and only the member's colour
      // changes.
      if (c.selected == riser) {
        expected = {c.trussColour, c.memberColour, c.riserColour};
      } else if (c.selected == group) {
        expected = {c.riserColour, c.trussColour, c.memberColour};
      } else {
        expected = {c.riserColour, c.trussColour, c.memberColour};
      }
      for (int b = 0; b < 3; ++b) order.push_back(colourAt(b));
      EXPECT_EQ(order, expected);
    }
  }
}

}  // namespace

namespace {

// The frame loop's change check: after a drawing, a tick draws again exactly when one of the
// things a picture depends on changed, and only once for it.
TEST(FrameRunner, TicksDrawOnlyWhatChanged) {
  Panes panes(200, 150);
  // Is 260 wide against the panes' 200, so swapping it in counts as a change of canvas size.
  RecordingCanvas wider(260, 150);
  ManualClock clock;
  Theatre t;
  panes.layout(t, 4);
  Riser* marked = t.content->objectList->newRiser();
  // Handle 12 matches handles below, so setMarks marks this riser and its outline can later be
  // erased.
  marked->fixtureHandle = 12;
  FrameRunner runner(clock);
  runner.setCanvases(panes.raw);
  int failAt = -1;
  // Wraps every frame step. Returning false for the step equal to failAt skips that step's body
  // and reports a failure; -1 matches no step.
  runner.guard = [&](FrameStep step, const std::function<void()>& body) {
    if (int(step) == failAt) return false;
    body();
    return true;
  };
  const int32_t handles[1] = {12};
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"an edit", [&] { t.globals->setSmoke(50); }},
      {"a pane's view", [&] { t.viewList->setPaneView(0, t.viewList->entry(1)); }},
      {"the pane count", [&] { panes.layout(t, 1); }},
      {"a canvas of another size", [&] { runner.canvases[0] = &wider; }},
      {"a canvas resized", [&] { wider.resize(300, 150); }},
      {"the background", [&] { runner.backgroundColor = 0x102030; }},
      {"the console's selection", [&] { t.content->objectList->setMarks(handles); }},
      {"an invalidation", [&] { runner.invalidate(); }},
      // Dialogs and edits take an outline off before they move it; the panes are the front
      // end's, so the next frame does it.
      {"an outline erased", [&] { marked->eraseOutline(); }},
  };
  ASSERT_TRUE(runner.tick(t, nullptr).drawn);
  // The tick before each change must not draw. This also proves that the previous change caused
  // exactly one redraw.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(runner.tick(t, nullptr).drawn);
    c.apply();
    EXPECT_TRUE(runner.tick(t, nullptr).drawn);
  }
  // A frame whose step failed is no finished picture: the next tick draws it again.
  EXPECT_FALSE(runner.tick(t, nullptr).drawn);
  // Failing the Phases step still reports the frame as drawn. That frame is not taken as finished,
  // so the next tick with no failure draws again, and only then does drawing stop.
  failAt = int(FrameStep::Phases);
  runner.invalidate();
  EXPECT_TRUE(runner.tick(t, nullptr).drawn);
  failAt = -1;
  EXPECT_TRUE(runner.tick(t, nullptr).drawn);
  EXPECT_FALSE(runner.tick(t, nullptr).drawn);
  // Marking the handles already marked is not a change, so no redraw follows and the riser stays
  // marked.
  t.content->objectList->setMarks(handles);  // the same selection again
  EXPECT_FALSE(runner.tick(t, nullptr).drawn);
  EXPECT_EQ(marked->marked, 1);
}

// Two theatres exist at once. Drawing the first must put its riser on its own plan (more segments
// than box plus legend) and leave every canvas of the second untouched.
TEST(Draw, EachTheatreDrawsItsObjectsOnItsOwnPanes) {
  Panes first(400, 300), second(400, 300);
  Theatre a;
  first.layout(a, 4);
  Riser* r = a.content->objectList->newRiser();
  r->setWorldPosition(200, 10, 100);
  r->setSize(100, 20, 100);
  Theatre b;  // built later, and still there while the first one draws
  second.layout(b, 4);
  drawFrame(a, first.raw, 0x000000);
  const RecordingCanvas& plan = *first.canvas[1];
  const size_t box = plan.segments(0xFFFFFF).size() + plan.segments(0x00FFFF).size();
  EXPECT_GT(plan.segments().size(), box) << plan.describeCalls();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(second.canvas[i]->calls().empty()) << i;
}

}  // namespace
