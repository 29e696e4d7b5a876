/*
 * Draws a theatre onto pane canvases: for each pane, the walls' polygons in white under that
 * pane's projection, then the object list's and the edit session's drawing. The by-pane variant
 * does the same one pane at a time, under a single placement frame.
 */
#include "render/drawphase.h"

#include "geometry/draw.h"
#include "geometry/represent.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/viewlist.h"
#include "model/walls.h"

namespace lmv {

void drawTheatre(Theatre& t, const PaneCanvases& panes) {
  const int white = 0xFFFFFF;
  for (int pane = 0; pane < panes.count; ++pane) {
    Canvas* canvas = panes.at(pane);
    Represent* box = t.walls->representation(pane);
    if (!canvas || !box) continue;
    drawPolygons(*canvas, box->polygons, t.viewList->projection(pane), white);
  }
  t.content->objectList->drawPhase(panes);
  t.content->edit->drawRubberBox(panes);
}

void drawTheatreByPane(Theatre& t, const PaneCanvases& panes,
                       const std::function<void(int pane)>& paneDone) {
  // One placement for every pane, as a single drawing has.
  ObjectList::PlacementFrame frame(*t.content->objectList);
  for (int pane = 0; pane < panes.count; ++pane) {
    PaneCanvases one;
    one.count = panes.count;
    // Only this pane's canvas is set; count stays that of all panes.
    one.canvas[pane] = panes.at(pane);
    if (one.canvas[pane]) drawTheatre(t, one);
    // Runs for every pane, whether or not it has a canvas.
    paneDone(pane);
  }
}

}  // namespace lmv
