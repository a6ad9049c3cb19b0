/*
 * Spreads per-photo work over a bounded pool of threads and hands the results to the caller in
 * index order. Workers claim indices from a shared counter and park finished results in a map,
 * from which the calling thread takes the lowest outstanding one. One mutex guards the counter,
 * the map and the progress count, and one condition variable wakes both sides. With a single
 * worker the same work runs inline without threads.
 */
#include "face/FaceBatch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/UsableCores.h"

namespace fyrnel {

namespace {

constexpr int kMaxFaceBatchWorkers = 8;

PhotoFace guarded(const std::function<PhotoFace(std::size_t)>& make, std::size_t i) {
  try {
    return make(i);
  } catch (const std::exception& e) {
    return {nullptr, e.what()};
  } catch (...) {
    return {nullptr, "the photo could not be worked on"};
  }
}

}  // namespace

int faceBatchWorkers() { return std::min(usableCores(), kMaxFaceBatchWorkers); }

std::size_t makeFacesInOrder(std::size_t count, const std::function<PhotoFace(std::size_t)>& make,
                             const std::function<void(std::size_t, PhotoFace)>& take,
                             const FaceBatchOptions& options) {
  const std::stop_token& stop = options.stop;
  const int wanted = options.workers > 0 ? options.workers : faceBatchWorkers();
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(wanted), count);
  std::size_t taken = 0;
  if (workers <= 1) {
    for (; taken < count && !stop.stop_requested(); ++taken) take(taken, guarded(make, taken));
    return taken;
  }

  // `next`: the first photo no worker has claimed; `done`: finished results
  // not yet taken; `taken`: how many were handed over. A worker claims photo
  // `next` only while next < taken + window.
  std::mutex mutex;
  std::condition_variable wake;
  std::size_t next = 0;
  std::map<std::size_t, PhotoFace> done;
  // With 4 workers the window is 8: once 3 results are taken, index 10 may be claimed but 11 must
  // wait.
  const std::size_t window = workers * static_cast<std::size_t>(kResultsAhead);
  bool over = false;  // the caller stopped taking (stop, or an exception in take)
  std::stop_callback onStop(stop, [&] {
    // The lock keeps the wake-up from falling between a waiter's check of the stop and its going
    // to sleep.
    std::lock_guard lock(mutex);
    wake.notify_all();
  });

  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return over || stop.stop_requested() || next >= count || next < taken + window; });
      if (over || stop.stop_requested() || next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      PhotoFace result = guarded(make, i);
      lock.lock();
      done.emplace(i, std::move(result));
      wake.notify_all();
    }
  };
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  // Declared after the pool, so it runs before the pool's own destructor on return or on an
  // exception from take. It sets over before joining, or workers waiting for the window would
  // never end.
  struct Finish {
    std::mutex& mutex;
    std::condition_variable& wake;
    bool& over;
    std::vector<std::jthread>& pool;
    ~Finish() {
      {
        std::lock_guard lock(mutex);
        over = true;
        wake.notify_all();
      }
      pool.clear();  // joins
    }
  } finish{mutex, wake, over, pool};
  for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);

  std::unique_lock lock(mutex);
  while (taken < count) {
    wake.wait(lock, [&] { return stop.stop_requested() || done.count(taken) != 0; });
    if (stop.stop_requested()) break;
    auto it = done.find(taken);
    PhotoFace result = std::move(it->second);
    done.erase(it);
    // Released because take may request the stop, whose callback locks this mutex on the same
    // thread.
    lock.unlock();
    take(taken, std::move(result));
    lock.lock();
    ++taken;
    wake.notify_all();
  }
  return taken;
}

}  // namespace fyrnel
