/*
 * Encodes pictures into one video track and shows the result under its final name only once it is
 * complete. open() builds encoder, container, frame and colour converters in a local Impl and
 * hands it over as its last step. Each added picture is converted or copied into one reused frame,
 * which pump() sends to the encoder before writing the packets that are ready. finish() drains the
 * encoder, writes the trailer, closes the file and renames it. Impl::close() frees everything and
 * deletes a leftover temporary file. An image sequence has no temporary name and no rename.
 */
#include "platform/video/H264Mp4Writer.h"

#include <unistd.h>

#include <random>

#include "platform/media/EncoderThreads.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace fyrnel {
namespace {

std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Returns false in every case, so a caller can report and leave in one statement. A code of 0
// means FFmpeg gave no reason and only the text is stored; a null error pointer drops the message.
bool failWith(std::string* error, const std::string& what, int code = 0) {
  if (error != nullptr) *error = code != 0 ? what + ": " + avError(code) : what;
  return false;
}

// "movie.mp4" becomes something like ".movie.mp4.1a2b3c4d.part" in the same folder, which keeps
// the later rename inside one file system. The name no longer ends in the container's extension,
// so open() has to name the muxer explicitly.
std::filesystem::path temporaryNameFor(const std::filesystem::path& path) {
  std::random_device rd;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(rd()));
  return path.parent_path() / ("." + path.filename().string() + suffix);
}

}  // namespace

struct H264Mp4Writer::Impl {
  std::filesystem::path path;
  // Where the bytes go until finish(); the same as path for a sequence. close() empties it, so a
  // second close() has nothing to delete.
  std::filesystem::path temp;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* enc = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  SwsContext* yuvSws = nullptr;  // YUV 4:2:0 frames into an encoder of another pixel format
  AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
  bool sequence = false;  // one file per frame, written under the final names
  int width = 0, height = 0;
  int frameDuration = 1;
  bool headerWritten = false;
  bool fileOpen = false;
  bool hasPicture = false;  // frame holds a converted picture

  // Also cleans up after each early return in open(), where the half-built Impl is still a local.
  ~Impl() { close(true); }

  // May run twice, as in finish() followed by the destructor: each pointer is null after its
  // release and the file flag is cleared.
  void close(bool removeTemp) {
    // avformat_free_context() does not close the output file, so this has to come first, while fmt
    // still holds the handle.
    if (fmt != nullptr && fileOpen) avio_closep(&fmt->pb);
    fileOpen = false;
    avformat_free_context(fmt);
    fmt = nullptr;
    avcodec_free_context(&enc);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    sws = nullptr;
    sws_freeContext(yuvSws);
    yuvSws = nullptr;
    if (removeTemp && !temp.empty() && !sequence) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
    }
    temp.clear();
  }

  // Sends a frame (or null to drain) and writes every packet that comes out.
  bool pump(AVFrame* f, std::string* error) {
    // One frame in may give no packet or several, because encoders hold frames back. EAGAIN means
    // the encoder wants more input, EOF that a drain is complete; both end the call successfully.
    int rc = avcodec_send_frame(enc, f);
    if (rc < 0) return failWith(error, "cannot encode a frame", rc);
    for (;;) {
      rc = avcodec_receive_packet(enc, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return failWith(error, "encoder error", rc);
      packet->duration = frameDuration;
      // The muxer may have changed the stream's time base when the header was written. With 1/30
      // in the encoder and 1/1000 in the stream, pts 3 becomes 100. The duration is set before
      // this call so that it is converted too.
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the loop can use it again
      // without an unref.
      rc = av_interleaved_write_frame(fmt, packet);
      if (rc < 0) return failWith(error, "cannot write to the movie file", rc);
    }
  }
};

H264Mp4Writer::H264Mp4Writer() = default;
H264Mp4Writer::~H264Mp4Writer() { abandon(); }

bool H264Mp4Writer::isOpen() const { return d_ && d_->headerWritten; }

