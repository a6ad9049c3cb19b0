// Writes the binary seeds of the fuzz targets into the source tree:
//   fyrnel_fuzz_seeds tests/fuzz
// (point files, 68-point transfer files and small pictures; the text seeds
// are written by hand).
#include <cstdio>
#include <cstring>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "detect/LandmarkDetector.h"
#include "face/FaceFixtures.h"
#include "face/PointFile.h"
#include "support/EncodedPictures.h"
#include "support/TestPictures.h"

using namespace fyrnel;
namespace fs = std::filesystem;

namespace {

// Creates the seed folder first, since an ofstream does not make missing directories. A file of
// the same name is replaced, so running the tool again refreshes the seeds.
void put(const fs::path& file, const Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The extension picks OpenCV's encoder. The parameters are flag and value pairs, and an empty list
// keeps the encoder's defaults.
Bytes encode(const cv::Mat& m, const char* ext, std::vector<int> params = {}) {
  std::vector<std::uint8_t> out;
  cv::imencode(ext, m, out, params);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s tests/fuzz\n", argv[0]);
    return 1;
  }
  const fs::path root = argv[1];

  // Point files: the synthetic face in a 100 x 120 picture, in each mode pair.
  const mm face = test::syntheticFace(20, 25, 60);
  Bytes pt = encodePointFile(face, 1.0f);
  put(root / "point_file/seeds/face.pt", pt);
  // The point-file target reads the two bytes after the block as face mode and screen mode, each
  // modulo 3, so 0 and 2 arrive unchanged.
  Bytes withModes = pt;
  withModes.push_back(0);
  withModes.push_back(2);
  put(root / "point_file/seeds/face-mode0-portrait.pt", withModes);
  // Overwrites the two bytes appended above, which sit at these offsets because the encoded block
  // is exactly kPointFileSize long.
  withModes[kPointFileSize] = 2;
  withModes[kPointFileSize + 1] = 1;
  put(root / "point_file/seeds/face-mode2-landscape.pt", withModes);
  // Exercises the target's check that relativeCropRatio never gives NaN, even when the stored
  // ratio is one.
  put(root / "point_file/seeds/nan-ratio.pt", encodePointFile(face, NAN));
  mm far = test::syntheticFace(-5000, 9000, 40000);
  put(root / "point_file/seeds/far-outside.pt", encodePointFile(far, 0.25f));
  // One byte under kPointFileSize: decoding must refuse it, and the target then pads it to a whole
  // block.
  put(root / "point_file/seeds/short.pt", Bytes(pt.begin(), pt.end() - 1));

  // Transfer files: the 68-point markup of the mean face with its count.
  Landmarks markup{};
  // Scales the mean face by 60 and shifts it, so a mean point (0.5, 0.5) lands at (50, 55).
  for (int i = 0; i < 68; ++i) {
    markup.x[i] = 20 + test::kMeanFace68[i][0] * 60;
    markup.y[i] = 25 + test::kMeanFace68[i][1] * 60;
  }
  markup.count = 68;
  // The file is the raw memory image of Landmarks, and the reader may accept no other length.
  Bytes tr(sizeof markup);
  std::memcpy(tr.data(), &markup, sizeof markup);
  put(root / "transfer_file/seeds/face68.pt", tr);
  // Only the count changes. The target expects 66 from any file that is read, whatever count was
  // stored.
  markup.count = -7;
  std::memcpy(tr.data(), &markup, sizeof markup);
  put(root / "transfer_file/seeds/odd-count.pt", tr);
  // One byte too long, so the import must refuse it. The target then cuts it back to size, leaving
  // the points with the count of -7.
  Bytes longer = tr;
  longer.push_back(0);
  put(root / "transfer_file/seeds/2053.pt", longer);

  // Pictures: small, in the forms cameras and editors write.
  const cv::Mat q = test::quadrants(24, 16);
  put(root / "picture/seeds/plain.jpg", encode(q, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 80}));
  put(root / "picture/seeds/progressive.jpg", encode(q, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
  // Orientations from 5 up swap width and height, which the picture target compares with the
  // header.
  put(root / "picture/seeds/turned6.jpg", test::jpegWithOrientation(q, 6));
  put(root / "picture/seeds/mirrored7.jpg", test::jpegWithOrientation(q, 7));
  cv::Mat grey;
  cv::cvtColor(q, grey, cv::COLOR_BGR2GRAY);
  put(root / "picture/seeds/grey.jpg", encode(grey, ".jpg"));
  put(root / "picture/seeds/plain.png", encode(q, ".png"));
  put(root / "picture/seeds/grey.png", encode(grey, ".png"));
  cv::Mat deep;
  // The factor 257 spreads 8 bits over the full 16-bit range: 255 * 257 = 65535.
  q.convertTo(deep, CV_16UC3, 257.0);
  put(root / "picture/seeds/deep16.png", encode(deep, ".png"));
  cv::Mat rgba;
  // The target requires three 8-bit channels after decoding, so the alpha channel added here must
  // not survive.
  cv::cvtColor(q, rgba, cv::COLOR_BGR2BGRA);
  put(root / "picture/seeds/alpha.png", encode(rgba, ".png"));
  put(root / "picture/seeds/plain.webp", encode(q, ".webp"));
  put(root / "picture/seeds/plain.tif", encode(q, ".tif"));
  put(root / "picture/seeds/plain.bmp", encode(q, ".bmp"));
  put(root / "picture/seeds/plain.ppm", encode(q, ".ppm"));
  put(root / "picture/seeds/grey.pgm", encode(grey, ".pgm"));
  put(root / "picture/seeds/plain.gif", test::gifOf(q));
  put(root / "picture/seeds/turned6.jxl", test::jxlWithOrientation(q, 6));
  return 0;
}
