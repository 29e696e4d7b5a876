#include "platform/qt/qimagecanvas.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/linerasterizer.h"
#include "platform/panethreads.h"

using namespace lmv;

namespace {

std::string at(const QImage& im, int x, int y) {
  return im.pixelColor(x, y).name().toStdString();
}

// Pixels that differ from black, as a picture, for failure messages.
std::string picture(const QImage& im) {
  std::string out;
  for (int y = 0; y < im.height(); ++y) {
    for (int x = 0; x < im.width(); ++x) out += im.pixelColor(x, y) == Qt::black ? '.' : '#';
    out += '\n';
  }
  return out;
}

// A black picture, and our line loop's view of it, for the pixels a test expects.
QImage blackImage(int w, int h) {
  QImage im(w, h, QImage::Format_RGB32);
  im.fill(Qt::black);
  return im;
}

PixelSurface surfaceOf(QImage& im) {
  return {reinterpret_cast<uint32_t*>(im.bits()), im.bytesPerLine() / 4, im.width(), im.height()};
}

uint32_t pixelOf(int colour) {
  return 0xFF000000u | uint32_t(redOf(colour)) << 16 | uint32_t(greenOf(colour)) << 8 |
         uint32_t(blueOf(colour));
}

int countNotBlack(const QImage& im) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) n += im.pixelColor(x, y) != Qt::black;
  return n;
}

TEST(QImageCanvas, ColourNumbersAreRedInTheLowByte) {
  struct Case {
    int color;
    const char* name;
  } cases[] = {
      {0x0000FF, "#ff0000"},
      {0x00FF00, "#00ff00"},
      {0xFF0000, "#0000ff"},
      {0x00FFFF, "#ffff00"},  // the axis legend's yellow
      {colorNumber(192, 192, 192), "#c0c0c0"},
      {0x7F0102, "#02017f"},
      {0x12FFFFFF, "#ffffff"},  // bits above the three bytes are dropped
  };
  QImageCanvas c(4, 4);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.setPenColor(k.color);
    c.moveTo(1, 1);
    c.lineTo(2, 1);
    EXPECT_EQ(at(c.image(), 1, 1), k.name);
  }
}

TEST(QImageCanvas, LinesIncludeBothEndsAndFollowTheCurrentPosition) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    int pixels;  // exactly this many pixels lit
  } cases[] = {
      {"horizontal", 2, 3, 10, 3, 9}, {"leftwards", 10, 3, 2, 3, 9},
      {"vertical", 4, 1, 4, 12, 12},  {"diagonal", 1, 1, 8, 8, 8},
      {"steep", 12, 12, 5, 15, 8},    {"single point", 6, 6, 6, 6, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QImageCanvas c(20, 20);
    c.setPenColor(0xFF);
    c.moveTo(k.x0, k.y0);
    c.lineTo(k.x1, k.y1);
    EXPECT_EQ(c.penX(), k.x1);
    const QImage& im = c.image();
    EXPECT_EQ(at(im, k.x0, k.y0), "#ff0000") << picture(im);
    EXPECT_EQ(at(im, k.x1, k.y1), "#ff0000") << picture(im);
    EXPECT_EQ(countNotBlack(im), k.pixels) << picture(im);
  }
}

TEST(QImageCanvas, LaterLinesCoverEarlierOnesAcrossPenChanges) {
  // Lines are batched per pen colour; the batches must keep the drawing order.
  QImageCanvas c(10, 10);
  c.setPenColor(0x0000FF);
  c.moveTo(0, 5);
  c.lineTo(9, 5);
  c.setPenColor(0xFF0000);
  c.moveTo(5, 0);
  c.lineTo(5, 9);
  EXPECT_EQ(at(c.image(), 5, 5), "#0000ff");
  c.setPenColor(0x0000FF);
  c.moveTo(0, 5);
  c.lineTo(9, 5);
  c.rectangle(7, 7, 9, 9);  // red pen still pending when the rectangle comes
  EXPECT_EQ(at(c.image(), 5, 5), "#ff0000");
  EXPECT_EQ(at(c.image(), 8, 8), "#ff0000");
}

