/*
 * Turns encoded bytes into 8-bit BGR pixels in three stages: the decoder picked by the requested
 * format, toBgr8 for other depths or channel counts, then the conversion to sRGB with the profile
 * the decoder left in icc. An empty Mat from either of the first two stages ends the work and is
 * passed on as the failure result. No state outlives a call.
 */
#include "platform/decode/PictureDecoder.h"

#include <opencv2/imgproc.hpp>

#include "platform/HeifImage.h"
#include "platform/decode/ColourProfile.h"
#include "platform/decode/Decoders.h"

namespace fyrnel {

cv::Mat toBgr8(const cv::Mat& in) {
  cv::Mat m8 = in;
  if (in.depth() == CV_16U) {
    // 257 maps the 16-bit range exactly onto 8 bits: 65535 / 257 = 255.
    in.convertTo(m8, CV_8U, 1.0 / 257.0);
  } else if (in.depth() != CV_8U) {
    in.convertTo(m8, CV_8U);
  }
  cv::Mat out;
  switch (m8.channels()) {
    case 1: cv::cvtColor(m8, out, cv::COLOR_GRAY2BGR); break;
    // An 8-bit input still shares its pixels with m8, so it is cloned to give the caller a buffer
    // of its own; a converted one is already new.
    case 3: out = m8.data == in.data ? m8.clone() : m8; break;
    case 4: {
      out.create(m8.size(), CV_8UC3);
      for (int y = 0; y < m8.rows; ++y) {
        const std::uint8_t* s = m8.ptr<std::uint8_t>(y);
        std::uint8_t* d = out.ptr<std::uint8_t>(y);
        for (int x = 0; x < m8.cols; ++x, s += 4, d += 3) {
          const int a = s[3];
          // Adding 127 rounds to nearest. A value of 100 at alpha 128 gives (12800 + 32385 + 127)
          // / 255 = 177.
          for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * a + 255 * (255 - a) + 127) / 255);
        }
      }
      break;
    }
    default: break;
  }
  return out;
}

cv::Mat decodePicture(std::span<const std::uint8_t> data, const DecodeRequest& request) {
  if (data.empty() || request.maxPixels <= 0) return {};
  decode::Icc icc;
  cv::Mat raw;
  switch (request.format) {
    case ImageFormat::Jpeg: raw = decode::jpeg(data, request.maxPixels, request.reduce, icc); break;
    case ImageFormat::Png: raw = decode::png(data, request.maxPixels, icc); break;
    case ImageFormat::WebP: raw = decode::webp(data, request.maxPixels, icc); break;
    case ImageFormat::Tiff: raw = decode::tiff(data, request.maxPixels, icc); break;
    case ImageFormat::Heif:
    case ImageFormat::Avif: raw = decodeHeif(data, request.maxPixels, &icc); break;
    case ImageFormat::Jxl: raw = decode::jxl(data, request.maxPixels, icc); break;
    // The GIF, BMP and Netpbm decoders take no icc argument, so icc stays empty for them.
    case ImageFormat::Gif: raw = decode::gif(data, request.maxPixels); break;
    case ImageFormat::Bmp: raw = decode::bmp(data, request.maxPixels); break;
    case ImageFormat::Netpbm: raw = decode::netpbm(data, request.maxPixels); break;
    case ImageFormat::Unknown: break;
  }
  if (raw.empty()) return {};
  // Pixels already in the right layout are not copied: bgr then shares raw's buffer.
  cv::Mat bgr = raw.type() == CV_8UC3 ? raw : toBgr8(raw);
  if (bgr.empty()) return {};
  // A grey picture's profile describes grey: it is left as decoded.
  if (raw.channels() >= 3) convertToSrgb(bgr, icc);
  return bgr;
}

}  // namespace fyrnel
