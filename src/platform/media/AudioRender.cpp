/*
 * Renders the audio tracks of an asset into one buffer. A first pass over the segments finds which
 * part of each source is needed; a second decodes it on first use, stretches pieces whose speed is
 * not 1 and copies them to their place on the track. Each finished track passes through its tap,
 * then its volume curve, and is added to the output. Tracks are built whole from time 0 even when
 * only a range is wanted, because tap and volume work on track time.
 */
#include "platform/media/AudioRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "platform/media/AudioDecode.h"
#include "platform/media/AudioFilter.h"

namespace fyrnel::media {
namespace {

constexpr double kSpeedTolerance = 1e-6;

// Written as a negated comparison so that NaN gives 0 as well as zero and negative times.
std::size_t toFrames(double seconds, int rate) {
  if (!(seconds > 0)) return 0;
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

using SourceKey = std::pair<std::string, int>;

}  // namespace

std::optional<PcmBuffer> renderAudio(const Asset& asset, const AudioMix* mix, const RenderOptions& options) {
  auto audioTracks = asset.tracksWithKind(MediaKind::Audio);
  if (audioTracks.empty()) return std::nullopt;
  const int rate = options.sampleRate;
  const int ch = options.channels;
  const double rangeStart = options.timeRange ? options.timeRange->startSeconds() : 0.0;
  const double rangeLength = options.timeRange ? options.timeRange->durationSeconds() : asset.duration();

  std::size_t segmentCount = 0;
  for (const AssetTrack* t : audioTracks) segmentCount += t->segments.size();
  std::size_t done = 0;
  auto report = [&](float extra) {
    if (options.progress && segmentCount > 0) {
      // The extra share in the divisor is for the final mix: three segments report 1/4, 2/4 and
      // 3/4, and 1 comes only after clipping.
      options.progress(std::min(1.0f, (static_cast<float>(done) + extra) / static_cast<float>(segmentCount + 1)));
    }
  };
  auto cancelled = [&]() { return options.cancel && options.cancel->load(); };

  // Each source is decoded once, and only over the part its segments use.
  struct Window {
    double from = 0, to = 0;
  };
  std::map<SourceKey, Window> windows;
  for (const AssetTrack* track : audioTracks) {
    for (const TrackSegment& seg : track->segments) {
      SourceKey key{seg.file.string(), seg.stream};
      const double from = std::max(0.0, seg.srcStart), to = from + std::max(0.0, seg.srcDuration);
      // The window grows to cover every use of the source, gaps included: segments using 10 to 12
      // s and 40 to 41 s give one window from 10 to 41 s.
      auto [it, added] = windows.emplace(key, Window{from, to});
      if (!added) {
        it->second.from = std::min(it->second.from, from);
        it->second.to = std::max(it->second.to, to);
      }
    }
  }
  std::map<SourceKey, std::optional<PcmBuffer>> sources;
  PcmBuffer out;
  out.sampleRate = rate;
  out.channels = ch;
  out.resizeFrames(toFrames(rangeLength, rate));

  for (const AssetTrack* track : audioTracks) {
    PcmBuffer trackPcm;
    trackPcm.sampleRate = rate;
    trackPcm.channels = ch;
    trackPcm.resizeFrames(toFrames(track->duration(), rate));
    for (const TrackSegment& seg : track->segments) {
      if (cancelled()) return std::nullopt;
      SourceKey key{seg.file.string(), seg.stream};
      auto it = sources.find(key);
      const Window& window = windows[key];
      // One frame more at the end covers the rounding of the segment's frame positions.
      if (it == sources.end()) {
        it = sources
                 .emplace(key, decodeAudioStream(seg.file, seg.stream, rate, ch, options.cancel, window.from,
                                                 window.to - window.from + 2.0 / rate))
                 .first;
      }
      if (cancelled()) return std::nullopt;
      if (!it->second) return std::nullopt;
      const PcmBuffer& src = *it->second;
      // Frame positions in the whole stream, less where the decoded part starts.
      const std::size_t base = toFrames(window.from, rate);
      const std::size_t segStart = toFrames(seg.srcStart, rate);
      // At 48000 Hz with a window from 10 s, base is 480000; a segment from 40 s starts at 1920000
      // in the stream and so at 1440000 in the decoded part. Both ends are held to the decoded
      // length, so a short source gives fewer frames instead of a read past the end.
      std::size_t from = std::min(segStart > base ? segStart - base : 0, src.frames());
      std::size_t to = std::min(from + toFrames(seg.srcDuration, rate), src.frames());
      // Exactly the segment's length on the track: trim or pad with silence.
      std::size_t at = toFrames(seg.dstStart, rate);
      // Rounding both edges, not the duration, makes neighbouring segments meet without a gap or
      // overlap. Edges at 10.4 and 20.6 frames give 21 - 10 = 11 frames, where rounding the length
      // of 10.2 would give 10.
      std::size_t want = toFrames(seg.dstEnd(), rate) - at;
      const float* data = src.samples.data() + from * ch;
      std::size_t available = to - from;
      // Declared outside the branch because data may point into it until the copy below.
      PcmBuffer stretched;
      double speed = seg.speed();
      // Pieces at the original speed skip the filter and are copied sample for sample.
      if (std::abs(speed - 1.0) > kSpeedTolerance && available > 0) {
        PcmBuffer piece;
        piece.sampleRate = rate;
        piece.channels = ch;
        piece.samples.assign(data, data + available * ch);
        auto s = stretchPcm(piece, tempoFilter(speed), want);
        if (!s) return std::nullopt;
        stretched = std::move(*s);
        data = stretched.samples.data();
        available = stretched.frames();
      }
      std::size_t n = std::min(want, available);
      // Rounding may put the last frame past the track buffer, so the copy is cut to fit. Frames
      // not written stay silent.
      if (at < trackPcm.frames()) n = std::min(n, trackPcm.frames() - at);
      else n = 0;
      if (n > 0) std::memcpy(trackPcm.samples.data() + at * ch, data, n * ch * sizeof(float));
      ++done;
      report(0);
    }
    const AudioMixInputParameters* params = mix ? mix->parametersFor(track->trackID) : nullptr;
    // The tap runs first, so it gets the audio before any fade.
    if (params && params->audioTapProcessor()) {
      std::size_t frames = trackPcm.frames();
      if (!params->audioTapProcessor()->process(trackPcm)) {
        std::fill(trackPcm.samples.begin(), trackPcm.samples.end(), 0.0f);
      }
      trackPcm.resizeFrames(frames);  // a tap keeps the length
    }
    if (params) params->applyVolume(trackPcm);
    // Sum into the output over the requested range (the only track over the
    // whole range simply becomes the output).
    std::size_t offset = toFrames(rangeStart, rate);
    // The move saves a second buffer of the same size. It is right only for a single track, since
    // it replaces the output instead of adding to it.
    if (audioTracks.size() == 1 && offset == 0 && trackPcm.frames() == out.frames()) {
      out = std::move(trackPcm);
      break;
    }
    for (std::size_t i = 0; i < out.frames(); ++i) {
      // The range is applied only here: output frame i is track frame i + offset, and a track that
      // ends early adds nothing more.
      std::size_t j = i + offset;
      if (j >= trackPcm.frames()) break;
      for (int c = 0; c < ch; ++c) out.samples[i * ch + c] += trackPcm.samples[j * ch + c];
    }
  }
  // Clipping waits until all tracks are summed, so 0.8 + 0.6 - 0.5 comes out as 0.9; clipping
  // after each track would give 0.5.
  for (float& s : out.samples) s = std::clamp(s, -1.0f, 1.0f);
  ++done;
  report(0);
  return out;
}

std::optional<PcmBuffer> decodeAudioFile(const std::filesystem::path& file) {
  auto asset = FileAsset::open(file);
  if (!asset) return std::nullopt;
  const AssetTrack* t = asset->firstTrack(MediaKind::Audio);
  if (!t) return std::nullopt;
  // The segment supplies the stream index that the decoder needs; rate and channels are the render
  // defaults.
  return decodeAudioStream(t->segments.front().file, t->segments.front().stream);
}

}  // namespace fyrnel::media
