/*
 * Reads the primary picture of a HEIF file with libheif, either as pixels in OpenCV's channel
 * order with an optional colour profile, or only for the orientation in its EXIF block. Both ways
 * first open a context on the caller's bytes and take the primary image handle from it. Failures
 * give an empty picture or orientation 1 rather than an exception of this code's own, and the
 * library's objects are held by owners that release them on every early return.
 */
#include "platform/HeifImage.h"

#include <memory>
#include <mutex>
#include <vector>

#include <libheif/heif.h>
#include <opencv2/imgproc.hpp>

#include "platform/ImageHeader.h"
#include "platform/decode/ColourProfile.h"

namespace fyrnel {
namespace {

// libheif objects are released by its own functions, each kind by a different one.
struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;
using HeifPicture = std::unique_ptr<heif_image, ImageFree>;

// The context must not outlive `data` (it is read without a copy).
Handle primaryImage(std::span<const std::uint8_t> data, Context& context) {
  // libheif is set up once for the process, even when several threads read their first picture
  // together.
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
  // The context belongs to the caller, which declares it before the handle so that the handle is
  // released first.
  context.reset(heif_context_alloc());
  if (!context) return {};
  if (heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr).code !=
      heif_error_Ok) {
    return {};
  }
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return {};
  return Handle(handle);
}

// The colour profile of the picture, as ICC data.
std::vector<std::uint8_t> colourProfile(const heif_image_handle* handle) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    // The size comes from the file; more than 16 MiB is treated as no profile, before any memory
    // is set aside for it.
    if (size == 0 || size > (std::size_t{16} << 20)) return {};
    std::vector<std::uint8_t> icc(size);
    if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return {};
    return icc;
  }
  // Without ICC data the file may still describe its colours by numbers (nclx), from which a
  // profile can be built.
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || nclx == nullptr) return {};
  std::vector<std::uint8_t> icc;
  // Phones write Display P3 this way; BT.709 primaries are sRGB's.
  if (nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5 &&
      nclx->color_primaries != heif_color_primaries_unspecified) {
    const double primaries[6] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                 nclx->color_primary_green_x, nclx->color_primary_green_y,
                                 nclx->color_primary_blue_x,  nclx->color_primary_blue_y};
    const double white[2] = {nclx->color_primary_white_x, nclx->color_primary_white_y};
    icc = rgbProfile(primaries, white);
  }
  // The description is allocated by libheif and has to be freed here, whether or not a profile was
  // built from it.
  heif_nclx_color_profile_free(nclx);
  return icc;
}

}  // namespace

// Gives BGR, or BGRA when the picture has alpha; empty on failure. The profile is written only on
// success, and is then empty when there is none to report.
cv::Mat decodeHeif(std::span<const std::uint8_t> data, std::int64_t maxPixels, std::vector<std::uint8_t>* icc) {
  Context context;
  Handle handle = primaryImage(data, context);
  if (!handle) return {};
  const std::int64_t w = heif_image_handle_get_width(handle.get()), h = heif_image_handle_get_height(handle.get());
  // Checked on the stated size before decoding, so an oversized picture costs no pixel memory. The
  // product is formed in 64 bits: 50000 by 50000 would overflow an int.
  if (w <= 0 || h <= 0 || w * h > maxPixels) return {};
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  heif_image* decoded = nullptr;
  if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok) {
    return {};
  }
  HeifPicture picture(decoded);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
  // The size is taken from the decoded picture, as this is what the plane really holds.
  const int pw = heif_image_get_width(picture.get(), heif_channel_interleaved);
  const int ph = heif_image_get_height(picture.get(), heif_channel_interleaved);
  if (plane == nullptr || pw <= 0 || ph <= 0) return {};
  // Only a view of libheif's memory. Rows may be padded, hence the stride: 101 RGB pixels fill 303
  // bytes, but the next row may start at 304 or later.
  cv::Mat rgb(ph, pw, alpha ? CV_8UC4 : CV_8UC3, const_cast<std::uint8_t*>(plane), static_cast<std::size_t>(stride));
  cv::Mat bgr;
  // Besides swapping red and blue this copies the pixels into memory that bgr owns, so the result
  // outlives the libheif picture.
  cv::cvtColor(rgb, bgr, alpha ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
  if (icc) *icc = colourProfile(handle.get());
  return bgr;
}

// Gives 1 (upright) whenever the block is absent, too large or unreadable.
int heifExifOrientation(std::span<const std::uint8_t> data) {
  Context context;
  Handle handle = primaryImage(data, context);
  if (!handle) return 1;
  const int blocks = heif_image_handle_get_number_of_metadata_blocks(handle.get(), "Exif");
  if (blocks <= 0) return 1;
  heif_item_id id = 0;
  // There is room for one ID only, so just the first EXIF block is looked at.
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1) return 1;
  const std::size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
  if (size < 4 || size > (std::size_t{16} << 20)) return 1;
  std::vector<std::uint8_t> exif(size);
  if (heif_image_handle_get_metadata(handle.get(), id, exif.data()).code != heif_error_Ok) return 1;
  // The block starts with the offset of the TIFF header after these four bytes.
  const std::size_t offset = static_cast<std::size_t>(exif[0]) << 24 | exif[1] << 16 | exif[2] << 8 | exif[3];
  // Compared this way round so that a huge offset cannot overflow a sum; size is at least 4 here.
  // The bytes 0, 0, 0, 6 skip a six-byte "Exif" mark and put the header at byte 10.
  if (offset > size - 4) return 1;
  return tiffHeaderOrientation(std::span<const std::uint8_t>(exif).subspan(4 + offset));
}

}  // namespace fyrnel
