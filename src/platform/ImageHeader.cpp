#include "platform/ImageHeader.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <optional>

#include "platform/ExifBlock.h"
#include "platform/decode/Layouts.h"

namespace fyrnel {
namespace {

using Span = std::span<const std::uint8_t>;

std::uint16_t be16(Span d, std::size_t p) { return static_cast<std::uint16_t>(d[p] << 8 | d[p + 1]); }
std::uint32_t be32(Span d, std::size_t p) {
  return static_cast<std::uint32_t>(d[p]) << 24 | static_cast<std::uint32_t>(d[p + 1]) << 16 |
         static_cast<std::uint32_t>(d[p + 2]) << 8 | d[p + 3];
}

// A TIFF structure (a TIFF file, or the EXIF block of JPEG, WebP and HEIF).
// Offsets are taken in the span's width: an offset near 2^32 must not wrap
// around to a small one.
class TiffView {
 public:
  explicit TiffView(Span d) : d_(d) {
    if (d.size() < 8) return;
    if (d[0] == 'I' && d[1] == 'I') {
      little_ = true;
    } else if (d[0] == 'M' && d[1] == 'M') {
      little_ = false;
    } else {
      return;
    }
    ok_ = u16(2) == 42;
  }
  bool ok() const { return ok_; }
  std::size_t size() const { return d_.size(); }
  std::uint32_t u16(std::size_t p) const {
    return little_ ? (d_[p] | d_[p + 1] << 8) : (d_[p] << 8 | d_[p + 1]);
  }
  std::uint32_t u32(std::size_t p) const {
    return little_ ? (u16(p) | u16(p + 2) << 16) : (u16(p) << 16 | u16(p + 2));
  }
  // The first IFD's entries: (tag, type, count, position of the value field).
  // False when the IFD lies outside the data.
  template <typename Visit>
  bool firstIfd(Visit visit) const {
    if (!ok_) return false;
    const std::size_t ifd = u32(4);
    if (ifd + 2 > d_.size()) return false;
    const std::uint32_t count = u16(ifd);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t e = ifd + 2 + static_cast<std::size_t>(i) * 12;
      if (e + 12 > d_.size()) return false;
      visit(u16(e), u16(e + 2), u32(e + 4), e + 8);
    }
    return true;
  }
  // DateTimeOriginal ("YYYY:MM:DD HH:MM:SS") of the EXIF IFD at `ifd`;
  // empty when it is not there or not 19 characters of text.
  std::string dateTimeOriginal(std::size_t ifd) const {
    if (!ok_ || ifd < 8 || ifd + 2 > d_.size()) return {};
    const std::uint32_t count = u16(ifd);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t e = ifd + 2 + static_cast<std::size_t>(i) * 12;
      if (e + 12 > d_.size()) return {};
      if (u16(e) != 36867 || u16(e + 2) != 2 || u32(e + 4) < 19) continue;
      const std::size_t at = u32(e + 8);
      if (at > d_.size() || d_.size() - at < 19) return {};
      return std::string(reinterpret_cast<const char*>(d_.data() + at), 19);
    }
    return {};
  }
  // Value k of a SHORT (3) or LONG (4) entry; none outside the data.
  std::optional<std::uint32_t> value(std::uint32_t type, std::uint32_t count, std::size_t field, std::size_t k) const {
    const std::size_t width = type == 3 ? 2 : (type == 4 || type == 13 ? 4 : 0);  // 13: IFD
    if (width == 0 || k >= count) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(count) * width <= 4 ? field : u32(field);
    at += k * width;
    if (at + width > d_.size()) return std::nullopt;
    return width == 2 ? u16(at) : u32(at);
  }

 private:
  Span d_;
  bool little_ = false;
  bool ok_ = false;
};

// The EXIF fields of an APP1 payload (after the segment length).
ExifFields exifOfApp1(Span seg) {
  // 14 bytes are the 6-byte mark and the 8-byte TIFF header behind it.
  if (seg.size() < 14 || std::memcmp(seg.data(), "Exif\0\0", 6) != 0) return {};
  return readExifFields(seg.subspan(6));
}

