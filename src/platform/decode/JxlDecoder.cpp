// JPEG XL through libjxl: the first frame, in the stored orientation, with
// the colour profile of the decoded pixels. libjxl's allocations go through
// a budget so that a small file cannot claim memory far beyond its picture.
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <opencv2/imgproc.hpp>

#include "platform/ExifBlock.h"
#include "platform/decode/Decoders.h"
#include "platform/decode/Layouts.h"

namespace fyrnel::decode {
namespace {

struct Budget {
  std::size_t left;
};

// Each block keeps its size in front of it, so that freeing gives it back.
void* budgetAlloc(void* opaque, std::size_t size) {
  auto* budget = static_cast<Budget*>(opaque);
  if (size > budget->left) return nullptr;
  auto* block = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (block == nullptr) return nullptr;
  budget->left -= size;
  *reinterpret_cast<std::size_t*>(block) = size;
  return block + 1;
}

void budgetFree(void* opaque, void* address) {
  if (address == nullptr) return;
  auto* block = static_cast<std::max_align_t*>(address) - 1;
  static_cast<Budget*>(opaque)->left += *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

std::uint32_t be32(Span d, std::size_t p) {
  return static_cast<std::uint32_t>(d[p]) << 24 | static_cast<std::uint32_t>(d[p + 1]) << 16 |
         static_cast<std::uint32_t>(d[p + 2]) << 8 | d[p + 3];
}

// The container's boxes: false when one runs past the end. The Exif box
// gives the date.
bool walkBoxes(Span d, std::string& dateTaken) {
  std::size_t p = 0;
  while (p < d.size()) {
    if (d.size() - p < 8) return false;
    std::uint64_t size = be32(d, p);
    std::size_t header = 8;
    if (size == 1) {
      if (d.size() - p < 16) return false;
      size = static_cast<std::uint64_t>(be32(d, p + 8)) << 32 | be32(d, p + 12);
      header = 16;
    } else if (size == 0) {
      size = d.size() - p;
    }
    if (size < header || size > d.size() - p) return false;
    if (std::memcmp(d.data() + p + 4, "Exif", 4) == 0 && size >= header + 4) {
      const Span body = d.subspan(p + header, static_cast<std::size_t>(size) - header);
      const std::size_t offset = be32(body, 0);
      if (offset <= body.size() - 4) dateTaken = readExifFields(body.subspan(4 + offset)).dateTaken;
    }
    p += static_cast<std::size_t>(size);
  }
  return true;
}

}  // namespace

std::optional<JxlLayout> jxlLayout(Span d) {
  static const std::uint8_t kContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  const bool container = d.size() >= 12 && std::memcmp(d.data(), kContainer, 12) == 0;
  if (!container && !(d.size() >= 2 && d[0] == 0xFF && d[1] == 0x0A)) return std::nullopt;
  JxlLayout layout;
  Budget budget{std::size_t{64} << 20};
  const JxlMemoryManager memory{&budget, budgetAlloc, budgetFree};
  JxlDecoder* decoder = JxlDecoderCreate(&memory);
  if (decoder == nullptr) return layout;
  JxlBasicInfo info{};
  // Kept as stored, the basic information gives the stored size and the
  // orientation (applied, it would give the turned size and no orientation).
  bool known = JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO) == JXL_DEC_SUCCESS &&
               JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
               JxlDecoderSetInput(decoder, d.data(), d.size()) == JXL_DEC_SUCCESS;
  if (known) {
    JxlDecoderCloseInput(decoder);
    known = JxlDecoderProcessInput(decoder) == JXL_DEC_BASIC_INFO &&
            JxlDecoderGetBasicInfo(decoder, &info) == JXL_DEC_SUCCESS;
  }
  JxlDecoderDestroy(decoder);
  if (!known) return layout;
  layout.width = static_cast<int>(std::min<std::uint32_t>(info.xsize, 0x7FFFFFFF));
  layout.height = static_cast<int>(std::min<std::uint32_t>(info.ysize, 0x7FFFFFFF));
  layout.orientation = info.orientation >= 1 && info.orientation <= 8 ? static_cast<int>(info.orientation) : 1;
  // A bare codestream has no structure to walk: whether it is whole shows
  // when it is decoded.
  layout.complete = !container || walkBoxes(d, layout.dateTaken);
  return layout;
}

cv::Mat jxl(Span data, std::int64_t maxPixels, Icc& icc) {
  // Generous for a picture of the limit's size (several float planes of
  // it), and cut to the picture's own size once that is known.
  constexpr std::size_t kPerPixel = 48, kBase = std::size_t{64} << 20;
  const std::size_t initial = static_cast<std::size_t>(maxPixels) * kPerPixel + kBase;
  Budget budget{initial};
  const JxlMemoryManager memory{&budget, budgetAlloc, budgetFree};
  JxlDecoder* decoder = JxlDecoderCreate(&memory);
  if (decoder == nullptr) return {};
  struct Destroy {
    JxlDecoder* d;
    ~Destroy() { JxlDecoderDestroy(d); }
  } destroy{decoder};
  if (JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder, data.data(), data.size()) != JXL_DEC_SUCCESS) {
    return {};
  }
  JxlDecoderCloseInput(decoder);

  JxlBasicInfo info{};
  JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  bool grey = false;
  cv::Mat rgba;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
    if (status == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) return {};
      if (!fits(info.xsize, info.ysize, maxPixels)) return {};
      const std::size_t own = static_cast<std::size_t>(info.xsize) * info.ysize * kPerPixel + kBase;
      const std::size_t used = initial - budget.left;
      budget.left = own > used ? std::min(budget.left, own - used) : 0;
      grey = info.num_color_channels == 1;
      format.num_channels = grey ? 2 : 4;
    } else if (status == JXL_DEC_COLOR_ENCODING) {
      // Lossy files keep their colour in XYB, which libjxl turns into
      // whatever is asked: sRGB then. Other files say what they hold.
      JxlColorEncoding srgb{};
      JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels == 1 ? JXL_TRUE : JXL_FALSE);
      JxlDecoderSetPreferredColorProfile(decoder, &srgb);
      std::size_t size = 0;
      if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) == JXL_DEC_SUCCESS &&
          size > 0 && size <= (std::size_t{16} << 20)) {
        icc.resize(size);
        if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(), size) !=
            JXL_DEC_SUCCESS) {
          icc.clear();
        }
      }
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      std::size_t size = 0;
      rgba.create(static_cast<int>(info.ysize), static_cast<int>(info.xsize), CV_8UC(format.num_channels));
      if (JxlDecoderImageOutBufferSize(decoder, &format, &size) != JXL_DEC_SUCCESS ||
          size != rgba.total() * rgba.elemSize() ||
          JxlDecoderSetImageOutBuffer(decoder, &format, rgba.data, size) != JXL_DEC_SUCCESS) {
        return {};
      }
    } else if (status == JXL_DEC_FULL_IMAGE) {
      break;  // the first frame is the picture
    } else {
      return {};  // an error, or the data ends before the picture does
    }
  }
  if (rgba.empty()) return {};
  cv::Mat bgra;
  if (grey) {
    // Grey and alpha: the grey in all three channels (its grey profile is
    // left alone by the caller, as it has fewer than three channels).
    cv::Mat planes[2];
    cv::split(rgba, planes);
    cv::merge(std::vector<cv::Mat>{planes[0], planes[0], planes[0], planes[1]}, bgra);
    icc.clear();
    return bgra;
  }
  cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
  return bgra;
}

}  // namespace fyrnel::decode
