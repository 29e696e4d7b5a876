/*
 * Compares drawClippedLine with a reference that walks the whole segment along its major axis with
 * lineOffsetAt and keeps only the pixels that fall on the surface, so clipping must light exactly
 * the pixels the unclipped line would. Cases range from small lines to int extremes, long lines,
 * rows drawn in separate bands, simple end-point checks and empty surfaces. The returned count
 * must match the number of pixels lit, and lines drawn reversed must give the same picture.
 */
#include "platform/linerasterizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace lmv;

namespace {

// Any nonzero value works; lit and picture tell drawn pixels from the zero background.
constexpr uint32_t kInk = 0xFFFFFFFFu;

struct Surface {
  Surface(int w, int h) : w(w), h(h), pixels(size_t(w) * size_t(h), 0) {}
  // Pixels lie row after row with no gap, so pixel (x, y) is at y * w + x.
  PixelSurface view() { return {pixels.data(), w, w, h}; }
  int w, h;
  std::vector<uint32_t> pixels;
};

// The pixels of the whole segment that lie on the surface, found column by column (or row by
// row) from the line's definition, without clipping.
Surface reference(int w, int h, int x0, int y0, int x1, int y1) {
  Surface s(w, h);
  // 64-bit differences: for the int extremes dx is 4294967295, which does not fit in int.
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  // A 45-degree line, where dx equals dy, is treated as x-major.
  const bool xMajor = dx >= dy;
  // Walking always starts from the lower major coordinate, so the reference is the same whichever
  // end is given first.
  if (xMajor ? x1 < x0 : y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t steps = xMajor ? dx : dy;
  const int64_t rise = xMajor ? int64_t(y1) - y0 : int64_t(x1) - x0;
  const int majorSize = xMajor ? w : h;
  // Only the surface's own columns or rows are visited, so even a line four billion steps long
  // costs at most w or h steps.
  for (int m = 0; m < majorSize; ++m) {
    const int64_t i = m - int64_t(xMajor ? x0 : y0);
    // A column with i below 0 or past steps is beyond an end of the segment.
    if (i < 0 || i > steps) continue;
    // The minor-axis position at step i comes from lineOffsetAt, whose rounding the rasterizer has
    // to match.
    const int64_t other = int64_t(xMajor ? y0 : x0) + lineOffsetAt(steps, rise, i);
    const int64_t x = xMajor ? m : other, y = xMajor ? other : m;
    if (x >= 0 && x < w && y >= 0 && y < h) s.pixels[size_t(y) * size_t(w) + size_t(x)] = kInk;
  }
  return s;
}

std::string picture(const Surface& s) {
  std::string out;
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) out += s.pixels[size_t(y) * size_t(s.w) + size_t(x)] ? '#' : '.';
    out += '\n';
  }
  return out;
}

int64_t lit(const Surface& s) {
  int64_t n = 0;
  for (uint32_t p : s.pixels) n += p != 0;
  return n;
}

TEST(LineRasterizer, ClippingDrawsExactlyTheVisiblePixelsOfTheWholeSegment) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
  };
  // Large enough that the differences between coordinates leave the int range, while every
  // coordinate stays an int.
  const int big = 2000000000;
  std::vector<Case> cases = {
      {"inside shallow", 2, 3, 30, 9},
      {"crosses left", -17, 4, 20, 15},
      {"crosses right", 10, 2, 45, 19},
      {"crosses top steep", 12, -30, 20, 10},
      {"crosses bottom steep", 5, 8, 14, 60},
      {"corner to corner through", -10, -7, 50, 30},
      {"huge horizontal", -big, 7, big, 7},
      {"huge vertical", 9, big, 9, -big},
      {"huge diagonal", -big, -big, big, big},
      {"huge anti-diagonal", big, -big, -big, big},
      {"huge shallow", -big, -3, big, 20},
      {"huge steep", -5, -big, 30, big},
      {"int extremes", -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647},
      {"huge far outside", big, big, big - 5, big - 100},
      {"passes the corner outside", -20, 10, 10, -20},
      {"one end far, steep", 15, 12, 16, big},
  };
  // A fixed seed makes the random cases the same on every run.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> near(-60, 100), far(-big, big);
  for (int k = 0; k < 300; ++k)
    cases.push_back({"random near", near(rng), near(rng), near(rng), near(rng)});
  for (int k = 0; k < 100; ++k)
    cases.push_back({"random far", far(rng), far(rng), near(rng), near(rng)});
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed " : " ") + std::to_string(c.x0) +
                   "," + std::to_string(c.y0) + " " + std::to_string(c.x1) + "," +
                   std::to_string(c.y1));
      Surface s(40, 25);
      const int64_t n = reversed ? drawClippedLine(s.view(), c.x1, c.y1, c.x0, c.y0, kInk)
                                 : drawClippedLine(s.view(), c.x0, c.y0, c.x1, c.y1, kInk);
      const Surface want = reference(40, 25, c.x0, c.y0, c.x1, c.y1);
      ASSERT_EQ(s.pixels, want.pixels) << "drawn\n" << picture(s) << "wanted\n" << picture(want);
      // The count is the pixels actually lit, not the length of the segment.
      EXPECT_EQ(n, lit(want));
    }
  }
}

