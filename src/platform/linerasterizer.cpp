#include "platform/linerasterizer.h"

#include <utility>

namespace lmv {
namespace {

using Wide = __int128;

template <class T>
T floorDiv(T a, T b) {  // b > 0
  T q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

template <class T>
T ceilDiv(T a, T b) {  // b > 0
  return -floorDiv(-a, b);
}

// The offset of step i as floor((a * i + b) / d), with 0 <= a <= d. Rising lines round ties
// down (floor((2i + 1) m - 1) / 2n)), falling lines up (ceil(m i / n)): both keep a tie on
// the upper pixel of the screen.
struct Stepper {
  int64_t a = 0;
  int64_t b = 0;
  int64_t d = 1;
};

Stepper stepperFor(int64_t steps, int64_t rise) {
  if (rise == 0 || steps == 0) return {0, 0, 1};
  if (rise > 0) return {2 * rise, rise - 1, 2 * steps};
  return {-rise, steps - 1, steps};
}

// The visible steps first..last of a line and the offset and remainder at first; false when
// none is visible. T holds the products of the clipping: 64 bits while every coordinate lies
// within 2^29, 128 beyond. `reach` is the offset of the last step, |rise|: the offsets grow
// from 0 to it, so a border beyond it cuts nothing, and most segments of a frame need no
// division here at all.
template <class T>
bool visibleSteps(const Stepper& s, int64_t steps, int64_t reach, int64_t lo, int64_t hi,
                  int64_t& first, int64_t& last, int64_t& off, int64_t& r) {
  if (hi < 0) return false;
  if (s.a == 0) {
    if (lo > 0) return false;
  } else {
    if (lo > 0) {
      const T i = ceilDiv<T>(T(s.d) * lo - s.b, s.a);
      if (i > first) first = i > steps ? steps + 1 : int64_t(i);
    }
    if (hi < reach) {
      const T i = floorDiv<T>(T(s.d) * (hi + 1) - s.b - 1, s.a);
      if (i < last) last = int64_t(i);
    }
  }
  if (first > last) return false;
  if (first == 0) {
    // 0 <= b < d for every stepper.
    off = 0;
    r = s.b;
    return true;
  }
  const T num = T(s.a) * first + s.b;
  off = int64_t(floorDiv<T>(num, s.d));
  r = int64_t(num - T(off) * s.d);
  return true;
}

bool small(int v) {
  return v > -(1 << 29) && v < (1 << 29);
}

// The fixed-point loops, one per direction, four pixels a round: every pixel is a shift, an
// index and a store, and the four do not wait for each other. The offset's whole part is the
// row (along a row) or the column (down a column).
template <int Sign>
void stepAlongRows(uint32_t* p, int64_t count, uint64_t at, uint64_t slope, ptrdiff_t stride,
                   uint32_t pixel) {
  const ptrdiff_t down = Sign * stride;
  int64_t k = 0;
  for (; k + 4 <= count; k += 4, at += 4 * slope) {
    p[k + ptrdiff_t(at >> 32) * down] = pixel;
    p[k + 1 + ptrdiff_t((at + slope) >> 32) * down] = pixel;
    p[k + 2 + ptrdiff_t((at + 2 * slope) >> 32) * down] = pixel;
    p[k + 3 + ptrdiff_t((at + 3 * slope) >> 32) * down] = pixel;
  }
  for (; k < count; ++k, at += slope) p[k + ptrdiff_t(at >> 32) * down] = pixel;
}

template <int Sign>
void stepDownColumns(uint32_t* p, int64_t count, uint64_t at, uint64_t slope, ptrdiff_t stride,
                     uint32_t pixel) {
  int64_t k = 0;
  for (; k + 4 <= count; k += 4, at += 4 * slope, p += 4 * stride) {
    p[Sign * ptrdiff_t(at >> 32)] = pixel;
    p[stride + Sign * ptrdiff_t((at + slope) >> 32)] = pixel;
    p[2 * stride + Sign * ptrdiff_t((at + 2 * slope) >> 32)] = pixel;
    p[3 * stride + Sign * ptrdiff_t((at + 3 * slope) >> 32)] = pixel;
  }
  for (; k < count; ++k, at += slope, p += stride) p[Sign * ptrdiff_t(at >> 32)] = pixel;
}

}  // namespace

int64_t lineOffsetAt(int64_t steps, int64_t rise, int64_t i) {
  const Stepper s = stepperFor(steps, rise);
  const int64_t off = int64_t(floorDiv<Wide>(Wide(s.a) * i + s.b, s.d));
  return rise < 0 ? -off : off;
}

int64_t drawClippedLine(const PixelSurface& surface, int x0, int y0, int x1, int y1,
                        uint32_t pixel) {
  const int w = surface.width;
  // The rows that may be written: top..bottom-1.
  const int top = surface.rowBegin > 0 ? surface.rowBegin : 0;
  const int bottom = surface.rowEnd < surface.height ? surface.rowEnd : surface.height;
  if (w <= 0 || bottom <= top || !surface.bits) return 0;
  // Wholly beyond one border: nothing to do.
  if ((x0 < 0 && x1 < 0) || (y0 < top && y1 < top) || (x0 >= w && x1 >= w) ||
      (y0 >= bottom && y1 >= bottom))
    return 0;
  const int64_t adx = x1 > x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
  const int64_t ady = y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
  const bool xMajor = adx >= ady;
  // Steps run along the longer axis in increasing order; the other axis rises or falls.
  if (xMajor ? x1 < x0 : y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t a0 = xMajor ? x0 : y0;  // major start
  const int64_t b0 = xMajor ? y0 : x0;  // minor start
  const int64_t steps = xMajor ? adx : ady;
  const int64_t rise = xMajor ? int64_t(y1) - y0 : int64_t(x1) - x0;
  // The coordinates each axis may take on the surface: majorLo..majorHi, minorLo..minorHi.
  const int64_t majorLo = xMajor ? 0 : top, majorHi = xMajor ? w - 1 : bottom - 1;
  const int64_t minorLo = xMajor ? top : 0, minorHi = xMajor ? bottom - 1 : w - 1;
  const Stepper s = stepperFor(steps, rise);

  // Steps whose major coordinate lies on the surface.
  int64_t first = a0 < majorLo ? majorLo - a0 : 0;
  int64_t last = majorHi - a0 < steps ? majorHi - a0 : steps;
  // Steps whose minor coordinate lies on the surface: the offset (its magnitude, which only
  // grows) must stay within [lo, hi].
  const int64_t lo = rise >= 0 ? minorLo - b0 : b0 - minorHi;
  const int64_t hi = rise >= 0 ? minorHi - b0 : b0 - minorLo;
  int64_t off = 0, r = 0;
  const int64_t reach = rise >= 0 ? rise : -rise;
  if (first == 0 && last == steps && lo <= 0 && hi >= reach) {
    r = s.b;  // wholly on the surface, as most lines of a frame are: nothing to cut
  } else {
    const bool near = small(x0) && small(y0) && small(x1) && small(y1) && small(w) && small(bottom);
    if (!(near ? visibleSteps<int64_t>(s, steps, reach, lo, hi, first, last, off, r)
               : visibleSteps<Wide>(s, steps, reach, lo, hi, first, last, off, r)))
      return 0;
  }

  // Start of the visible part; from here on every value is bounded by the surface size.
  const int64_t a = a0 + first;
  const int64_t b = rise >= 0 ? b0 + off : b0 - off;
  const int64_t x = xMajor ? a : b, y = xMajor ? b : a;
  const ptrdiff_t stride = surface.stride;
  const ptrdiff_t majorStep = xMajor ? 1 : stride;
  const ptrdiff_t minorStep = (xMajor ? stride : 1) * (rise >= 0 ? 1 : -1);
  uint32_t* p = surface.bits + ptrdiff_t(y) * stride + ptrdiff_t(x);
  const int64_t count = last - first + 1;
  const int64_t da = s.a, d = s.d;
  if ((count < 65536 && d < 65536) ||
      (unsigned __int128)(count)*uint64_t(d) < (uint64_t(1) << 32)) {
    // Short enough for the offsets in 32.32 fixed point, both the start and the slope rounded
    // up: the error stays below 1/d, less than the distance from any offset that is not a
    // whole number to the next whole number, so every pixel is the exact one. The loop then
    // carries nothing but a sum, and the pixels do not wait for each other.
    const uint64_t slope = ((uint64_t(da) << 32) + uint64_t(d) - 1) / uint64_t(d);
    const uint64_t at = ((uint64_t(r) << 32) + uint64_t(d) - 1) / uint64_t(d);
    if (xMajor) {
      if (rise >= 0)
        stepAlongRows<1>(p, count, at, slope, stride, pixel);
      else
        stepAlongRows<-1>(p, count, at, slope, stride, pixel);
    } else {
      if (rise >= 0)
        stepDownColumns<1>(p, count, at, slope, stride, pixel);
      else
        stepDownColumns<-1>(p, count, at, slope, stride, pixel);
    }
    return count;
  }
  // Long lines: the remainder stepped exactly, without branches (the minor steps come
  // irregularly, and a mispredicted jump costs more than the pixel).
  *p = pixel;
  for (int64_t k = 1; k < count; ++k) {
    r += da;
    const bool step = r >= d;
    r -= step ? d : 0;
    p += majorStep + (step ? minorStep : 0);
    *p = pixel;
  }
  return count;
}

}  // namespace lmv