bool isSof(std::uint8_t m) {
  // C4, C8 and CC lie inside the range of frame headers but are none: Huffman tables, a reserved
  // code and arithmetic coding conditions.
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Goes from marker to marker, starting behind the two-byte start mark. Only reaching the end
// marker with a size already found makes the picture complete; bytes after that marker are not
// looked at.
ImageHeader readJpeg(Span d) {
  ImageHeader h;
  h.format = ImageFormat::Jpeg;
  const std::size_t n = d.size();
  std::size_t p = 2;
  bool sawExif = false;
  bool sawFrame = false;
  while (p < n) {
    if (d[p] != 0xFF) return h;  // corrupt: no marker where one must be
    while (p < n && d[p] == 0xFF) ++p;  // fill bytes
    if (p >= n) return h;
    std::uint8_t m = d[p++];
    if (m == 0xD9) {
      h.complete = h.width > 0 && h.height > 0;
      return h;
    }
    // These markers stand alone, with no length behind them to read.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (m == 0x00 || m == 0xD8) return h;
    if (p + 2 > n) return h;
    std::size_t len = be16(d, p);
    // The length counts its own two bytes. A length of 17 leaves a payload of 15, and adding 17 to
    // p lands on the next marker.
    if (len < 2 || p + len > n) return h;
    Span seg = d.subspan(p + 2, len - 2);
    if (isSof(m)) {
      // The decoder takes the first frame header and refuses a second one; a
      // size read from a later one would let a huge picture past the limit.
      if (sawFrame || seg.size() < 6) return h;
      sawFrame = true;
      // Byte 0 of a frame header is the sample precision; the height comes before the width.
      h.height = be16(seg, 1);
      h.width = be16(seg, 3);
    } else if (m == 0xE1 && !sawExif && seg.size() >= 6 && std::memcmp(seg.data(), "Exif\0\0", 6) == 0) {
      sawExif = true;
      const ExifFields exif = exifOfApp1(seg);
      h.orientation = exif.orientation;
      h.dateTaken = exif.dateTaken;
    }
    p += len;
    if (m == 0xDA) {
      // Entropy-coded data runs to the next marker that is not a stuffed
      // byte or a restart marker.
      for (;;) {
        // Running out of data inside a scan means the end marker is missing, so the picture is not
        // whole.
        if (p + 1 >= n) return h;
        if (d[p] == 0xFF) {
          std::uint8_t next = d[p + 1];
          if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            p += 2;
            continue;
          }
          if (next == 0xFF) {
            // Moves by one byte only, since the second 0xFF may itself begin the marker.
            ++p;
            continue;
          }
          break;
        }
        ++p;
      }
    }
  }
  return h;
}

ImageHeader readPng(Span d) {
  ImageHeader h;
  h.format = ImageFormat::Png;
  std::size_t p = 8;
  bool first = true;
  bool sawExif = false;
  while (p + 8 <= d.size()) {
    std::uint32_t len = be32(d, p);
    if (len > 0x7FFFFFFFu) return h;
    const std::uint8_t* type = d.data() + p + 4;
    std::size_t end = p + 12 + static_cast<std::size_t>(len);
    if (end > d.size()) return h;
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || len < 13) return h;
      h.width = static_cast<int>(std::min<std::uint32_t>(be32(d, p + 8), 0x7FFFFFFF));
      h.height = static_cast<int>(std::min<std::uint32_t>(be32(d, p + 12), 0x7FFFFFFF));
      first = false;
    }
    if (std::memcmp(type, "IEND", 4) == 0) {
      h.complete = h.width > 0 && h.height > 0;
      return h;
    }
    if (std::memcmp(type, "eXIf", 4) == 0 && !sawExif) {
      // The EXIF block as a TIFF structure, without the "Exif\0\0" mark.
      sawExif = true;
      const ExifFields exif = readExifFields(d.subspan(p + 8, len));
      h.orientation = exif.orientation;
      h.dateTaken = exif.dateTaken;
    }
    p = end;
  }
  return h;
}

