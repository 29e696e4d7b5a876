#include "platform/qt/qimagecanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

#include "platform/linerasterizer.h"

namespace lmv {
namespace {

const QFont& textFont() {
  static const QFont font = [] {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
  }();
  return font;
}

// Names in our files may be UTF-8 or a single-byte code page: UTF-8 when it decodes cleanly,
// otherwise one character per byte, so no text is lost or garbled into replacement marks.
QString toQString(std::string_view s) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString out = utf8(QByteArrayView(s.data(), qsizetype(s.size())));
  if (utf8.hasError()) out = QString::fromLatin1(s.data(), qsizetype(s.size()));
  return out;
}

uint32_t toPixel(int color) {
  return 0xFF000000u | uint32_t(redOf(color)) << 16 | uint32_t(greenOf(color)) << 8 |
         uint32_t(blueOf(color));
}

QColor fromPixel(uint32_t pixel) {
  return QColor::fromRgb(QRgb(pixel));
}

}  // namespace

QColor toQColor(int color) {
  return QColor(redOf(color), greenOf(color), blueOf(color));
}

QImageCanvas::QImageCanvas(int width, int height) {
  textFont();  // made on the thread that makes canvases, not on a drawing thread
  resize(width, height);
}

QImageCanvas::~QImageCanvas() {
  if (paint.isActive()) paint.end();
}

