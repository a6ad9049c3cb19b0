/*
 * Builds a libavfilter graph from a text description, feeds it PCM in small frames and gathers
 * what comes out. The graph is a buffer source, the given filters, a format converter and a buffer
 * sink. After each frame pushed in, the sink is read until it has no more, and a final
 * end-of-stream mark brings out the rest. Length-changing filters go through the stretching
 * wrapper, which adds silence first and then sets the exact frame count.
 */
#include "platform/media/AudioFilter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/media/AvPointers.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace fyrnel::media {
namespace {

// The graph owns its filter contexts, so the raw source and sink pointers used with it need no
// freeing of their own.
struct GraphFreer {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};

constexpr int kChunkFrames = 4096;
// Enough silence after the audio to flush rubberband's last block.
constexpr std::size_t kFlushFrames = 16384;

// Nine significant digits keep rounding in the filter text tiny: 1.5 gives "1.5" and one third
// gives "0.333333333".
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

std::string tempoFilter(double tempo) {
  // "mixed" keeps steady tones clean (frequency and level) and attacks sharp;
  // "smooth" loses much of a steady tone's level, "crisp" bends its pitch.
  return "rubberband=tempo=" + number(tempo) + ":transients=mixed";
}

std::string pitchFilter(double ratio) {
  return "rubberband=pitch=" + number(ratio) + ":transients=mixed";
}

std::optional<PcmBuffer> filterPcm(const PcmBuffer& in, const std::string& filters) {
  if (in.channels <= 0 || in.sampleRate <= 0) return std::nullopt;
  std::unique_ptr<AVFilterGraph, GraphFreer> graph(avfilter_graph_alloc());
  if (!graph) return std::nullopt;
  graph->nb_threads = 1;

  AVChannelLayout layout;
  av_channel_layout_default(&layout, in.channels);
  char layoutName[64] = {0};
  av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
  char args[256];
  // A time base of one over the sample rate makes a timestamp equal to a frame count, which the
  // pts counter below relies on.
  std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=%s", in.sampleRate,
                in.sampleRate, layoutName);
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  if (avfilter_graph_create_filter(&src, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph.get()) < 0)
    return std::nullopt;
  if (avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                   graph.get()) < 0)
    return std::nullopt;

  // The closing aformat turns whatever the filters produce back into interleaved floats at the
  // input's rate and layout. Without it, reading data[0] as interleaved floats could misread the
  // output.
  std::string chain = filters + ",aformat=sample_fmts=flt:sample_rates=" + std::to_string(in.sampleRate) +
                      ":channel_layouts=" + layoutName;
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  if (!outputs || !inputs) {
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    return std::nullopt;
  }
  // The names are seen from outside the chain: the source's open output feeds the chain's start,
  // and the chain's end feeds the sink. They are allocated with av_strdup because
  // avfilter_inout_free frees them.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = src;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  // Parsing may change both lists, so it takes their addresses, and what is left is freed whether
  // it worked or not.
  int rc = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
  avfilter_inout_free(&outputs);
  avfilter_inout_free(&inputs);
  if (rc < 0 || avfilter_graph_config(graph.get(), nullptr) < 0) return std::nullopt;

  PcmBuffer out;
  out.sampleRate = in.sampleRate;
  out.channels = in.channels;
  out.samples.reserve(in.samples.size());
  FramePtr got(av_frame_alloc());
  auto pull = [&]() -> bool {
    for (;;) {
      int r = av_buffersink_get_frame(sink, got.get());
      // EAGAIN means the graph wants more input and EOF that it is finished; both end this round
      // normally.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      const float* data = reinterpret_cast<const float*>(got->data[0]);
      out.samples.insert(out.samples.end(), data, data + static_cast<std::size_t>(got->nb_samples) * in.channels);
      av_frame_unref(got.get());
    }
  };

  const std::size_t total = in.frames();
  std::int64_t pts = 0;
  for (std::size_t pos = 0; pos < total; pos += kChunkFrames) {
    int n = static_cast<int>(std::min<std::size_t>(kChunkFrames, total - pos));
    FramePtr f(av_frame_alloc());
    f->format = AV_SAMPLE_FMT_FLT;
    f->sample_rate = in.sampleRate;
    av_channel_layout_copy(&f->ch_layout, &layout);
    f->nb_samples = n;
    f->pts = pts;
    // The buffer size follows from the format, layout and frame count, so these must be set first.
    if (av_frame_get_buffer(f.get(), 0) < 0) return std::nullopt;
    std::memcpy(f->data[0], in.samples.data() + pos * in.channels,
                static_cast<std::size_t>(n) * in.channels * sizeof(float));
    // For 10000 input frames the chunks are 4096, 4096 and 1808 long, with pts 0, 4096 and 8192.
    pts += n;
    if (av_buffersrc_add_frame_flags(src, f.get(), 0) < 0) return std::nullopt;
    if (!pull()) return std::nullopt;
  }
  // A null frame marks the end of the input, so filters release what they hold for the last pull.
  if (av_buffersrc_add_frame_flags(src, nullptr, 0) < 0) return std::nullopt;
  if (!pull()) return std::nullopt;
  return out;
}

std::optional<PcmBuffer> stretchPcm(const PcmBuffer& in, const std::string& filters, std::size_t outFrames) {
  PcmBuffer padded = in;
  padded.resizeFrames(in.frames() + kFlushFrames);
  auto out = filterPcm(padded, filters);
  if (!out) return std::nullopt;
  // At tempo 2, 48000 frames become 64384 with the padding and about 32192 after the filter;
  // asking for 24000 then cuts off the stretched silence.
  out->resizeFrames(outFrames);
  return out;
}

}  // namespace fyrnel::media
