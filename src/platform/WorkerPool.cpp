/*
 * Helpers sleep in serve() until run() publishes a pointer to the work and raises the round number
 * under mutex_; each helper then calls the work and lowers busy_. run() calls the work too and
 * returns only once busy_ is back at zero, so the borrowed pointer outlives its use.
 */
#include "platform/WorkerPool.h"

#include <system_error>

namespace fyrnel {

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) {
    try {
      helpers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // refused by the system: the threads made so far do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void WorkerPool::serve() {
  // Starts level with round_, so a helper that first gets the lock after a run was published still
  // sees a new round and joins it.
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void()>* work = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      work = work_;
    }
    (*work)();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
    }
    done_.notify_all();
  }
}

void WorkerPool::run(const std::function<void()>& work) {
  std::lock_guard<std::mutex> one(runMutex_);
  if (!helpers_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = &work;
      busy_ = static_cast<int>(helpers_.size());
      ++round_;
    }
    wake_.notify_all();
  }
  work();
  if (!helpers_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    work_ = nullptr;
  }
}

}  // namespace fyrnel
