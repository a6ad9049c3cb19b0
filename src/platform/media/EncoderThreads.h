#pragma once
// How many threads an FFmpeg encoder may start. Left to themselves x264 and
// x265 start about one and a half per core (22 on a 15-core machine), each
// with frames of its own: x264 holds about 20 MB more per thread at
// 1280 x 1280. Six keep the whole make job of 300 photos under 550 MB, at a
// speed within a few per cent of eight (make of ten photos at 1280 x 1280:
// 4 threads 475 MB, 6 510 MB, 8 553 MB, 12 631 MB). Every encoder the
// program opens takes this count as its thread_count.
namespace fyrnel::media {

// The number of cores the process may use, at most kMaxEncoderThreads, at
// least 1.
inline constexpr int kMaxEncoderThreads = 6;
int encoderThreads();

}  // namespace fyrnel::media
