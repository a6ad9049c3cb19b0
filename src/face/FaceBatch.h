#pragma once
// Faces made from many photos at once: every caller that turns a list of
// photos into faces (the command line's make and average, the application's
// adding of faces) hands its per-photo work to makeFacesInOrder, which runs
// it on a few worker threads and gives the results back one by one in the
// photos' order, on the calling thread.
//
// Memory stays flat however long the list: a worker takes the next photo only
// while fewer than kResultsAhead results per worker wait to be taken, so at
// most that many decoded photos and unclaimed faces exist at once.
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>

#include "face/FaceItem.h"

namespace fyrnel {

// What the work on one photo gave: a face, or none with the reason.
struct PhotoFace {
  FaceRef face;
  std::string problem;  // why there is no face, for the user; empty with a face
};

struct FaceBatchOptions {
  // Worker threads; 0 for faceBatchWorkers(). 1 runs the work on the
  // calling thread itself, one photo after the other.
  int workers = 0;
  // Once stop is requested no photo is started any more; photos being worked
  // on are finished but not handed over.
  std::stop_token stop;
};

// Results that may wait per worker before the workers pause.
inline constexpr int kResultsAhead = 2;
// The default worker count: the cores the process may use (taskset), at most 8
// (decoded photos are held per worker; detection gains little beyond).
int faceBatchWorkers();

// Runs make(i) for every i in [0, count) on the workers (make must be safe to
// call from several threads at once; the detector is) and calls take(i,
// result) on the calling thread for i = 0, 1, 2, ... in that order, each as
// soon as it and those before it are done. take may request the stop (through
// the caller's stop_source). Returns how many results were taken: count
// unless stopped. An exception from make is that photo's problem.
std::size_t makeFacesInOrder(std::size_t count, const std::function<PhotoFace(std::size_t)>& make,
                             const std::function<void(std::size_t, PhotoFace)>& take,
                             const FaceBatchOptions& options = {});

}  // namespace fyrnel
