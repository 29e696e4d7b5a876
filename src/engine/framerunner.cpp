#include "engine/framerunner.h"

#include <optional>

#include "engine/dmxsimulator.h"
#include "geometry/draw.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/panethreads.h"
#include "render/drawphase.h"

namespace lmv {

FrameRunner::FrameRunner(const Clock& c) : clock(c) {}

void FrameRunner::setCanvases(Canvas* const* four) {
  for (int i = 0; i < 4; ++i) canvases[i] = four ? four[i] : nullptr;
}

bool FrameRunner::step(FrameStep s, const std::function<void()>& body) {
  if (!guard) {
    body();
    return true;
  }
  if (guard(s, body)) return true;
  stale = true;  // a step that failed leaves no finished picture
  return false;
}

bool FrameRunner::takeChanges(Theatre& t) {
  const PaneCanvases panes = PaneCanvases::first(canvases, t.paneCount);
  bool changed =
      stale || &t != lastTheatre || backgroundColor != lastBackground || panes.count != lastPanes;
  for (int i = 0; i < panes.count; ++i) {
    const Canvas* c = panes.at(i);
    if (c != lastCanvases[i] ||
        (c && (c->width() != lastSizes[i][0] || c->height() != lastSizes[i][1])))
      changed = true;
  }
  ViewList& views = *t.viewList;
  ObjectList& objects = *t.content->objectList;
  changed = changed || views.viewsChanged || views.paneViewsChanged || t.isChanged() ||
            objects.isChanged() || t.content->isChanged();
  views.viewsChanged = 0;
  views.paneViewsChanged = 0;
  t.clearChanged();
  objects.clearChanged();
  t.content->clearChanged();
  return changed;
}

FrameResult FrameRunner::tick(Theatre& t, DmxSimulator* dmx) {
  FrameResult result;
  result.startMs = clock.nowMs();
  result.startUs = clock.nowUs();
  bool values = false;
  if (dmx) step(FrameStep::Dmx, [&] { values = dmx->stepDmx(result.startMs); });
  bool changed = true;
  step(FrameStep::Check, [&] { changed = takeChanges(t) || values; });
  if (!changed) return result;
  draw(t);
  result.drawn = true;
  return result;
}

void FrameRunner::draw(Theatre& t) {
  const DrawingCores cores;
  // The canvases travel with the frame; no object looks them up during it.
  const PaneCanvases panes = PaneCanvases::first(canvases, t.paneCount);
  const int n = panes.count;
  // What this drawing draws on, taken first: a failing step below asks for the next one.
  takeChanges(t);
  stale = false;
  lastTheatre = &t;
  lastBackground = backgroundColor;
  lastPanes = n;
  for (int i = 0; i < 4; ++i) {
    const Canvas* c = panes.at(i);
    lastCanvases[i] = c;
    lastSizes[i][0] = c ? c->width() : 0;
    lastSizes[i][1] = c ? c->height() : 0;
  }
  // What the steps share, reached through one reference: a lambda of one capture fits in
  // std::function itself, so a frame allocates nothing.
  struct Frame {
    Theatre& t;
    PaneCanvases panes;
    int background;
    // Each pane goes to the drawing threads as soon as it is drawn, legend and all, and turns
    // into pixels while the next one is drawn. The geometry phases may use the drawing threads
    // themselves, so the completion starts after them.
    std::optional<CanvasCompletion> completion;
    bool handed[4] = {};
  } f{t, panes, backgroundColor, {}, {}};
  step(FrameStep::Clear, [&f] {
    for (int i = 0; i < f.panes.count; ++i) {
      if (Canvas* c = f.panes.at(i)) {
        c->setBrushStyle(BrushStyle::Solid);
        c->setBrushColor(f.background);
        c->setPenColor(f.background);
        c->fillRect(0, 0, c->width(), c->height());
      }
    }
  });
  step(FrameStep::Phases, [this, &f] {
    f.t.buildPhase();
    f.t.projectPhase();
    f.t.fitPhase();
    f.completion.emplace();
    drawTheatreByPane(f.t, f.panes, [this, &f](int pane) {
      Canvas* c = f.panes.at(pane);
      const ViewEntry* view = f.t.viewList->paneView(pane);
      if (f.panes.count == 4 && c && view)
        step(FrameStep::Legends, [c, view] { drawAxisLegend(*c, view->viewType, c->height()); });
      f.completion->add(c, pane == f.panes.count - 1);
      f.handed[pane] = true;
    });
  });
  step(FrameStep::Complete, [&f] {
    if (!f.completion) f.completion.emplace();
    for (int i = 0; i < f.panes.count; ++i)
      if (!f.handed[i]) f.completion->add(f.panes.at(i));  // a drawing that failed part way
    f.completion->finish();
  });
}

void drawFrame(Theatre& theatre, Canvas* const* canvases, int backgroundColor) {
  FrameRunner runner(steadyClock());
  runner.setCanvases(canvases);
  runner.backgroundColor = backgroundColor;
  runner.draw(theatre);
}

}  // namespace lmv
