/*
 * Turns interleaved microphone samples into an AAC file through FFmpeg. Each write() sends its
 * input through the resampler into a sample queue, from which full encoder frames are taken,
 * encoded and muxed into the part file. finish() empties these stages in the same order, writes
 * the trailer and renames the part file to the target. A failure in write() is remembered, so
 * later writes are refused and finish() only cleans up. After finish() or abort() the writer takes
 * no more input.
 */
#include "audio/RecordingWriter.h"

#include <system_error>
#include <vector>

#include "platform/Log.h"
#include "platform/media/EncoderThreads.h"
#include "platform/media/MediaInit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace fyrnel {
namespace fs = std::filesystem;

struct RecordingWriter::Impl {
  fs::path file;
  fs::path part;
  AVFormatContext* out = nullptr;
  AVCodecContext* enc = nullptr;
  AVStream* stream = nullptr;
  SwrContext* swr = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  int inputRate = 0;
  int inputChannels = 0;
  std::size_t bytesPerFrame = 0;
  std::size_t inputFrames = 0;
  // Position of the next encoder frame in output samples, which matches the encoder time base of
  // 1/44100 s.
  std::int64_t pts = 0;
  bool headerWritten = false;
  bool failed = false;
  bool finished = false;

  ~Impl() { release(); }

  // Can run repeatedly, since each pointer is null once freed; the destructor calls it again after
  // finish() or abort(). The file is closed first because freeing the format context does not
  // close `pb`.
  void release() {
    if (out != nullptr) {
      if (out->pb != nullptr) avio_closep(&out->pb);
      avformat_free_context(out);
      out = nullptr;
    }
    avcodec_free_context(&enc);
    swr_free(&swr);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    fifo = nullptr;
    av_frame_free(&frame);
    av_packet_free(&pkt);
  }

  bool drain() {
    for (;;) {
      int r = avcodec_receive_packet(enc, pkt);
      // EAGAIN means the encoder wants more input, EOF that it is fully flushed; both end the loop
      // normally.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // The muxer may pick its own stream time base when the header is written, so timestamps are
      // converted from the encoder's.
      av_packet_rescale_ts(pkt, enc->time_base, stream->time_base);
      pkt->stream_index = stream->index;
      if (av_interleaved_write_frame(out, pkt) < 0) return false;
    }
  }

  // Encodes whole encoder frames from the queue (and the rest when flushing).
  bool encodeQueued(bool flush) {
    // With a size of 1024 and 2500 queued samples, two frames go out and 452 samples wait; a flush
    // sends those as a short last frame.
    const int size = enc->frame_size > 0 ? enc->frame_size : 1024;
    while (av_audio_fifo_size(fifo) >= size || (flush && av_audio_fifo_size(fifo) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo));
      // The encoder may still hold a reference to the previous buffer, so each round drops it and
      // allocates a new one.
      av_frame_unref(frame);
      frame->nb_samples = n;
      frame->format = enc->sample_fmt;
      frame->sample_rate = enc->sample_rate;
      av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
      if (av_frame_get_buffer(frame, 0) < 0) return false;
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n) != n) return false;
      frame->pts = pts;
      pts += n;
      if (avcodec_send_frame(enc, frame) < 0 || !drain()) return false;
    }
    return true;
  }

  // Converts input (none when flushing the resampler) into the queue.
  bool convert(const std::uint8_t* in, int frames) {
    // An upper bound that includes samples still held in the resampler, so it also fits a flush
    // with 0 frames.
    const int room = swr_get_out_samples(swr, frames);
    if (room <= 0) return true;
    std::uint8_t** data = nullptr;
    if (av_samples_alloc_array_and_samples(&data, nullptr, kRecordingChannels, room, enc->sample_fmt, 0) < 0) {
      return false;
    }
    // Interleaved input has a single plane whatever its channel count.
    const std::uint8_t* inPlanes[1] = {in};
    const int got = swr_convert(swr, data, room, in != nullptr ? inPlanes : nullptr, frames);
    bool ok = got >= 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(data), got) == got;
    // The samples of all planes are one block at data[0]; the pointer array is a separate
    // allocation.
    av_freep(&data[0]);
    av_freep(&data);
    return ok;
  }
};

RecordingWriter::RecordingWriter() : d_(std::make_unique<Impl>()) {}

// An open() that fails after creating the writer also ends here, which removes its part file.
RecordingWriter::~RecordingWriter() {
  if (!d_->finished) abort();
}

const fs::path& RecordingWriter::file() const { return d_->file; }

double RecordingWriter::seconds() const {
  // Counted at the input rate, before resampling: 96000 frames at 48000 Hz give 2.0 s.
  return d_->inputRate > 0 ? static_cast<double>(d_->inputFrames) / d_->inputRate : 0.0;
}

