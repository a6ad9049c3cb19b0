#pragma once
// Test signals made with ffmpeg at test time, and measurements on decoded audio.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/media/AudioRender.h"
#include "platform/media/Pcm.h"

namespace fyrnel::test {

inline bool runFfmpeg(const std::string& args) {
  std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A stereo AAC tone of `seconds` at `hz` and amplitude 0.5.
inline bool makeTone(const std::filesystem::path& out, double hz, double seconds) {
  std::filesystem::create_directories(out.parent_path());
  return runFfmpeg("-f lavfi -i \"aevalsrc=0.5*sin(2*PI*" + std::to_string(hz) + "*t)|0.5*sin(2*PI*" +
                   std::to_string(hz) + "*t):s=44100:d=" + std::to_string(seconds) + "\" -c:a aac -b:a 160k " +
                   quoted(out));
}

// A staircase: second k of the file is a tone of stairHz(k). Where a piece of
// output came from shows in its frequency.
inline double stairHz(int second) { return 300.0 + 100.0 * second; }
inline bool makeStairs(const std::filesystem::path& out, int seconds) {
  std::filesystem::create_directories(out.parent_path());
  std::string f = "0.5*sin(2*PI*(300+100*floor(t))*t)";
  return runFfmpeg("-f lavfi -i \"aevalsrc=" + f + "|" + f + ":s=44100:d=" + std::to_string(seconds) +
                   "\" -c:a aac -b:a 160k " + quoted(out));
}

// A video file without any audio track.
inline bool makeSilentVideo(const std::filesystem::path& out, double seconds) {
  std::filesystem::create_directories(out.parent_path());
  return runFfmpeg("-f lavfi -i testsrc=size=64x64:rate=10:duration=" + std::to_string(seconds) +
                   " -c:v mpeg4 " + quoted(out));
}

// Root mean square of the first channel over [t0, t1) seconds.
inline double rms(const media::PcmBuffer& pcm, double t0, double t1) {
  auto a = static_cast<std::size_t>(std::max(0.0, t0) * pcm.sampleRate);
  auto b = std::min(pcm.frames(), static_cast<std::size_t>(t1 * pcm.sampleRate));
  if (b <= a) return 0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) {
    double v = pcm.samples[i * pcm.channels];
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(b - a));
}

// Magnitude of the first channel's spectrum at `hz` over [t0, t1) (Goertzel).
inline double magnitudeAt(const media::PcmBuffer& pcm, double t0, double t1, double hz) {
  auto a = static_cast<std::size_t>(std::max(0.0, t0) * pcm.sampleRate);
  auto b = std::min(pcm.frames(), static_cast<std::size_t>(t1 * pcm.sampleRate));
  double w = 2 * M_PI * hz / pcm.sampleRate;
  double c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (std::size_t i = a; i < b; ++i) {
    double s0 = pcm.samples[i * pcm.channels] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

// The strongest frequency between 50 Hz and 4 kHz over [t0, t1): a 5 Hz scan
// refined to 0.5 Hz around the best bin.
inline double peakFrequency(const media::PcmBuffer& pcm, double t0, double t1) {
  double best = 0, bestMag = -1;
  for (double f = 50; f <= 4000; f += 5) {
    double m = magnitudeAt(pcm, t0, t1, f);
    if (m > bestMag) bestMag = m, best = f;
  }
  double coarse = best;
  for (double f = coarse - 5; f <= coarse + 5; f += 0.5) {
    double m = magnitudeAt(pcm, t0, t1, f);
    if (m > bestMag) bestMag = m, best = f;
  }
  return best;
}

}  // namespace fyrnel::test