std::uint32_t le16(Span d, std::size_t p) { return d[p] | d[p + 1] << 8; }
std::uint32_t le24(Span d, std::size_t p) { return le16(d, p) | static_cast<std::uint32_t>(d[p + 2]) << 16; }
std::uint32_t le32(Span d, std::size_t p) { return le16(d, p) | le16(d, p + 2) << 16; }

// RIFF "WEBP": chunks VP8X (canvas size), VP8 / VP8L (the picture), EXIF.
ImageHeader readWebP(Span d) {
  ImageHeader h;
  h.format = ImageFormat::WebP;
  // The RIFF size leaves out its own first 8 bytes: a stored 100 means the file ends at 108. The
  // walk stops at the nearer of that end and the end of the data.
  const std::size_t riffEnd = 8 + static_cast<std::size_t>(le32(d, 4));
  const std::size_t end = std::min(riffEnd, d.size());
  bool sawPicture = false, sawCanvas = false;
  std::size_t p = 12;
  while (p + 8 <= end) {
    const std::uint8_t* fourcc = d.data() + p;
    const std::size_t len = le32(d, p + 4);
    if (len > end - (p + 8)) return h;
    Span chunk = d.subspan(p + 8, len);
    if (std::memcmp(fourcc, "VP8X", 4) == 0 && len >= 10) {
      sawCanvas = true;
      // The canvas size is stored less one in 24 bits: 799 means 800 pixels. It takes precedence
      // over the size in a picture chunk that follows.
      h.width = static_cast<int>(le24(chunk, 4) + 1);
      h.height = static_cast<int>(le24(chunk, 7) + 1);
    } else if (std::memcmp(fourcc, "VP8 ", 4) == 0) {
      if (len < 10 || chunk[3] != 0x9d || chunk[4] != 0x01 || chunk[5] != 0x2a) return h;
      sawPicture = true;
      if (!sawCanvas) {
        // Only the low 14 bits are the size; the upper two hold a scaling hint.
        h.width = static_cast<int>(le16(chunk, 6) & 0x3fff);
        h.height = static_cast<int>(le16(chunk, 8) & 0x3fff);
      }
    } else if (std::memcmp(fourcc, "VP8L", 4) == 0) {
      if (len < 5 || chunk[0] != 0x2f) return h;
      sawPicture = true;
      if (!sawCanvas) {
        // One word holds both sizes less one: width in the low 14 bits, height in the next 14.
        const std::uint32_t bits = le32(chunk, 1);
        h.width = static_cast<int>((bits & 0x3fff) + 1);
        h.height = static_cast<int>(((bits >> 14) & 0x3fff) + 1);
      }
    } else if (std::memcmp(fourcc, "ANMF", 4) == 0) {
      sawPicture = true;  // an animation: its first frame is the picture
    } else if (std::memcmp(fourcc, "EXIF", 4) == 0) {
      // The block is accepted with or without the mark that JPEG puts before it.
      const ExifFields exif = len >= 6 && std::memcmp(chunk.data(), "Exif\0\0", 6) == 0 ? exifOfApp1(chunk)
                                                                                   : readExifFields(chunk);
      h.orientation = exif.orientation;
      h.dateTaken = exif.dateTaken;
    }
    // Chunks are padded to an even length: 5 data bytes advance p by 8 + 5 + 1 = 14. The padding
    // can carry p past riffEnd, which is why the test below uses >=.
    p += 8 + len + (len & 1);
  }
  h.complete = sawPicture && riffEnd <= d.size() && p >= riffEnd && h.width > 0 && h.height > 0;
  return h;
}