std::unique_ptr<RecordingWriter> RecordingWriter::open(const fs::path& file, int inputRate, int inputChannels,
                                                       SampleFormat format, std::string* error) {
  media::initMedia();
  auto fail = [&](const char* why) -> std::unique_ptr<RecordingWriter> {
    if (error != nullptr) *error = why;
    logLine("Recording not started: %s", why);
    return nullptr;
  };
  if (inputRate < 1000 || inputRate > 384000 || inputChannels < 1 || inputChannels > 8) {
    return fail("unsupported input format");
  }
  std::unique_ptr<RecordingWriter> w(new RecordingWriter());
  Impl& d = *w->d_;
  d.file = file;
  // "take.m4a" becomes "take.part.m4a" in the same folder, so the final rename stays within one
  // file system.
  d.part = file.parent_path() / (file.stem().string() + ".part.m4a");
  d.inputRate = inputRate;
  d.inputChannels = inputChannels;
  AVSampleFormat inFmt = format == SampleFormat::Int16   ? AV_SAMPLE_FMT_S16
                         : format == SampleFormat::Int32 ? AV_SAMPLE_FMT_S32
                                                         : AV_SAMPLE_FMT_FLT;
  d.bytesPerFrame = static_cast<std::size_t>(av_get_bytes_per_sample(inFmt) * inputChannels);

  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (aac == nullptr) return fail("no AAC encoder");
  if (avformat_alloc_output_context2(&d.out, nullptr, "ipod", d.part.c_str()) < 0 || d.out == nullptr) {
    return fail("the M4A container could not be set up");
  }
  d.enc = avcodec_alloc_context3(aac);
  if (d.enc == nullptr) return fail("out of memory");
  d.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
  d.enc->sample_rate = kRecordingSampleRate;
  av_channel_layout_default(&d.enc->ch_layout, kRecordingChannels);
  d.enc->bit_rate = kRecordingBitRate;
  d.enc->time_base = AVRational{1, kRecordingSampleRate};
  d.enc->thread_count = media::encoderThreads();
  // Must be set before the encoder is opened, so that it puts its configuration in the extradata
  // that is copied to the stream below.
  if (d.out->oformat->flags & AVFMT_GLOBALHEADER) d.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(d.enc, aac, nullptr) < 0) return fail("the AAC encoder could not be opened");
  d.stream = avformat_new_stream(d.out, nullptr);
  if (d.stream == nullptr || avcodec_parameters_from_context(d.stream->codecpar, d.enc) < 0) {
    return fail("the audio stream could not be created");
  }
  d.stream->time_base = d.enc->time_base;

  AVChannelLayout inLayout;
  av_channel_layout_default(&inLayout, inputChannels);
  if (swr_alloc_set_opts2(&d.swr, &d.enc->ch_layout, d.enc->sample_fmt, kRecordingSampleRate, &inLayout, inFmt,
                          inputRate, 0, nullptr) < 0 ||
      swr_init(d.swr) < 0) {
    av_channel_layout_uninit(&inLayout);
    return fail("the sample converter could not be set up");
  }
  av_channel_layout_uninit(&inLayout);
  // 4096 is only the starting capacity; the queue grows when a write needs more.
  d.fifo = av_audio_fifo_alloc(d.enc->sample_fmt, kRecordingChannels, 4096);
  d.frame = av_frame_alloc();
  d.pkt = av_packet_alloc();
  if (d.fifo == nullptr || d.frame == nullptr || d.pkt == nullptr) return fail("out of memory");

  std::error_code ec;
  // Removes a leftover from an earlier take; the error is ignored because usually there is none.
  fs::remove(d.part, ec);
  if (avio_open(&d.out->pb, d.part.c_str(), AVIO_FLAG_WRITE) < 0) return fail("the file could not be created");
  if (avformat_write_header(d.out, nullptr) < 0) return fail("the file header could not be written");
  d.headerWritten = true;
  return w;
}

bool RecordingWriter::write(const void* samples, std::size_t frames) {
  Impl& d = *d_;
  if (d.failed || d.finished || d.out == nullptr) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(samples);
  // Bounds the conversion buffers and keeps the count within int: 20000 frames go through as 8192,
  // 8192 and 3616.
  constexpr std::size_t kChunk = 8192;
  while (frames > 0) {
    const std::size_t n = std::min(frames, kChunk);
    if (!d.convert(bytes, static_cast<int>(n)) || !d.encodeQueued(false)) {
      d.failed = true;
      logLine("rec error");
      return false;
    }
    // Advanced only after the chunk was encoded, so seconds() leaves out a chunk that failed.
    d.inputFrames += n;
    bytes += n * d.bytesPerFrame;
    frames -= n;
  }
  return true;
}

bool RecordingWriter::finish() {
  Impl& d = *d_;
  if (d.finished) return false;
  // The order matters: the resampler's remainder enters the queue, the queue is emptied including
  // a short frame, the null frame makes the encoder give up its delayed packets, and the trailer
  // follows the last packet. The first failure skips the rest.
  bool ok = !d.failed && d.out != nullptr && d.convert(nullptr, 0) && d.encodeQueued(true) &&
            avcodec_send_frame(d.enc, nullptr) >= 0 && d.drain() && av_write_trailer(d.out) >= 0;
  // Buffered data may fail to reach the disk only at closing, so this result counts too.
  if (d.out != nullptr && d.out->pb != nullptr && avio_closep(&d.out->pb) < 0) ok = false;
  d.release();
  std::error_code ec;
  if (ok) {
    // Replaces a file already at the target path.
    fs::rename(d.part, d.file, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(d.part, ec);
    logLine("rec error");
  } else {
    debugLine("rec done");
  }
  d.finished = true;
  return ok;
}

// After a successful finish() the part name no longer exists, so the finished recording is left
// alone.
void RecordingWriter::abort() {
  Impl& d = *d_;
  d.release();
  std::error_code ec;
  if (!d.part.empty()) fs::remove(d.part, ec);
  d.finished = true;
}

}  // namespace fyrnel