// The recording keeps lines short (the start left out when it repeats the last line's end
// or start, 16-bit ends, the pen only when it changes); whatever form a line takes, its
// pixels are those of the line as drawn, also across a completion halfway.
TEST(QImageCanvas, RecordedLinesDrawAsGiven) {
  const int w = 64, h = 48;
  QImageCanvas c(w, h);
  QImage want = blackImage(w, h);
  const PixelSurface surface = surfaceOf(want);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> near(-10, 70), far(-100000, 100000), pick(0, 9);
  int x = 0, y = 0, fanX = 0, fanY = 0, pen = 0xFFFFFF;
  c.setPenColor(pen);
  for (int k = 0; k < 4000; ++k) {
    const int kind = pick(rng);
    if (kind == 0) c.setPenColor(pen = int(rng() & 0xFFFFFF));
    int x0 = x, y0 = y;  // an outline goes on
    if (kind <= 3) {     // a new start, which later fans share
      fanX = x0 = kind == 1 ? far(rng) : near(rng);
      fanY = y0 = near(rng);
    } else if (kind <= 6) {
      x0 = fanX;
      y0 = fanY;
    }
    const int x1 = kind == 9 ? far(rng) : near(rng);
    const int y1 = kind == 8 ? far(rng) : near(rng);
    c.moveTo(x0, y0);
    c.lineTo(x1, y1);
    const uint32_t pixel = pixelOf(pen);
    drawClippedLine(surface, x0, y0, x1, y1, pixel);
    x = x1;
    y = y1;
    if (k == 2000) {
      EXPECT_EQ(c.image(), want) << picture(c.image()) << "wanted\n" << picture(want);
    }
  }
  EXPECT_EQ(c.image(), want) << picture(c.image()) << "wanted\n" << picture(want);
}

// Fans and outlines come in one call each. A line that repeats an earlier line of the same
// fan or closed outline (either way round) is written once, as it would only write the same
// pixels again; a line of another call is always drawn, since something else may lie over it
// by then. Open outlines are runs of a longer walk and draw every line.
TEST(QImageCanvas, FansAndOutlinesDrawAsTheirLinesDo) {
  const int w = 64, h = 48;
  QImageCanvas c(w, h);
  QImage want = blackImage(w, h);
  const PixelSurface surface = surfaceOf(want);
  std::mt19937 rng(5);
  // Few distinct points, so that ends repeat within a call and across calls.
  std::uniform_int_distribution<int> coord(-6, 69), count(1, 150), pick(0, 2), pool(0, 11);
  CanvasPoint points[12];
  for (CanvasPoint& p : points) p = {coord(rng), coord(rng)};
  // The pixels each line written once would count, drawn where they are not compared.
  QImage other = blackImage(w, h);
  const PixelSurface scratch = surfaceOf(other);
  int64_t written = 0;
  for (int k = 0; k < 300; ++k) {
    const int pen = int(rng() & 0xFFFFFF);
    const uint32_t pixel = pixelOf(pen);
    c.setPenColor(pen);
    std::vector<CanvasPoint> run(size_t(count(rng)));
    for (CanvasPoint& p : run) p = points[pool(rng)];
    const int n = int(run.size());
    std::set<std::array<int, 4>> seen;
    bool once = true;
    auto draw = [&](CanvasPoint a, CanvasPoint b) {
      drawClippedLine(surface, a.x, a.y, b.x, b.y, pixel);
      std::array<int, 4> key{a.x, a.y, b.x, b.y};
      if (key > std::array<int, 4>{b.x, b.y, a.x, a.y}) key = {b.x, b.y, a.x, a.y};
      if (seen.insert(key).second || !once)
        written += drawClippedLine(scratch, a.x, a.y, b.x, b.y, pixel);
    };
    const CanvasPoint o = points[pool(rng)];
    switch (pick(rng)) {
      case 0:
        c.fan(o.x, o.y, run.data(), n);
        for (const CanvasPoint& p : run) draw(o, p);
        break;
      case 1:
      case 2: {
        const bool closed = pick(rng) != 0;
        once = closed;
        c.polyline(run.data(), n, closed);
        for (int i = 1; i < n; ++i) draw(run[size_t(i - 1)], run[size_t(i)]);
        if (closed) draw(run[size_t(n - 1)], run[0]);
        break;
      }
    }
  }
  EXPECT_EQ(c.image(), want) << picture(c.image()) << "wanted\n" << picture(want);
  EXPECT_EQ(c.linePixels(), written);
}

