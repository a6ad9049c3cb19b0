#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <opencv2/imgcodecs.hpp>

#include "platform/Image.h"
#include "platform/ImageCache.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0), kYellow(0, 255, 255),
    kWhite(255, 255, 255);

bool near(cv::Vec3b a, cv::Vec3b b, double tol = 40) { return cv::norm(cv::Vec3d(a) - cv::Vec3d(b)) < tol; }

Bytes encode(const cv::Mat& m, const std::string& ext, std::vector<int> params = {}) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(cv::imencode(ext, m, out, params));
  return out;
}

using test::jpegWithOrientation;

TEST(ImageTest, DecodesARealPhotograph) {
  Image img = Image::fromFile(test::dataDir() / "faces/london/001_03.jpg");
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 1080);
  EXPECT_EQ(img.height(), 1080);
  cv::Mat px = img.pixels();
  EXPECT_EQ(px.type(), CV_8UC3);
  EXPECT_EQ(px.size(), cv::Size(1080, 1080));
  EXPECT_EQ(img.encodedFormat(), ImageFormat::Jpeg);
}

TEST(ImageTest, AppliesAllEightExifOrientations) {
  // Stored picture 64 x 32: red top-left, green top-right, blue bottom-left,
  // yellow bottom-right. Expected: upright size and the colours that end up
  // in the upright picture's top-left and top-right corners.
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
  cv::Mat stored = test::quadrants(64, 32);
  for (const Case& c : cases) {
    Image img = Image::fromEncoded(jpegWithOrientation(stored, c.orientation));
    ASSERT_FALSE(img.isNull()) << c.orientation;
    EXPECT_EQ(cv::Size(img.width(), img.height()), c.size) << c.orientation;
    cv::Mat px = img.pixels();
    EXPECT_TRUE(near(px.at<cv::Vec3b>(2, 2), c.topLeft)) << "orientation " << c.orientation;
    EXPECT_TRUE(near(px.at<cv::Vec3b>(2, px.cols - 3), c.topRight)) << "orientation " << c.orientation;
  }
}

// EXIF blocks whose offsets or counts point past their segment: the
// orientation reads as upright and nothing outside the file is read (an IFD
// offset near 2^32 once wrapped around the bounds check).
TEST(ImageTest, ExifPointingOutsideItsSegmentReadsAsUpright) {
  struct Case {
    const char* what;
    std::uint32_t offset;
    std::uint16_t count;
  };
  const Case cases[] = {
      {"IFD offset 2^32 - 1", 0xFFFFFFFFu, 1},
      {"IFD offset 2^32 - 2", 0xFFFFFFFEu, 1},
      {"IFD offset 2^31", 0x80000000u, 1},
      {"IFD offset just past the end", 25, 1},
      {"more entries than the segment holds", 8, 3},
  };
  const cv::Mat stored = test::quadrants(64, 32);
  for (const Case& c : cases) {
    Bytes jpg = jpegWithOrientation(stored, 6);
    jpg[2 + 4 + 6 + 10] = 0x31;  // the one entry is not the orientation tag
    // SOI, APP1 marker and length, "Exif\0\0", then the TIFF header with the
    // IFD offset at its byte 4 and the entry count at byte 8.
    const std::size_t tiff = 2 + 4 + 6;
    for (int k = 0; k < 4; ++k) jpg[tiff + 4 + k] = static_cast<std::uint8_t>(c.offset >> (8 * k));
    jpg[tiff + 8] = static_cast<std::uint8_t>(c.count & 0xFF);
    jpg[tiff + 9] = static_cast<std::uint8_t>(c.count >> 8);
    EXPECT_EQ(readImageHeader(jpg).orientation, 1) << c.what;
    Image img = Image::fromEncoded(jpg);
    ASSERT_FALSE(img.isNull()) << c.what;
    EXPECT_EQ(img.width(), 64) << c.what;
  }
}

