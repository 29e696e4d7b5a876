/*
 * Computes the main window's pixel layout. drawingArea chooses the region the views may use, and
 * paneGeometry splits that region into four design panes around the centre button. The remaining
 * functions place the button and keep it clear of the area's edges, both after a drag and after a
 * window resize.
 */
#include "shell/core/panelayout.h"

#include <algorithm>

namespace lmv {

DrawingArea drawingArea(const PixelRect& anchor, int clientWidth, int clientHeight, int statusTop,
                        bool runMode, bool embedded) {
  DrawingArea a;
  // An embedded run view takes the whole client area with no margins.
  if (runMode && embedded) {
    a.left = 0;
    a.top = 0;
    a.right = clientWidth;
    a.bottom = clientHeight;
    return a;
  }
  // Otherwise the area starts 8 pixels right of the anchor and keeps 8-pixel margins on the right
  // and above the status bar or client bottom, whichever is higher.
  a.left = anchor.left + anchor.width + 8;
  a.top = anchor.top;
  a.right = clientWidth - 8;
  a.bottom = std::min(clientHeight, statusTop) - 8;
  return a;
}

PixelRect PaneGeometry::designPane(int i) const {
  PixelRect r;
  r.left = i % 2 == 0 ? leftX : rightX;
  r.width = i % 2 == 0 ? leftWidth : rightWidth;
  r.top = i / 2 == 0 ? topY : bottomY;
  r.height = i / 2 == 0 ? topHeight : bottomHeight;
  return r;
}

PaneGeometry paneGeometry(const DrawingArea& area, const PixelRect& c) {
  PaneGeometry g;
  g.run = {area.left, area.top, area.width(), area.height()};
  g.leftX = area.left;
  // Panes leave 2 pixels before the button and start 3 past it; +1 because area edges are
  // inclusive. With the area 100..699 and the button at 400, 16 wide: left width 298, right from
  // 419, width 281.
  g.leftWidth = c.left - area.left - 2;
  g.rightX = c.left + c.width + 3;
  g.rightWidth = area.right - g.rightX + 1;
  g.topY = area.top;
  g.topHeight = c.top - area.top - 2;
  g.bottomY = c.top + c.height + 3;
  g.bottomHeight = area.bottom - g.bottomY + 1;
  return g;
}

PixelRect centerButtonPosInit(const DrawingArea& area) {
  PixelRect b;
  b.width = kCenterButtonWidth;
  b.height = kCenterButtonHeight;
  // 8 and 11 are half the button's 16 by 22 pixels, so the button's centre lands on the area's
  // centre.
  b.left = area.left + area.width() / 2 - 8;
  b.top = area.top + area.height() / 2 - 11;
  return b;
}

void clampCenterButton(PixelRect& b, const DrawingArea& area) {
  if (b.left < area.left + 80)
    b.left = area.left + 80;
  else if (b.left > area.right - b.width - 80)
    b.left = area.right - b.width - 80;
  if (b.top < area.top + 18)
    b.top = area.top + 18;
  else if (b.top > area.bottom - b.height - 18)
    b.top = area.bottom - b.height - 18;
}

bool clipCenterButtonPosition(PixelRect& b, int x, int y, const DrawingArea& area) {
  if (x >= 0 && x < b.width && y >= 0 && y < b.height) return false;
  // Recentres on the release point: x = 30 on the 16-wide button moves it right by 30 - 8 = 22.
  b.left += x - b.width / 2;
  b.top += y - b.height / 2;
  clampCenterButton(b, area);
  return true;
}

void CenterButtonTracker::resize(PixelRect& b, int windowWidth, int windowHeight,
                                 const DrawingArea& area) {
  // Half the size change keeps the button at the same relative spot; remember must have recorded
  // the size before the first call, or the button moves by half the whole window.
  b.left += (windowWidth - lastWidth) / 2;
  b.top += (windowHeight - lastHeight) / 2;
  remember(windowWidth, windowHeight);
  clampCenterButton(b, area);
}

}  // namespace lmv
