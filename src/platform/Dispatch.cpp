/*
 * Carries tasks from any thread to the main thread, a shared pool of workers or a queue with a
 * thread of its own. Main tasks go to the plugged-in poster if there is one, else into a list that
 * runMainUntil and drainMain empty on the calling thread. Each kind of queue guards its list with
 * its own mutex and runs tasks with that mutex released, so a task may post further tasks, even to
 * the queue it runs on.
 */
#include "platform/Dispatch.h"

#include <system_error>

#include <atomic>
#include <vector>

namespace fyrnel::dispatch {
namespace {

struct MainLoop {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Task> tasks;
  std::function<void(Task)> poster;
  std::thread::id mainThread;
  bool mainThreadSet = false;
};

MainLoop& mainLoop() {
  // Never destroyed: threads that are not joined before exit may still post.
  static MainLoop* loop = new MainLoop;
  return *loop;
}

// Runs the oldest task, or returns false when none waits. The lock must be held on entry and is
// held again on return, but other threads may have changed the list in between.
bool runOne(MainLoop& loop, std::unique_lock<std::mutex>& lock) {
  if (loop.tasks.empty()) return false;
  {
    Task t = std::move(loop.tasks.front());
    loop.tasks.pop_front();
    lock.unlock();
    t();
    // The task, and whatever it holds, goes before the lock is taken again:
    // what it releases may wait for a thread that is posting to this loop.
  }
  lock.lock();
  return true;
}

class WorkerPool {
 public:
  WorkerPool() {
    // hardware_concurrency may return 0 when the number is unknown; at least two workers are asked
    // for.
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error&) {
        // Refused by the system (a limit on processes or memory): the
        // threads made so far serve the queue; with none, the caller hears.
        if (threads_.empty()) throw;
        break;
      }
    }
  }
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void post(Task t) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(t));
    }
    cv_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      Task t;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        // The wait ends with an empty list only when stopping, so the tasks already queued are
        // still run before the worker leaves and the destructor can join it.
        if (tasks_.empty()) return;
        t = std::move(tasks_.front());
        tasks_.pop_front();
      }
      t();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

WorkerPool& pool() {
  // Made at the first postGlobal. If not even one thread can be started, the exception reaches
  // that caller and the next call tries again.
  static WorkerPool p;
  return p;
}

}  // namespace

void postMain(Task task) {
  MainLoop& loop = mainLoop();
  std::function<void(Task)> poster;
  {
    std::lock_guard lock(loop.mutex);
    // Copied under the lock and called after it, so that a poster which itself uses this queue
    // does not lock the mutex twice.
    poster = loop.poster;
    if (!poster) loop.tasks.push_back(std::move(task));
  }
  if (poster) {
    poster(std::move(task));
  } else {
    loop.cv.notify_all();
  }
}

void setMainPoster(std::function<void(Task)> poster) {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  // Affects later posts only: tasks already in the built-in list stay there until runMainUntil or
  // drainMain runs them.
  loop.poster = std::move(poster);
}

void setMainThread() {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  loop.mainThread = std::this_thread::get_id();
  loop.mainThreadSet = true;
}

bool isMainThread() {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  return loop.mainThreadSet && loop.mainThread == std::this_thread::get_id();
}

// Checks done() after each task, so tasks behind the one that fulfils it stay queued. The time
// limit is looked at only when the list is empty: a long task can overrun it, and with a timeout
// of 0 the waiting tasks still run.
bool runMainUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  MainLoop& loop = mainLoop();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(loop.mutex);
  if (!loop.mainThreadSet) {
    loop.mainThread = std::this_thread::get_id();
    loop.mainThreadSet = true;
  }
  for (;;) {
    while (runOne(loop, lock)) {
      lock.unlock();
      // done() is called without the lock, since it may post tasks or take locks of its own.
      bool finished = done();
      lock.lock();
      if (finished) return true;
    }
    lock.unlock();
    if (done()) return true;
    lock.lock();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wakes at least every 50 ms, because done() may become true through another thread that posts
    // nothing here.
    loop.cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  }
}

void drainMain() {
  MainLoop& loop = mainLoop();
  std::unique_lock lock(loop.mutex);
  if (!loop.mainThreadSet) {
    loop.mainThread = std::this_thread::get_id();
    loop.mainThreadSet = true;
  }
  while (runOne(loop, lock)) {
  }
}

void postGlobal(Task task) { pool().post(std::move(task)); }

// The thread uses the other members at once, so thread_ has to stay the last one declared.
SerialQueue::SerialQueue() : thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void SerialQueue::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

// Must not be called from a task of this queue: busy_ stays true until that task returns, so the
// wait would never end.
void SerialQueue::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return tasks_.empty() && !busy_; });
}

void SerialQueue::run() {
  for (;;) {
    Task t;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      t = std::move(tasks_.front());
      tasks_.pop_front();
      // Set under the same lock as the removal; otherwise waitIdle could find the list empty while
      // the last task has yet to run.
      busy_ = true;
    }
    t();
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace fyrnel::dispatch
