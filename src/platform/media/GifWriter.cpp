/*
 * Turns a run of equally spaced raw frames into a GIF with one palette made from the whole run.
 * open() builds a filter graph, addFrame() and repeatFrame() push numbered frames into it, and
 * finish() ends the input. As the palette is known only then, the encoder and the file come into
 * being inside finish(), when the first filtered frame appears. State owns it all and removes a
 * file that was begun but not finished, so a successful finish() must come last for a GIF to
 * remain. Failures return false, or null from open(), with the reason in the caller's string.
 */
#include "platform/media/GifWriter.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/media/AvPointers.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace fyrnel::media {
namespace fs = std::filesystem;

namespace {

struct GraphFreer {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct InOutFreer {
  void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// The constant false lets callers report and return in one statement; a null `error` drops the
// text.
bool fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

struct GifWriter::State {
  fs::path path;
  int width = 0, height = 0;
  GifInput input = GifInput::Yuv420;
  int gifWidth = 0;
  std::unique_ptr<AVFilterGraph, GraphFreer> graph;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  FramePtr last;        // the last input frame, sent again for a repeat
  std::int64_t next = 0;  // the next input frame's number (its pts)
  FramePtr filtered{av_frame_alloc()};
  PacketPtr packet{av_packet_alloc()};
  CodecPtr codec;
  AVFormatContext* out = nullptr;
  bool fileOpen = false;
  bool created = false;  // the file was made (removed again unless finished)
  bool headerWritten = false;
  bool finished = false;
  int frames = 0;
  int height2 = 0;

  ~State() {
    if (out != nullptr) {
      if (fileOpen) avio_closep(&out->pb);
      avformat_free_context(out);
    }
    // Runs after the file is closed. `created` keeps a file that was already at the path from
    // being deleted when the work stops before avio_open().
    if (!finished && created) {
      std::error_code ec;
      fs::remove(path, ec);
    }
  }

  // The encoder and the file, set up from the first frame out of the graph.
  bool openOutput(std::string* error) {
    const AVCodec* gif = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (gif == nullptr) return fail(error, "this FFmpeg has no GIF encoder");
    codec.reset(avcodec_alloc_context3(gif));
    // Size and timing come from the sink, since the graph decides them: 1280 x 720 scaled to width
    // 480 gives height 270, and the frame rate is the filter's, not the input's.
    codec->width = av_buffersink_get_w(sink);
    codec->height = av_buffersink_get_h(sink);
    height2 = codec->height;
    codec->pix_fmt = AV_PIX_FMT_PAL8;
    codec->time_base = av_buffersink_get_time_base(sink);
    codec->framerate = av_buffersink_get_frame_rate(sink);
    if (int r = avcodec_open2(codec.get(), gif, nullptr); r < 0) return fail(error, "GIF encoder: " + avError(r));
    if (int r = avformat_alloc_output_context2(&out, nullptr, "gif", path.c_str()); r < 0 || out == nullptr) {
      return fail(error, "GIF muxer: " + avError(r));
    }
    AVStream* stream = avformat_new_stream(out, nullptr);
    if (stream == nullptr) return fail(error, "GIF muxer: out of memory");
    avcodec_parameters_from_context(stream->codecpar, codec.get());
    stream->time_base = codec->time_base;
    if (int r = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE); r < 0) {
      return fail(error, path.string() + ": " + avError(r));
    }
    fileOpen = true;
    created = true;
    if (int r = avformat_write_header(out, nullptr); r < 0) return fail(error, path.string() + ": " + avError(r));
    headerWritten = true;
    return true;
  }

