/*
 * Takes still pictures out of a video file with FFmpeg. grabVideoFrames() opens the stream through
 * openVideo(), sorts the wanted times and walks through them, decoding on when the next one is
 * close and seeking to a key frame when it isn't. Its lambda decodeTo() leaves the last decoded
 * frame in `kept`, which picture() scales to RGBA and turns upright; the two share that frame, so
 * decodeTo() has to succeed first. Results return to the places of their times in the caller's
 * list.
 */
#include "platform/media/VideoFrames.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "platform/media/AvPointers.h"
#include "platform/media/MediaInit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace fyrnel::media {
namespace {

int rotationOf(const AVStream* st) {
  const std::uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (matrix == nullptr) return 0;
  const double ccw = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
  if (std::isnan(ccw)) return 0;
  // FFmpeg gives the angle counterclockwise, hence the minus sign. It is rounded to quarter turns
  // and brought into 0 to 270: 90 counterclockwise gives -90, then 270.
  int cw = static_cast<int>(std::lround(-ccw / 90.0)) * 90;
  cw %= 360;
  if (cw < 0) cw += 360;
  return cw;
}

// `st` points into `fmt` and lives no longer than it.
struct OpenVideo {
  InputPtr fmt;
  CodecPtr dec;
  AVStream* st = nullptr;
  int index = -1;
};

std::optional<OpenVideo> openVideo(const std::filesystem::path& file, int stream) {
  initMedia();
  OpenVideo v;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  v.fmt.reset(raw);
  if (avformat_find_stream_info(v.fmt.get(), nullptr) < 0) return std::nullopt;
  if (stream < 0) stream = av_find_best_stream(v.fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0 || static_cast<unsigned>(stream) >= v.fmt->nb_streams) return std::nullopt;
  v.st = v.fmt->streams[stream];
  v.index = stream;
  if (v.st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return std::nullopt;
  // Cover art is stored as a video stream too, but is no film.
  if (v.st->disposition & AV_DISPOSITION_ATTACHED_PIC) return std::nullopt;
  for (unsigned i = 0; i < v.fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) v.fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  return v;
}

// Turns a picture clockwise by 90, 180 or 270 degrees.
RgbaPicture rotated(const RgbaPicture& in, int cw) {
  if (cw == 0) return in;
  RgbaPicture out;
  const bool swap = cw == 90 || cw == 270;
  out.width = swap ? in.height : in.width;
  out.height = swap ? in.width : in.height;
  out.pixels.resize(in.pixels.size());
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      int nx = x, ny = y;
      // In a picture 4 wide and 2 high turned by 90, the pixel at (0, 0) moves to (1, 0), the top
      // right corner of the 2 by 4 result.
      if (cw == 90) nx = in.height - 1 - y, ny = x;
      else if (cw == 180) nx = in.width - 1 - x, ny = in.height - 1 - y;
      else nx = y, ny = in.width - 1 - x;
      std::copy_n(&in.pixels[(static_cast<std::size_t>(y) * in.width + x) * 4], 4,
                  &out.pixels[(static_cast<std::size_t>(ny) * out.width + nx) * 4]);
    }
  }
  return out;
}

}  // namespace

int videoRotation(const std::filesystem::path& file, int stream) {
  auto v = openVideo(file, stream);
  return v ? rotationOf(v->st) : 0;
}