TEST(LineRasterizer, LongLinesThroughAWideSurfaceStayExact) {
  // Visible runs of many pixels of lines whose steps reach millions: the short-line stepping
  // holds only while (pixels x twice the steps) stays below 2^32, the exact one beyond.
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> span(1 << 16, 1 << 23), rise(-60, 60), shift(-50, 1250);
  for (int k = 0; k < 400; ++k) {
    const int half = span(rng);
    const int x0 = shift(rng) - half, x1 = shift(rng) + half;
    const int y0 = 20 - rise(rng), y1 = 20 + rise(rng);
    for (bool steep : {false, true}) {
      SCOPED_TRACE(std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," +
                   std::to_string(y1) + (steep ? " steep" : ""));
      // The steep case swaps coordinates and surface sides, so the same line is checked with y as
      // the major axis.
      const int w = steep ? 40 : 1200, h = steep ? 1200 : 40;
      Surface s(w, h);
      if (steep) {
        drawClippedLine(s.view(), y0, x0, y1, x1, kInk);
        ASSERT_EQ(s.pixels, reference(w, h, y0, x0, y1, x1).pixels);
      } else {
        drawClippedLine(s.view(), x0, y0, x1, y1, kInk);
        ASSERT_EQ(s.pixels, reference(w, h, x0, y0, x1, y1).pixels);
      }
    }
  }
}

TEST(LineRasterizer, BandsDrawnApartMakeTheWholePicture) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> near(-60, 100), far(-2000000000, 2000000000);
  for (int k = 0; k < 400; ++k) {
    const bool huge = k % 4 == 0;
    const int x0 = huge ? far(rng) : near(rng), y0 = near(rng), x1 = near(rng),
              y1 = huge ? far(rng) : near(rng);
    SCOPED_TRACE(std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," +
                 std::to_string(y1));
    Surface whole(40, 25), banded(40, 25);
    const int64_t n = drawClippedLine(whole.view(), x0, y0, x1, y1, kInk);
    int64_t sum = 0;
    // The bands cover rows 0 to 24 without overlap; one starts above the surface, one is empty at
    // 8..8, one ends past the bottom, so together they must draw the same pixels and count the
    // same total.
    for (auto [begin, end] : {std::pair{-5, 7}, std::pair{7, 8}, std::pair{8, 8}, std::pair{8, 19},
                              std::pair{19, 40}}) {
      PixelSurface band = banded.view();
      band.rowBegin = begin;
      band.rowEnd = end;
      sum += drawClippedLine(band, x0, y0, x1, y1, kInk);
    }
    ASSERT_EQ(banded.pixels, whole.pixels) << picture(banded) << "\n" << picture(whole);
    EXPECT_EQ(sum, n);
  }
}

TEST(LineRasterizer, EndsAndCountsOfSimpleSegments) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    int64_t pixels;
  } cases[] = {
      {"single point", 3, 4, 3, 4, 1},  {"point outside", -1, 4, -1, 4, 0},
      {"horizontal", 0, 2, 9, 2, 10},   {"vertical, upwards", 5, 9, 5, 0, 10},
      {"diagonal", 0, 0, 9, 9, 10},     {"anti-diagonal", 9, 0, 0, 9, 10},
      {"wholly left", -9, 0, -1, 9, 0}, {"wholly below", 0, 10, 9, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(10, 10);
    EXPECT_EQ(drawClippedLine(s.view(), c.x0, c.y0, c.x1, c.y1, kInk), c.pixels);
    EXPECT_EQ(lit(s), c.pixels) << picture(s);
    if (c.pixels > 0) {
      // The index is valid here because every case with pixels has both ends on the 10 by 10
      // surface.
      EXPECT_EQ(s.pixels[size_t(c.y0 * 10 + c.x0)], kInk);
      EXPECT_EQ(s.pixels[size_t(c.y1 * 10 + c.x1)], kInk);
    }
  }
}

TEST(LineRasterizer, NothingOnAnEmptySurface) {
  uint32_t pixel = 0;
  // A surface of zero size and a null pixel pointer both draw nothing and return 0.
  EXPECT_EQ(drawClippedLine({&pixel, 0, 0, 0}, 0, 0, 5, 5, kInk), 0);
  EXPECT_EQ(drawClippedLine({nullptr, 4, 4, 4}, 0, 0, 3, 3, kInk), 0);
  EXPECT_EQ(pixel, 0u);
}

}  // namespace
