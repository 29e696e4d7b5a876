#pragma once
// One frame, the same for every front end: the DMX step, the change check, each pane cleared
// to the background, the theatre's build, project and fit phases, then the draw phase
// (render/) pane by pane, each pane with its design-mode legend handed to the drawing threads
// (platform/panethreads.h) as soon as it is drawn, so that one pane turns into pixels while
// the next is drawn; all are finished pictures on return. The window, lmvbatch and
// the benchmarks all draw through it; a frame loop runs it on every tick and it draws only
// when something changed.
#include <cstdint>
#include <functional>

namespace lmv {

class Canvas;
class Clock;
class DmxSimulator;
class Theatre;

// The steps of a frame, in order, as a guard sees them.
enum class FrameStep { Dmx, Check, Clear, Phases, Legends, Complete };

// Runs one step; false when it failed (the runner then goes on with the next step, and draws
// again on the next tick).
using FrameGuard = std::function<bool(FrameStep, const std::function<void()>&)>;

struct FrameResult {
  bool drawn = false;
  int64_t startMs = 0;  // the clock before the DMX step
  int64_t startUs = 0;  // the same in microseconds
};

class FrameRunner {
 public:
  explicit FrameRunner(const Clock& clock);

  int backgroundColor = 0;
  // Null: every step runs unguarded.
  FrameGuard guard;
  // The front end's pane surfaces, one per pane (null: that pane has none); a frame draws on
  // the first paneCount of the theatre's. They stay the front end's: the model never sees them.
  Canvas* canvases[4] = {};
  void setCanvases(Canvas* const* four);

  // The next tick draws whatever the change check says (something it cannot see changed).
  void invalidate() { stale = true; }
  // One tick of a frame loop on the theatre's panes (paneCount of the canvases): the DMX
  // step when dmx is given, then a drawing when anything changed since the last one (an edit,
  // a view, a decoded value, a console selection, the panes, the background or the theatre).
  FrameResult tick(Theatre& theatre, DmxSimulator* dmx);
  // Draws the theatre's panes whatever changed.
  void draw(Theatre& theatre);

 private:
  bool step(FrameStep s, const std::function<void()>& body);
  // Takes and clears the theatre's change marks; true when anything asks for a drawing.
  bool takeChanges(Theatre& theatre);

  const Clock& clock;
  bool stale = true;
  // What the last drawing drew on.
  const Theatre* lastTheatre = nullptr;
  int lastBackground = -1;
  int lastPanes = 0;
  const Canvas* lastCanvases[4] = {};
  int lastSizes[4][2] = {};
};

// One drawing of the theatre's panes onto four surfaces through a runner of a steady clock.
void drawFrame(Theatre& theatre, Canvas* const* canvases, int backgroundColor);

}  // namespace lmv
