/*
 * Renders the asset's audio to memory, encodes it and interleaves it with copied video packets
 * into a single file. A run goes from run() to write(), which renders the sound first, adds the
 * streams to the muxer, writes the header and then keeps writing whichever of audio and video
 * comes earlier in time. Status, progress and the cancel flag are atomics and the error sits
 * behind a mutex, so other threads may read them meanwhile. The public settings have no such guard
 * and must be set before the export starts.
 */
#include "platform/media/ExportSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/media/AudioRender.h"
#include "platform/media/AvPointers.h"
#include "platform/media/EncoderThreads.h"
#include "platform/media/MediaInit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace fyrnel::media {
namespace fs = std::filesystem;

namespace {

constexpr int kAacBitRate = 192000;
constexpr int kOpusBitRate = 160000;
constexpr int kOpusSampleRate = 48000;

const char* muxerFor(ExportFileType type) {
  switch (type) {
    case ExportFileType::M4a:
      return "ipod";
    case ExportFileType::QuickTime:
      return "mov";
    case ExportFileType::Matroska:
      return "matroska";
    case ExportFileType::WebM:
      return "webm";
    case ExportFileType::MPEG4:
      break;
  }
  return "mp4";
}

bool isMpeg4Family(ExportFileType type) {
  return type == ExportFileType::MPEG4 || type == ExportFileType::M4a || type == ExportFileType::QuickTime;
}

struct OutputCloser {
  void operator()(AVFormatContext* f) const {
    if (f->pb && !(f->oformat->flags & AVFMT_NOFILE)) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

// Copies the packets of the video segments, in track order, retimed to the
// segments' positions. Only unscaled segments can be copied.
class VideoCopier {
 public:
  VideoCopier(std::vector<TrackSegment> segs, double limit) : segs_(std::move(segs)), limit_(limit) {}

  // Parameters of the first segment's stream; none when it cannot be opened.
  bool open(AVFormatContext* out, bool mpeg4Family) {
    if (segs_.empty() || !openSegment(0)) return false;
    AVStream* in = input_->streams[segs_[0].stream];
    stream_ = avformat_new_stream(out, nullptr);
    if (!stream_ || avcodec_parameters_copy(stream_->codecpar, in->codecpar) < 0) return false;
    // Tags are particular to a container, so the source's one might be refused by this muxer; 0
    // lets the muxer choose.
    stream_->codecpar->codec_tag = 0;
    // HEVC plays on common players only as hvc1 (the muxer's default is hev1).
    if (mpeg4Family && stream_->codecpar->codec_id == AV_CODEC_ID_HEVC) {
      stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    // Only a wish: writing the header may change the stream's time base. inTimeBase_ keeps the
    // first segment's base, in which fetch() delivers every packet, for writeNext() to convert
    // from.
    stream_->time_base = in->time_base;
    inTimeBase_ = in->time_base;
    return true;
  }

  // Seconds of the next packet to write; infinity when none are left.
  double nextTime() {
    // A fetched packet stays pending until writeNext() takes it, so asking again while audio is
    // being written gives the same time and loses nothing.
    while (!pending_) {
      if (!fetch()) return INFINITY;
    }
    return nextSeconds_;
  }

  int writeNext(AVFormatContext* out) {
    if (!pending_) return 0;
    pending_ = false;
    av_packet_rescale_ts(packet_.get(), inTimeBase_, stream_->time_base);
    packet_->stream_index = stream_->index;
    packet_->pos = -1;
    return av_interleaved_write_frame(out, packet_.get());
  }

 private:
  // Each segment opens its file anew and reads from the beginning, even when the previous segment
  // used the same file; fetch() skips what lies before srcStart.
  bool openSegment(std::size_t i) {
    input_.reset();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, segs_[i].file.c_str(), nullptr, nullptr) < 0) return false;
    input_.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    if (segs_[i].stream < 0 || static_cast<unsigned>(segs_[i].stream) >= raw->nb_streams) return false;
    current_ = i;
    lastDts_ = AV_NOPTS_VALUE;
    return true;
  }

  // Leaves the next packet of the output in packet_ and its output time in nextSeconds_. Reading
  // goes on past the end of the span: packets come in decoding order, so one with an earlier
  // display time may still follow. At the end of the file, or on a read error, the next segment
  // takes over.
  bool fetch() {
    while (current_ < segs_.size()) {
      if (!input_) {
        if (!openSegment(current_)) {
          ++current_;
          continue;
        }
      }
      const TrackSegment& seg = segs_[current_];
      AVStream* in = input_->streams[seg.stream];
      int r = av_read_frame(input_.get(), packet_.get());
      if (r < 0) {
        input_.reset();
        ++current_;
        continue;
      }
      if (packet_->stream_index != seg.stream) {
        av_packet_unref(packet_.get());
        continue;
      }
      std::int64_t ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
      double t = ts == AV_NOPTS_VALUE ? 0.0 : ts * av_q2d(in->time_base);
      // The microsecond of slack absorbs rounding at both ends: for a span from 2 to 5, a packet
      // at 1.9999995 is kept and one at 4.9999995 is left to whatever segment starts there.
      if (t < seg.srcStart - 1e-6 || t >= seg.srcStart + seg.srcDuration - 1e-6) {
        av_packet_unref(packet_.get());
        continue;
      }
      double shift = seg.dstStart - seg.srcStart;
      // Display and decoding time move by the same number of ticks, which keeps frame reordering
      // intact. With srcStart 2, dstStart 10 and a 1/90000 time base, the shift of 8 s becomes
      // 8000000 microseconds and then 720000 ticks.
      std::int64_t shiftTs = av_rescale_q(std::llround(shift * 1000000.0), AVRational{1, 1000000}, in->time_base);
      if (packet_->pts != AV_NOPTS_VALUE) packet_->pts += shiftTs;
      if (packet_->dts != AV_NOPTS_VALUE) packet_->dts += shiftTs;
      nextSeconds_ = t + shift;
      if (nextSeconds_ >= limit_) {
        av_packet_unref(packet_.get());
        continue;
      }
      // Must come before the rescale below, since it counts in this file's ticks; the rescale then
      // brings segments with other time bases to the first one's.
      packet_->duration = frameDuration(in, seg, nextSeconds_);
      av_packet_rescale_ts(packet_.get(), in->time_base, inTimeBase_);
      pending_ = true;
      return true;
    }
    return false;
  }

  // How long the packet's frame lasts, in the stream's time base. The MP4
  // reader reports a single tick for every sample of some files (those with
  // reordered frames and an edit list), and the writer takes the last
  // sample's duration from its packet: copied as it is, the last frame would
  // all but vanish and the track would end a frame early. So each frame lasts
  // at least the stream's frame interval (or the last interval between
  // decoding times), but not past the end of its segment.
  std::int64_t frameDuration(const AVStream* in, const TrackSegment& seg, double dstSeconds) {
    std::int64_t d = std::max<std::int64_t>(packet_->duration, 0);
    std::int64_t interval = 0;
    if (in->avg_frame_rate.num > 0 && in->avg_frame_rate.den > 0) {
      // One frame at 25 per second in a 1/12800 time base gives 12800 / 25 = 512 ticks.
      interval = av_rescale_q(1, av_inv_q(in->avg_frame_rate), in->time_base);
    }
    if (packet_->dts != AV_NOPTS_VALUE && lastDts_ != AV_NOPTS_VALUE && packet_->dts > lastDts_) {
      lastInterval_ = packet_->dts - lastDts_;
    }
    lastDts_ = packet_->dts;
    if (interval <= 0) interval = lastInterval_;
    d = std::max(d, interval);
    // srcDuration stands for the track duration here because unscaled segments have both equal. A
    // frame at 9.98 s in a segment ending at 10 s has 256 ticks of 1/12800 left, so its 512 are
    // cut to 256.
    const double end = std::min(seg.dstStart + seg.srcDuration, limit_);
    const auto left = static_cast<std::int64_t>(std::llround((end - dstSeconds) / av_q2d(in->time_base)));
    if (left > 0) d = std::min(d, left);
    return d;
  }

  std::vector<TrackSegment> segs_;
  double limit_;
  std::int64_t lastDts_ = AV_NOPTS_VALUE;
  std::int64_t lastInterval_ = 0;
  InputPtr input_;
  std::size_t current_ = 0;
  PacketPtr packet_{av_packet_alloc()};
  bool pending_ = false;
  double nextSeconds_ = 0;
  AVStream* stream_ = nullptr;
  AVRational inTimeBase_{1, 1};
};

}  // namespace

// Sessions start out in a shared_ptr, which exportAsynchronously() needs for shared_from_this();
// without an asset the result is null.
std::shared_ptr<ExportSession> ExportSession::create(std::shared_ptr<const Asset> asset, ExportPreset preset) {
  if (!asset) return nullptr;
  return std::shared_ptr<ExportSession>(new ExportSession(std::move(asset), preset));
}

ExportSession::ExportSession(std::shared_ptr<const Asset> asset, ExportPreset preset)
    : asset_(std::move(asset)), preset_(preset) {}

std::optional<MediaError> ExportSession::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

// Only raises a flag, which the render and the packet loop look at; the status changes once run()
// gets there. The flag is not lowered again, so a cancel before the start also stops the export.
void ExportSession::cancelExport() { cancel_.store(true); }

void ExportSession::exportAsynchronously(std::function<void()> completion) {
  // The detached thread holds the session, so the caller may drop its own pointer before the
  // export ends.
  auto self = shared_from_this();
  std::thread([self, completion = std::move(completion)]() {
    self->run();
    if (completion) completion();
  }).detach();
}

void ExportSession::exportSynchronously() { run(); }

void ExportSession::fail(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first message stays: it is closest to the cause, and later ones would hide it.
  if (!error_) error_ = MediaError{kMediaErrorDomain, -11800, text};
}

void ExportSession::run() {
  initMedia();
  status_.store(ExportStatus::Exporting);
  if (outputURL.empty()) {
    fail("No output file was given");
    status_.store(ExportStatus::Failed);
    return;
  }
  // "name.part.ext": the muxer still sees the extension it expects.
  fs::path tmp = outputURL.parent_path() / (outputURL.stem().string() + ".part" + outputURL.extension().string());
  bool ok = write(tmp);
  std::error_code ec;
  if (ok && !cancel_.load()) {
    fs::rename(tmp, outputURL, ec);
    if (!ec) {
      progress_.store(1.0f);
      status_.store(ExportStatus::Completed);
      return;
    }
    fail("The exported file could not be moved into place");
  }
  fs::remove(tmp, ec);
  status_.store(cancel_.load() ? ExportStatus::Cancelled : ExportStatus::Failed);
}

bool ExportSession::write(const fs::path& tmp) {
  const bool audioOnly = outputFileType == ExportFileType::M4a || preset_ == ExportPreset::AudioOnly;
  const double start = timeRange ? std::max(0.0, timeRange->startSeconds()) : 0.0;
  double length = timeRange ? timeRange->durationSeconds() : asset_->duration() - start;
  length = std::min(length, asset_->duration() - start);
  if (!(length > 0)) {
    fail("The asset has nothing to export");
    return false;
  }

  // Audio: the mix rendered over the range (the first half of the progress).
  std::optional<PcmBuffer> pcm;
  if (asset_->firstTrack(MediaKind::Audio)) {
    RenderOptions opts;
    // WebM takes Opus, which is coded at 48 kHz: the mix is rendered at that rate.
    if (outputFileType == ExportFileType::WebM) opts.sampleRate = kOpusSampleRate;
    opts.timeRange = TimeRange::fromSeconds(start, length, 1000000);
    opts.cancel = &cancel_;
    // Rendering fills 0 to 0.5 and encoding 0.5 to 1. Without audio nothing moves the progress
    // until run() sets 1.
    opts.progress = [this](float f) { progress_.store(0.5f * f); };
    pcm = renderAudio(*asset_, audioMix.get(), opts);
    // Tested before the missing buffer: a cancelled render also gives none, and that is no error
    // to record.
    if (cancel_.load()) return false;
    if (!pcm) {
      fail("The audio of the asset could not be decoded");
      return false;
    }
  }
  const AssetTrack* video = audioOnly ? nullptr : asset_->firstTrack(MediaKind::Video);
  std::unique_ptr<VideoCopier> copier;
  if (video) {
    std::vector<TrackSegment> segs;
    for (const auto& s : video->segments) {
      // Packets are copied without decoding, so a speed change cannot be applied. The test covers
      // segments outside the range too.
      if (std::abs(s.speed() - 1.0) > 1e-6) {
        fail("A re-timed video track cannot be copied");
        return false;
      }
      if (s.dstEnd() <= start) continue;
      TrackSegment t = s;
      t.dstStart -= start;  // positions relative to the exported range
      segs.push_back(t);
    }
    copier = std::make_unique<VideoCopier>(std::move(segs), length);
  }
  if (!pcm && !copier) {
    fail("The asset has no audio or video track");
    return false;
  }

  AVFormatContext* rawOut = nullptr;
  const char* muxer = muxerFor(outputFileType);
  if (avformat_alloc_output_context2(&rawOut, nullptr, muxer, tmp.c_str()) < 0 || !rawOut) {
    fail("The output file could not be created");
    return false;
  }
  std::unique_ptr<AVFormatContext, OutputCloser> out(rawOut);

  // Streams have to exist before the header is written; opening the copier first makes video
  // stream 0.
  if (copier && !copier->open(out.get(), isMpeg4Family(outputFileType))) {
    fail("The video track could not be read");
    return false;
  }

  CodecPtr enc;
  AVStream* audioStream = nullptr;
  const bool opus = outputFileType == ExportFileType::WebM;
  if (pcm) {
    const AVCodec* codec = opus ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
      fail(opus ? "No Opus encoder is available" : "No AAC encoder is available");
      return false;
    }
    enc.reset(avcodec_alloc_context3(codec));
    // libopus takes interleaved samples, the AAC encoder planar ones.
    enc->sample_fmt = opus ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = pcm->sampleRate;
    av_channel_layout_default(&enc->ch_layout, pcm->channels);
    enc->bit_rate = opus ? kOpusBitRate : kAacBitRate;
    // One tick per sample frame, so a frame's pts is simply its position in the buffer.
    enc->time_base = AVRational{1, pcm->sampleRate};
    enc->thread_count = media::encoderThreads();
    // Has to be set before the encoder opens: such containers keep the codec's setup data in the
    // header, not in the packets.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0) {
      fail(opus ? "The Opus encoder could not be opened" : "The AAC encoder could not be opened");
      return false;
    }
    audioStream = avformat_new_stream(out.get(), nullptr);
    if (!audioStream || avcodec_parameters_from_context(audioStream->codecpar, enc.get()) < 0) {
      fail("The audio stream could not be created");
      return false;
    }
    audioStream->time_base = enc->time_base;
  }

  if (avio_open(&out->pb, tmp.c_str(), AVIO_FLAG_WRITE) < 0) {
    fail("The output file could not be opened for writing");
    return false;
  }
  AVDictionary* opts = nullptr;
  if (shouldOptimizeForNetworkUse && isMpeg4Family(outputFileType)) av_dict_set(&opts, "movflags", "+faststart", 0);
  int hr = avformat_write_header(out.get(), &opts);
  av_dict_free(&opts);
  if (hr < 0) {
    fail("The output file header could not be written");
    return false;
  }

  PacketPtr pkt(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  // Moves finished packets from the encoder to the file. EAGAIN (it wants more input) and EOF (it
  // is flushed) both end the loop as success.
  auto drainEncoder = [&]() -> bool {
    for (;;) {
      int r = avcodec_receive_packet(enc.get(), pkt.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(pkt.get(), enc->time_base, audioStream->time_base);
      pkt->stream_index = audioStream->index;
      if (av_interleaved_write_frame(out.get(), pkt.get()) < 0) return false;
    }
  };

  const std::size_t totalFrames = pcm ? pcm->frames() : 0;
  const int frameSize = enc && enc->frame_size > 0 ? enc->frame_size : 1024;
  std::size_t pos = 0;
  bool audioDone = !pcm;
  bool flushed = !pcm;
  for (;;) {
    if (cancel_.load()) return false;
    // Finished sources count as infinitely late, which lets the other run on alone; when both are
    // infinite the loop ends. At 48 kHz, pos 4800 is 0.1 s, so a video packet at 0.08 s is written
    // first; on a tie video goes first as well.
    double audioTime = audioDone ? INFINITY : static_cast<double>(pos) / (pcm ? pcm->sampleRate : 1);
    double videoTime = copier ? copier->nextTime() : INFINITY;
    if (std::isinf(audioTime) && std::isinf(videoTime)) break;
    if (videoTime <= audioTime) {
      if (copier->writeNext(out.get()) < 0) {
        fail("A video packet could not be written");
        return false;
      }
      continue;
    }
    int n = static_cast<int>(std::min<std::size_t>(frameSize, totalFrames - pos));
    if (n > 0) {
      // av_frame_unref() below clears these fields, so they are set for each block; the fresh
      // buffer lets the encoder keep hold of earlier ones.
      frame->nb_samples = n;
      frame->format = enc->sample_fmt;
      frame->sample_rate = pcm->sampleRate;
      av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
      if (av_frame_get_buffer(frame.get(), 0) < 0) {
        fail("Out of memory");
        return false;
      }
      if (enc->sample_fmt == AV_SAMPLE_FMT_FLT) {
        std::memcpy(frame->data[0], pcm->samples.data() + pos * static_cast<std::size_t>(pcm->channels),
                    static_cast<std::size_t>(n) * static_cast<std::size_t>(pcm->channels) * sizeof(float));
      } else {
        for (int c = 0; c < pcm->channels; ++c) {
          auto* dst = reinterpret_cast<float*>(frame->data[c]);
          for (int i = 0; i < n; ++i) dst[i] = pcm->samples[(pos + i) * pcm->channels + c];
        }
      }
      frame->pts = static_cast<std::int64_t>(pos);
      pos += static_cast<std::size_t>(n);
      if (avcodec_send_frame(enc.get(), frame.get()) < 0 || !drainEncoder()) {
        fail("The audio could not be encoded");
        return false;
      }
      av_frame_unref(frame.get());
      progress_.store(0.5f + 0.5f * static_cast<float>(pos) / static_cast<float>(std::max<std::size_t>(1, totalFrames)));
    }
    // Sending no frame makes the encoder give up the packets it still holds back. This happens as
    // soon as the sound ends, while video may still follow.
    if (pos >= totalFrames) {
      audioDone = true;
      if (!flushed) {
        flushed = true;
        if (avcodec_send_frame(enc.get(), nullptr) < 0 || !drainEncoder()) {
          fail("The audio could not be encoded");
          return false;
        }
      }
    }
  }
  // Writes what the muxer still queues and the index; without it an MP4 cannot be played.
  if (av_write_trailer(out.get()) < 0) {
    fail("The output file could not be finished");
    return false;
  }
  return true;
}

}  // namespace fyrnel::media
