#pragma once
// The morph frame drawn on the CPU, straight into the encoder's YUV 4:2:0
// frame: both face pictures warped triangle by triangle (an affine map per
// triangle, bilinear sampling with the edge pixels repeated outside, as the GL
// path's textures do) and cross-dissolved. It draws the picture the GL
// one-pass program draws, without the RGBA frame and its read-back and
// conversion; used for movie frames when GL itself runs on the CPU (a
// software rasteriser).
//
// The pictures are converted to BT.709 limited range once, when they are
// prepared: warping, bilinear sampling and the dissolve are linear, so they
// commute with the colour conversion. Luma is drawn at full size and the two
// chroma planes at half size, each sample taken at the centre of its 2 x 2
// block of frame pixels. Every triangle's span of a row is sampled by one
// kernel call, its source positions stepped in 16.16 fixed point (no
// division per pixel), 16 pixels at a time with AVX-512 gathers, 8 with
// AVX2, one by one in plain C++ otherwise (chosen at run time: Debian's
// baseline x86-64 has neither); all three compute the same bytes. The two
// chroma planes share their positions and are drawn together.
//
// Threads: a MorphSource is immutable once made and may be read by any
// number of threads. drawMorphYuv splits the frame into bands of rows, one
// per worker, and returns when all are done; it may be called from any
// thread, several calls at once with different output frames.
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "face/FaceTypes.h"
#include "render/YuvFrame.h"

namespace fyrnel {

// What a face picture is prepared for: drawMorphBgra, drawMorphYuv or both.
enum class MorphSourceForm { Bgra, Yuv, Both };

// One plane of a picture (8-bit samples) as column pairs of two rows: the
// 16-bit unit of (x, y) holds the samples (x, y) and (x, y + 1), lowest
// byte first, each less 128 (a signed byte: the sample with its top bit
// flipped), for x in -1..width and y in -1..height - 1, with the edge
// samples repeated outside the picture. The 32 bits from the unit of (x, y)
// on are all four taps of a bilinear sample, so one load (one gather lane)
// reads them, from 2 bytes a sample. A row of zero units and 32 more follow
// the last row, so that 64-byte loads from any unit stay inside.
struct RowPairPlane {
  std::vector<std::uint16_t> pairs;
  int width = 0, height = 0;  // the plane's samples
  int stride = 0;             // units per row: width + 2
  // The unit of (0, 0); (x, y) is at origin()[y * stride + x].
  const std::uint16_t* origin() const { return pairs.data() + stride + 1; }
};

// The detail of a source's chroma planes: Full keeps a sample per pixel;
// Half averages 2 x 2 blocks, a quarter of the memory and of the reads. Half
// loses next to nothing for a picture that was itself stored with half-size
// chroma (a JPEG, as face crops are kept): its chroma has no finer detail.
enum class ChromaDetail { Full, Half };

// A face picture prepared for sampling: BGRX pixels with a one-pixel border
// repeating the edge (for drawMorphBgra), and its BT.709 limited-range planes
// as row pairs (for drawMorphYuv), Y at full size, U and V at full or half
// size.
class MorphSource {
 public:
  // From 8-bit BGR pixels; an empty source for anything else. A source not
  // prepared for a drawing counts there as no picture.
  static std::shared_ptr<const MorphSource> fromPixels(const cv::Mat& bgr,
                                                       MorphSourceForm form = MorphSourceForm::Both,
                                                       ChromaDetail chroma = ChromaDetail::Full);

  int width() const { return width_; }
  int height() const { return height_; }
  bool hasBgra() const { return !padded_.empty(); }
  bool hasYuv() const { return !luma_.pairs.empty(); }
  bool hasHalfChroma() const { return halfChroma_; }
  // Pixel (x, y) for x in -1..width, y in -1..height (hasBgra only).
  const std::uint32_t* row(int y) const { return padded_.ptr<std::uint32_t>(y + 1) + 1; }
  // The planes (hasYuv only).
  const RowPairPlane& luma() const { return luma_; }
  const RowPairPlane& chromaBlue() const { return chromaBlue_; }
  const RowPairPlane& chromaRed() const { return chromaRed_; }

 private:
  int width_ = 0, height_ = 0;
  cv::Mat padded_;  // CV_8UC4
  RowPairPlane luma_, chromaBlue_, chromaRed_;
  bool halfChroma_ = false;
};

// The inner loops drawMorphYuv runs, all drawing the same bytes: Plain
// C++; AVX2 and AVX-512 (with BW) gathering the taps; AVX-512 with VBMI
// picking them by byte permutes where it can. Best is the fastest this
// processor has; the others are there to be compared (tests, bench).
enum class MorphKernel { Best, Plain, Avx2, Avx512, Avx512Vbmi };
// Whether this processor runs the kernel (Best and Plain always; the vector
// kernels only in x86-64 builds with FYRNEL_SIMD on). Any thread.
bool morphKernelAvailable(MorphKernel kernel);

// Draws into `out` (its size is the frame's) picture A cut by mesh A times
// alpha plus picture B cut by mesh B times (1 - alpha), over the destination
// mesh's triangles (meshes in mesh space, 0..1 over the picture, y down).
// With alpha 1 picture B is not read (and may be null), with alpha 0 picture
// A. Pixels covered by no triangle are black (a chroma sample counts as
// covered when the centre of its 2 x 2 block is). `workers` bands are drawn
// at once (at least 1). A kernel this processor lacks counts as Plain.
void drawMorphYuv(YuvFrame& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                  const trimesh& meshB, const trimesh& destination, float alpha, int workers,
                  MorphKernel kernel = MorphKernel::Best);

// The same picture as 8-bit BGRA pixels into `out` (CV_8UC4, its size is the
// frame's; anything else is left alone): alpha 255 where a triangle covers
// the pixel, and the pixel 0 (alpha included) where none does.
void drawMorphBgra(cv::Mat& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                   const trimesh& meshB, const trimesh& destination, float alpha, int workers);

}  // namespace fyrnel
