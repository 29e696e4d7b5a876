#include "platform/panethreads.h"

#include <pthread.h>
#include <sched.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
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

struct Task {
  void (*run)(const Task&) = nullptr;
  void* context = nullptr;
  int a = 0;
  int b = 0;
};

// A batch is a list of tasks that the caller may still be filling while the workers take
// them; the caller takes tasks too when it finishes the batch, and waits for the rest.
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

  // False while another batch is open (work asked for from inside a task): the caller then
  // runs its work itself.
  bool begin(int threads) {
    const int helpers = clampThreads(threads) - 1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) return false;
    startWorkers(helpers);
    open_ = true;
    helpers_ = helpers;
    published_ = next_ = finished_ = 0;
    error_ = nullptr;
    return true;
  }

  // Each of the first `helpers` workers on a core of `allowed` other than `taken`; a worker
  // already there is left alone.
  void placeWorkers(const cpu_set_t& allowed, int taken, int helpers) {
    std::lock_guard<std::mutex> lock(mutex_);
    startWorkers(helpers);
    int cpu = -1;
    for (int i = 0; i < helpers; ++i) {
      do ++cpu;
      while (cpu < CPU_SETSIZE && (cpu == taken || !CPU_ISSET(cpu, &allowed)));
      if (cpu >= CPU_SETSIZE) return;
      if (cores_[size_t(i)] == cpu) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      // Failing, the worker stays where the scheduler puts it, as without the placement.
      cores_[size_t(i)] =
          pthread_setaffinity_np(workers_[size_t(i)].native_handle(), sizeof one, &one) == 0 ? cpu
                                                                                             : -1;
    }
  }

  void push(const Task& t) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (published_ < kMaxTasks) {
        tasks_[size_t(published_++)] = t;
        // Every worker: the one woken must be one this batch uses.
        wake_.notify_all();
        return;
      }
    }
    t.run(t);  // the list is full: the work is done all the same
  }

  // Takes what is left, waits for the rest, and passes on the first exception of any task.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_ < published_) runNext(lock);
    done_.wait(lock, [this] { return finished_ == published_; });
    open_ = false;
    std::exception_ptr error = error_;
    error_ = nullptr;
    lock.unlock();
    if (error) std::rethrow_exception(error);
  }

 private:
  static constexpr int kMaxTasks = 256;

  void runNext(std::unique_lock<std::mutex>& lock) {
    const Task t = tasks_[size_t(next_++)];
    lock.unlock();
    std::exception_ptr error;
    try {
      t.run(t);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    if (++finished_ == published_) done_.notify_one();
  }

  void startWorkers(int helpers) {
    while (int(workers_.size()) < helpers)
      workers_.emplace_back([this, id = int(workers_.size())] { work(id); });
  }

  void work(int id) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (id < helpers_ && next_ < published_); });
      if (stop_) return;
      runNext(lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  std::array<Task, kMaxTasks> tasks_;
  std::array<int, kMaxThreads> cores_ = [] {
    std::array<int, kMaxThreads> none;
    none.fill(-1);
    return none;
  }();  // the core each worker is held to, -1 for none
  int helpers_ = 0;
  int published_ = 0;
  int next_ = 0;
  int finished_ = 0;
  bool open_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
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

void completePart(const Task& t) {
  static_cast<Canvas*>(t.context)->completePart(t.a, t.b);
}

struct Body {
  void (*body)(void*, int);
  void* context;
};

void runRange(const Task& t) {
  const Body& b = *static_cast<const Body*>(t.context);
  for (int i = t.a; i < t.b; ++i) b.body(b.context, i);
}

}  // namespace

CanvasCompletion::CanvasCompletion() : threads_(threadSetting()) {
  open_ = threads_ > 1 && pool().begin(threads_);
}

CanvasCompletion::~CanvasCompletion() {
  try {
    finish();
  } catch (...) {
    // Only reached while a frame is already failing; the canvases are complete all the same.
  }
}

void CanvasCompletion::add(Canvas* canvas, bool split) {
  if (!canvas) return;
  if (!open_) {
    canvas->complete();
    return;
  }
  const int most = split && splitCount_ < kMaxSplit ? threads_ : 1;
  int parts = canvas->completionParts(most);
  parts = parts < 1 ? 1 : parts > most ? most : parts;
  if (parts > 1) split_[splitCount_++] = canvas;
  for (int k = 0; k < parts; ++k) pool().push({completePart, canvas, k, parts});
}

void CanvasCompletion::finish() {
  if (!open_) return;
  open_ = false;
  std::exception_ptr error;
  try {
    pool().finish();
  } catch (...) {
    error = std::current_exception();
  }
  for (int i = 0; i < splitCount_; ++i) split_[i]->finishParts();
  splitCount_ = 0;
  if (error) std::rethrow_exception(error);
}

void completeCanvases(Canvas* const* canvases, int count) {
  CanvasCompletion completion;
  // Bands only while there are fewer canvases than threads.
  for (int i = 0; i < count; ++i) completion.add(canvases[i], count < completion.threads());
  completion.finish();
}

void forEachOnDrawThreads(int count, void (*body)(void* context, int i), void* context) {
  const int threads = threadSetting();
  if (threads <= 1 || count <= 1 || !pool().begin(threads)) {
    for (int i = 0; i < count; ++i) body(context, i);
    return;
  }
  // A few pieces per thread, so that one slow piece does not leave the others waiting.
  Body b{body, context};
  const int pieces = count < threads * 4 ? count : threads * 4;
  for (int k = 0; k < pieces; ++k)
    pool().push(
        {runRange, &b, int(int64_t(count) * k / pieces), int(int64_t(count) * (k + 1) / pieces)});
  pool().finish();
}

DrawingCores::DrawingCores() {
  static_assert(sizeof(cpu_set_t) <= sizeof saved_);
  const int threads = threadSetting();
  if (threads <= 1) return;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < threads) return;
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed)) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(here, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return;
  memcpy(saved_, &allowed, sizeof allowed);
  pinned_ = true;
  pool().placeWorkers(allowed, here, threads - 1);
}

DrawingCores::~DrawingCores() {
  cpu_set_t allowed;
  if (!pinned_) return;
  memcpy(&allowed, saved_, sizeof allowed);
  sched_setaffinity(0, sizeof allowed, &allowed);
}

void setDrawThreads(int n) {
  threadSetting() = clampThreads(n);
}

int drawThreads() {
  return threadSetting();
}

}  // namespace lmv
