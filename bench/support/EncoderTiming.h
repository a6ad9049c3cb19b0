#pragma once
// The reference the render benchmarks measure movie writing against: our
// encoder alone on frames read back one by one from a file of raw frames
// written before the timing, so that only reading and encoding are timed.
//
// Plain functions; any thread (one writer per call).
#include <filesystem>
#include <string>

#include "platform/video/H264Mp4Writer.h"

namespace bench {

// How the raw frames are laid out in the file, one after the other.
enum class RawFrames {
  Rgba,    // width x height x 4 bytes, top row first (H264Mp4Writer::addFrame)
  Yuv420,  // the Y, U and V planes of a YuvFrame (H264Mp4Writer::addYuvFrame)
};

// Wall and CPU seconds (user + system, all threads of the process) of one
// encoding; ok false with the writer's error when it failed.
struct EncodingTime {
  double wall = 0, cpu = 0;
  bool ok = false;
  std::string error;
};

// Encodes `frames` frames of `raw` into `movie` (width x height, frame k at
// k / fps s) with the settings, timing the whole: opening, reading every
// frame, adding it and finishing.
EncodingTime timeEncoding(const std::filesystem::path& raw, RawFrames form, int frames, int width, int height,
                          int fps, const fyrnel::H264Settings& settings, const std::filesystem::path& movie);

}  // namespace bench
