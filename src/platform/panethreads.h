#pragma once
// Completes several pane canvases at once on a small pool of threads that lives as long as
// the program. Each canvas is completed whole by one thread, in the order it was drawn, or,
// when there are fewer canvases than threads, in bands of rows that each get exactly the
// pixels of the whole (Canvas::completionParts); so the pictures are the same bit for bit
// whatever the number of threads. The caller waits until every canvas is done. The drawing itself
// (everything that reads the theatre) stays on the caller's thread: a canvas only records there,
// and completing reads nothing but the canvas. Nothing is allocated once the pool has started.
namespace lmv {

class Canvas;

// Completes canvases[0..count-1] (null entries are skipped) and returns when all are done.
void completeCanvases(Canvas* const* canvases, int count);

// Threads used, the caller's included: 1 completes everything on the calling thread. The
// start value comes from LMV_DRAW_THREADS when set (1..16), else the number of cores, at
// most 4. Values are clamped to 1..16. Call from the drawing thread only.
void setDrawThreads(int n);
int drawThreads();

}  // namespace lmv
