/*
 * Turns off OpenCV's own threads when the soft limit on the user's processes is small.
 */
#include "platform/ThreadLimits.h"

#include <sys/resource.h>

#include <opencv2/core/utility.hpp>

namespace fyrnel {

int libraryThreadsFor(std::uint64_t processLimit) {
  // 1023 gives 0; 1024 gives -1.
  return processLimit != 0 && processLimit < kFewestProcessesForLibraryThreads ? 0 : -1;
}

void fitLibraryThreadsToLimits() {
  struct rlimit limit {};
  std::uint64_t processes = 0;
  // A failed query or no limit leaves 0.
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) processes = limit.rlim_cur;
  if (const int threads = libraryThreadsFor(processes); threads >= 0) cv::setNumThreads(threads);
}

}  // namespace fyrnel
