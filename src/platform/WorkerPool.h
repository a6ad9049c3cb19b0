#pragma once
// A fixed set of threads that run one piece of work together: run(work)
// calls work() on every thread of the pool and on the caller, and returns
// when all calls have returned. The threads are made once, when the pool is
// made, and joined when it goes, so work that runs for every movie frame
// costs no thread creation. Where the system refuses a thread (a process or
// memory limit), the pool keeps the ones it has: the work then runs on
// fewer threads, or on the caller alone.
//
// One run at a time: a second caller waits for the first. work() must not
// throw; it is shared by the threads, which all call it once.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fyrnel {

class WorkerPool {
 public:
  // `threads` counts the caller: threads - 1 helpers are made (none for 1 or less).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads a run uses, the caller's included.
  int threads() const { return static_cast<int>(helpers_.size()) + 1; }
  void run(const std::function<void()>& work);

 private:
  void serve();
  std::mutex runMutex_;  // one run at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void()>* work_ = nullptr;
  std::uint64_t round_ = 0;
  int busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace fyrnel
