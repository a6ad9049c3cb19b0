// WebP through libwebp: still pictures with the plain decoder, animations'
// first frame with the animation decoder; the ICC profile from the container.
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/decode/Decoders.h"

namespace fyrnel::decode {
namespace {

// Returns an empty profile when the container cannot be parsed or has no ICCP chunk. The bytes are
// copied out before the iterator and demuxer are released.
Icc profileOf(Span data) {
  WebPData whole{data.data(), data.size()};
  WebPDemuxer* demux = WebPDemux(&whole);
  if (demux == nullptr) return {};
  Icc icc;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  return icc;
}

cv::Mat firstFrame(Span data) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return {};
  // Alpha is kept here; decodePicture composites it over white later, through toBgr8.
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  WebPData whole{data.data(), data.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&whole, &options);
  if (decoder == nullptr) return {};
  WebPAnimInfo info;
  cv::Mat out;
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  // A single GetNext call renders the first frame onto the full canvas, so the result has the
  // canvas size even if the frame covers only part of it.
  if (WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) {
    // frame points into memory owned by the decoder, so the pixels are cloned before the decoder
    // is deleted.
    out = cv::Mat(static_cast<int>(info.canvas_height), static_cast<int>(info.canvas_width), CV_8UC4, frame).clone();
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}

}  // namespace

cv::Mat webp(Span data, std::int64_t maxPixels, Icc& icc) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK) return {};
  // The canvas of an animation may be larger than its first frame: both count.
  WebPData whole{data.data(), data.size()};
  // This has to come before firstFrame, whose decoder allocates whole canvases. If no demuxer can
  // be made, the check on the features below still applies.
  if (WebPDemuxer* demux = WebPDemux(&whole)) {
    const std::int64_t cw = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), ch = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demux);
    if (!fits(cw, ch, maxPixels)) return {};
  }
  if (!fits(features.width, features.height, maxPixels)) return {};
  // Filled before the pixels are decoded, so icc may hold a profile even when this function
  // returns an empty Mat.
  icc = profileOf(data);
  // WebPDecode handles still pictures only, so animations must leave here.
  if (features.has_animation) return firstFrame(data);

  const bool alpha = features.has_alpha != 0;
  cv::Mat pixels(features.height, features.width, alpha ? CV_8UC4 : CV_8UC3);
  WebPDecoderConfig config;
  // Initialising resets the whole structure, so it must come before the output fields are set.
  if (!WebPInitDecoderConfig(&config)) return {};
  // Must match the Mat's channel count chosen above: four bytes a pixel with alpha, three without.
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  // libwebp writes straight into pixels; the stride and size below tell it where rows start and
  // where the buffer ends.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels.data;
  config.output.u.RGBA.stride = static_cast<int>(pixels.step);
  config.output.u.RGBA.size = pixels.step * static_cast<std::size_t>(pixels.rows);
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  // With external memory this leaves pixels alone, so the Mat can still be returned.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return {};
  return pixels;
}

}  // namespace fyrnel::decode
