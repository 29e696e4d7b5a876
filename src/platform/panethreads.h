#pragma once
// A small pool of threads that lives as long as the program, for the work of a frame: pane
// canvases completed into pixels, and any other work split into independent pieces.
//
// Canvases: each is completed by one thread, in the order it was drawn, or in bands of rows
// that each get exactly the pixels of the whole (Canvas::completionParts); so the pictures are
// the same bit for bit whatever the number of threads. The drawing itself (everything that
// reads the theatre) stays on the caller's thread: a canvas only records there, and completing
// reads nothing but the canvas. A CanvasCompletion takes each pane as soon as it is drawn, so
// the pool turns one pane into pixels while the caller draws the next.
//
// One batch at a time, from the drawing thread; nothing is allocated once the pool has started.
namespace lmv {

class Canvas;

// Completes canvases[0..count-1] (null entries are skipped) and returns when all are done.
void completeCanvases(Canvas* const* canvases, int count);

// Canvases handed in one by one; the pool starts on each at once. finish() (also run by the
// destructor) takes part in what is left and returns when every canvas is complete. A canvas
// must not be drawn on between add() and finish().
class CanvasCompletion {
 public:
  CanvasCompletion();
  ~CanvasCompletion();
  CanvasCompletion(const CanvasCompletion&) = delete;
  CanvasCompletion& operator=(const CanvasCompletion&) = delete;

  // split: the canvas may be cut into bands of rows, one per thread. Worth it for the last
  // canvas of a batch, which would otherwise leave the other threads idle at the end; for the
  // others every band costs another pass over the recording.
  void add(Canvas* canvas, bool split = true);
  void finish();
  int threads() const { return threads_; }

 private:
  static constexpr int kMaxSplit = 16;
  Canvas* split_[kMaxSplit] = {};  // canvases completed in bands, finished at the end
  int splitCount_ = 0;
  int threads_ = 1;
  bool open_ = false;
};

// Runs body(context, i) for every i of 0..count-1 on the drawing threads, the caller's among
// them, and returns when all are done. The pieces must be independent of each other.
void forEachOnDrawThreads(int count, void (*body)(void* context, int i), void* context);

template <class F>
void forEachOnDrawThreads(int count, F& f) {
  forEachOnDrawThreads(
      count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &f);
}

// While it lives, the calling thread and each drawing thread it uses run on a core of their
// own: the caller on the core it is on, each helper on another. A scheduler that packs
// threads onto few cores (as some virtual machines do) otherwise queues a frame's threads
// behind one another. Nothing changes with one thread, or with fewer allowed cores than
// threads; the caller's cores are given back at the end. Made once a frame by the frame loop.
class DrawingCores {
 public:
  DrawingCores();
  ~DrawingCores();
  DrawingCores(const DrawingCores&) = delete;
  DrawingCores& operator=(const DrawingCores&) = delete;
  bool pinned() const { return pinned_; }

 private:
  bool pinned_ = false;
  alignas(8) unsigned char saved_[128];  // the caller's cores before: a cpu_set_t
};

// Threads used, the caller's included: 1 does everything on the calling thread. The start
// value comes from LMV_DRAW_THREADS when set (1..16), else the number of cores, at most 4.
// Values are clamped to 1..16. Call from the drawing thread only.
void setDrawThreads(int n);
int drawThreads();

}  // namespace lmv
