/*
 * Draws polygon outlines in one pane's projection, handing the projected pixels to the canvas as
 * polylines of at most 64 points, and draws the labelled axis legend of plan, side and front
 * views. drawPolygons draws every polygon of a list in one colour.
 */
#include "geometry/draw.h"

#include "geometry/polygonlist.h"
#include "geometry/projection.h"
#include "platform/canvas.h"

namespace lmv {

void drawPolygon(Canvas& canvas, const PolygonEntry& polygon, const PaneProjection& projection,
                 int color) {
  int n = polygon.pointCount();
  if (n <= 0) return;
  canvas.setPenColor(color);
  const Vec2* points = polygon.planePoints();
  // The pixels go to the canvas a run at a time, each run starting where the last one ended.
  constexpr int kRun = 64;
  ScreenPoint run[kRun];
  const ScreenPoint first = projection.toScreenPolygon(points[0]);
  run[0] = first;
  int m = 1;
  auto add = [&](ScreenPoint p) {
    if (m == kRun) {
      canvas.polyline(run, m, false);
      // A full run is flushed and its last point starts the next one, so the line has no gap; 70
      // points draw as one run of points 0..63, then one of points 63..69.
      run[0] = run[m - 1];
      m = 1;
    }
    run[m++] = p;
  };
  for (int i = 1; i < n; ++i) add(projection.toScreenPolygon(points[i]));
  // The return to the first point goes through add as well, so it may start a new run.
  if (polygon.closed) add(first);
  // A single-point polygon still reaches the canvas, as a one-point polyline.
  canvas.polyline(run, m, false);
}

void drawPolygons(Canvas& canvas, const PolygonList& polygons, const PaneProjection& projection,
                  int color) {
  for (int k = 0; k < polygons.count(); ++k) drawPolygon(canvas, polygons[k], projection, color);
}

void drawAxisLegend(Canvas& canvas, char kind, int h) {
  struct Legend {
    char kind;
    int ox, oy, hx, hy;
    const char* label1;
    int l1x, l1y, vx, vy;
    const char* label2;
    int l2x, l2y;
  };
  // y values relative to the top (plan) or to the pane height (side, front).
  const Legend legends[] = {
      {'p', 0, 0, 15, 0, "w", 17, 0, 0, 15, "d", 0, 13},
      {'s', 0, h - 1, 15, h - 1, "d", 17, h - 13, 0, h - 16, "h", 0, h - 30},
      {'f', 0, h - 1, 15, h - 1, "w", 17, h - 14, 0, h - 16, "h", 0, h - 30},
  };
  for (const Legend& l : legends) {
    // A kind that matches no entry draws nothing.
    if (l.kind != kind) continue;
    const int yellow = 0x00FFFF;
    canvas.setPenColor(yellow);
    canvas.setTextColor(yellow);
    canvas.moveTo(l.ox, l.oy);
    canvas.lineTo(l.hx, l.hy);
    canvas.textOut(l.l1x, l.l1y, l.label1);
    canvas.moveTo(l.ox, l.oy);
    canvas.lineTo(l.vx, l.vy);
    canvas.textOut(l.l2x, l.l2y, l.label2);
  }
}

}  // namespace lmv