TEST(ImageTest, BadDataDecodesToNone) {
  Bytes jpg = encode(test::quadrants(64, 64), ".jpg");
  Bytes png = encode(test::quadrants(64, 64), ".png");
  Bytes truncatedJpg(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2));
  Bytes truncatedPng(png.begin(), png.begin() + static_cast<long>(png.size() - 20));
  Bytes corrupt = jpg;
  for (std::size_t i = 200; i < corrupt.size() - 2; i += 7) corrupt[i] = 0xFF;
  const std::string text = "this is not a picture";
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"zero bytes", {}},
      {"text", Bytes(text.begin(), text.end())},
      {"truncated JPEG", truncatedJpg},
      {"truncated PNG", truncatedPng},
      {"JPEG header only", Bytes(jpg.begin(), jpg.begin() + 20)},
      {"corrupt JPEG", corrupt},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Image::fromEncoded(c.data).isNull()) << c.what;
  }
  EXPECT_TRUE(Image::fromFile("/nonexistent/picture.jpg").isNull());
}

TEST(ImageTest, HugeHeadersAreRefusedBeforeDecoding) {
  // A small JPEG whose frame header claims 30000 x 30000 pixels.
  Bytes jpg = encode(test::quadrants(16, 16), ".jpg");
  for (std::size_t i = 2; i + 8 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      jpg[i + 5] = 30000 >> 8;
      jpg[i + 6] = 30000 & 0xFF;
      jpg[i + 7] = 30000 >> 8;
      jpg[i + 8] = 30000 & 0xFF;
      break;
    }
  }
  ImageHeader h = readImageHeader(jpg);
  EXPECT_EQ(h.width, 30000);
  EXPECT_EQ(h.height, 30000);
  EXPECT_TRUE(Image::fromEncoded(jpg).isNull());

  // The same frame header followed by a second, small one before the end
  // marker: the decoder would use the first, so the size is the first's and
  // the file is not taken.
  Bytes twice = jpg;
  for (std::size_t i = 2; i + 8 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      const std::size_t len = static_cast<std::size_t>(jpg[i + 2] << 8 | jpg[i + 3]);
      Bytes small(jpg.begin() + static_cast<long>(i), jpg.begin() + static_cast<long>(i + 2 + len));
      small[5] = 0; small[6] = 16; small[7] = 0; small[8] = 16;
      twice.insert(twice.end() - 2, small.begin(), small.end());
      break;
    }
  }
  EXPECT_EQ(readImageHeader(twice).width, 30000);
  EXPECT_FALSE(readImageHeader(twice).complete);
  EXPECT_TRUE(Image::fromEncoded(twice).isNull());

  // A PNG whose IHDR claims 20000 x 20000.
  Bytes png = encode(test::quadrants(16, 16), ".png");
  png[16] = 0; png[17] = 0; png[18] = 20000 >> 8; png[19] = 20000 & 0xFF;
  png[20] = 0; png[21] = 0; png[22] = 20000 >> 8; png[23] = 20000 & 0xFF;
  EXPECT_EQ(readImageHeader(png).width, 20000);
  EXPECT_TRUE(Image::fromEncoded(png).isNull());
}

TEST(ImageTest, PngVariantsDecodeToBgr) {
  cv::Mat grey(20, 30, CV_8UC1, cv::Scalar(128));
  cv::Mat deep(20, 30, CV_16UC3, cv::Scalar(0, 0, 65535));
  cv::Mat rgba(20, 30, CV_8UC4, cv::Scalar(0, 0, 255, 0));  // fully transparent red
  struct Case {
    const char* what;
    cv::Mat m;
    cv::Vec3b expected;
  };
  const Case cases[] = {{"grey", grey, {128, 128, 128}}, {"16-bit", deep, kRed}};
  for (const Case& c : cases) {
    Image img = Image::fromEncoded(encode(c.m, ".png"));
    ASSERT_FALSE(img.isNull()) << c.what;
    EXPECT_EQ(img.pixels().type(), CV_8UC3) << c.what;
    EXPECT_TRUE(near(img.pixels().at<cv::Vec3b>(5, 5), c.expected, 3)) << c.what;
  }
  // Pixels with alpha are put over white.
  Image fromAlpha = Image::fromPixels(rgba);
  EXPECT_TRUE(near(fromAlpha.pixels().at<cv::Vec3b>(5, 5), kWhite, 3));
}

