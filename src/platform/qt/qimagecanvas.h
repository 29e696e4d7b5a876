#pragma once
// A canvas drawing into an RGB32 QImage: one-pixel solid lines by our own clipped line loop
// straight into the image's memory, rectangles and text (a fixed 11-pixel sans-serif font
// without anti-aliasing) with QPainter; a text seen before is copied from its first drawing.
// Drawing calls are recorded in order and turned into pixels when the canvas is completed
// (Canvas::complete, which another thread may run; see platform/panethreads.h) or its image is
// read. The recording keeps its capacity, so a steady frame allocates nothing. A line that a fan
// or a closed outline repeats is recorded once. A surface of zero width or height draws nothing.
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace lmv {

QColor toQColor(int color);

class QImageCanvas : public Canvas {
 public:
  // A black surface of that size (negative sizes count as 0).
  QImageCanvas(int width, int height);
  ~QImageCanvas() override;

  // A new black surface of that size; the drawing state stays, pending drawing is dropped.
  void resize(int width, int height);
  // The finished picture.
  const QImage& image();
  // Pixels written by lines since the canvas was made (for measurements).
  int64_t linePixels() const { return linePixels_; }

 protected:
  void drawLine(int x0, int y0, int x1, int y1) override;
  void drawFan(int x, int y, const CanvasPoint* points, int count) override;
  void drawPolyline(const CanvasPoint* points, int count, bool closed) override;
  void drawRectangle(int x1, int y1, int x2, int y2) override;
  void fillRectangle(int x1, int y1, int x2, int y2) override;
  void drawText(int x, int y, std::string_view s) override;
  void clearAll(int color) override;
  void completeDrawing() override;
  // Lines, fills and texts split into bands of rows; anything QPainter draws does not.
  int splitCompletion(int most) override;
  void completeDrawingPart(int part, int parts) override;
  void finishCompletion() override;

 private:
  enum class Op : uint8_t { Line, Rectangle, FillRect, Text, Fill };
  // One recorded primitive with the state it needs. Text: x1, y1 the cell's corner, x2 the
  // slot of its picture in texts_.
  struct Command {
    Op op;
    bool solid;  // rectangle interior
    int x1, y1, x2, y2;
    uint32_t pen;  // 0xFFrrggbb: pen, or text, or fill colour
    uint32_t brush;
  };

  // A text drawn once by QPainter in one colour on a clear background, kept so that the
  // legends of every frame are copied rather than laid out again (which allocates). Texts are
  // laid out on the drawing thread, so completing (perhaps elsewhere) only copies pixels.
  struct CachedText {
    std::string text;
    uint32_t color = 0;
    QImage picture;  // ARGB32 premultiplied; opaque pixels are the text
    int64_t lastUse = 0;
    bool pending = false;  // a recorded command still copies it
  };
  static constexpr int kCachedTexts = 16;
  static constexpr int kTextMargin = 4;  // room for glyphs reaching out of their advance

  // The active painter, or nullptr for an empty surface.
  QPainter* painter();
  // The slot holding the text's picture, drawn now when missing.
  int textSlot(std::string_view s, uint32_t color);
  // Rows rowBegin..rowEnd-1 only.
  void copyText(const CachedText& text, int x, int y, int rowBegin, int rowEnd);
  void dropCommands();
  // Appends a command to the recording. Lines are kept short, as a frame records hundreds of
  // thousands of them: the pen only when it changes, and the start point not at all when it
  // is the end (an outline) or the start (a fan of cone lines) of the line before.
  void record(const Command& c);
  uint8_t* append(size_t bytes);
  // Lines go in without a check of room each: the pen when it changes, room for n lines, then
  // each line (none wholly beyond a border).
  void recordPen(uint32_t pen);
  void reserveLines(size_t n);
  void putLine(int x1, int y1, int x2, int y2);
  bool offSurface(int x0, int y0, int x1, int y1) const;
  // True when the line was already marked since the last startMarks(): within one fan or
  // closed outline, a line drawn again writes the same pixels in the same colour. A flat view
  // of a round spot brings its points together in pairs, so half of a fan's lines may go.
  void startMarks(int count);
  bool marked(CanvasPoint a, CanvasPoint b);
  // Every recorded command in order, as recorded.
  template <class F>
  void forEachCommand(F&& f) const;

  QImage img;  // declared before the painter, which must end first
  QPainter paint;
  std::vector<uint8_t> commands_;  // the recording; its first used_ bytes are in use
  size_t used_ = 0;
  int painterCommands_ = 0;  // rectangles and filled rectangles among them
  // What the next line is recorded against (the decoder follows the same steps).
  uint32_t recordedPen_ = 0;
  bool penRecorded_ = false;
  int lineStart_[2] = {0, 0};
  int lineEnd_[2] = {0, 0};
  // The marks: an open-addressed table whose entries count as empty unless they carry the
  // current stamp, so a fan starts without clearing it.
  struct Mark {
    uint64_t a, b;  // the ends, the lesser first: a line's pixels do not depend on its direction
    uint32_t stamp;
  };
  std::vector<Mark> marks_;
  uint32_t markStamp_ = 0;
  int markShift_ = 64;
  CachedText texts_[kCachedTexts];
  int64_t textUses_ = 0;
  int64_t linePixels_ = 0;
  // While completing in bands: the pixels, taken before the bands start, and each band's
  // count of line pixels.
  uint32_t* bandBits_ = nullptr;
  static constexpr int kMaxBands = 16;
  int64_t bandPixels_[kMaxBands] = {};
};

}  // namespace lmv
