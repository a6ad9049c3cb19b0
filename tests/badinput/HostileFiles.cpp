/*
 * Makes the picture bytes that decoder tests feed on. Most functions take a finished JPEG or PNG
 * by value, find a marker or chunk by scanning, patch bytes at a fixed offset from it and return
 * the altered copy, so the caller's original stays intact. Two others drive libjpeg directly, one
 * into memory and one into a file. Where the marker sought is absent they throw, and the random
 * damage uses fixed or given seeds, so results repeat.
 */
#include "HostileFiles.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <opencv2/imgcodecs.hpp>

namespace fyrnel::test {

Bytes encoded(const cv::Mat& pixels, const char* ext, std::vector<int> params) {
  std::vector<std::uint8_t> out;
  if (!cv::imencode(ext, pixels, out, params)) throw std::runtime_error(std::string("cannot encode ") + ext);
  return out;
}

namespace {

// Offset of the first marker `m` (the 0xFF byte), or npos.
std::size_t findMarker(const Bytes& jpeg, std::uint8_t m) {
  // Starts past the two-byte start-of-image marker. The bound keeps the second read inside, so an
  // empty buffer yields npos.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == m) return i;
  }
  return std::string::npos;
}

}  // namespace

Bytes withClaimedSize(Bytes jpeg, int width, int height) {
  // 0xC0 is the baseline frame header; a progressive JPEG, which uses 0xC2, throws below.
  const std::size_t sof = findMarker(jpeg, 0xC0);
  if (sof == std::string::npos) throw std::runtime_error("no frame header");
  // Marker, length and precision take five bytes, then height and width follow, high byte first:
  // 30000 is stored as 0x75, 0x30. Only the low 16 bits of each value fit.
  jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
  jpeg[sof + 6] = static_cast<std::uint8_t>(height & 0xFF);
  jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
  jpeg[sof + 8] = static_cast<std::uint8_t>(width & 0xFF);
  return jpeg;
}

Bytes withScrambledScan(Bytes jpeg) {
  const std::size_t sos = findMarker(jpeg, 0xDA);
  if (sos == std::string::npos) throw std::runtime_error("no scan");
  // The big-endian length counts its own two bytes but not the marker: a length of 12 puts the
  // first entropy-coded byte at sos + 14.
  const std::size_t start = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  std::mt19937 rng(7);
  // Leaves the first 16 scan bytes and the closing two-byte marker alone. The remainder by 0xFF
  // gives 0 to 254, so no new 0xFF appears.
  for (std::size_t i = start + 16; i + 2 < jpeg.size(); i += 3) {
    // Neither a marker nor a byte that would start one.
    if (jpeg[i] != 0xFF && jpeg[i - 1] != 0xFF) jpeg[i] = static_cast<std::uint8_t>(rng() % 0xFF);
  }
  return jpeg;
}

Bytes withBrokenHuffmanTable(Bytes jpeg) {
  const std::size_t dht = findMarker(jpeg, 0xC4);
  if (dht == std::string::npos) throw std::runtime_error("no Huffman table");
  jpeg[dht + 4] = 0x3F;  // table class 3, index 15: neither exists
  return jpeg;
}

Bytes withDamagedImageData(Bytes png) {
  for (std::size_t i = 8; i + 8 < png.size(); ++i) {
    if (png[i] == 'I' && png[i + 1] == 'D' && png[i + 2] == 'A' && png[i + 3] == 'T') {
      // From the chunk type at i, data begins at i + 4, so this changes the ninth data byte, past
      // the zlib header. XOR with a nonzero value always alters it.
      png[i + 12] ^= 0x5A;
      return png;
    }
  }
  throw std::runtime_error("no image data");
}

Bytes cmykJpeg(const cv::Mat& bgr) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // Must be set before jpeg_create_compress, which already reports errors through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer with malloc; pointer and size are final only after
  // jpeg_finish_compress, and freeing it falls to this function.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(bgr.cols);
  cinfo.image_height = static_cast<JDIMENSION>(bgr.rows);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_CMYK);  // with the Adobe marker
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(bgr.cols) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const cv::Vec3b* px = bgr.ptr<cv::Vec3b>(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < bgr.cols; ++x) {
      // Adobe CMYK is stored inverted: 255 - C = R, and so on, no black.
      row[4 * x + 0] = px[x][2];
      row[4 * x + 1] = px[x][1];
      row[4 * x + 2] = px[x][0];
      // A BGR pixel (10, 20, 200) becomes 200, 20, 10, 255.
      row[4 * x + 3] = 255;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void writeLargeJpeg(const std::filesystem::path& file, const cv::Mat& bgr, int width, int height) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Nearest-neighbour enlargement, one row at a time: the big picture never
  // exists in memory, only its rows.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  std::vector<int> column(static_cast<std::size_t>(width));
  // Source column for each output column, worked out once for all rows. Enlarging 3 columns to 6
  // gives 0, 0, 1, 1, 2, 2; the 64-bit product cannot overflow, and the result stays below
  // bgr.cols.
  for (int x = 0; x < width; ++x) column[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<std::int64_t>(x) * bgr.cols / width);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(static_cast<std::int64_t>(cinfo.next_scanline) * bgr.rows / height);
    const cv::Vec3b* px = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < width; ++x) {
      const cv::Vec3b& p = px[column[static_cast<std::size_t>(x)]];
      row[3 * static_cast<std::size_t>(x) + 0] = p[2];
      row[3 * static_cast<std::size_t>(x) + 1] = p[1];
      row[3 * static_cast<std::size_t>(x) + 2] = p[0];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // libjpeg does not close the stream, and jpeg_finish_compress still writes to it, so this comes
  // last.
  std::fclose(out);
}

cv::Mat storedForOrientation(const cv::Mat& upright, int orientation) {
  // The inverse of what the orientation asks the reader to do.
  cv::Mat out;
  // Orientation 6 asks for a clockwise turn, so the pixels are stored turned counterclockwise; 8
  // is the reverse. The others undo themselves. Cases 5 to 8 swap width and height.
  switch (orientation) {
    case 2: cv::flip(upright, out, 1); break;
    case 3: cv::rotate(upright, out, cv::ROTATE_180); break;
    case 4: cv::flip(upright, out, 0); break;
    case 5: cv::transpose(upright, out); break;
    case 6: cv::rotate(upright, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case 7: {
      cv::Mat t;
      cv::flip(upright, t, -1);
      cv::transpose(t, out);
      break;
    }
    case 8: cv::rotate(upright, out, cv::ROTATE_90_CLOCKWISE); break;
    // Covers 1 and unknown values; the clone keeps the result from sharing pixels with the input.
    default: out = upright.clone(); break;
  }
  return out;
}

Bytes randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
  // An ofstream does not create missing folders.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fyrnel::test