std::vector<std::optional<RgbaPicture>> grabVideoFrames(const std::filesystem::path& file, int stream,
                                                        const std::vector<double>& times, int maxWidth,
                                                        int maxHeight, const std::atomic<bool>* cancel) {
  auto v = openVideo(file, stream);
  if (!v || maxWidth <= 0 || maxHeight <= 0) return {};
  const AVCodec* codec = avcodec_find_decoder(v->st->codecpar->codec_id);
  if (codec == nullptr) return {};
  v->dec.reset(avcodec_alloc_context3(codec));
  if (!v->dec || avcodec_parameters_to_context(v->dec.get(), v->st->codecpar) < 0) return {};
  v->dec->pkt_timebase = v->st->time_base;
  v->dec->thread_count = 1;
  if (avcodec_open2(v->dec.get(), codec, nullptr) < 0) return {};

  const int cw = rotationOf(v->st);
  const double tb = av_q2d(v->st->time_base);
  // Some streams don't start at 0. The caller's times count from the stream's start, so this is
  // taken off timestamps and added back for seeking.
  const double startTime = v->st->start_time != AV_NOPTS_VALUE ? v->st->start_time * tb : 0.0;
  PacketPtr pkt(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  FramePtr kept(av_frame_alloc());
  SwsPtr sws;
  bool haveKept = false;
  double keptTime = -1;
  bool atEnd = false;

  // Decodes on until a frame at or after `t` (the last frame at the end).
  auto decodeTo = [&](double t) -> bool {
    for (;;) {
      if (cancel != nullptr && cancel->load()) return false;
      int r = avcodec_receive_frame(v->dec.get(), frame.get());
      if (r == 0) {
        const std::int64_t pts = frame->best_effort_timestamp;
        // A frame without a timestamp is placed just after the one before.
        const double ft = pts != AV_NOPTS_VALUE ? pts * tb - startTime : keptTime + 0.001;
        // Moving into a frame that still holds data would leak it.
        av_frame_unref(kept.get());
        av_frame_move_ref(kept.get(), frame.get());
        haveKept = true;
        keptTime = ft;
        if (ft + 1e-3 >= t) return true;
        continue;
      }
      // After the flush the decoder gives its last frames, then the end.
      if (r == AVERROR_EOF || atEnd) return haveKept;
      // A decoding error before the end of the file lands here as well, so a damaged packet is
      // passed over and reading goes on.
      if (av_read_frame(v->fmt.get(), pkt.get()) < 0) {
        atEnd = true;
        // The null packet starts the flush; without it the frames held back for reordering would
        // never come out.
        avcodec_send_packet(v->dec.get(), nullptr);
        continue;
      }
      if (pkt->stream_index == v->index) avcodec_send_packet(v->dec.get(), pkt.get());
      av_packet_unref(pkt.get());
    }
  };

  auto picture = [&]() -> std::optional<RgbaPicture> {
    const int w = kept->width, h = kept->height;
    if (w <= 0 || h <= 0) return std::nullopt;
    const bool swap = cw == 90 || cw == 270;
    const double uw = swap ? h : w, uh = swap ? w : h;
    // Fits the picture as it looks after turning. A 1920x1080 frame with a turn of 90 and limits
    // of 270x480 counts as 1080x1920, so s is 0.25: it is scaled to 480x270, then turned to
    // 270x480.
    const double s = std::min({1.0, maxWidth / uw, maxHeight / uh});
    const int ow = std::max(1, static_cast<int>(std::lround(uw * s)));
    const int oh = std::max(1, static_cast<int>(std::lround(uh * s)));
    const int sw = swap ? oh : ow, sh = swap ? ow : oh;  // before turning
    // The call reuses or frees the old context, so ownership is released to it first.
    sws.reset(sws_getCachedContext(sws.release(), w, h, static_cast<AVPixelFormat>(kept->format), sw, sh,
                                   AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!sws) return std::nullopt;
    RgbaPicture out;
    out.width = sw;
    out.height = sh;
    out.pixels.resize(static_cast<std::size_t>(sw) * sh * 4);
    std::uint8_t* dst[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    int stride[4] = {sw * 4, 0, 0, 0};
    if (sws_scale(sws.get(), kept->data, kept->linesize, 0, h, dst, stride) <= 0) return std::nullopt;
    return rotated(out, cw);
  };

  // Visiting times in rising order keeps decoding moving forward: {5, 1, 3} is visited as indices
  // 1, 2, 0.
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  std::vector<std::optional<RgbaPicture>> out(times.size());
  for (std::size_t i : order) {
    const double t = std::max(0.0, times[i]);
    // Close ahead: decode on; otherwise jump to the key frame before t.
    const bool decodeOn = haveKept && t >= keptTime && t - keptTime < 1.0;
    if (!decodeOn && !(haveKept && std::abs(t - keptTime) < 1e-3)) {
      const auto ts = static_cast<std::int64_t>((t + startTime) / tb);
      if (av_seek_frame(v->fmt.get(), v->index, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        av_seek_frame(v->fmt.get(), v->index, 0, AVSEEK_FLAG_BACKWARD);
      }
      // Frames from before the jump must not mix with the new ones, and a decoder already flushed
      // at the end accepts packets again only after this.
      avcodec_flush_buffers(v->dec.get());
      atEnd = false;
      haveKept = false;
      keptTime = -1;
    }
    if (!decodeTo(t)) {
      if (cancel != nullptr && cancel->load()) return {};
      continue;
    }
    out[i] = picture();
  }
  return out;
}

}  // namespace fyrnel::media
