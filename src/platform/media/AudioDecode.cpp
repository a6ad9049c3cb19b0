/*
 * Turns one audio stream of a file into interleaved float samples at the rate and channel count
 * asked for. Packets go from the demuxer to the decoder, decoded frames go on to the resampler,
 * and the wanted frames are copied from a scratch buffer into the result. A running count of
 * resampled frames decides what is kept, so decoding starts at the beginning of the file even when
 * the part starts late. At the end the decoder has to be emptied before the resampler, since its
 * last frames still pass through it.
 */
#include "platform/media/AudioDecode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/media/AvPointers.h"
#include "platform/media/MediaInit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace fyrnel::media {
std::optional<PcmBuffer> decodeAudioStream(const std::filesystem::path& file, int stream, int sampleRate,
                                           int channels, const std::atomic<bool>* cancel, double from,
                                           double length) {
  initMedia();
  AVFormatContext* rawFmt = nullptr;
  if (avformat_open_input(&rawFmt, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  InputPtr fmt(rawFmt);
  if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return std::nullopt;
  if (stream < 0 || static_cast<unsigned>(stream) >= fmt->nb_streams) return std::nullopt;
  AVStream* st = fmt->streams[stream];
  if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return std::nullopt;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    // The demuxer may then skip the other streams' packets. The read loop still checks the stream
    // index of what it gets.
    if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
  }

  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (codec == nullptr) return std::nullopt;
  CodecPtr dec(avcodec_alloc_context3(codec));
  if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0) return std::nullopt;
  // Packet timestamps are in the stream's time base, which the codec parameters do not carry to
  // the decoder.
  dec->pkt_timebase = st->time_base;
  if (avcodec_open2(dec.get(), codec, nullptr) < 0) return std::nullopt;
  // The resampler needs an input layout, so a stream that states no channels is taken as stereo.
  if (dec->ch_layout.nb_channels <= 0) av_channel_layout_default(&dec->ch_layout, 2);

  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, channels);
  SwrContext* rawSwr = nullptr;
  if (swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, sampleRate, &dec->ch_layout,
                          dec->sample_fmt, dec->sample_rate, 0, nullptr) < 0) {
    return std::nullopt;
  }
  SwrPtr swr(rawSwr);
  if (swr_init(swr.get()) < 0) return std::nullopt;

  PcmBuffer out;
  out.sampleRate = sampleRate;
  out.channels = channels;
  PacketPtr pkt(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  bool anyFrame = false;

  // The part kept: output frames [skip, skip + keep) of the whole stream.
  const std::size_t skip = from > 0 ? static_cast<std::size_t>(std::llround(from * sampleRate)) : 0;
  // Worked example at 48000 Hz with from 1 and length 0.5: skip is 48000 and keep is 24000. If
  // 47500 frames came before and a call yields 1024, frames 48000 to 48523 are kept, which are the
  // 524 frames from index 500 of scratch.
  const std::size_t keep = length >= 0 ? static_cast<std::size_t>(std::llround(length * sampleRate))
                                       : std::numeric_limits<std::size_t>::max();
  std::size_t position = 0;  // output frames produced so far, kept or not
  // Room for the part up front, so the buffer is not moved as it grows.
  double seconds = st->duration > 0 ? st->duration * av_q2d(st->time_base)
                   : fmt->duration > 0 ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0.0;
  if (length >= 0 && (seconds <= 0 || length < seconds)) seconds = length;
  // A length of four hours or more reserves nothing, so a huge or wrong duration in the file
  // cannot claim memory up front; the vector then grows as needed.
  if (seconds > 0 && seconds < 4 * 3600) {
    out.samples.reserve(static_cast<std::size_t>((seconds + 1.0) * sampleRate) * channels);
  }
  auto full = [&] { return out.frames() >= keep; };
  std::vector<float> scratch;
  auto convert = [&](const AVFrame* f) -> bool {
    int inCount = f ? f->nb_samples : 0;
    // This is an upper bound that includes samples the resampler still holds from earlier calls,
    // so it can exceed what the current frame alone would give.
    int maxOut = swr_get_out_samples(swr.get(), inCount);
    if (maxOut <= 0) return true;
    if (scratch.size() < static_cast<std::size_t>(maxOut) * channels) scratch.resize(static_cast<std::size_t>(maxOut) * channels);
    auto* dst = reinterpret_cast<uint8_t*>(scratch.data());
    int got = swr_convert(swr.get(), &dst, maxOut, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                          inCount);
    if (got < 0) return false;
    // Only the frames inside the part are kept.
    const std::size_t start = position;
    // Skipped frames count too, because position is measured from the start of the stream.
    position += static_cast<std::size_t>(got);
    const std::size_t first = std::max(start, skip);
    // The "to the end" value of keep is the largest size_t, and adding skip to it would wrap
    // around.
    const std::size_t last = keep == std::numeric_limits<std::size_t>::max() ? position : std::min(position, skip + keep);
    if (first < last) {
      const auto begin = scratch.begin() + static_cast<std::ptrdiff_t>((first - start) * channels);
      out.samples.insert(out.samples.end(), begin, begin + static_cast<std::ptrdiff_t>((last - first) * channels));
    }
    return true;
  };
  auto drain = [&]() {
    while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
      // A frame whose format changed mid-stream is skipped rather than misread.
      if (frame->format == dec->sample_fmt && frame->sample_rate == dec->sample_rate) {
        convert(frame.get());
        anyFrame = true;
      }
      av_frame_unref(frame.get());
    }
  };

  while (!full() && av_read_frame(fmt.get(), pkt.get()) >= 0) {
    if (cancel && cancel->load()) return std::nullopt;
    if (pkt->stream_index == stream) {
      // A corrupt packet is dropped; decoding goes on with the next one.
      if (avcodec_send_packet(dec.get(), pkt.get()) >= 0) drain();
    }
    av_packet_unref(pkt.get());
  }
  if (!full()) {
    // A null packet makes the decoder give out the frames it holds back, and the null convert then
    // empties the resampler's delay. None of this is needed once the part is full.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    convert(nullptr);
  }
  // This asks whether anything was decoded, not whether anything was kept: a part that starts past
  // the end gives an empty buffer, not none.
  if (!anyFrame) return std::nullopt;
  return out;
}

}  // namespace fyrnel::media
