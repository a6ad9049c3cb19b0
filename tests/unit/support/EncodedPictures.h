#pragma once
// Pictures in the formats OpenCV does not write, made at test time with the
// formats' own libraries: GIF (giflib) and JPEG XL (libjxl). Whoever
// includes this links PkgConfig::PICTURES and gif.
#include <vector>

#include <gif_lib.h>
#include <jxl/encode.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/AtomicFile.h"

namespace fyrnel::test {

// A GIF of a picture in the four colours of quadrants(), written with giflib.
inline Bytes gifOf(const cv::Mat& bgr) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* b, int n) {
    auto* o = static_cast<Bytes*>(g->UserData);
    o->insert(o->end(), b, b + n);
    return n;
  }, &error);
  const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, bgr.cols, bgr.rows, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, bgr.cols, bgr.rows, false, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(bgr.cols));
  for (int y = 0; y < bgr.rows; ++y) {
    for (int x = 0; x < bgr.cols; ++x) {
      const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
      line[static_cast<std::size_t>(x)] = p == cv::Vec3b(0, 0, 255) ? 0 : p == cv::Vec3b(0, 255, 0) ? 1 : p == cv::Vec3b(255, 0, 0) ? 2 : 3;
    }
    EGifPutLine(gif, line.data(), bgr.cols);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A lossless JPEG XL with the orientation in its codestream.
inline Bytes jxlWithOrientation(const cv::Mat& bgr, int orientation) {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<std::uint32_t>(bgr.cols);
  info.ysize = static_cast<std::uint32_t>(bgr.rows);
  info.bits_per_sample = 8;
  info.uses_original_profile = JXL_TRUE;
  info.orientation = static_cast<JxlOrientation>(orientation);
  JxlEncoderSetBasicInfo(enc, &info);
  JxlColorEncoding srgb;
  JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
  JxlEncoderSetColorEncoding(enc, &srgb);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlEncoderAddImageFrame(settings, &format, rgb.data, rgb.total() * 3);
  JxlEncoderCloseInput(enc);
  Bytes out(1 << 16);
  std::uint8_t* next = out.data();
  std::size_t left = out.size();
  while (JxlEncoderProcessOutput(enc, &next, &left) == JXL_ENC_NEED_MORE_OUTPUT) {
    const std::size_t used = static_cast<std::size_t>(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    left = out.size() - used;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  JxlEncoderDestroy(enc);
  return out;
}

}  // namespace fyrnel::test
