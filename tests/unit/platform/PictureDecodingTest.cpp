// The formats Fyrnel reads with its own readers or added libraries (JPEG XL,
// BMP, GIF, PGM and PPM), and the rule that a picture goes to the decoder of
// the format its header names and nowhere else. The pictures are built here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Image.h"
#include "platform/Paths.h"
#include "support/EncodedPictures.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0), kYellow(0, 255, 255);

bool near(cv::Vec3b a, cv::Vec3b b) { return cv::norm(cv::Vec3d(a) - cv::Vec3d(b)) < 40; }

Bytes encoded(const char* ext, const cv::Mat& m) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(cv::imencode(ext, m, out));
  return out;
}

void le32At(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// An EXIF block (a TIFF structure): orientation 6 and a date taken.
Bytes exifBlock() {
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
  const std::uint8_t entries[] = {0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,     // Orientation 6
                                  0x69, 0x87, 4, 0, 1, 0, 0, 0, 38, 0, 0, 0,    // EXIF IFD at 38
                                  0, 0, 0, 0,                                   // no next IFD
                                  1, 0, 0x03, 0x90, 2, 0, 20, 0, 0, 0, 56, 0, 0, 0,  // DateTimeOriginal
                                  0, 0, 0, 0};
  b.insert(b.end(), std::begin(entries), std::end(entries));
  const char date[] = "2021:07:04 10:20:30";
  b.insert(b.end(), date, date + sizeof date);
  return b;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

TEST(PictureDecodingTest, PngAndTiffGiveTheirExifOrientationAndDate) {
  // A PNG with the block in an eXIf chunk after IHDR: shown turned.
  Bytes png = encoded(".png", test::quadrants(64, 32));
  const Bytes exif = exifBlock();
  Bytes chunk = {0, 0, 0, static_cast<std::uint8_t>(exif.size()), 'e', 'X', 'I', 'f'};
  chunk.insert(chunk.end(), exif.begin(), exif.end());
  const std::uint32_t crc = crc32(chunk.data() + 4, chunk.size() - 4);
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // signature 8 + IHDR 25
  const ImageHeader h = readImageHeader(png);
  EXPECT_TRUE(h.complete);
  EXPECT_EQ(h.orientation, 6);
  EXPECT_EQ(h.dateTaken, "2021:07:04 10:20:30");
  const Image img = Image::fromEncoded(png);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(cv::Size(img.width(), img.height()), cv::Size(32, 64));
  EXPECT_TRUE(near(img.pixels().at<cv::Vec3b>(2, 2), kBlue));  // the bottom-left corner turned to the top
  // A TIFF file is a TIFF structure: its EXIF IFD gives the date.
  EXPECT_EQ(readImageHeader(exif).dateTaken, "2021:07:04 10:20:30");
}

TEST(PictureDecodingTest, JpegXlTurnsUprightInAllEightOrientations) {
  const cv::Mat stored = test::quadrants(64, 32);
  // The corners the upright picture shows at its top (as for the EXIF tag).
  const cv::Vec3b tops[8][2] = {{kRed, kGreen},  {kGreen, kRed},    {kYellow, kBlue}, {kBlue, kYellow},
                                {kRed, kBlue},   {kBlue, kRed},     {kYellow, kGreen}, {kGreen, kYellow}};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const Bytes data = test::jxlWithOrientation(stored, orientation);
    const ImageHeader h = readImageHeader(data);
    EXPECT_EQ(h.format, ImageFormat::Jxl);
    EXPECT_EQ(h.orientation, orientation);
    EXPECT_EQ(cv::Size(h.width, h.height), cv::Size(64, 32));
    const Image img = Image::fromEncoded(data);
    ASSERT_FALSE(img.isNull()) << orientation;
    EXPECT_EQ(img.width(), orientation >= 5 ? 32 : 64) << orientation;
    const cv::Mat px = img.pixels();
    EXPECT_TRUE(near(px.at<cv::Vec3b>(2, 2), tops[orientation - 1][0])) << orientation;
    EXPECT_TRUE(near(px.at<cv::Vec3b>(2, px.cols - 3), tops[orientation - 1][1])) << orientation;
  }
}

TEST(PictureDecodingTest, NewFormatsDecodeWholeAndAreRefusedDamagedOrHuge) {
  const cv::Mat q = test::quadrants(40, 24);
  cv::Mat grey;
  cv::cvtColor(q, grey, cv::COLOR_BGR2GRAY);
  const std::string ascii = [&] {
    std::string t = "P3\n# made by a test\n40 24\n255\n";
    for (int y = 0; y < q.rows; ++y) {
      for (int x = 0; x < q.cols; ++x) {
        const cv::Vec3b p = q.at<cv::Vec3b>(y, x);
        t += std::to_string(p[2]) + " " + std::to_string(p[1]) + " " + std::to_string(p[0]) + "\n";
      }
    }
    return t;
  }();
  struct Case {
    const char* what;
    Bytes data;
    ImageFormat format;
    bool colour;
  };
  const Case cases[] = {
      {"BMP", encoded(".bmp", q), ImageFormat::Bmp, true},
      {"PPM", encoded(".ppm", q), ImageFormat::Netpbm, true},
      {"PPM as text", Bytes(ascii.begin(), ascii.end()), ImageFormat::Netpbm, true},
      {"PGM", encoded(".pgm", grey), ImageFormat::Netpbm, false},
      {"GIF", test::gifOf(q), ImageFormat::Gif, true},
      {"JPEG XL", test::jxlWithOrientation(q, 1), ImageFormat::Jxl, true},
  };
  for (const Case& c : cases) {
    const ImageHeader h = readImageHeader(c.data);
    EXPECT_EQ(h.format, c.format) << c.what;
    EXPECT_TRUE(h.complete) << c.what;
    EXPECT_EQ(cv::Size(h.width, h.height), q.size()) << c.what;
    const Image img = Image::fromEncoded(c.data);
    ASSERT_FALSE(img.isNull()) << c.what;
    const cv::Mat px = img.pixels();
    ASSERT_EQ(px.size(), q.size()) << c.what;
    for (cv::Point at : {cv::Point(2, 2), cv::Point(37, 2), cv::Point(2, 21), cv::Point(37, 21)}) {
      const cv::Vec3b want = c.colour ? q.at<cv::Vec3b>(at) : cv::Vec3b::all(grey.at<std::uint8_t>(at));
      EXPECT_TRUE(near(px.at<cv::Vec3b>(at), want)) << c.what << " at " << at;
    }
    // Cut short: the walk or the decoder notices, and nothing is decoded.
    for (std::size_t cut : {c.data.size() / 2, c.data.size() - 2}) {
      const Bytes part(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_TRUE(Image::fromEncoded(part).isNull()) << c.what << " cut to " << cut;
    }
  }

  // Headers that claim far more than the limit are refused unread.
  Bytes bmp = encoded(".bmp", q);
  le32At(bmp, 18, 20000);
  le32At(bmp, 22, 20000);
  const std::string ppm = "P6\n20000 20000\n255\n" + std::string(64, 'x');
  Bytes gif = test::gifOf(q);
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // a 65535 x 65535 screen
  const Bytes huge[] = {bmp, Bytes(ppm.begin(), ppm.end()), gif};
  for (const Bytes& data : huge) {
    const ImageHeader h = readImageHeader(data);
    EXPECT_GT(static_cast<std::int64_t>(h.width) * h.height, Image::kMaxPixels);
    EXPECT_TRUE(Image::fromEncoded(data).isNull());
  }
}

// A RIFF/WebP header whose body is not WebP but carries another format's
// mark (DICOM's "DICM" at byte 128). A decoder that looked at the content
// again would hand it to that format's reader.
Bytes webpWithForeignBody(std::size_t size) {
  Bytes b(size, 0);
  std::memcpy(b.data(), "RIFF", 4);
  le32At(b, 4, static_cast<std::uint32_t>(size - 8));
  std::memcpy(b.data() + 8, "WEBPVP8 ", 8);
  le32At(b, 16, static_cast<std::uint32_t>(size - 20));
  // The start code and size the header walk checks (16 x 16), after a frame
  // tag that libwebp refuses (not a key frame): a reader that sniffs moves
  // on to the next format that fits.
  const std::uint8_t frame[] = {0x01, 0x02, 0x00, 0x9d, 0x01, 0x2a, 16, 0, 16, 0};
  std::memcpy(b.data() + 20, frame, sizeof frame);
  std::memcpy(b.data() + 128, "DICM", 4);
  // What DICOM readers look for next: a group length element claiming 4 GB.
  const std::uint8_t element[] = {2, 0, 0, 0, 'U', 'L', 4, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(b.data() + 132, element, sizeof element);
  return b;
}

TEST(PictureDecodingTest, APictureGoesOnlyToTheDecoderItsHeaderNamesAndNothingIsWritten) {
  const fs::path tmp = paths::tempDir() / "decoding-tmp";
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  // Files made in /tmp meanwhile, even ones removed again at once (as
  // OpenCV's DICOM path does with its copy of the data).
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "/tmp", IN_CREATE), 0);
  auto createdInTmp = [&] {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && std::string(e->name).starts_with("__opencv")) names.emplace_back(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return names;
  };
  for (std::size_t size : {293u, 297u, 4096u}) {
    const Bytes data = webpWithForeignBody(size);
    const ImageHeader h = readImageHeader(data);
    EXPECT_EQ(h.format, ImageFormat::WebP) << size;
    EXPECT_TRUE(h.complete) << size;
    EXPECT_TRUE(Image::fromEncoded(data).isNull()) << size;
  }
  // Every format's decoder works in memory.
  const cv::Mat q = test::quadrants(16, 16);
  for (const char* ext : {".png", ".jpg", ".tif", ".webp", ".bmp", ".ppm"}) {
    EXPECT_FALSE(Image::fromEncoded(encoded(ext, q)).isNull()) << ext;
  }
  EXPECT_TRUE(fs::is_empty(tmp));
  EXPECT_EQ(createdInTmp(), std::vector<std::string>{});
  close(watch);
  if (before) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace fyrnel