  bool writePackets(std::string* error) {
    for (;;) {
      int r = avcodec_receive_packet(codec.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return fail(error, "GIF encoder: " + avError(r));
      av_packet_rescale_ts(packet.get(), codec->time_base, out->streams[0]->time_base);
      packet->stream_index = 0;
      r = av_interleaved_write_frame(out, packet.get());
      if (r < 0) return fail(error, path.string() + ": " + avError(r));
    }
  }

  // Encodes what the graph has ready (palettegen holds everything back until
  // the input ends, so this writes only after finish's flush).
  bool drain(std::string* error) {
    for (;;) {
      int r = av_buffersink_get_frame(sink, filtered.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return fail(error, "GIF filters: " + avError(r));
      if (!codec && !openOutput(error)) {
        av_frame_unref(filtered.get());
        return false;
      }
      r = avcodec_send_frame(codec.get(), filtered.get());
      av_frame_unref(filtered.get());
      if (r < 0) return fail(error, "GIF encoder: " + avError(r));
      ++frames;
      if (!writePackets(error)) return false;
    }
  }

  bool send(AVFrame* frame, std::string* error) {
    // The pts counts in 1/fps: at 30 fps frame 45 starts at 1.5 s. KEEP_REF gives the graph a
    // reference of its own, so `last` still holds the picture for repeatFrame().
    frame->pts = next++;
    int r = av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (r < 0) return fail(error, "GIF filters: " + avError(r));
    return drain(error);
  }
};

GifWriter::GifWriter(std::unique_ptr<State> state) : s_(std::move(state)) {}
GifWriter::~GifWriter() = default;

std::unique_ptr<GifWriter> GifWriter::open(const fs::path& path, int width, int height, GifInput input, int fps,
                                           int gifWidth, std::string* error) {
  // 4:2:0 chroma planes are half as wide and half as high, which addFrame() computes by halving,
  // so odd sizes are refused.
  if (width <= 0 || height <= 0 || fps <= 0 || gifWidth <= 0 ||
      (input == GifInput::Yuv420 && (width % 2 != 0 || height % 2 != 0))) {
    fail(error, "the GIF's frames have no usable size");
    return nullptr;
  }
  auto s = std::make_unique<State>();
  s->path = path;
  s->width = width;
  s->height = height;
  s->input = input;
  s->gifWidth = gifWidth;
  s->graph.reset(avfilter_graph_alloc());
  if (!s->graph) {
    fail(error, "GIF filters: out of memory");
    return nullptr;
  }
  // One thread: the frames are small by the time they are scaled, and the
  // graph runs beside the movie's encoder (its own thread pool would start a
  // thread and a scaler per core).
  s->graph->nb_threads = 1;
  const AVPixelFormat format = input == GifInput::Yuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGBA;
  char args[256];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:frame_rate=%d/1:pixel_aspect=1/1",
                width, height, static_cast<int>(format), fps, fps);
  int r = avfilter_graph_create_filter(&s->source, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                       s->graph.get());
  if (r >= 0) {
    r = avfilter_graph_create_filter(&s->sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     s->graph.get());
  }
  if (r < 0) {
    fail(error, "GIF filters: " + avError(r));
    return nullptr;
  }
  // The palette from every frame, then every frame mapped onto it: one graph,
  // the frames split between the two.
  char chain[512];
  // The rate filter stands first, so frames it drops are never scaled; -1 derives the height from
  // the width. stats_mode=diff weighs what changes between frames, which gives moving parts more
  // of the palette.
  std::snprintf(chain, sizeof chain,
                "fps=%d,scale=%d:-1:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
                "[b][p]paletteuse=dither=sierra2_4a",
                kGifRate, gifWidth);
  std::unique_ptr<AVFilterInOut, InOutFreer> outputs(avfilter_inout_alloc()), inputs(avfilter_inout_alloc());
  // `outputs` names what has an open output, the source, which feeds the chain's "in"; `inputs`
  // names the sink, fed by the chain's "out". The names are copied because freeing the lists frees
  // them too.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = s->source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = s->sink;
  // The parser takes over the lists and leaves in `in` and `outs` whatever it did not link, so the
  // smart pointers let go first to avoid freeing twice.
  AVFilterInOut* in = inputs.release();
  AVFilterInOut* outs = outputs.release();
  r = avfilter_graph_parse_ptr(s->graph.get(), chain, &in, &outs, nullptr);
  avfilter_inout_free(&in);
  avfilter_inout_free(&outs);
  if (r >= 0) r = avfilter_graph_config(s->graph.get(), nullptr);
  if (r < 0) {
    fail(error, "GIF filters: " + avError(r));
    return nullptr;
  }
  s->last.reset(av_frame_alloc());
  s->last->format = format;
  s->last->width = width;
  s->last->height = height;
  // For YUV input, these say which matrix and range the planes use; the conversion to RGB for the
  // palette depends on them.
  s->last->colorspace = AVCOL_SPC_BT709;
  s->last->color_range = AVCOL_RANGE_MPEG;
  s->last->color_primaries = AVCOL_PRI_BT709;
  s->last->color_trc = AVCOL_TRC_BT709;
  if (av_frame_get_buffer(s->last.get(), 0) < 0) {
    fail(error, "GIF filters: out of memory");
    return nullptr;
  }
  return std::unique_ptr<GifWriter>(new GifWriter(std::move(s)));
}

bool GifWriter::addFrame(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::string* error) {
  if (s_->input != GifInput::Yuv420) return fail(error, "the GIF takes RGBA frames");
  AVFrame* f = s_->last.get();
  // The graph may still hold the last buffer: a new one when it does.
  if (av_frame_make_writable(f) < 0) return fail(error, "GIF filters: out of memory");
  // The caller's planes are packed without padding while the frame's rows may be padded, hence a
  // copy row by row with separate strides. For 1280 x 720, luma is 1280 x 720 and each chroma
  // plane 640 x 360.
  av_image_copy_plane(f->data[0], f->linesize[0], y, s_->width, s_->width, s_->height);
  av_image_copy_plane(f->data[1], f->linesize[1], u, s_->width / 2, s_->width / 2, s_->height / 2);
  av_image_copy_plane(f->data[2], f->linesize[2], v, s_->width / 2, s_->width / 2, s_->height / 2);
  return s_->send(f, error);
}

bool GifWriter::addFrame(const std::uint8_t* rgba, std::string* error) {
  if (s_->input != GifInput::Rgba) return fail(error, "the GIF takes YUV frames");
  AVFrame* f = s_->last.get();
  if (av_frame_make_writable(f) < 0) return fail(error, "GIF filters: out of memory");
  av_image_copy_plane(f->data[0], f->linesize[0], rgba, s_->width * 4, s_->width * 4, s_->height);
  return s_->send(f, error);
}

bool GifWriter::repeatFrame(std::string* error) {
  // Until a first addFrame() the buffer has no picture. A repeat sends the same buffer under the
  // next number, without copying pixels.
  if (s_->next == 0) return fail(error, "the GIF has no frame to repeat");
  return s_->send(s_->last.get(), error);
}

bool GifWriter::finish(std::string* error) {
  if (s_->finished) return true;
  if (s_->next == 0) return fail(error, "the GIF has no frames");
  // The input ends where a frame after the last would begin, so the last
  // frame keeps its whole time.
  int r = av_buffersrc_close(s_->source, s_->next, AV_BUFFERSRC_FLAG_PUSH);
  if (r < 0) return fail(error, "GIF filters: " + avError(r));
  if (!s_->drain(error)) return false;
  if (!s_->codec) return fail(error, "the GIF has no frames");
  // No frame means flush; EOF in reply says the encoder was flushed already, which is no failure.
  r = avcodec_send_frame(s_->codec.get(), nullptr);
  if (r < 0 && r != AVERROR_EOF) return fail(error, "GIF encoder: " + avError(r));
  if (!s_->writePackets(error)) return false;
  r = av_write_trailer(s_->out);
  if (r < 0) return fail(error, s_->path.string() + ": " + avError(r));
  // Closing writes out the last buffered bytes, so it can fail too. The pointer is cleared either
  // way, so fileOpen is lowered before the test, and `finished` is set only after it, so that a
  // failed close deletes the file.
  r = avio_closep(&s_->out->pb);
  s_->fileOpen = false;
  if (r < 0) return fail(error, s_->path.string() + ": " + avError(r));
  s_->finished = true;
  return true;
}

int GifWriter::framesWritten() const { return s_->frames; }
int GifWriter::gifWidth() const { return s_->gifWidth; }
// 0 until the output has been opened, as the height is known only from the configured graph.
int GifWriter::gifHeight() const { return s_->height2; }

}  // namespace fyrnel::media
