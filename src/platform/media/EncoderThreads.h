#pragma once
// How many threads an FFmpeg encoder may start. Left to themselves x264 and
// x265 start about one and a half per core (22 on a 15-core machine), each
// with its own frame buffers: hundreds of megabytes for a 1080p movie, for no
// gain in speed beyond a handful. Every encoder the program opens takes this
// count as its thread_count.
namespace fyrnel::media {

// The number of cores the process may use, at most kMaxEncoderThreads, at
// least 1.
inline constexpr int kMaxEncoderThreads = 8;
int encoderThreads();

}  // namespace fyrnel::media
