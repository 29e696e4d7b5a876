#pragma once
// One-pixel solid lines written straight into 32-bit pixel memory. A segment is first clipped
// to the surface in the manner of Liang and Barsky, each border cutting the range of the
// line's parameter, but on its integer step index with exact arithmetic, so the pixels drawn
// are exactly the visible pixels of the whole segment: a segment far outside costs nothing,
// and no end point, however large (the whole int range), overflows.
//
// The pixel sequence is that of QPainter's aliased cosmetic lines for segments inside the
// surface: both ends included, the same pixels whichever end comes first; a line steps along
// its longer axis, one pixel per step, and the other axis follows the ideal line, rounding
// ties down on the screen.
#include <cstddef>
#include <cstdint>

namespace lmv {

struct PixelSurface {
  uint32_t* bits = nullptr;
  ptrdiff_t stride = 0;  // in pixels
  int width = 0;
  int height = 0;
  // Only rows rowBegin..rowEnd-1 are written: a band of the surface drawn by itself gets
  // exactly the pixels the whole surface would get there.
  int rowBegin = 0;
  int rowEnd = 2147483647;
};

// Draws the segment with both ends included; returns the number of pixels written.
int64_t drawClippedLine(const PixelSurface& surface, int x0, int y0, int x1, int y1,
                        uint32_t pixel);

// The offset along the shorter axis of step i of a line with `steps` steps along its longer
// axis and `rise` pixels (either sign) along the shorter, as drawClippedLine places it.
int64_t lineOffsetAt(int64_t steps, int64_t rise, int64_t i);

}  // namespace lmv