bool H264Mp4Writer::open(const std::filesystem::path& path, int width, int height, int timeScale,
                         int frameDuration, const H264Settings& settings, std::string* error) {
  // A movie still in progress is dropped first, even when the new arguments are then refused.
  abandon();
  // 4:2:0 stores colour at half width and half height, so an odd size has no exact chroma plane.
  // The rule holds for png too.
  if (width <= 0 || height <= 0 || (width % 2) != 0 || (height % 2) != 0) {
    return failWith(error, "the movie size must be positive and even");
  }
  auto d = std::make_unique<Impl>();
  const std::string encoder = settings.encoder != nullptr ? settings.encoder : "libx264";
  const std::string muxer = settings.muxer != nullptr ? settings.muxer : "mp4";
  d->path = path;
  d->sequence = muxer == "image2";
  d->temp = d->sequence ? path : temporaryNameFor(path);
  d->width = width;
  d->height = height;
  d->frameDuration = frameDuration;
  const bool rgb = encoder == "png";
  d->pixelFormat = rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;

  const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
  if (codec == nullptr) return failWith(error, "the " + encoder + " encoder is not available");
  int rc = avformat_alloc_output_context2(&d->fmt, nullptr, muxer.c_str(), d->temp.c_str());
  if (rc < 0 || d->fmt == nullptr) return failWith(error, "cannot set up a " + muxer + " file", rc);

  d->enc = avcodec_alloc_context3(codec);
  d->enc->width = width;
  d->enc->height = height;
  d->enc->pix_fmt = d->pixelFormat;
  // Timestamps count units of 1/timeScale. With timeScale 30000 and frameDuration 1001 the rate is
  // 30000/1001, about 29.97 frames a second, and consecutive frames lie 1001 units apart.
  d->enc->time_base = AVRational{1, timeScale};
  d->enc->framerate = AVRational{timeScale, frameDuration};
  d->enc->gop_size = settings.keyframeInterval;
  if (!rgb) {
    d->enc->color_range = AVCOL_RANGE_MPEG;
    d->enc->colorspace = AVCOL_SPC_BT709;
    d->enc->color_primaries = AVCOL_PRI_BT709;
    d->enc->color_trc = AVCOL_TRC_BT709;
  }
  d->enc->sample_aspect_ratio = AVRational{1, 1};
  d->enc->thread_count = media::encoderThreads();
  // Containers such as MPEG-4 keep the codec's parameter sets in the file's header. The flag, like
  // the options below, must be set before avcodec_open2().
  if (d->fmt->oformat->flags & AVFMT_GLOBALHEADER) d->enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (encoder == "libx264") {
    av_opt_set(d->enc->priv_data, "preset", settings.preset, 0);
    av_opt_set(d->enc->priv_data, "profile", settings.profile, 0);
    av_opt_set_double(d->enc->priv_data, "crf", settings.crf, 0);
  } else if (encoder == "libx265") {
    av_opt_set(d->enc->priv_data, "preset", settings.preset, 0);
    av_opt_set_double(d->enc->priv_data, "crf", settings.crf, 0);
    // x265 prints its settings and statistics otherwise.
    av_opt_set(d->enc->priv_data, "x265-params", "log-level=error", 0);
  } else if (encoder == "libvpx-vp9") {
    // Constant quality: crf with no bit-rate target. "good" at speed 5 with
    // row threads keeps a 1080p morph at a few frames per second per core.
    d->enc->bit_rate = 0;
    av_opt_set_int(d->enc->priv_data, "crf", settings.crf, 0);
    av_opt_set(d->enc->priv_data, "deadline", "good", 0);
    av_opt_set_int(d->enc->priv_data, "cpu-used", 5, 0);
    av_opt_set_int(d->enc->priv_data, "row-mt", 1, 0);
  }
  rc = avcodec_open2(d->enc, codec, nullptr);
  if (rc < 0) return failWith(error, "cannot start the " + encoder + " encoder", rc);

  d->stream = avformat_new_stream(d->fmt, nullptr);
  if (d->stream == nullptr) return failWith(error, "cannot add the video track");
  d->stream->time_base = d->enc->time_base;
  d->stream->avg_frame_rate = d->enc->framerate;
  // Copied only after the encoder is open, because the parameter sets in its extradata do not
  // exist earlier.
  avcodec_parameters_from_context(d->stream->codecpar, d->enc);
  // Players on common systems take HEVC in MPEG-4 only as hvc1 (parameter
  // sets in the sample description), not as the muxer's default hev1.
  if (encoder == "libx265" && (muxer == "mp4" || muxer == "mov")) {
    d->stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  }

  // image2 opens its own file for each picture. fileOpen then stays false, and finish() and
  // close() leave pb alone.
  if (!(d->fmt->oformat->flags & AVFMT_NOFILE)) {
    rc = avio_open(&d->fmt->pb, d->temp.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return failWith(error, "cannot create " + path.string(), rc);
    d->fileOpen = true;
  }
  AVDictionary* opts = nullptr;
  // Keep the track's time scale exactly 1/timeScale (the muxer would otherwise scale it up).
  if (muxer == "mp4" || muxer == "mov") av_dict_set_int(&opts, "video_track_timescale", timeScale, 0);
  rc = avformat_write_header(d->fmt, &opts);
  // The muxer leaves options it did not use in the dictionary, so it is freed before the result is
  // checked.
  av_dict_free(&opts);
  if (rc < 0) return failWith(error, "cannot write the movie header", rc);
  d->headerWritten = true;

  d->frame = av_frame_alloc();
  d->frame->format = d->pixelFormat;
  d->frame->width = width;
  d->frame->height = height;
  if (!rgb) {
    d->frame->color_range = AVCOL_RANGE_MPEG;
    d->frame->colorspace = AVCOL_SPC_BT709;
  }
  rc = av_frame_get_buffer(d->frame, 0);
  if (rc < 0) return failWith(error, "out of memory for a frame", rc);
  d->packet = av_packet_alloc();
  d->sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, d->pixelFormat,
                          SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (d->sws == nullptr) return failWith(error, "no colour conversion for the encoder");
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // swscale assumes BT.601 unless told otherwise, which would shift the colours. Full-range input
  // (1) goes to limited range (0), so white 255 becomes luma 235 and black 0 becomes 16. 1 << 16
  // is a factor of 1.0 for contrast and saturation.
  if (!rgb) sws_setColorspaceDetails(d->sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  if (rgb) {
    d->yuvSws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, d->pixelFormat,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (d->yuvSws == nullptr) return failWith(error, "no colour conversion for the encoder");
    // The opposite direction: limited-range YUV in, full-range RGB out.
    sws_setColorspaceDetails(d->yuvSws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
  }
  d_ = std::move(d);
  return true;
}

bool H264Mp4Writer::addFrame(const std::uint8_t* rgba, std::int64_t pts, std::string* error) {
  if (!isOpen()) return failWith(error, "the movie is not open");
  // The encoder may still hold a reference to the previous picture's buffer. This gives the frame
  // a buffer of its own in that case, so the new pixels do not overwrite the old ones.
  int rc = av_frame_make_writable(d_->frame);
  if (rc < 0) return failWith(error, "out of memory for a frame", rc);
  const std::uint8_t* src[1] = {rgba};
  const int stride[1] = {d_->width * 4};
  sws_scale(d_->sws, src, stride, 0, d_->height, d_->frame->data, d_->frame->linesize);
  d_->frame->pts = pts;
  d_->hasPicture = true;
  return d_->pump(d_->frame, error);
}

bool H264Mp4Writer::addYuvFrame(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                                std::int64_t pts, std::string* error) {
  if (!isOpen()) return failWith(error, "the movie is not open");
  int rc = av_frame_make_writable(d_->frame);
  if (rc < 0) return failWith(error, "out of memory for a frame", rc);
  const std::uint8_t* src[4] = {y, u, v, nullptr};
  // Bytes per row of packed planes: at 1280 x 720, 1280 for y and 640 each for u and v.
  const int stride[4] = {d_->width, d_->width / 2, d_->width / 2, 0};
  // Only the png encoder has this converter; for the others the planes already match and are
  // copied row by row.
  if (d_->yuvSws != nullptr) {
    sws_scale(d_->yuvSws, src, stride, 0, d_->height, d_->frame->data, d_->frame->linesize);
  } else {
    av_image_copy(d_->frame->data, d_->frame->linesize, src, stride, AV_PIX_FMT_YUV420P, d_->width, d_->height);
  }
  d_->frame->pts = pts;
  d_->hasPicture = true;
  return d_->pump(d_->frame, error);
}

bool H264Mp4Writer::repeatFrame(std::int64_t pts, std::string* error) {
  if (!isOpen()) return failWith(error, "the movie is not open");
  // Before the first picture the frame's buffer is allocated but holds no image.
  if (!d_->hasPicture) return failWith(error, "no frame to repeat");
  // The encoder copied the picture when it took it; the frame is ours again.
  d_->frame->pts = pts;
  return d_->pump(d_->frame, error);
}

// Each step runs only if the one before succeeded. The writer is closed afterwards either way, so
// a failed finish() cannot be tried again.
bool H264Mp4Writer::finish(std::string* error) {
  if (!isOpen()) return failWith(error, "the movie is not open");
  bool ok = d_->pump(nullptr, error);
  if (ok) {
    int rc = av_write_trailer(d_->fmt);
    if (rc < 0) ok = failWith(error, "cannot finish the movie file", rc);
  }
  if (ok && d_->fileOpen) {
    // Closing flushes buffered bytes, so a write error may show up only here; the rename must wait
    // for its result.
    int rc = avio_closep(&d_->fmt->pb);
    d_->fileOpen = false;
    if (rc < 0) ok = failWith(error, "cannot close the movie file", rc);
  }
  if (ok && !d_->sequence) {
    std::error_code ec;
    std::filesystem::rename(d_->temp, d_->path, ec);
    if (ec) ok = failWith(error, "cannot move the movie into place: " + ec.message());
  }
  d_->close(true);  // the temporary name is gone after a successful rename
  d_.reset();
  return ok;
}

// Does nothing without a movie. Pictures of a sequence that are already written stay on disk.
void H264Mp4Writer::abandon() {
  if (d_) d_->close(true);
  d_.reset();
}

}  // namespace fyrnel