TEST(QImageCanvas, LinesFarOutsideAreClippedToTheVisiblePart) {
  QImageCanvas c(16, 12);
  c.setPenColor(0xFFFFFF);
  c.moveTo(-1000000000, 4);
  c.lineTo(1000000000, 4);
  c.moveTo(7, -2000000000);
  c.lineTo(7, 2000000000);
  c.moveTo(-50, -50);
  c.lineTo(-10, 30);  // wholly outside
  const QImage& im = c.image();
  for (int x = 0; x < 16; ++x) EXPECT_EQ(at(im, x, 4), "#ffffff") << x;
  for (int y = 0; y < 12; ++y) EXPECT_EQ(at(im, 7, y), "#ffffff") << y;
  EXPECT_EQ(countNotBlack(im), 16 + 12 - 1) << picture(im);
}

TEST(QImageCanvas, RectangleCoversUpToTheFarCornerExcluded) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    BrushStyle brush;
  } cases[] = {
      {"ordered solid", 2, 3, 9, 8, BrushStyle::Solid},
      {"reversed solid", 9, 8, 2, 3, BrushStyle::Solid},
      {"mixed clear", 2, 8, 9, 3, BrushStyle::Clear},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QImageCanvas c(12, 12);
    c.setPenColor(0x00FF00);
    c.setBrushColor(0x0000FF);
    c.setBrushStyle(k.brush);
    c.rectangle(k.x1, k.y1, k.x2, k.y2);
    const QImage& im = c.image();
    const std::string inside = k.brush == BrushStyle::Solid ? "#ff0000" : "#000000";
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        bool in = x >= 2 && x <= 8 && y >= 3 && y <= 7;
        bool edge = in && (x == 2 || x == 8 || y == 3 || y == 7);
        std::string want = edge ? "#00ff00" : in ? inside : "#000000";
        ASSERT_EQ(at(im, x, y), want) << x << "," << y << "\n" << picture(im);
      }
  }
}

TEST(QImageCanvas, DegenerateRectangles) {
  QImageCanvas c(8, 8);
  c.setPenColor(0xFFFFFF);
  c.rectangle(3, 3, 3, 6);  // no width: nothing
  EXPECT_EQ(countNotBlack(c.image()), 0);
  c.rectangle(3, 2, 4, 6);  // one column
  EXPECT_EQ(countNotBlack(c.image()), 4) << picture(c.image());
  c.rectangle(-100, -100, 100, 100);  // the outline lies outside
  EXPECT_EQ(countNotBlack(c.image()), 8 * 8) << "the white brush fills";
}

