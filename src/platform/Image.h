#pragma once
// A picture: immutable and shared, kept encoded (in any format of the header
// walk, ImageHeader.h, as it came) in memory or in a file (fromFile, keptInFile,
// keptInWorkFile), and decoded when its pixels are needed. A picture made
// with an ImageCache (the factories take one; pictures made from a picture
// take its cache) keeps its decoded pixels there while the cache's owner
// holds it; otherwise every pixels() decodes afresh and nothing decoded
// stays. Pixels are always upright and in sRGB: the EXIF orientation and any
// embedded colour profile are applied when decoding (PictureDecoder.h).
//
// A default-constructed Image is "none". Copies share everything; any thread
// may use a picture, and several at once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "platform/AtomicFile.h"
#include "platform/ImageHeader.h"

namespace fyrnel {

class ImageCache;

class Image {
 public:
  // Pictures whose header claims more pixels than this are refused unread.
  static constexpr std::int64_t kMaxPixels = 100'000'000;
  // A JPEG above kMaxPixels, up to this size, is decoded reduced (JPEG's
  // scaled decoding, 1/2, 1/4 or 1/8) to at most kMaxPixels, so a large
  // camera photo costs no more memory than the largest one decoded whole.
  static constexpr std::int64_t kMaxJpegPixels = 400'000'000;

  Image() = default;

  // Decodes a JPEG, PNG, WebP, TIFF, HEIF (HEIC), AVIF, JPEG XL, BMP, GIF
  // (its first frame), PGM or PPM picture with the decoder of the format its
  // header names. None when the data is not a whole picture of these kinds, its header claims more
  // than kMaxPixels (kMaxJpegPixels for a JPEG, which is then decoded
  // reduced; checked before decoding), or it does not decode.
  // With a cache, the pixels decoded here are put into it.
  static Image fromEncoded(Bytes data, const std::shared_ptr<ImageCache>& cache = nullptr);
  // The picture of a file, checked as fromEncoded checks (it is decoded once)
  // but not kept in memory: the file is read again whenever the pixels are
  // needed. Should the file be gone or changed by then (its size or time
  // differs), the pixels come out white at the picture's size and a log
  // line names the file and the reason (see problem()).
  static Image fromFile(const std::filesystem::path& file, const std::shared_ptr<ImageCache>& cache = nullptr);
  // A picture from pixels (8-bit grey, BGR or BGRA; alpha is dropped over white).
  // Kept losslessly encoded.
  static Image fromPixels(const cv::Mat& pixels, const std::shared_ptr<ImageCache>& cache = nullptr);
  // As fromPixels, but kept as a JPEG of the given quality (0..1), which is
  // what the picture then decodes to.
  static Image fromPixelsAsJpeg(const cv::Mat& pixels, double quality,
                                const std::shared_ptr<ImageCache>& cache = nullptr);

  bool isNull() const { return !d_; }
  explicit operator bool() const { return d_ != nullptr; }

  int width() const;   // pixels, upright
  int height() const;
  // Logical-to-device pixel factor; 1 for every picture made here.
  double scale() const;
  Image withScale(double scale) const;

  // Upright 8-bit BGR pixels (CV_8UC3). May be shared with the cache: do not
  // modify (clone first). Empty only for none; white at the picture's size
  // when its file can no longer be read (see problem()).
  cv::Mat pixels() const;
  // Why the pixels cannot be had (the file named, and what is wrong with
  // it), or empty when they can. Reads the file's status, not its content.
  std::string problem() const;
  // The same picture decoding through `cache` (none: on demand) from now on.
  Image withCache(const std::shared_ptr<ImageCache>& cache) const;
  // The cache the picture decodes through, while its owner holds it.
  std::shared_ptr<ImageCache> cache() const;

  // Encodings of the upright pixels. quality is 0..1 (0.85 -> 85).
  Bytes jpegData(double quality) const;
  Bytes pngData() const;
  // The same picture kept as a file instead of in memory: its encoded data
  // is written to `file` and read back from there whenever the pixels are
  // needed and not in the cache. None when the file cannot be written. The
  // file must stay as it is while any copy of the picture lives; removing it
  // afterwards is the caller's. A picture already kept in a file is returned
  // as it is.
  Image keptInFile(const std::filesystem::path& file) const;
  // The same picture kept in a new file of its own in `folder` (a work
  // folder), which goes when the last copy of the picture goes. A picture
  // already kept in a file is returned as it is; none when the file cannot
  // be written.
  Image keptInWorkFile(const std::filesystem::path& folder) const;
  // The file the picture is kept in, or empty.
  const std::filesystem::path& file() const;

  // What the picture is kept as (empty for a picture kept in a file).
  const Bytes& encodedData() const;
  ImageFormat encodedFormat() const;

  // High-quality resize to w x h pixels.
  Image resized(int w, int h) const;
  // The part of the picture inside the rectangle, clipped to the picture.
  Image cropped(const cv::Rect& rect) const;
  Image flippedHorizontally() const;
  // At most n pixels on the longer side (see the thumbnail rules); the
  // shorter side is rounded down to a multiple of 4. Unchanged when small enough.
  Image limitSize(int n) const;
  // A canvas of canvasSize filled with `fill`, with the source rectangle of this
  // picture (pixels, clipped to the picture) drawn into dstRect (canvas pixels,
  // may be fractional and reach outside the canvas).
  Image resizeAndcrop(cv::Size canvasSize, const cv::Rect2d& dstRect, const cv::Rect& orgRect,
                      const cv::Scalar& fill = cv::Scalar(255, 255, 255)) const;

  // Identity of the picture (pictures are immutable, so equal ids mean equal pixels).
  std::uint64_t id() const;
  bool operator==(const Image& other) const { return d_ == other.d_; }

 private:
  struct Data;
  explicit Image(std::shared_ptr<const Data> d) : d_(std::move(d)) {}
  static Image adopt(Bytes encoded, ImageFormat format, const cv::Mat& upright, double scale,
                     const std::shared_ptr<ImageCache>& cache);
  std::shared_ptr<const Data> d_;
};

}  // namespace fyrnel
