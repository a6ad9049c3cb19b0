/*
 * Opens a movie, copies the properties of its first video stream into a DecodedMovie, then decodes
 * that stream to its end. Packets of other streams are read and dropped. Each decoded frame adds
 * its timestamp and, when asked for, its picture, so entry k of both lists belongs to frame k. A
 * file that cannot be opened gives the default values with opened false; one without video gives
 * the stream counts and no frames.
 */
#pragma once
// Reads a written movie back with libavformat/libavcodec for the movie tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace fyrnel::test {

struct DecodedMovie {
  bool opened = false;
  int videoStreams = 0;
  int otherStreams = 0;
  std::string codec;
  int width = 0, height = 0;
  AVRational timeBase{0, 1};
  AVRational frameRate{0, 1};
  double durationSeconds = 0;    // of the video track
  std::vector<std::int64_t> pts;  // presentation order, stream time base
  // Indexed by frame number, not by place in keep: keep {0, 299} gives 300 entries, those between
  // being empty Mats.
  std::vector<cv::Mat> frames;    // BGR, only when asked for
};

// Decodes every frame; keeps the pictures (BGR) of the frames listed in keep.
inline DecodedMovie decodeMovie(const std::filesystem::path& file, const std::vector<int>& keep = {}) {
  DecodedMovie out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  out.opened = true;
  int vi = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++out.videoStreams;
      if (vi < 0) vi = static_cast<int>(i);
    } else {
      ++out.otherStreams;
    }
  }
  if (vi < 0) {
    avformat_close_input(&fmt);
    return out;
  }
  AVStream* st = fmt->streams[vi];
  out.codec = avcodec_get_name(st->codecpar->codec_id);
  out.width = st->codecpar->width;
  out.height = st->codecpar->height;
  out.timeBase = st->time_base;
  out.frameRate = st->avg_frame_rate;
  // An unset duration is a negative marker in libavformat, so it falls to 0 here. In a 1/300 time
  // base, 3000 ticks give 10 s.
  out.durationSeconds = st->duration > 0 ? st->duration * av_q2d(st->time_base) : 0;
  const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(ctx, st->codecpar);
  avcodec_open2(ctx, dec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  int index = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      out.pts.push_back(frame->best_effort_timestamp);
      bool wanted = false;
      for (int k : keep) wanted = wanted || k == index;
      if (wanted) {
        sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_BGR24, SWS_BILINEAR | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Reads the frame as limited-range BT.709 and writes full-range BGR; swscale would
        // otherwise assume BT.601 and shift the colours. 0 and 1 << 16 are neutral brightness,
        // contrast and saturation.
        sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        cv::Mat bgr(frame->height, frame->width, CV_8UC3);
        std::uint8_t* dst[1] = {bgr.data};
        int stride[1] = {static_cast<int>(bgr.step)};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        if (out.frames.size() < static_cast<std::size_t>(index + 1)) out.frames.resize(index + 1);
        out.frames[index] = bgr;
      }
      ++index;
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vi) {
      avcodec_send_packet(ctx, pkt);
      // Emptied after every packet, since a decoder with output waiting may refuse the next one.
      drain();
    }
    av_packet_unref(pkt);
  }
  // A null packet ends the input, so the decoder hands out the frames it held back for reordering.
  avcodec_send_packet(ctx, nullptr);
  drain();
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return out;
}

}  // namespace fyrnel::test