namespace {

// The codes of the recording: a whole command, a pen, or a line in one of its forms.
enum Code : uint8_t {
  kWhole,         // a Command's bytes
  kPen,           // the pen of the lines that follow (4 bytes)
  kLine,          // both ends (4 x 4 bytes)
  kLineOn,        // from the end of the line before (2 x 4 bytes)
  kLineFan,       // from the start of the line before (2 x 4 bytes)
  kLineOnShort,   // kLineOn with 16-bit ends
  kLineFanShort,  // kLineFan with 16-bit ends
};

bool fits16(int v) {
  return v >= -32768 && v <= 32767;
}

template <class T>
void put(uint8_t*& p, T v) {
  memcpy(p, &v, sizeof v);
  p += sizeof v;
}

template <class T>
T take(const uint8_t*& p) {
  T v;
  memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

}  // namespace

void QImageCanvas::dropCommands() {
  used_ = 0;
  painterCommands_ = 0;
  penRecorded_ = false;
  lineStart_[0] = lineStart_[1] = lineEnd_[0] = lineEnd_[1] = 0;
  for (CachedText& t : texts_) t.pending = false;
}

uint8_t* QImageCanvas::append(size_t bytes) {
  if (used_ + bytes > commands_.size())
    commands_.resize(std::max({commands_.size() * 2, used_ + bytes, size_t(4096)}));
  uint8_t* p = commands_.data() + used_;
  used_ += bytes;
  return p;
}

// The longest form of a recorded line: its code and both ends in 32 bits.
constexpr size_t kMaxLineBytes = 1 + 4 * sizeof(int32_t);

void QImageCanvas::record(const Command& c) {
  if (c.op != Op::Line) {
    if (c.op == Op::Rectangle || c.op == Op::FillRect) ++painterCommands_;
    uint8_t* p = append(1 + sizeof c);
    put(p, uint8_t(kWhole));
    put(p, c);
    return;
  }
  recordPen(c.pen);
  reserveLines(1);
  putLine(c.x1, c.y1, c.x2, c.y2);
}

void QImageCanvas::recordPen(uint32_t pen) {
  if (penRecorded_ && pen == recordedPen_) return;
  uint8_t* p = append(1 + sizeof pen);
  put(p, uint8_t(kPen));
  put(p, pen);
  recordedPen_ = pen;
  penRecorded_ = true;
}

void QImageCanvas::reserveLines(size_t n) {
  const size_t need = used_ + n * kMaxLineBytes;
  if (need > commands_.size())
    commands_.resize(std::max({commands_.size() * 2, need, size_t(4096)}));
}

inline void QImageCanvas::putLine(int x1, int y1, int x2, int y2) {
  uint8_t* p = commands_.data() + used_;
  const bool on = x1 == lineEnd_[0] && y1 == lineEnd_[1];
  const bool fan = !on && x1 == lineStart_[0] && y1 == lineStart_[1];
  if (on || fan) {
    if (fits16(x2) && fits16(y2)) {
      put(p, uint8_t(on ? kLineOnShort : kLineFanShort));
      put(p, int16_t(x2));
      put(p, int16_t(y2));
    } else {
      put(p, uint8_t(on ? kLineOn : kLineFan));
      put(p, int32_t(x2));
      put(p, int32_t(y2));
    }
  } else {
    put(p, uint8_t(kLine));
    put(p, int32_t(x1));
    put(p, int32_t(y1));
    put(p, int32_t(x2));
    put(p, int32_t(y2));
  }
  used_ = size_t(p - commands_.data());
  lineStart_[0] = x1;
  lineStart_[1] = y1;
  lineEnd_[0] = x2;
  lineEnd_[1] = y2;
}

// Wholly beyond one border: not even recorded.
inline bool QImageCanvas::offSurface(int x0, int y0, int x1, int y1) const {
  const int w = width(), h = height();
  return (x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= w && x1 >= w) || (y0 >= h && y1 >= h);
}

template <class F>
void QImageCanvas::forEachCommand(F&& f) const {
  uint32_t pen = 0;
  int start[2] = {0, 0}, end[2] = {0, 0};
  const uint8_t* p = commands_.data();
  const uint8_t* const stop = p + used_;
  while (p < stop) {
    const uint8_t code = take<uint8_t>(p);
    Command line{Op::Line, false, 0, 0, 0, 0, pen, 0};
    switch (code) {
      case kWhole:
        f(take<Command>(p));
        continue;
      case kPen:
        pen = take<uint32_t>(p);
        continue;
      case kLine:
        line.x1 = take<int32_t>(p);
        line.y1 = take<int32_t>(p);
        line.x2 = take<int32_t>(p);
        line.y2 = take<int32_t>(p);
        break;
      case kLineOn:
      case kLineFan:
      case kLineOnShort:
      case kLineFanShort: {
        const bool on = code == kLineOn || code == kLineOnShort;
        line.x1 = on ? end[0] : start[0];
        line.y1 = on ? end[1] : start[1];
        if (code == kLineOn || code == kLineFan) {
          line.x2 = take<int32_t>(p);
          line.y2 = take<int32_t>(p);
        } else {
          line.x2 = take<int16_t>(p);
          line.y2 = take<int16_t>(p);
        }
        break;
      }
      default:
        return;  // never written
    }
    start[0] = line.x1;
    start[1] = line.y1;
    end[0] = line.x2;
    end[1] = line.y2;
    f(line);
  }
}

void QImageCanvas::resize(int width, int height) {
  dropCommands();
  setExtent(width, height);
  img = QImage();
  if (this->width() > 0 && this->height() > 0) {
    img = QImage(this->width(), this->height(), QImage::Format_RGB32);
    img.fill(Qt::black);
  }
}

const QImage& QImageCanvas::image() {
  completeDrawing();
  return img;
}

QPainter* QImageCanvas::painter() {
  if (paint.isActive()) return &paint;
  if (img.isNull() || !paint.begin(&img)) return nullptr;
  return &paint;
}

void QImageCanvas::drawLine(int x0, int y0, int x1, int y1) {
  if (offSurface(x0, y0, x1, y1)) return;
  record({Op::Line, false, x0, y0, x1, y1, toPixel(penColor()), 0});
}

void QImageCanvas::startMarks(int count) {
  size_t size = 64;
  int shift = 58;
  while (size < 2 * size_t(count)) size *= 2, --shift;
  if (marks_.size() < size) {
    marks_.assign(size, Mark{0, 0, 0});
    markStamp_ = 0;
  }
  markShift_ = shift;
  if (++markStamp_ == 0) {  // wrapped: old entries could pass for new ones
    for (Mark& m : marks_) m.stamp = 0;
    markStamp_ = 1;
  }
}

inline bool QImageCanvas::marked(CanvasPoint p, CanvasPoint q) {
  uint64_t a = uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y);
  uint64_t b = uint64_t(uint32_t(q.x)) << 32 | uint32_t(q.y);
  if (b < a) std::swap(a, b);
  const size_t mask = (size_t(1) << (64 - markShift_)) - 1;
  const uint64_t hash = (a ^ (b * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u;
  for (size_t i = size_t(hash >> markShift_);; i = (i + 1) & mask) {
    Mark& m = marks_[i];
    if (m.stamp != markStamp_) {
      m = Mark{a, b, markStamp_};
      return false;
    }
    if (m.a == a && m.b == b) return true;
  }
}

void QImageCanvas::drawFan(int x, int y, const CanvasPoint* points, int count) {
  if (count <= 0) return;
  recordPen(toPixel(penColor()));
  reserveLines(size_t(count));
  startMarks(count);
  const CanvasPoint o{x, y};
  for (int i = 0; i < count; ++i) {
    const CanvasPoint p = points[i];
    if (!offSurface(x, y, p.x, p.y) && !marked(o, p)) putLine(x, y, p.x, p.y);
  }
}

void QImageCanvas::drawPolyline(const CanvasPoint* points, int count, bool closed) {
  if (count <= 0) return;
  recordPen(toPixel(penColor()));
  reserveLines(size_t(count));
  // Only closed outlines are checked: open ones come as runs of a longer walk over a body's
  // faces, which seldom repeats a line, and then mostly in another run.
  if (closed) startMarks(count);
  for (int i = 1; i < count; ++i) {
    const CanvasPoint a = points[i - 1], b = points[i];
    if (!offSurface(a.x, a.y, b.x, b.y) && !(closed && marked(a, b))) putLine(a.x, a.y, b.x, b.y);
  }
  const CanvasPoint a = points[count - 1], b = points[0];
  if (closed && !offSurface(a.x, a.y, b.x, b.y) && !marked(a, b)) putLine(a.x, a.y, b.x, b.y);
}

void QImageCanvas::drawRectangle(int x1, int y1, int x2, int y2) {
  if (x1 == x2 || y1 == y2) return;
  record({Op::Rectangle, brushStyle() == BrushStyle::Solid, x1, y1, x2, y2, toPixel(penColor()),
          toPixel(brushColor())});
}

void QImageCanvas::fillRectangle(int x1, int y1, int x2, int y2) {
  if (x1 == x2 || y1 == y2 || brushStyle() != BrushStyle::Solid) return;
  if (x1 <= 0 && y1 <= 0 && x2 >= width() && y2 >= height()) {
    clearAll(brushColor());  // hides everything before it
    return;
  }
  record({Op::FillRect, true, x1, y1, x2, y2, 0, toPixel(brushColor())});
}

void QImageCanvas::drawText(int x, int y, std::string_view s) {
  if (s.empty() || img.isNull()) return;
  const int slot = textSlot(s, toPixel(textColor()));
  record({Op::Text, false, x, y, slot, 0, 0, 0});
}

void QImageCanvas::clearAll(int color) {
  dropCommands();  // hidden under the new colour anyway
  record({Op::Fill, true, 0, 0, 0, 0, toPixel(color), 0});
}

int QImageCanvas::textSlot(std::string_view s, uint32_t color) {
  ++textUses_;
  int slot = -1;
  for (int i = 0; i < kCachedTexts; ++i) {
    CachedText& t = texts_[i];
    if (t.lastUse > 0 && t.color == color && t.text == s) {
      t.lastUse = textUses_;
      t.pending = true;
      return i;
    }
    if (!t.pending && (slot < 0 || t.lastUse < texts_[slot].lastUse)) slot = i;
  }
  if (slot < 0) {
    // Every picture is still to be copied: copy them now, in order, and take the oldest.
    completeDrawing();
    slot = 0;
    for (int i = 1; i < kCachedTexts; ++i)
      if (texts_[i].lastUse < texts_[slot].lastUse) slot = i;
  }
  CachedText& t = texts_[slot];
  t.text.assign(s);
  t.color = color;
  t.lastUse = textUses_;
  t.pending = true;
  const QString text = toQString(s);
  const QFontMetrics metrics(textFont());
  t.picture = QImage(metrics.horizontalAdvance(text) + 2 * kTextMargin,
                     metrics.height() + 2 * kTextMargin, QImage::Format_ARGB32_Premultiplied);
  t.picture.fill(Qt::transparent);
  QPainter p(&t.picture);
  p.setFont(textFont());
  p.setPen(QPen(fromPixel(color), 0));
  p.drawText(kTextMargin, kTextMargin + metrics.ascent(), text);
  return slot;
}

void QImageCanvas::copyText(const CachedText& t, int x, int y, int rowBegin, int rowEnd) {
  const QImage& from = t.picture;
  const int left = x - kTextMargin, top = y - kTextMargin;
  // Rows through the pixels taken at the start: a band must not ask the image for them.
  uint32_t* bits = bandBits_ ? bandBits_ : reinterpret_cast<uint32_t*>(img.bits());
  const ptrdiff_t stride = img.bytesPerLine() / 4;
  for (int row = 0; row < from.height(); ++row) {
    const int ty = top + row;
    if (ty < 0 || ty >= img.height() || ty < rowBegin || ty >= rowEnd) continue;
    const auto* src = reinterpret_cast<const uint32_t*>(from.constScanLine(row));
    uint32_t* dst = bits + ptrdiff_t(ty) * stride;
    for (int col = 0; col < from.width(); ++col) {
      const int tx = left + col;
      // Drawn without anti-aliasing: a glyph pixel is opaque, the rest untouched.
      if (tx >= 0 && tx < img.width() && qAlpha(src[col]) == 255) dst[tx] = src[col];
    }
  }
}

void QImageCanvas::completeDrawing() {
  if (used_ == 0) return;
  if (img.isNull()) {
    dropCommands();
    return;
  }
  // Taken before any painter starts: the image is ours alone from here on, and the painter
  // draws into the same memory.
  const PixelSurface surface{reinterpret_cast<uint32_t*>(img.bits()), img.bytesPerLine() / 4,
                             img.width(), img.height()};
  forEachCommand([&](const Command& c) {
    switch (c.op) {
      case Op::Line:
        linePixels_ += drawClippedLine(surface, c.x1, c.y1, c.x2, c.y2, c.pen);
        break;
      case Op::Fill:
        img.fill(c.pen);
        break;
      case Op::FillRect:
        if (QPainter* p = painter())
          p->fillRect(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, fromPixel(c.brush));
        break;
      case Op::Rectangle:
        if (QPainter* p = painter()) {
          const int w = c.x2 - c.x1, h = c.y2 - c.y1;
          if (c.solid) p->fillRect(c.x1, c.y1, w, h, fromPixel(c.brush));
          // The outline as four one-pixel strips, exact for every size including 1 x n.
          const QColor pen = fromPixel(c.pen);
          p->fillRect(c.x1, c.y1, w, 1, pen);
          p->fillRect(c.x1, c.y2 - 1, w, 1, pen);
          p->fillRect(c.x1, c.y1, 1, h, pen);
          p->fillRect(c.x2 - 1, c.y1, 1, h, pen);
        }
        break;
      case Op::Text:
        copyText(texts_[c.x2], c.x1, c.y1, 0, img.height());
        break;
    }
  });
  if (paint.isActive()) paint.end();
  dropCommands();
}

int QImageCanvas::splitCompletion(int most) {
  if (used_ == 0 || img.isNull() || painterCommands_ > 0) return 1;
  // Bands of at least 64 rows: thinner ones would cost more in lines read than they save.
  int parts = img.height() / 64;
  parts = parts < most ? parts : most;
  parts = parts < kMaxBands ? parts : kMaxBands;
  if (parts < 2) return 1;
  bandBits_ = reinterpret_cast<uint32_t*>(img.bits());  // the one detach, before the bands
  return parts;
}

void QImageCanvas::completeDrawingPart(int part, int parts) {
  const int h = img.height();
  const int rowBegin = int(int64_t(h) * part / parts);
  const int rowEnd = int(int64_t(h) * (part + 1) / parts);
  PixelSurface surface{bandBits_, img.bytesPerLine() / 4, img.width(), h};
  surface.rowBegin = rowBegin;
  surface.rowEnd = rowEnd;
  int64_t pixels = 0;
  forEachCommand([&](const Command& c) {
    switch (c.op) {
      case Op::Line:
        pixels += drawClippedLine(surface, c.x1, c.y1, c.x2, c.y2, c.pen);
        break;
      case Op::Fill:
        for (int y = rowBegin; y < rowEnd; ++y)
          std::fill_n(bandBits_ + ptrdiff_t(y) * surface.stride, surface.width, c.pen);
        break;
      case Op::Text:
        copyText(texts_[c.x2], c.x1, c.y1, rowBegin, rowEnd);
        break;
      case Op::FillRect:
      case Op::Rectangle:
        break;  // never split (splitCompletion)
    }
  });
  bandPixels_[part] = pixels;
}

void QImageCanvas::finishCompletion() {
  for (int64_t& n : bandPixels_) {
    linePixels_ += n;
    n = 0;
  }
  bandBits_ = nullptr;
  dropCommands();
}

}  // namespace lmv
