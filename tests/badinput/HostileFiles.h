#pragma once
// Hostile files made at test time from a real photograph: damaged, foreign
// and oddly encoded pictures, and random bytes.
#include <cstdint>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "platform/AtomicFile.h"

namespace fyrnel::test {

Bytes encoded(const cv::Mat& pixels, const char* ext, std::vector<int> params = {});

// The JPEG with its frame header claiming width x height pixels.
Bytes withClaimedSize(Bytes jpeg, int width, int height);
// The JPEG with its entropy-coded data scrambled (markers left whole).
Bytes withScrambledScan(Bytes jpeg);
// The JPEG with an impossible Huffman table index (the decoder gives up).
Bytes withBrokenHuffmanTable(Bytes jpeg);
// The PNG with a byte of its image data changed (its checksum no longer fits).
Bytes withDamagedImageData(Bytes png);
// The BGR pixels as a CMYK JPEG (Adobe form, as image editors write it).
Bytes cmykJpeg(const cv::Mat& bgr);
// The BGR pixels enlarged to width x height and written as a JPEG, streamed
// row by row (for pictures of a hundred megapixels and more).
void writeLargeJpeg(const std::filesystem::path& file, const cv::Mat& bgr, int width, int height);
// Stored pixels that the EXIF orientation turns back into `upright`.
cv::Mat storedForOrientation(const cv::Mat& upright, int orientation);
// n bytes from a fixed seed.
Bytes randomBytes(std::size_t n, unsigned seed);

void writeBytes(const std::filesystem::path& file, const Bytes& bytes);

}  // namespace fyrnel::test