TEST(ImageTest, EncodingsRoundTrip) {
  Image img = Image::fromPixels(test::quadrants(80, 60));
  Image fromPng = Image::fromEncoded(img.pngData());
  ASSERT_FALSE(fromPng.isNull());
  EXPECT_EQ(cv::norm(fromPng.pixels(), img.pixels(), cv::NORM_INF), 0.0);

  Bytes hi = img.jpegData(0.95);
  Bytes lo = img.jpegData(0.1);
  EXPECT_LT(lo.size(), hi.size());
  Image fromJpg = Image::fromEncoded(hi);
  ASSERT_FALSE(fromJpg.isNull());
  EXPECT_EQ(fromJpg.width(), 80);
  EXPECT_TRUE(near(fromJpg.pixels().at<cv::Vec3b>(10, 10), kRed));
}

TEST(ImageTest, LimitSize) {
  struct Case {
    int w, h, n;
    cv::Size expected;
  };
  const Case cases[] = {
      {400, 300, 200, {200, 148}},  // 150 rounded down to a multiple of 4
      {300, 400, 200, {148, 200}},
      {300, 300, 200, {200, 200}},
      {201, 201, 200, {200, 200}},
      {200, 200, 200, {200, 200}},
      {150, 150, 200, {150, 150}},
      {4000, 10, 2048, {2048, 4}},
  };
  for (const Case& c : cases) {
    Image img = Image::fromPixels(test::quadrants(c.w, c.h)).limitSize(c.n);
    EXPECT_EQ(cv::Size(img.width(), img.height()), c.expected) << c.w << "x" << c.h << " to " << c.n;
  }
}

TEST(ImageTest, CropAndFlip) {
  Image img = Image::fromPixels(test::quadrants(64, 32));
  Image right = img.cropped(cv::Rect(40, -10, 100, 100));  // clipped to the picture
  EXPECT_EQ(cv::Size(right.width(), right.height()), cv::Size(24, 32));
  EXPECT_TRUE(near(right.pixels().at<cv::Vec3b>(0, 0), kGreen, 1));
  EXPECT_TRUE(img.cropped(cv::Rect(100, 100, 5, 5)).isNull());

  Image flipped = img.flippedHorizontally();
  EXPECT_TRUE(near(flipped.pixels().at<cv::Vec3b>(0, 0), kGreen, 1));
  EXPECT_TRUE(near(flipped.pixels().at<cv::Vec3b>(31, 63), kBlue, 1));
}

TEST(ImageTest, ResizeAndCropDrawsOntoWhite) {
  Image img = Image::fromPixels(test::quadrants(64, 32));
  // Whole picture at (8, 4) on an 80 x 40 canvas: a white margin around it.
  Image whole = img.resizeAndcrop({80, 40}, {8, 4, 64, 32}, {0, 0, 64, 32});
  ASSERT_EQ(cv::Size(whole.width(), whole.height()), cv::Size(80, 40));
  cv::Mat p = whole.pixels();
  EXPECT_EQ(p.at<cv::Vec3b>(2, 2), kWhite);
  EXPECT_EQ(p.at<cv::Vec3b>(4, 8), kRed);
  EXPECT_EQ(p.at<cv::Vec3b>(35, 71), kYellow);
  EXPECT_EQ(p.at<cv::Vec3b>(38, 78), kWhite);

  // A window reaching beyond the picture on the left and top: the source
  // rectangle is clipped, the uncovered part stays white.
  Image beyond = img.resizeAndcrop({40, 20}, {0, 0, 40, 20}, {-10, -5, 40, 20});
  cv::Mat q = beyond.pixels();
  EXPECT_EQ(q.at<cv::Vec3b>(2, 2), kWhite);
  EXPECT_EQ(q.at<cv::Vec3b>(6, 11), kRed);

  // Fractional positions interpolate but keep the layout.
  Image frac = img.resizeAndcrop({80, 40}, {8.5, 4.5, 64, 32}, {0, 0, 64, 32});
  cv::Mat r = frac.pixels();
  EXPECT_EQ(r.at<cv::Vec3b>(1, 1), kWhite);
  EXPECT_TRUE(near(r.at<cv::Vec3b>(10, 20), kRed));
  EXPECT_TRUE(near(r.at<cv::Vec3b>(30, 60), kYellow));
}

