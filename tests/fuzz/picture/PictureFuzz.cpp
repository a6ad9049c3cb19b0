// Pictures as face creation takes them (every format of the header walk):
// the header walk, the decoder with
// the EXIF orientation and the size limit, then the steps before detection
// (made upright, limited in size, kept as JPEG).
#include "FuzzSupport.h"
#include "platform/Image.h"
#include "platform/ImageHeader.h"

using namespace fyrnel;

namespace {
// Decoding a large picture is slow but not wrong; the harness leaves pictures
// above this size to the unit tests of the size limit so the run stays fast.
constexpr std::int64_t kHarnessPixels = 4'000'000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::sandbox();
  std::span<const std::uint8_t> bytes(data, size);
  const ImageHeader header = readImageHeader(bytes);
  FUZZ_CHECK(header.orientation >= 1 && header.orientation <= 8);
  FUZZ_CHECK(header.width >= 0 && header.height >= 0);
  if (static_cast<std::int64_t>(header.width) * header.height > kHarnessPixels) return 0;

  Image picture = Image::fromEncoded(Bytes(data, data + size));
  if (!picture) return 0;
  FUZZ_CHECK(header.complete && header.format != ImageFormat::Unknown);
  // A HEIF/AVIF header gives the largest picture of the file before its own
  // rotation and knows nothing of its EXIF block; the others give the size
  // the decoder turns upright.
  if (header.format != ImageFormat::Heif && header.format != ImageFormat::Avif) {
    const bool turned = header.orientation >= 5;
    FUZZ_CHECK(picture.width() == (turned ? header.height : header.width));
    FUZZ_CHECK(picture.height() == (turned ? header.width : header.height));
  }
  cv::Mat pixels = picture.pixels();
  FUZZ_CHECK(pixels.type() == CV_8UC3 && pixels.cols == picture.width() && pixels.rows == picture.height());

  Image limited = picture.limitSize(256);
  FUZZ_CHECK(limited && std::max(limited.width(), limited.height()) <= 256);
  Image kept = Image::fromPixelsAsJpeg(limited.pixels(), 0.8);
  FUZZ_CHECK(kept && kept.width() == limited.width() && kept.height() == limited.height());
  return 0;
}
