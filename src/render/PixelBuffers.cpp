/*
 * Converts between 8-bit BGR pictures and RGBA memory with OpenCV, laying cv::Mat headers over the
 * raw bytes so that the conversion writes to or reads from them directly.
 */
#include "render/PixelBuffers.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <opencv2/imgproc.hpp>

namespace fyrnel {

std::optional<PixelBuffer> imageToPixels(const Image& image, bool flip) {
  if (image.isNull()) {
    std::fprintf(stderr, "Context not created!\n");
    return std::nullopt;
  }
  cv::Mat bgr = image.pixels();
  if (bgr.empty() || bgr.type() != CV_8UC3) {
    std::fprintf(stderr, "Context not created!\n");
    return std::nullopt;
  }
  PixelBuffer out;
  out.width = bgr.cols;
  out.height = bgr.rows;
  std::size_t bytes = static_cast<std::size_t>(out.width) * 4 * static_cast<std::size_t>(out.height);
  out.data.reset(new (std::nothrow) std::uint8_t[bytes]());
  if (!out.data) {
    std::fprintf(stderr, "Memory not allocated!\n");
    return std::nullopt;
  }
  // This header borrows out.data. Its size and type already match the result of cvtColor, which
  // therefore writes into this memory instead of allocating its own.
  cv::Mat rgba(out.height, out.width, CV_8UC4, out.data.get());
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);  // opaque, so premultiplied as it is
  if (flip) cv::flip(rgba, rgba, 0);
  return out;
}

Image imageFromPixels(std::uint8_t* rgba, int width, int height, bool flip, bool takeOwnership) {
  if (rgba == nullptr || width <= 0 || height <= 0) {
    // The buffer is taken over even when the arguments are rejected, so the caller must not delete
    // it after any call with takeOwnership.
    if (takeOwnership) delete[] rgba;
    return {};
  }
  cv::Mat src(height, width, CV_8UC4, rgba);
  if (flip && takeOwnership) {
    // Row swap in place through a one-row temporary.
    std::size_t row = static_cast<std::size_t>(width) * 4;
    std::unique_ptr<std::uint8_t[]> tmp(new std::uint8_t[row]);
    for (int i = 0; i < height / 2; ++i) {
      std::uint8_t* a = rgba + row * i;
      std::uint8_t* b = rgba + row * (height - 1 - i);
      std::memcpy(tmp.get(), a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, tmp.get(), row);
    }
  }
  cv::Mat bgr;
  cv::cvtColor(src, bgr, cv::COLOR_RGBA2BGR);
  // A borrowed buffer has to stay as it is, so the converted copy is flipped instead.
  if (flip && !takeOwnership) cv::flip(bgr, bgr, 0);
  if (takeOwnership) delete[] rgba;
  return Image::fromPixels(bgr);
}

}  // namespace fyrnel
