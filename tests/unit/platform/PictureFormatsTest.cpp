// WebP, TIFF and HEIF/AVIF pictures: orientation, whole-file checks and the
// size limit before decoding. The files are built here byte by byte, so
// every field the readers look at is known.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "platform/Image.h"
#include "support/TestPictures.h"

namespace fyrnel {
namespace {

const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0), kYellow(0, 255, 255);

bool near(cv::Vec3b a, cv::Vec3b b) { return cv::norm(cv::Vec3d(a) - cv::Vec3d(b)) < 40; }

void le16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(Bytes& b, std::uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
void be32(Bytes& b, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void text(Bytes& b, const char* s) { b.insert(b.end(), s, s + 4); }

// An uncompressed RGB TIFF in one strip, with the orientation tag.
Bytes tiffWithOrientation(const cv::Mat& bgr, int orientation) {
  const auto w = static_cast<std::uint32_t>(bgr.cols), h = static_cast<std::uint32_t>(bgr.rows);
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const std::uint32_t entries = 11, ifdEnd = 8 + 2 + entries * 12 + 4, bits = ifdEnd, pixels = bits + 6;
  const Entry ifd[] = {{256, 4, 1, w},      {257, 4, 1, h},           {258, 3, 3, bits},  {259, 3, 1, 1},
                       {262, 3, 1, 2},      {273, 4, 1, pixels},      {274, 3, 1, static_cast<std::uint32_t>(orientation)},
                       {277, 3, 1, 3},      {278, 4, 1, h},           {279, 4, 1, w * h * 3}, {284, 3, 1, 1}};
  Bytes b = {'I', 'I', 42, 0};
  le32(b, 8);
  le16(b, entries);
  for (const Entry& e : ifd) {
    le16(b, e.tag);
    le16(b, e.type);
    le32(b, e.count);
    if (e.type == 3 && e.count == 1) {
      le16(b, e.value);
      le16(b, 0);
    } else {
      le32(b, e.value);
    }
  }
  le32(b, 0);
  for (int k = 0; k < 3; ++k) le16(b, 8);
  for (int y = 0; y < bgr.rows; ++y) {
    for (int x = 0; x < bgr.cols; ++x) {
      const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
  }
  return b;
}

// A lossless WebP in the extended form: VP8X, the picture, and an EXIF chunk
// with the orientation tag.
Bytes webpWithOrientation(const cv::Mat& bgr, int orientation) {
  std::vector<std::uint8_t> simple;
  EXPECT_TRUE(cv::imencode(".webp", bgr, simple, {cv::IMWRITE_WEBP_QUALITY, 101}));
  const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                               static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
  Bytes body;
  text(body, "WEBP");
  text(body, "VP8X");
  le32(body, 10);
  body.insert(body.end(), {0x08, 0, 0, 0});  // flags: EXIF present
  for (int v : {bgr.cols - 1, bgr.rows - 1}) body.insert(body.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0});
  body.insert(body.end(), simple.begin() + 12, simple.end());  // the picture's chunk as it was
  text(body, "EXIF");
  le32(body, sizeof tiff);
  body.insert(body.end(), std::begin(tiff), std::end(tiff));
  Bytes b;
  text(b, "RIFF");
  le32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The boxes of a HEIF file without coded data: ftyp with the brand, and a
// meta box whose property container holds one picture size (ispe) and,
// optionally, a rotation (irot).
Bytes heifBoxes(const char* brand, std::uint32_t w, std::uint32_t h, bool rotated, const char* compatible = "mif1") {
  auto box = [](const char* type, const Bytes& body) {
    Bytes b;
    be32(b, static_cast<std::uint32_t>(8 + body.size()));
    text(b, type);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  Bytes ftyp;
  text(ftyp, brand);
  be32(ftyp, 0);
  text(ftyp, compatible);
  Bytes ispe = {0, 0, 0, 0};
  be32(ispe, w);
  be32(ispe, h);
  Bytes ipco = box("ispe", ispe);
  if (rotated) {
    Bytes irot = box("irot", {1});
    ipco.insert(ipco.end(), irot.begin(), irot.end());
  }
  Bytes meta = {0, 0, 0, 0};
  Bytes iprp = box("iprp", box("ipco", ipco));
  meta.insert(meta.end(), iprp.begin(), iprp.end());
  Bytes file = box("ftyp", ftyp);
  Bytes metaBox = box("meta", meta);
  file.insert(file.end(), metaBox.begin(), metaBox.end());
  return file;
}

TEST(PictureFormatsTest, OrientationIsAppliedInEveryFormat) {
  // Stored 64 x 32: red top-left, green top-right, blue bottom-left, yellow
  // bottom-right; the corners the upright picture shows at the top.
  struct Case {
    int orientation;
    cv::Size size;
    cv::Vec3b topLeft, topRight;
  };
  const Case cases[] = {
      {1, {64, 32}, kRed, kGreen},    {2, {64, 32}, kGreen, kRed},   {3, {64, 32}, kYellow, kBlue},
      {4, {64, 32}, kBlue, kYellow},  {5, {32, 64}, kRed, kBlue},    {6, {32, 64}, kBlue, kRed},
      {7, {32, 64}, kYellow, kGreen}, {8, {32, 64}, kGreen, kYellow},
  };
  const cv::Mat stored = test::quadrants(64, 32);
  struct Format {
    const char* name;
    ImageFormat format;
    Bytes (*make)(const cv::Mat&, int);
  };
  const Format formats[] = {{"TIFF", ImageFormat::Tiff, tiffWithOrientation},
                            {"WebP", ImageFormat::WebP, webpWithOrientation}};
  for (const Format& f : formats) {
    for (const Case& c : cases) {
      const Bytes data = f.make(stored, c.orientation);
      ImageHeader h = readImageHeader(data);
      EXPECT_EQ(h.format, f.format) << f.name;
      EXPECT_TRUE(h.complete) << f.name << " " << c.orientation;
      EXPECT_EQ(cv::Size(h.width, h.height), cv::Size(64, 32)) << f.name;
      EXPECT_EQ(h.orientation, c.orientation) << f.name;
      Image img = Image::fromEncoded(data);
      ASSERT_FALSE(img.isNull()) << f.name << " " << c.orientation;
      EXPECT_EQ(cv::Size(img.width(), img.height()), c.size) << f.name << " " << c.orientation;
      cv::Mat px = img.pixels();
      EXPECT_TRUE(near(px.at<cv::Vec3b>(2, 2), c.topLeft)) << f.name << " orientation " << c.orientation;
      EXPECT_TRUE(near(px.at<cv::Vec3b>(2, px.cols - 3), c.topRight)) << f.name << " orientation " << c.orientation;
    }
  }
}

TEST(PictureFormatsTest, DamagedAndHugeFilesAreRefusedBeforeDecoding) {
  const cv::Mat small = test::quadrants(16, 16);
  Bytes tiff = tiffWithOrientation(small, 1);
  Bytes webp = webpWithOrientation(small, 1);
  // A TIFF whose IFD claims 30000 x 30000 pixels (entries 0 and 1 hold the size).
  Bytes hugeTiff = tiff;
  for (std::size_t entry : {10u, 22u}) {
    hugeTiff[entry + 8] = 30000 & 0xFF;
    hugeTiff[entry + 9] = 30000 >> 8;
  }
  // A WebP whose canvas is 16384 x 16384.
  Bytes hugeWebp = webp;
  for (std::size_t at : {24u, 27u}) {
    hugeWebp[at] = 0xFF;
    hugeWebp[at + 1] = 0x3F;
  }
  struct Case {
    const char* what;
    Bytes data;
    ImageFormat format;
    bool complete;
    int width;
  };
  const Case cases[] = {
      {"TIFF cut in its pixels", Bytes(tiff.begin(), tiff.end() - 100), ImageFormat::Tiff, false, 16},
      {"TIFF cut in its IFD", Bytes(tiff.begin(), tiff.begin() + 40), ImageFormat::Tiff, false, 16},
      {"TIFF claiming 30000 x 30000", hugeTiff, ImageFormat::Tiff, true, 30000},
      {"WebP cut short", Bytes(webp.begin(), webp.end() - 30), ImageFormat::WebP, false, 16},
      {"WebP canvas 16384 x 16384", hugeWebp, ImageFormat::WebP, true, 16384},
      {"HEIC of 20000 x 20000", heifBoxes("heic", 20000, 20000, false), ImageFormat::Heif, true, 20000},
      {"AVIF of 20000 x 20000", heifBoxes("avif", 20000, 20000, true), ImageFormat::Avif, true, 20000},
      {"HEIC cut in a box", [] {
         Bytes b = heifBoxes("heic", 64, 64, false);
         b.resize(b.size() - 3);
         return b;
       }(), ImageFormat::Heif, false, 0},
  };
  for (const Case& c : cases) {
    ImageHeader h = readImageHeader(c.data);
    EXPECT_EQ(h.format, c.format) << c.what;
    EXPECT_EQ(h.complete, c.complete) << c.what;
    if (c.width > 0) {
      EXPECT_EQ(h.width, c.width) << c.what;
    }
    EXPECT_TRUE(Image::fromEncoded(c.data).isNull()) << c.what;
  }
  // A HEIF file that rotates itself keeps its EXIF orientation out of it.
  EXPECT_TRUE(readImageHeader(heifBoxes("heic", 64, 64, true)).transformed);
  EXPECT_FALSE(readImageHeader(heifBoxes("heic", 64, 64, false)).transformed);
  // Other ISO files (a movie) are not pictures; a picture brand among the
  // compatible ones makes one.
  EXPECT_EQ(readImageHeader(heifBoxes("isom", 64, 64, false, "mp41")).format, ImageFormat::Unknown);
  EXPECT_EQ(readImageHeader(heifBoxes("isom", 64, 64, false, "mif1")).format, ImageFormat::Heif);
}

}  // namespace
}  // namespace fyrnel
