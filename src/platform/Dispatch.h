#pragma once
// Dispatch queues.
//
// The main queue runs tasks one after another on the thread that owns the
// screens (or, in the command-line tool and the tests, the thread that runs
// the built-in loop). The application plugs in its own event loop with
// setMainPoster; without one, tasks wait in the built-in loop until
// runMainUntil / drainMain runs them.
//
// Global queues run tasks on a small pool of worker threads. A SerialQueue
// runs its tasks one at a time, in order, on a worker.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace fyrnel::dispatch {

using Task = std::function<void()>;

// Main queue.
void postMain(Task task);
// Hands main-queue tasks to an event loop of the caller's (for example Qt's).
// An empty function returns to the built-in loop.
void setMainPoster(std::function<void(Task)> poster);
// Marks the calling thread as the main thread (the first caller of the
// built-in loop is marked automatically).
void setMainThread();
bool isMainThread();
// Built-in loop: runs queued main tasks until done() is true or the timeout
// passes. Returns done().
bool runMainUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::minutes(10));
// Runs every main task queued now (and those they queue), without waiting.
void drainMain();

// Global queue: runs the task on a worker thread.
void postGlobal(Task task);

class SerialQueue {
 public:
  SerialQueue();
  ~SerialQueue();  // finishes the queued tasks
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(Task task);
  // Blocks until every task posted so far has run.
  void waitIdle();

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace fyrnel::dispatch
