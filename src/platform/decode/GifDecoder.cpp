// Still GIF (an animation's first frame) through giflib, read frame by frame
// so that only the canvas and one row are ever allocated.
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "platform/decode/Decoders.h"
#include "platform/decode/Layouts.h"

namespace fyrnel::decode {
namespace {

std::uint32_t le16(std::span<const std::uint8_t> d, std::size_t p) { return d[p] | d[p + 1] << 8; }

// Skips data sub-blocks from p; false when they run past the end.
bool skipBlocks(std::span<const std::uint8_t> d, std::size_t& p) {
  // Each sub-block is a length byte and that many bytes, and a zero length ends the chain: 02 AA
  // BB 00 moves p by 4. p may arrive past the end, as callers add table sizes unchecked, so it is
  // tested before each read.
  for (;;) {
    if (p >= d.size()) return false;
    const std::size_t len = d[p++];
    if (len == 0) return true;
    if (len > d.size() - p) return false;
    p += len;
  }
}

struct Source {
  Span data;
  std::size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  // At the end of the data this returns fewer bytes than asked, which giflib takes as a read
  // error.
  const std::size_t take = std::min(static_cast<std::size_t>(n < 0 ? 0 : n), s->data.size() - s->at);
  std::memcpy(out, s->data.data() + s->at, take);
  s->at += take;
  return static_cast<int>(take);
}

}  // namespace

// Walks the block structure without unpacking pixels. None means no GIF signature; damage later on
// returns what is known so far, with `complete` not set.
std::optional<GifLayout> gifLayout(std::span<const std::uint8_t> d) {
  if (d.size() < 13 || (std::memcmp(d.data(), "GIF87a", 6) != 0 && std::memcmp(d.data(), "GIF89a", 6) != 0)) {
    return std::nullopt;
  }
  GifLayout g;
  const int screenW = static_cast<int>(le16(d, 6)), screenH = static_cast<int>(le16(d, 8));
  std::size_t p = 13;
  // The low three bits give the colour table's size: 1 means 3 << 2 = 12 bytes for 4 colours, 7
  // means 768 bytes for 256.
  if (d[10] & 0x80) p += 3u << ((d[10] & 7) + 1);
  bool sawFrame = false;
  while (p < d.size()) {
    const std::uint8_t block = d[p];
    if (block == 0x21) {
      p += 2;
      if (!skipBlocks(d, p)) return g;
    } else if (block == 0x2C) {
      // Ten bytes of frame descriptor and the code size byte after it.
      if (d.size() - p < 11) return g;
      const int left = static_cast<int>(le16(d, p + 1)), top = static_cast<int>(le16(d, p + 3));
      const int w = static_cast<int>(le16(d, p + 5)), h = static_cast<int>(le16(d, p + 7));
      const std::uint8_t flags = d[p + 9];
      if (w == 0 || h == 0) return g;
      // Later frames are walked only to find out whether the file is whole; the size stays that of
      // the first.
      if (!sawFrame) {
        // The canvas is the logical screen; a file that leaves it empty
        // gets the first frame's extent.
        g.width = screenW > 0 && screenH > 0 ? screenW : left + w;
        g.height = screenW > 0 && screenH > 0 ? screenH : top + h;
        sawFrame = true;
      }
      p += 10;
      if (flags & 0x80) p += 3u << ((flags & 7) + 1);
      ++p;  // the LZW code size
      if (!skipBlocks(d, p)) return g;
    } else if (block == 0x3B) {
      // A trailer with no frame before it does not make a complete picture.
      g.complete = sawFrame;
      return g;
    } else {
      return g;
    }
  }
  return g;
}

cv::Mat gif(Span data, std::int64_t maxPixels) {
  const std::optional<GifLayout> layout = gifLayout(data);
  // `complete` is not asked for: a file cut off in a later frame still gives its first one.
  if (!layout || !fits(layout->width, layout->height, maxPixels)) return {};
  Source source{data};
  int error = 0;
  GifFileType* file = DGifOpen(&source, readGif, &error);
  if (file == nullptr) return {};
  struct Close {
    GifFileType* f;
    ~Close() {
      int e = 0;
      DGifCloseFile(f, &e);
    }
  } close{file};

  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file, &type) != GIF_OK) return {};
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(file, &code, &ext) != GIF_OK) return {};
      // ext[0] is the block's length, bit 0 of ext[1] says whether a transparent index is given,
      // and ext[4] is that index. A later block without the bit resets it to -1, which no pixel
      // matches.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      // The remaining sub-blocks have to be read through before giflib can find the next record.
      while (ext != nullptr) {
        if (DGifGetExtensionNext(file, &ext) != GIF_OK) return {};
      }
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(file) != GIF_OK) return {};
      const GifImageDesc& desc = file->Image;
      // A frame's own colour table goes before the file's shared one.
      const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
      if (map == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Width > 65535) return {};
      cv::Mat canvas(layout->height, layout->width, CV_8UC3, cv::Scalar(255, 255, 255));
      std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
      // Interlaced rows come in four passes.
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      const int passes = desc.Interlace ? 4 : 1;
      for (int pass = 0; pass < passes; ++pass) {
        // For 10 rows the passes fill 0 and 8, then 4, then 2 and 6, then the odd rows.
        const int first = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
        for (int row = first; row < desc.Height; row += step) {
          if (DGifGetLine(file, line.data(), desc.Width) != GIF_OK) return {};
          const int y = desc.Top + row;
          // Tested only after the row was read: the rows are one compressed stream, so skipping
          // the read would put later rows in the wrong place.
          if (y < 0 || y >= canvas.rows) continue;
          auto* out = canvas.ptr<std::uint8_t>(y);
          for (int col = 0; col < desc.Width; ++col) {
            const int x = desc.Left + col, index = line[static_cast<std::size_t>(col)];
            // Pixels right of the canvas, transparent ones and indexes without a colour leave the
            // white background.
            if (x >= canvas.cols || index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            out[3 * x] = c.Blue;
            out[3 * x + 1] = c.Green;
            out[3 * x + 2] = c.Red;
          }
        }
      }
      return canvas;
    } else {
      return {};  // the trailer before any frame
    }
  }
}

}  // namespace fyrnel::decode
