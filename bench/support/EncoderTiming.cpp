/*
 * Times the encoder by reading raw frames one at a time into a single reused buffer and handing
 * each to the writer, between two readings of the wall and CPU clocks. The first step that fails
 * ends the run; the result then carries the error and the time spent so far.
 */
#include "EncoderTiming.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <vector>

#include "render/YuvFrame.h"

namespace bench {
namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double processCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

}  // namespace

EncodingTime timeEncoding(const std::filesystem::path& raw, RawFrames form, int frames, int width, int height,
                          int fps, const fyrnel::H264Settings& settings, const std::filesystem::path& movie) {
  fyrnel::H264Mp4Writer writer;
  std::ifstream in(raw, std::ios::binary);
  fyrnel::YuvFrame yuv;
  std::vector<std::uint8_t> rgba;
  if (form == RawFrames::Yuv420) {
    yuv.allocate(width, height);
  } else {
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  }
  // One read fills the whole buffer, so its size must equal one frame in the file: 1280 x 1280
  // Rgba is 6,553,600 bytes.
  std::vector<std::uint8_t>& buffer = form == RawFrames::Yuv420 ? yuv.data : rgba;
  EncodingTime time;
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = processCpu();
  // Each frame lasts 10 ticks: at 30 fps there are 300 ticks a second, so frame 3 is stamped 30,
  // or 0.1 s.
  bool ok = writer.open(movie, width, height, 10 * fps, 10, settings, &time.error);
  for (int k = 0; ok && k < frames; ++k) {
    ok = static_cast<bool>(in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size())));
    if (!ok) {
      time.error = raw.string() + ": frame " + std::to_string(k) + " cannot be read";
      break;
    }
    ok = form == RawFrames::Yuv420 ? writer.addYuvFrame(yuv.y(), yuv.u(), yuv.v(), 10 * k, &time.error)
                                   : writer.addFrame(rgba.data(), 10 * k, &time.error);
  }
  ok = ok && writer.finish(&time.error);
  time.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  time.cpu = processCpu() - c0;
  time.ok = ok;
  return time;
}

}  // namespace bench
