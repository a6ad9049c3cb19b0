// Putting photos in the order they were taken: EXIF dates read as times, and
// the order with the undated photos last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <opencv2/imgcodecs.hpp>

#include "platform/PhotoDate.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

// Only differences from a base date are compared, so the test does not fix which moment counts as
// zero. From 10 January to 10 February is 31 days, or 2678400 seconds.
TEST(PhotoDate, ExifDatesAreSecondsApartAsTheirTextsSay) {
  const auto base = exifDateSeconds("2021:01:10 08:00:00");
  ASSERT_TRUE(base.has_value());
  const std::pair<const char*, std::int64_t> later[] = {
      {"2021:01:10 08:00:01", 1},
      {"2021:01:10 09:30:00", 5400},
      {"2021:01:11 08:00:00", 86400},
      {"2021:02:10 08:00:00", 31 * 86400},
      {"2020:01:10 08:00:00", -366 * 86400},  // 2020 is a leap year
  };
  for (const auto& [text, seconds] : later) {
    auto t = exifDateSeconds(text);
    ASSERT_TRUE(t.has_value()) << text;
    EXPECT_EQ(*t - *base, seconds) << text;
  }
  // Besides wrong separators and values out of range, the text must have the full length and
  // nothing after it; a blank date with only its colons is refused too.
  for (const char* bad : {"", "0000:00:00 00:00:00", "2021-01-10 08:00:00", "2021:13:10 08:00:00",
                          "2021:01:32 08:00:00", "2021:01:10 24:00:00", "2021:01:10 08:00", "2021:01:10 08:00:00x",
                          "    :  :     :  :  "}) {
    EXPECT_FALSE(exifDateSeconds(bad).has_value()) << '"' << bad << '"';
  }
}

// The result lists positions in the input, not dates. For none, 5, none, 1 it is 3, 1, 0, 2: first
// the photo dated 1, then the one dated 5, then the undated ones as they stood.
TEST(PhotoDate, OrderIsByDateWithUndatedPhotosLastInTheirOwnOrder) {
  using D = std::optional<std::int64_t>;
  struct Case {
    std::vector<D> dates;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {{}, {}},
      {{D(30), D(10), D(20)}, {1, 2, 0}},
      {{std::nullopt, D(5), std::nullopt, D(1)}, {3, 1, 0, 2}},
      {{D(7), D(7), D(3), D(7)}, {2, 0, 1, 3}},  // equal dates keep their order
      {{std::nullopt, std::nullopt}, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(dateOrder(c.dates), c.order);
}

TEST(PhotoDate, APhotoWithoutAnExifDateHasItsFilesTime) {
  const std::filesystem::path dir = paths::tempDir() / "photo-date";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path photo = dir / "plain.jpg";
  std::vector<std::uint8_t> jpg;
  // imencode writes no EXIF date here, which leaves the file's time as the only source.
  ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), jpg));
  ASSERT_TRUE(writeFileAtomic(photo, jpg));
  // The first entry is the access time and the second the modification time; both are the same, so
  // the test does not tell which is read.
  const timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
  EXPECT_EQ(photoDateSeconds(photo), std::optional<std::int64_t>(1500000000));
  EXPECT_FALSE(photoDateSeconds(dir / "missing.jpg").has_value());
  // A folder has a modification time too, yet it must not count as a photo.
  EXPECT_FALSE(photoDateSeconds(dir).has_value());
}

}  // namespace
}  // namespace fyrnel::test
