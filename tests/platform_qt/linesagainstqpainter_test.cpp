// Our line loop against QPainter's aliased one-pixel lines, which it replaced: the same end
// points, and at most a few differing pixels, each a pixel moved by one across the line.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/qt/qimagecanvas.h"

using namespace lmv;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

struct Case {
  const char* name;
  int x0, y0, x1, y1;
  int maxDiffering;  // pixels lit in one picture and not in the other
};

QImage ours(const Case& c) {
  QImageCanvas canvas(kW, kH);
  canvas.setPenColor(0xFFFFFF);
  canvas.moveTo(c.x0, c.y0);
  canvas.lineTo(c.x1, c.y1);
  return canvas.image();
}

QImage painted(const Case& c) {
  QImage im(kW, kH, QImage::Format_RGB32);
  im.fill(Qt::black);
  QPainter p(&im);
  p.setPen(QPen(Qt::white, 0));
  p.drawLine(c.x0, c.y0, c.x1, c.y1);
  return im;
}

bool on(const QImage& im, int x, int y) {
  return x >= 0 && y >= 0 && x < kW && y < kH && im.pixel(x, y) == 0xFFFFFFFFu;
}

std::string picture(const QImage& a, const QImage& b) {
  std::string out;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      out += on(a, x, y) ? (on(b, x, y) ? '#' : 'o') : on(b, x, y) ? 'q' : '.';
    out += '\n';
  }
  return out;
}

// Differing pixels; each must have a lit neighbour (8-connected) in the other picture.
int compare(const QImage& a, const QImage& b, bool& near) {
  int n = 0;
  near = true;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (on(a, x, y) == on(b, x, y)) continue;
      ++n;
      const QImage& other = on(a, x, y) ? b : a;
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) found = found || on(other, x + dx, y + dy);
      near = near && found;
    }
  return n;
}

TEST(LinesAgainstQPainter, TableOfSegments) {
  const int big = 2000000000;
  // Wholly inside, QPainter and we agree to the pixel (on random segments, all but a rare
  // exact tie). Where a segment crosses a border, QPainter clips it first and steps from the
  // cut in fixed point, so exact ties may fall the other way from there on (a 1:3 slope has one
  // every third row); ours keep the pixels of the whole segment. The bounds are what we
  // measured, per segment.
  const Case cases[] = {
      {"horizontal", 3, 5, 60, 5, 0},
      {"horizontal leftwards", 60, 7, 3, 7, 0},
      {"vertical", 9, 2, 9, 45, 0},
      {"vertical upwards", 11, 45, 11, 2, 0},
      {"diagonal", 2, 2, 40, 40, 0},
      {"diagonal back", 40, 40, 2, 2, 0},
      {"anti-diagonal", 45, 3, 5, 43, 0},
      {"anti-diagonal back", 5, 43, 45, 3, 0},
      {"shallow, octant 1", 2, 10, 61, 30, 0},
      {"shallow, octant 4", 61, 12, 2, 29, 0},
      {"shallow, octant 5", 60, 40, 1, 22, 0},
      {"shallow, octant 8", 1, 40, 62, 21, 0},
      {"steep, octant 2", 10, 1, 25, 46, 0},
      {"steep, octant 3", 30, 1, 13, 46, 0},
      {"steep, octant 6", 31, 46, 18, 2, 0},
      {"steep, octant 7", 5, 46, 19, 0, 0},
      {"long shallow", 1, 2, 56, 13, 0},
      {"single point", 20, 20, 20, 20, 0},
      {"crosses left", -30, 10, 40, 30, 0},
      {"crosses right", 20, 5, 90, 40, 0},
      {"crosses top", 25, -20, 40, 30, 0},
      {"crosses bottom", 10, 30, 30, 80, 0},
      {"crosses two borders", -10, 60, 70, -8, 6},
      {"wholly left", -50, -10, -1, 47, 0},
      {"wholly below", 0, 48, 63, 100, 0},
      {"huge horizontal", -big, 20, big, 20, 0},
      {"huge vertical", 30, big, 30, -big, 0},
      {"huge diagonal", -big, -big, big, big, 0},
      {"huge far outside", big, big, -big, big, 0},
      {"crosses top on ties", 30, -9, 14, 39, 24},
      {"crosses left on ties", -9, 30, 39, 14, 24},
      {"huge shallow", -big, -100, big, 100, 0},
      {"huge steep", -50, big, 80, -big, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage a = ours(c), b = painted(c);
    bool near = false;
    const int differing = compare(a, b, near);
    EXPECT_LE(differing, c.maxDiffering) << "o ours only, q QPainter only\n" << picture(a, b);
    EXPECT_TRUE(near) << picture(a, b);
    for (auto [x, y] : {std::pair{c.x0, c.y0}, std::pair{c.x1, c.y1}})
      if (x >= 0 && y >= 0 && x < kW && y < kH) {
        EXPECT_TRUE(on(a, x, y)) << x << "," << y;
        EXPECT_TRUE(on(b, x, y)) << x << "," << y;
      }
  }
}

TEST(LinesAgainstQPainter, RandomSegmentsInside) {
  // Measured: 0 or 2 differing pixels per segment (one pixel moved on an exact tie).
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1);
  int worst = 0, total = 0;
  for (int k = 0; k < 2000; ++k) {
    const Case c{"random", x(rng), y(rng), x(rng), y(rng), 2};
    const QImage a = ours(c), b = painted(c);
    bool near = false;
    const int differing = compare(a, b, near);
    ASSERT_LE(differing, c.maxDiffering)
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << "\n"
        << picture(a, b);
    ASSERT_TRUE(near);
    worst = std::max(worst, differing);
    total += differing;
  }
  RecordProperty("worst", worst);
  RecordProperty("total", total);
}

}  // namespace
