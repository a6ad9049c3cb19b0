#pragma once
// The libraries' own threads fitted to the limits the process runs under.
// OpenCV's thread pool (TBB in Debian's build) ends the process when the
// system refuses it a thread, so under a small limit on the user's
// processes (ulimit -u) OpenCV runs everything on the calling thread.
// Call once at start, before OpenCV is used; any thread.
#include <cstdint>

namespace fyrnel {

// Below this many processes and threads per user, OpenCV makes no threads.
inline constexpr std::uint64_t kFewestProcessesForLibraryThreads = 1024;

// The thread count to give OpenCV (cv::setNumThreads) under a limit on the
// user's processes (0 for none): -1 keeps OpenCV's default, 0 makes it run
// on the caller. Pure.
int libraryThreadsFor(std::uint64_t processLimit);

// Applies libraryThreadsFor(RLIMIT_NPROC) to OpenCV.
void fitLibraryThreadsToLimits();

}  // namespace fyrnel
