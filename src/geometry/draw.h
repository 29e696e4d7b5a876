#pragma once
// Wireframe drawing primitives shared by the walls, objects and the frame: polygons in one
// pane's projection, and the design-mode axis legends.
namespace lmv {

class Canvas;
struct PaneProjection;
class PolygonEntry;
class PolygonList;

// The canvases of a frame's panes, as many as the panes shown (at most four), null where a pane
// has none.
struct PaneCanvases {
  Canvas* canvas[4] = {};
  int count = 0;
  Canvas* at(int pane) const { return pane >= 0 && pane < count ? canvas[pane] : nullptr; }
  // The first paneCount (held within 0..4) of a front end's four surfaces.
  static PaneCanvases first(Canvas* const* four, int paneCount) {
    PaneCanvases panes;
    panes.count = paneCount < 0 ? 0 : paneCount > 4 ? 4 : paneCount;
    for (int i = 0; four && i < panes.count; ++i) panes.canvas[i] = four[i];
    return panes;
  }
};

// Pen set, then the outline point by point (closed polygons return to their first point).
void drawPolygon(Canvas& canvas, const PolygonEntry& polygon, const PaneProjection& projection,
                 int color);
void drawPolygons(Canvas& canvas, const PolygonList& polygons, const PaneProjection& projection,
                  int color);

// The two labelled axes for a pane showing a view of the given kind ('p', 's', 'f'; others
// have none), on a pane height pixels high.
void drawAxisLegend(Canvas& canvas, char viewKind, int height);

}  // namespace lmv