// A TIFF file: the first picture's size and orientation; whole when every
// strip or tile of it lies inside the file.
ImageHeader readTiff(Span d) {
  ImageHeader h;
  h.format = ImageFormat::Tiff;
  TiffView view(d);
  struct Entry {
    std::uint32_t type = 0, count = 0;
    std::size_t field = 0;
  };
  Entry offsets, counts, exifIfd;
  // libtiff takes the first of repeated tags and ignores the others: so does
  // the walk, or a second width could let the decoder see another size.
  std::bitset<65536> seen;
  bool ok = view.firstIfd([&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::size_t field) {
    if (seen.test(tag)) return;
    seen.set(tag);
    auto first = [&] { return view.value(type, count, field, 0).value_or(0); };
    switch (tag) {
      case 256: h.width = static_cast<int>(std::min<std::uint32_t>(first(), 0x7FFFFFFF)); break;
      case 257: h.height = static_cast<int>(std::min<std::uint32_t>(first(), 0x7FFFFFFF)); break;
      case 274: {
        std::uint32_t v = first();
        h.orientation = v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
        break;
      }
      case 273: case 324: offsets = {type, count, field}; break;   // strip or tile offsets
      case 279: case 325: counts = {type, count, field}; break;    // and their byte counts
      case 34665: exifIfd = {type, count, field}; break;            // where the EXIF fields are
      default: break;
    }
  });
  if (exifIfd.count == 1) h.dateTaken = view.dateTimeOriginal(view.value(exifIfd.type, 1, exifIfd.field, 0).value_or(0));
  if (!ok || h.width <= 0 || h.height <= 0) return h;
  if (offsets.count == 0 || offsets.count != counts.count || offsets.count > (1u << 22)) return h;
  for (std::size_t k = 0; k < offsets.count; ++k) {
    auto at = view.value(offsets.type, offsets.count, offsets.field, k);
    auto len = view.value(counts.type, counts.count, counts.field, k);
    if (!at || !len || static_cast<std::size_t>(*at) + *len > d.size()) return h;
  }
  h.complete = true;
  return h;
}

// ISO base media boxes: ftyp (brand), then meta > iprp > ipco with the
// pictures' sizes (ispe) and transformations (irot, imir).
struct BoxWalk {
  Span d;
  ImageHeader& h;
  int depth = 0;

  // Walks the boxes in [from, to); false when one runs past the end.
  bool boxes(std::size_t from, std::size_t to) {
    // Bounds the recursion. The false returns leave depth raised, which does no harm because a
    // false from any level ends the whole walk.
    if (++depth > 8) return false;
    std::size_t p = from;
    while (p < to) {
      if (to - p < 8) return false;
      std::uint64_t size = be32(d, p);
      std::size_t header = 8;
      const std::uint8_t* type = d.data() + p + 4;
      // A size of 1 means the real one follows the type as 64 bits; 0 means the box fills the rest
      // of its surroundings.
      if (size == 1) {
        if (to - p < 16) return false;
        size = static_cast<std::uint64_t>(be32(d, p + 8)) << 32 | be32(d, p + 12);
        header = 16;
      } else if (size == 0) {
        size = to - p;
      }
      // Comparing with the bytes left, rather than adding to p, keeps a huge 64-bit size from
      // wrapping. A size below the header would put the end before the body.
      if (size < header || size > to - p) return false;
      const std::size_t body = p + header, end = p + static_cast<std::size_t>(size);
      if (std::memcmp(type, "meta", 4) == 0) {
        if (end - body < 4 || !boxes(body + 4, end)) return false;  // a full box: version and flags first
      } else if (std::memcmp(type, "iprp", 4) == 0 || std::memcmp(type, "ipco", 4) == 0) {
        if (!boxes(body, end)) return false;
      } else if (std::memcmp(type, "ispe", 4) == 0 && end - body >= 12) {
        const std::uint32_t w = be32(d, body + 4), hh = be32(d, body + 8);
        // Width and height are raised separately, so pictures of 4000x100 and 200x3000 give
        // 4000x3000, which is never smaller than either.
        h.width = std::max(h.width, static_cast<int>(std::min<std::uint32_t>(w, 0x7FFFFFFF)));
        h.height = std::max(h.height, static_cast<int>(std::min<std::uint32_t>(hh, 0x7FFFFFFF)));
      } else if (std::memcmp(type, "irot", 4) == 0 || std::memcmp(type, "imir", 4) == 0) {
        h.transformed = true;
      }
      p = end;
    }
    --depth;
    return true;
  }
};

