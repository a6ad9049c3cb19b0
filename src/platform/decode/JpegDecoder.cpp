// JPEG through libjpeg-turbo, from memory. libjpeg reports errors by calling
// error_exit, which jumps back here; every step that can fail runs in a
// function of its own that holds no C++ objects, so the jump skips no
// destructor.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/decode/Decoders.h"

namespace fyrnel::decode {
namespace {

// The manager must stay the first member: libjpeg only knows its address, and jumpOut casts that
// back to the whole struct.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg needs error_exit never to return, so the jump is the only way out.
[[noreturn]] void jumpOut(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); }
// Drops warnings, so recoverable damage neither prints nor stops the decoding.
void quiet(j_common_ptr, int) {}

bool readHeader(jpeg_decompress_struct* c, ErrorJump* error, Span data) {
  // Set afresh in each of these functions, because jumping to a point in a function that has
  // already returned is undefined.
  if (setjmp(error->jump)) return false;
  jpeg_mem_src(c, data.data(), static_cast<unsigned long>(data.size()));
  // Has to come before the header is read; otherwise the chunks are skipped and readIcc finds no
  // profile.
  jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);  // ICC profile chunks
  return jpeg_read_header(c, TRUE) == JPEG_HEADER_OK;
}

bool start(jpeg_decompress_struct* c, ErrorJump* error) {
  if (setjmp(error->jump)) return false;
  return jpeg_start_decompress(c) == TRUE;
}

bool readRows(jpeg_decompress_struct* c, ErrorJump* error, std::uint8_t* out, std::size_t stride) {
  if (setjmp(error->jump)) return false;
  while (c->output_scanline < c->output_height) {
    // libjpeg advances output_scanline itself, so the row address follows from it; the stride
    // allows for padded rows.
    JSAMPROW row = out + static_cast<std::size_t>(c->output_scanline) * stride;
    if (jpeg_read_scanlines(c, &row, 1) != 1) return false;
  }
  return true;
}

bool readIcc(jpeg_decompress_struct* c, ErrorJump* error, JOCTET** icc, unsigned int* size) {
  if (setjmp(error->jump)) return false;
  return jpeg_read_icc_profile(c, icc, size) == TRUE;
}

cv::Mat cmykToBgr(const cv::Mat& cmyk, bool inverted) {
  cv::Mat bgr(cmyk.size(), CV_8UC3);
  for (int y = 0; y < cmyk.rows; ++y) {
    const std::uint8_t* s = cmyk.ptr<std::uint8_t>(y);
    std::uint8_t* d = bgr.ptr<std::uint8_t>(y);
    for (int x = 0; x < cmyk.cols; ++x, s += 4, d += 3) {
      // Adobe's CMYK JPEGs store the inks inverted (255 = no ink).
      const int c = inverted ? s[0] : 255 - s[0], m = inverted ? s[1] : 255 - s[1];
      const int yy = inverted ? s[2] : 255 - s[2], k = inverted ? s[3] : 255 - s[3];
      // Here 255 means no ink, and black scales each channel: 128 with k = 128 gives 128 * 128 /
      // 255 = 64. Yellow sets blue, magenta green and cyan red.
      d[0] = static_cast<std::uint8_t>(yy * k / 255);
      d[1] = static_cast<std::uint8_t>(m * k / 255);
      d[2] = static_cast<std::uint8_t>(c * k / 255);
    }
  }
  return bgr;
}

}  // namespace

cv::Mat jpeg(Span data, std::int64_t maxPixels, int reduce, Icc& icc) {
  jpeg_decompress_struct c{};
  ErrorJump error{};
  c.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jumpOut;
  error.manager.emit_message = quiet;
  jpeg_create_decompress(&c);
  struct Destroy {
    jpeg_decompress_struct* c;
    ~Destroy() { jpeg_destroy_decompress(c); }
  } destroy{&c};

  if (!readHeader(&c, &error, data)) return {};
  c.scale_num = 1;
  // Any other value of `reduce` decodes at full size; 4 turns a width of 4000 into 1000.
  c.scale_denom = static_cast<unsigned int>(reduce == 2 || reduce == 4 || reduce == 8 ? reduce : 1);
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
  c.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&c);
  // The limit applies to the reduced size, so a picture too large in full can pass when reduced.
  // It is tested before decompression starts and the pixels are allocated.
  if (!fits(c.output_width, c.output_height, maxPixels)) return {};
  if (!start(&c, &error)) return {};
  const int channels = cmyk ? 4 : grey ? 1 : 3;
  if (c.output_components != channels) return {};
  cv::Mat pixels(static_cast<int>(c.output_height), static_cast<int>(c.output_width), CV_8UC(channels));
  if (!readRows(&c, &error, pixels.data, pixels.step)) return {};

  JOCTET* profile = nullptr;
  unsigned int size = 0;
  // A CMYK profile is not handed on, as it would not describe the BGR pixels returned. The buffer
  // comes from malloc inside libjpeg, hence the plain free.
  if (!cmyk && readIcc(&c, &error, &profile, &size) && profile != nullptr) icc.assign(profile, profile + size);
  std::free(profile);

  if (cmyk) return cmykToBgr(pixels, c.saw_Adobe_marker == TRUE);
  return pixels;
}

}  // namespace fyrnel::decode
