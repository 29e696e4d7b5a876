#pragma once
// Pane layout of the main window in pixels of its client area: the drawing area beside the
// left column, the four design panes around the draggable centre button, and the button's
// placement rules. Plain arithmetic; integer halves truncate toward zero.
namespace lmv {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width - 1; }
  int bottom() const { return top + height - 1; }
};

// Inclusive edges.
struct DrawingArea {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// anchor: the view group in run mode, the palette in design mode. statusTop: top of the
// status bar in client coordinates (or the client height when there is none).
DrawingArea drawingArea(const PixelRect& anchor, int clientWidth, int clientHeight, int statusTop,
                        bool runMode, bool embedded);

struct PaneGeometry {
  PixelRect run;
  int leftX = 0, leftWidth = 0, rightX = 0, rightWidth = 0;
  int topY = 0, topHeight = 0, bottomY = 0, bottomHeight = 0;
  // Design pane i (0..3): left/right column by i % 2, top/bottom row by i / 2.
  PixelRect designPane(int i) const;
};
PaneGeometry paneGeometry(const DrawingArea& area, const PixelRect& centerButton);

constexpr int kCenterButtonWidth = 16;
constexpr int kCenterButtonHeight = 22;

// Placement at start-up: the middle of the area.
PixelRect centerButtonPosInit(const DrawingArea& area);
// Keeps the button 80 pixels from the area's sides and 18 from its top and bottom.
void clampCenterButton(PixelRect& button, const DrawingArea& area);
// A release at (x, y) relative to the button: outside it, the button is centred there and
// clamped (true); inside it nothing happens (false).
bool clipCenterButtonPosition(PixelRect& button, int x, int y, const DrawingArea& area);

// Follows window resizes by half the change of width and height since the last call.
class CenterButtonTracker {
 public:
  void remember(int windowWidth, int windowHeight) {
    lastWidth = windowWidth;
    lastHeight = windowHeight;
  }
  void resize(PixelRect& button, int windowWidth, int windowHeight, const DrawingArea& area);

 private:
  int lastWidth = 0;
  int lastHeight = 0;
};

}  // namespace lmv
