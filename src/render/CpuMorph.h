#pragma once
// The morph frame drawn on the CPU, straight into the encoder's YUV 4:2:0
// frame: both face pictures warped triangle by triangle (an affine map per
// triangle, bilinear sampling with the edge pixels repeated outside, as the GL
// path's textures do) and cross-dissolved, then converted to BT.709 limited
// range. It draws the picture the GL one-pass program draws, without the
// RGBA frame and its read-back and conversion; used for movie frames when GL
// itself runs on the CPU (a software rasteriser).
//
// Threads: a MorphSource is immutable once made and may be read by any
// number of threads. drawMorphYuv splits the frame into bands of rows, one
// per worker, and returns when all are done; it may be called from any
// thread, several calls at once with different output frames.
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "face/FaceTypes.h"
#include "render/YuvFrame.h"

namespace fyrnel {

// A face picture prepared for sampling: BGRX pixels with a one-pixel border
// repeating the edge.
class MorphSource {
 public:
  // From 8-bit BGR pixels; an empty source for anything else.
  static std::shared_ptr<const MorphSource> fromPixels(const cv::Mat& bgr);

  int width() const { return width_; }
  int height() const { return height_; }
  // Pixel (x, y) for x in -1..width, y in -1..height.
  const std::uint32_t* row(int y) const { return padded_.ptr<std::uint32_t>(y + 1) + 1; }

 private:
  int width_ = 0, height_ = 0;
  cv::Mat padded_;  // CV_8UC4
};

// Draws into `out` (its size is the frame's) picture A cut by mesh A times
// alpha plus picture B cut by mesh B times (1 - alpha), over the destination
// mesh's triangles (meshes in mesh space, 0..1 over the picture, y down).
// With alpha 1 picture B is not read (and may be null), with alpha 0 picture
// A. Pixels covered by no triangle are black. `workers` bands are drawn at
// once (at least 1).
void drawMorphYuv(YuvFrame& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                  const trimesh& meshB, const trimesh& destination, float alpha, int workers);

// The same picture as 8-bit BGRA pixels into `out` (CV_8UC4, its size is the
// frame's; anything else is left alone): alpha 255 where a triangle covers
// the pixel, and the pixel 0 (alpha included) where none does.
void drawMorphBgra(cv::Mat& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                   const trimesh& meshB, const trimesh& destination, float alpha, int workers);

}  // namespace fyrnel