TEST(QImageCanvas, ClearingAsTheFrameLoopDoes) {
  // Brush and pen in the background colour, solid, rectangle (0, 0, width, height).
  QImageCanvas c(30, 20);
  c.setPenColor(0xFFFFFF);
  c.moveTo(0, 0);
  c.lineTo(29, 19);  // pending when the background comes
  c.setBrushColor(0x402010);
  c.setPenColor(0x402010);
  c.setBrushStyle(BrushStyle::Solid);
  c.rectangle(0, 0, c.width(), c.height());
  const QImage& im = c.image();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(at(im, x, y), "#102040") << x << "," << y;
  c.clear(0x000080);
  EXPECT_EQ(at(c.image(), 29, 19), "#800000");
  EXPECT_EQ(c.brushColor(), 0x402010);
  c.setBrushStyle(BrushStyle::Clear);
  c.fillRect(0, 0, 5, 5);
  EXPECT_EQ(at(c.image(), 0, 0), "#800000") << "a clear brush fills nothing";
  c.setBrushStyle(BrushStyle::Solid);
  c.fillRect(5, 5, 0, 0);
  EXPECT_EQ(at(c.image(), 0, 0), "#102040");
  EXPECT_EQ(at(c.image(), 4, 4), "#102040");
  EXPECT_EQ(at(c.image(), 5, 5), "#800000");
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
Box litBox(const QImage& im) {
  Box b;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (im.pixelColor(x, y) != Qt::black) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
  return b;
}

TEST(QImageCanvas, TextHangsBelowAndRightOfItsPoint) {
  QImageCanvas c(60, 40);
  c.setPenColor(0x0000FF);
  c.setTextColor(0x00FFFF);
  c.moveTo(3, 4);
  c.textOut(17, 13, "dh");
  EXPECT_EQ(c.penX(), 3);
  EXPECT_EQ(c.penY(), 4);
  const QImage& im = c.image();
  Box b = litBox(im);
  ASSERT_GT(b.count, 10) << picture(im);
  EXPECT_GE(b.left, 17);
  EXPECT_LE(b.left, 19);
  EXPECT_GE(b.top, 13);
  EXPECT_LE(b.top, 16);
  EXPECT_LE(b.bottom, 13 + 12) << "an 11-pixel font stays within its cell";
  EXPECT_LE(b.right, 17 + 16);
  // No anti-aliasing: every lit pixel is the text colour.
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x)
      if (im.pixelColor(x, y) != Qt::black) {
        ASSERT_EQ(at(im, x, y), "#ffff00");
      }
}

TEST(QImageCanvas, TextSeenBeforeLooksAsQPainterDrawsIt) {
  // Texts are drawn once and copied afterwards; the copy must be QPainter's picture, also
  // where it leaves the surface and after many other texts pushed it out of the cache.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  font.setStyleStrategy(QFont::NoAntialias);
  const int ascent = QFontMetrics(font).ascent();
  struct Case {
    const char* text;
    int x, y, color;
  } cases[] = {{"w", 17, 0, 0x00FFFF},
               {"Wg|", -3, 30, 0x00FF80},
               {"w", 17, 0, 0x00FFFF},
               {"w", 50, 35, 0xFF00FF},
               {"depth", 40, -5, 0xFFFFFF}};
  QImageCanvas c(60, 40);
  for (int round = 0; round < 3; ++round) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.text);
      c.clear(0x203040);
      c.setTextColor(k.color);
      c.textOut(k.x, k.y, k.text);
      QImage want(60, 40, QImage::Format_RGB32);
      want.fill(toQColor(0x203040));
      {
        QPainter p(&want);
        p.setFont(font);
        p.setPen(QPen(toQColor(k.color), 0));
        p.drawText(k.x, k.y + ascent, QString::fromUtf8(k.text));
      }
      ASSERT_TRUE(c.image() == want) << picture(c.image()) << "\n" << picture(want);
    }
    for (int i = 0; i < 20; ++i) c.textOut(0, 0, std::to_string(i));  // evicts the cache
  }
}