TEST(ImageTest, PicturesKeptInFilesDecodeFromThemAfterEviction) {
  const auto cache = ImageCache::create(std::size_t{8} << 20);
  const std::filesystem::path dir = paths::tempDir() / "kept";
  std::filesystem::create_directories(dir);
  cv::Mat pixels(60, 80, CV_8UC3);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) pixels.at<cv::Vec3b>(y, x) = cv::Vec3b(3 * x, 4 * y, 100);
  const Bytes turned = jpegWithOrientation(pixels, 6);
  ASSERT_TRUE(writeFileAtomic(dir / "turned.jpg", turned));
  struct Case {
    const char* what;
    Image picture;  // its pixels are what the kept forms must give
    bool keep;      // keptInFile / keptInWorkFile, or the picture itself is in its file
  };
  const Case cases[] = {{"png", Image::fromPixels(pixels, cache), true},
                        {"jpeg turned by its orientation", Image::fromEncoded(turned, cache), true},
                        {"read from its file", Image::fromFile(dir / "turned.jpg", cache), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.picture);
    const cv::Mat expected = c.picture.pixels().clone();
    std::vector<Image> kept;
    if (c.keep) {
      kept.push_back(c.picture.keptInFile(dir / c.what));
      kept.push_back(c.picture.keptInWorkFile(dir));
    } else {
      kept.push_back(c.picture);
    }
    for (const Image& k : kept) {
      ASSERT_TRUE(k);
      EXPECT_TRUE(k.encodedData().empty());  // nothing of it in memory
      EXPECT_FALSE(k.file().empty());
      EXPECT_EQ(k.width(), c.picture.width());
      EXPECT_EQ(k.height(), c.picture.height());
      EXPECT_EQ(k.encodedFormat(), c.picture.encodedFormat());
      EXPECT_EQ(k.problem(), "");
      // Out of the cache, the pixels come back from the file, upright.
      cache->setCapacity(1);
      cache->setCapacity(std::size_t{8} << 20);
      EXPECT_EQ(cv::norm(k.pixels(), expected, cv::NORM_INF), 0.0);
      EXPECT_EQ(cv::norm(k.pngData().empty() ? cv::Mat() : cv::imdecode(k.pngData(), cv::IMREAD_COLOR), expected,
                         cv::NORM_INF),
                0.0);
      EXPECT_EQ(k.keptInFile(dir / "again"), k);  // already in a file
      EXPECT_EQ(k.keptInWorkFile(dir), k);
      EXPECT_FALSE(std::filesystem::exists(dir / "again"));
    }
  }
  EXPECT_FALSE(Image::fromPixels(pixels).keptInFile(dir / "missing" / "x.png"));
  EXPECT_FALSE(Image::fromPixels(pixels).keptInWorkFile(dir / "missing"));
  EXPECT_FALSE(Image().keptInFile(dir / "none.png"));
  EXPECT_FALSE(Image::fromFile(dir / "no such picture.jpg"));
}