bool isBrand(const std::uint8_t* b, std::initializer_list<const char*> brands) {
  for (const char* brand : brands) {
    if (std::memcmp(b, brand, 4) == 0) return true;
  }
  return false;
}

// The format an ftyp box names, Unknown for other ISO files (movies).
ImageFormat heifBrand(Span d) {
  const std::size_t size = be32(d, 0);
  // The box needs 16 bytes: header, major brand and minor version. The compatible brands follow
  // from there.
  if (size < 16 || size > d.size()) return ImageFormat::Unknown;
  const std::uint8_t* major = d.data() + 8;
  if (isBrand(major, {"avif", "avis"})) return ImageFormat::Avif;
  if (isBrand(major, {"heic", "heix", "hevc", "hevx", "heim", "heis"})) return ImageFormat::Heif;
  ImageFormat found = ImageFormat::Unknown;
  for (std::size_t p = 16; p + 4 <= size; p += 4) {
    // AVIF wins at once while HEIF is only remembered, so a list of mif1 and then avif gives Avif.
    if (isBrand(d.data() + p, {"avif", "avis"})) return ImageFormat::Avif;
    if (isBrand(d.data() + p, {"heic", "heix", "hevc", "hevx", "mif1", "msf1"})) found = ImageFormat::Heif;
  }
  if (found == ImageFormat::Unknown && isBrand(major, {"mif1", "msf1"})) found = ImageFormat::Heif;
  return found;
}

ImageHeader readHeif(Span d, ImageFormat format) {
  ImageHeader h;
  h.format = format;
  BoxWalk walk{d, h};
  const bool whole = walk.boxes(0, d.size());
  // The top-level boxes must fill the data exactly; stray bytes behind the last one make the file
  // incomplete. Orientation and date keep their defaults here.
  h.complete = whole && h.width > 0 && h.height > 0;
  return h;
}

ImageHeader fromLayout(ImageFormat format, int width, int height, bool complete) {
  ImageHeader h;
  h.format = format;
  h.width = width;
  h.height = height;
  h.complete = complete && width > 0 && height > 0;
  return h;
}

}  // namespace

const char* readableFormatNames() {
  return "JPEG, PNG, HEIC, AVIF, WebP, TIFF, JPEG XL, BMP, GIF, PGM or PPM";
}

std::span<const char* const> pictureExtensions() {
  static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png", ".heic", ".heif", ".hif", ".avif",
                                            ".webp", ".tif", ".tiff", ".jxl", ".bmp", ".dib", ".gif", ".pgm",
                                            ".ppm", ".pnm"};
  return kExtensions;
}

int tiffHeaderOrientation(std::span<const std::uint8_t> tiff) { return readExifFields(tiff).orientation; }

ImageHeader readImageHeader(std::span<const std::uint8_t> data) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return readJpeg(data);
  if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) return readPng(data);
  if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WEBP", 4) == 0) {
    return readWebP(data);
  }
  if (data.size() >= 8 && (std::memcmp(data.data(), "II*\0", 4) == 0 || std::memcmp(data.data(), "MM\0*", 4) == 0)) {
    return readTiff(data);
  }
  if (data.size() >= 16 && std::memcmp(data.data() + 4, "ftyp", 4) == 0) {
    if (ImageFormat f = heifBrand(data); f != ImageFormat::Unknown) return readHeif(data, f);
  }
  if (auto jxl = decode::jxlLayout(data)) {
    ImageHeader h = fromLayout(ImageFormat::Jxl, jxl->width, jxl->height, jxl->complete);
    h.orientation = jxl->orientation;
    h.dateTaken = jxl->dateTaken;
    return h;
  }
  if (auto gif = decode::gifLayout(data)) return fromLayout(ImageFormat::Gif, gif->width, gif->height, gif->complete);
  if (auto bmp = decode::bmpLayout(data)) return fromLayout(ImageFormat::Bmp, bmp->width, bmp->height, bmp->complete);
  if (auto pnm = decode::netpbmLayout(data)) {
    return fromLayout(ImageFormat::Netpbm, pnm->width, pnm->height, pnm->complete);
  }
  return {};
}

}  // namespace fyrnel