TEST(QImageCanvas, OnePaneCompletedInBandsIsTheSamePicture) {
  // With more threads than panes, a pane is completed in bands of rows side by side.
  auto draw = [](QImageCanvas& c, bool rectangle) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> x(-100, 400), y(-100, 400);
    c.clear(0x101010);
    c.setTextColor(0x00FFFF);
    c.textOut(3, 120, "band");
    for (int i = 0; i < 300; ++i) {
      c.setPenColor(i * 0x010203);
      c.moveTo(x(rng), y(rng));
      c.lineTo(x(rng), y(rng));
    }
    c.textOut(150, 127, "edge");
    if (rectangle) c.rectangle(10, 10, 200, 260);
  };
  const int before = drawThreads();
  for (bool rectangle : {false, true}) {
    SCOPED_TRACE(rectangle ? "with a rectangle" : "lines and text");
    QImage pictures[3];
    for (int threads : {1, 2, 3}) {
      setDrawThreads(threads);
      QImageCanvas c(300, 256);
      draw(c, rectangle);
      Canvas* panes[1] = {&c};
      completeCanvases(panes, 1);
      pictures[threads - 1] = c.image();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_TRUE(pictures[0] == pictures[2]);
  }
  setDrawThreads(before);
}

TEST(QImageCanvas, TextOfAnyBytesIsDrawn) {
  for (std::string s : {std::string("Caf\xc3\xa9"), std::string("Caf\xe9"),
                        std::string("\xff\xfe\x80"), std::string()}) {
    QImageCanvas c(60, 20);
    c.setTextColor(0xFFFFFF);
    c.textOut(2, 2, s);
    EXPECT_EQ(countNotBlack(c.image()) > 0, !s.empty()) << s;
  }
}

TEST(QImageCanvas, EmptyAndResizedSurfaces) {
  QImageCanvas c(0, -5);
  EXPECT_EQ(c.width(), 0);
  EXPECT_EQ(c.height(), 0);
  c.setPenColor(0xFFFFFF);
  c.moveTo(0, 0);
  c.lineTo(5, 5);
  c.rectangle(0, 0, 5, 5);
  c.fillRect(0, 0, 5, 5);
  c.textOut(0, 0, "x");
  c.clear(0xFF);
  EXPECT_TRUE(c.image().isNull());
  c.resize(6, 4);
  EXPECT_EQ(c.image().size(), QSize(6, 4));
  EXPECT_EQ(countNotBlack(c.image()), 0);
  c.moveTo(0, 0);
  c.lineTo(5, 3);
  c.resize(3, 3);  // drops the pending line with the old picture
  EXPECT_EQ(countNotBlack(c.image()), 0);
  EXPECT_EQ(c.penColor(), 0xFFFFFF);
}

TEST(QImageCanvas, NearlyTheImageOfOneBatchedDrawLinesCall) {
  // The benchmark's batched path is only a fair floor if it draws the same pixels: the same
  // but for exact ties after QPainter's own clipping, each a pixel moved by one.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-40, 240);
  std::vector<QLine> lines;
  for (int i = 0; i < 500; ++i) lines.emplace_back(coord(rng), coord(rng), coord(rng), coord(rng));
  QImageCanvas c(200, 200);
  c.setPenColor(0xC0C0C0);
  for (const QLine& l : lines) {
    c.moveTo(l.x1(), l.y1());
    c.lineTo(l.x2(), l.y2());
  }
  QImage batched(200, 200, QImage::Format_RGB32);
  batched.fill(Qt::black);
  {
    QPainter p(&batched);
    p.setPen(QPen(QColor(192, 192, 192), 0));
    p.drawLines(lines.data(), int(lines.size()));
  }
  const QImage& im = c.image();
  auto lit = [](const QImage& i, int x, int y) {
    return x >= 0 && y >= 0 && x < 200 && y < 200 && i.pixel(x, y) != 0xFF000000u;
  };
  int differing = 0, total = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      total += lit(batched, x, y);
      if (lit(im, x, y) == lit(batched, x, y)) continue;
      ++differing;
      const QImage& other = lit(im, x, y) ? batched : im;
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near = near || lit(other, x + dx, y + dy);
      EXPECT_TRUE(near) << x << "," << y;
    }
  // Measured: 144 of 27998 lit pixels (0.5 %).
  EXPECT_LE(differing, total / 100) << differing << " of " << total;
}

}  // namespace
