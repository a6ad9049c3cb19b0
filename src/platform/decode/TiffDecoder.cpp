// TIFF through libtiff's RGBA interface, from memory, with per-file quiet
// error handlers and a cap on any one allocation.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <tiffio.h>

#include "platform/decode/Decoders.h"

namespace fyrnel::decode {
namespace {

// A read position over bytes it does not own. libtiff hands it back to the callbacks below as
// their handle.
struct Source {
  Span data;
  toff_t at = 0;
};

// Reads short at the end of the data: at position 90 of 100, a request for 20 bytes returns 10.
// seekProc lets the position go past the end, so that is tested before the subtraction, which
// would otherwise wrap.
tmsize_t readProc(thandle_t h, void* out, tmsize_t n) {
  auto* s = static_cast<Source*>(h);
  if (n < 0 || s->at > s->data.size()) return 0;
  const std::size_t left = s->data.size() - static_cast<std::size_t>(s->at);
  const std::size_t take = std::min(left, static_cast<std::size_t>(n));
  std::memcpy(out, s->data.data() + s->at, take);
  s->at += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<Source*>(h);
  toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->data.size() : 0;
  // toff_t is unsigned, so a sum that would wrap is refused with -1 and the position stays where
  // it was.
  if (offset > ~toff_t{0} - base) return static_cast<toff_t>(-1);
  s->at = base + offset;
  return s->at;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Source*>(h)->data.size(); }
// Returning 0 declines memory mapping, so libtiff fetches the file through readProc; the "m" in
// the open mode asks for the same.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}
// Returning 1 marks the message as handled, which keeps libtiff from passing it to its global
// handlers.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

cv::Mat tiff(Span data, std::int64_t maxPixels, Icc& icc) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return {};
  TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
  // The largest buffer a picture within the limit needs is its RGBA raster.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxPixels * 4 + 4096));
  // Must outlive tif, which keeps a pointer to it; being declared before close, it still exists
  // when TIFFClose runs.
  Source source{data};
  TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                unmapProc, options);
  // The options are needed only during the open call, so they are freed before its result is
  // checked and neither path leaks them.
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) return {};
  // Closes the file on each return from here on.
  struct Close {
    TIFF* tif;
    ~Close() { TIFFClose(tif); }
  } close{tif};

  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) return {};
  if (!fits(w, h, maxPixels)) return {};
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message)) return {};
  TIFFRGBAImage reader{};
  if (!TIFFRGBAImageBegin(&reader, tif, 0, message)) return {};
  // Rows as stored: the orientation tag is applied with the other formats'.
  reader.req_orientation = ORIENTATION_TOPLEFT;
  // TIFFRGBAImageBegin has filled this from the file's tag. With the requested and the actual
  // orientation equal, libtiff flips nothing, so both must be set after Begin and before Get.
  reader.orientation = ORIENTATION_TOPLEFT;
  cv::Mat rgba(static_cast<int>(h), static_cast<int>(w), CV_8UC4);
  const int ok = TIFFRGBAImageGet(&reader, reinterpret_cast<std::uint32_t*>(rgba.data), w, h);
  // Called before ok is tested, so the reader's buffers are released on failure too.
  TIFFRGBAImageEnd(&reader);
  if (!ok) return {};

  std::uint32_t size = 0;
  void* profile = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &profile) && profile != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(profile);
    // The profile's memory belongs to tif and goes with TIFFClose, hence the copy.
    icc.assign(bytes, bytes + size);
  }
  // The RGBA interface hands out premultiplied colour: over white is c + (255 - a).
  cv::Mat bgr(rgba.size(), CV_8UC3);
  for (int y = 0; y < rgba.rows; ++y) {
    const std::uint8_t* s = rgba.ptr<std::uint8_t>(y);
    std::uint8_t* d = bgr.ptr<std::uint8_t>(y);
    for (int x = 0; x < rgba.cols; ++x, s += 4, d += 3) {
      // A premultiplied 100 at alpha 128 gives 100 + 127 = 227. The min catches files whose colour
      // exceeds their alpha, where the sum would pass 255 and wrap.
      const int white = 255 - s[3];
      // The raster's bytes are read as R, G, B, A, so red and blue change places here.
      d[0] = static_cast<std::uint8_t>(std::min(255, s[2] + white));
      d[1] = static_cast<std::uint8_t>(std::min(255, s[1] + white));
      d[2] = static_cast<std::uint8_t>(std::min(255, s[0] + white));
    }
  }
  return bgr;
}

}  // namespace fyrnel::decode
