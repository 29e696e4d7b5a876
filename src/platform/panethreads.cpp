#include "platform/panethreads.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/canvas.h"

namespace lmv {
namespace {

constexpr int kMaxThreads = 16;

int clampThreads(int n) {
  return n < 1 ? 1 : n > kMaxThreads ? kMaxThreads : n;
}

int startThreads() {
  if (const char* env = std::getenv("LMV_DRAW_THREADS")) {
    char* end = nullptr;
    long n = std::strtol(env, &end, 10);
    if (end != env && *end == 0 && n >= 1 && n <= kMaxThreads) return int(n);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores > 4 ? 4 : int(cores);
}

// Workers wait for a batch (a generation number), take canvases by an atomic index, and the
// last one to finish a batch wakes the caller, who takes canvases too.
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void run(Canvas* const* canvases, int count, int threads) {
    // The work: whole canvases, or bands of them while there are more threads than canvases.
    int items = 0;
    if (threads > 1 && count > 0 && count <= kMaxCanvases) {
      const int most = count < threads ? (threads + count - 1) / count : 1;
      for (int i = 0; i < count; ++i) {
        if (!canvases[i]) continue;
        int parts = canvases[i]->completionParts(most);
        parts = parts < 1 ? 1 : parts > most ? most : parts;
        for (int k = 0; k < parts; ++k) items_[size_t(items++)] = {canvases[i], k, parts};
      }
    }
    if (items <= 1) {
      for (int i = 0; i < count; ++i)
        if (canvases[i]) canvases[i]->complete();
      return;
    }
    const int helpers = (threads < items ? threads : items) - 1;
    while (int(workers_.size()) < helpers)
      workers_.emplace_back(
          [this, id = int(workers_.size()), seen = generation_] { work(id, seen); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count_ = items;
      helpers_ = helpers;
      next_.store(0, std::memory_order_relaxed);
      pending_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    take();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    for (int i = 0; i < items; ++i)
      if (items_[size_t(i)].parts > 1 && items_[size_t(i)].part == 0)
        items_[size_t(i)].canvas->finishParts();
  }

 private:
  void take() {
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
      const Item& item = items_[size_t(i)];
      item.canvas->completePart(item.part, item.parts);
    }
  }

  // seen: the batch that was last started when the worker was made, which is not its own.
  void work(int id, unsigned long seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (id >= helpers_) continue;  // not needed for this batch
      lock.unlock();
      take();
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  struct Item {
    Canvas* canvas = nullptr;
    int part = 0;
    int parts = 1;
  };
  static constexpr int kMaxCanvases = 16;

  std::vector<std::thread> workers_;
  std::array<Item, kMaxCanvases * kMaxThreads> items_;
  int count_ = 0;
  int helpers_ = 0;
  int pending_ = 0;
  unsigned long generation_ = 0;
  bool stop_ = false;
  std::atomic<int> next_{0};
};

// The drawing threads are one set for the process, like the cores they run on: made at the
// first frame, ended at exit.
Pool& pool() {
  static Pool p;
  return p;
}

// How many of them a frame uses: a setting of that one set.
int& threadSetting() {
  static int n = startThreads();
  return n;
}

}  // namespace

void completeCanvases(Canvas* const* canvases, int count) {
  pool().run(canvases, count, threadSetting());
}

void setDrawThreads(int n) {
  threadSetting() = clampThreads(n);
}

int drawThreads() {
  return threadSetting();
}

}  // namespace lmv
