// PNG through libpng, from memory. libpng reports errors by jumping back to
// the setjmp of the running step; as in the JPEG decoder, those steps hold no
// C++ objects.
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/decode/Decoders.h"

namespace fyrnel::decode {
namespace {

struct Reader {
  Span data;
  std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->data.size() - r->at) png_error(png, "truncated");
  std::memcpy(out, r->data.data() + r->at, n);
  r->at += n;
}

[[noreturn]] void jumpOut(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet(png_structp, png_const_charp) {}

// The picture's size and layout, with the transforms to 8-bit BGR or BGRA set.
bool readInfo(png_structp png, png_infop info, std::int64_t maxPixels, png_uint_32* w, png_uint_32* h,
              bool* alpha) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  *w = png_get_image_width(png, info);
  *h = png_get_image_height(png, info);
  if (!fits(*w, *h, maxPixels)) return false;
  const int colour = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if (channels != 3 && channels != 4) return false;
  *alpha = channels == 4;
  return png_get_rowbytes(png, info) == static_cast<std::size_t>(*w) * channels;
}

bool readRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

bool readIcc(png_structp png, png_infop info, png_bytep* profile, png_uint_32* size) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_charp name = nullptr;
  int compression = 0;
  return png_get_iCCP(png, info, &name, &compression, profile, size) == PNG_INFO_iCCP;
}

}  // namespace

cv::Mat png(Span data, std::int64_t maxPixels, Icc& icc) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOut, quiet);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  struct Destroy {
    png_structp* png;
    png_infop* info;
    ~Destroy() { png_destroy_read_struct(png, info, nullptr); }
  } destroy{&png, &info};
  if (info == nullptr) return {};
  // Text and profile chunks are inflated into memory: keep them small.
  png_set_chunk_malloc_max(png, std::size_t{16} << 20);
  Reader reader{data};
  png_set_read_fn(png, &reader, readFromMemory);

  png_uint_32 w = 0, h = 0;
  bool alpha = false;
  if (!readInfo(png, info, maxPixels, &w, &h, &alpha)) return {};
  cv::Mat pixels(static_cast<int>(h), static_cast<int>(w), alpha ? CV_8UC4 : CV_8UC3);
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.ptr<png_byte>(static_cast<int>(y));
  if (!readRows(png, rows.data())) return {};
  png_bytep profile = nullptr;
  png_uint_32 size = 0;
  if (readIcc(png, info, &profile, &size) && profile != nullptr) icc.assign(profile, profile + size);
  return pixels;
}

}  // namespace fyrnel::decode