TEST(ImageTest, WorkFilesGoWithTheLastCopyOfTheirPicture) {
  const std::filesystem::path dir = paths::tempDir() / "work-files";
  std::filesystem::create_directories(dir);
  std::filesystem::path file;
  {
    Image kept = Image::fromPixelsAsJpeg(cv::Mat(40, 30, CV_8UC3, cv::Scalar(10, 200, 30)), 0.9).keptInWorkFile(dir);
    ASSERT_TRUE(kept);
    file = kept.file();
    EXPECT_EQ(file.parent_path(), dir);
    EXPECT_EQ(file.extension(), ".jpg");
    Image scaled = kept.withScale(2.0);  // another picture in the same file
    Image second = Image::fromPixels(cv::Mat(8, 8, CV_8UC3)).keptInWorkFile(dir);
    EXPECT_NE(second.file(), file);  // every picture has a file of its own
    EXPECT_EQ(second.file().extension(), ".png");
    kept = Image();
    EXPECT_TRUE(std::filesystem::exists(file));  // `scaled` still needs it
    EXPECT_TRUE(near(scaled.pixels().at<cv::Vec3b>(20, 15), cv::Vec3b(10, 200, 30), 8));
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(ImageTest, APictureWhoseFileWentMissingOrChangedSaysSoAndShowsWhite) {
  const std::filesystem::path dir = paths::tempDir() / "gone";
  std::filesystem::create_directories(dir);
  const cv::Mat green(24, 32, CV_8UC3, cv::Scalar(0, 255, 0));
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
    const char* expected;  // in problem(), after the file's name
  };
  const Case cases[] = {
      {"removed", [](const std::filesystem::path& f) { std::filesystem::remove(f); }, "cannot be read"},
      {"replaced by another picture",
       [&](const std::filesystem::path& f) {
         ASSERT_TRUE(writeFileAtomic(f, encode(cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 0, 255)), ".png")));
       },
       "changed"},
      {"cut short",
       [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); },
       "changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir / (std::string(c.what) + ".png");
    ASSERT_TRUE(writeFileAtomic(file, encode(green, ".png")));
    Image picture = Image::fromFile(file);  // no cache: every read goes to the file
    ASSERT_TRUE(picture);
    ASSERT_TRUE(near(picture.pixels().at<cv::Vec3b>(5, 5), cv::Vec3b(0, 255, 0), 1));
    c.spoil(file);
    const std::string problem = picture.problem();
    EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    std::vector<std::string> lines;
    setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    const cv::Mat shown = picture.pixels();
    setLogSink({});
    EXPECT_EQ(shown.size(), cv::Size(32, 24));  // the picture's own size, white
    EXPECT_EQ(shown.at<cv::Vec3b>(5, 5), kWhite);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
  }
}

TEST(ImageTest, CacheStaysBoundedAndItsOwnerDecidesHowLongPixelsStay) {
  auto cache = ImageCache::create(100 * 100 * 3 * 2);  // room for two 100 x 100 pictures
  std::vector<Image> images;
  for (int i = 0; i < 6; ++i) {
    images.push_back(Image::fromPixels(cv::Mat(100, 100, CV_8UC3, cv::Scalar(i * 40, 0, 0)), cache));
    EXPECT_LE(cache->usedBytes(), cache->capacity());
  }
  EXPECT_EQ(cache->usedBytes(), 2u * 100 * 100 * 3);
  // Pictures made from a cached picture decode through the same cache.
  Image part = images[0].cropped(cv::Rect(0, 0, 50, 100));
  EXPECT_EQ(part.cache(), cache);
  EXPECT_EQ(images[0].resized(10, 10).cache(), cache);
  EXPECT_EQ(Image::fromPixels(cv::Mat(4, 4, CV_8UC3)).cache(), nullptr);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(images[static_cast<std::size_t>(i)].pixels().at<cv::Vec3b>(50, 50)[0], i * 40);
  }
  part = Image();
  images.resize(1);
  EXPECT_EQ(cache->usedBytes(), 0u);  // dropped pictures leave the cache; the one kept was evicted last
  EXPECT_EQ(images[0].pixels().at<cv::Vec3b>(50, 50)[0], 0);
  EXPECT_EQ(cache->usedBytes(), 100u * 100 * 3);
  // Once the owner lets the cache go, the pictures decode on demand.
  const std::weak_ptr<ImageCache> gone = cache;
  cache.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(images[0].cache(), nullptr);
  EXPECT_EQ(images[0].pixels().at<cv::Vec3b>(50, 50)[0], 0);
  // A picture can be given another cache.
  const auto other = ImageCache::create(std::size_t{1} << 20);
  Image moved = images[0].withCache(other);
  EXPECT_EQ(moved.pixels().at<cv::Vec3b>(50, 50)[0], 0);
  EXPECT_EQ(other->usedBytes(), 100u * 100 * 3);
}

}  // namespace
}  // namespace fyrnel
