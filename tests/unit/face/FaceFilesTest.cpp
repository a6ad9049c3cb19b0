/*
 * Checks what saving a face leaves in the documents folder: the point file, the picture, the
 * thumbnail and the entry in the list of photos. newFace builds an unsaved face in memory, one of
 * the save methods writes it, and the tests read the files back from disk. The first save gives
 * the face its name and later saves reuse it, so the order of saves matters within a test. The
 * folder is cleared before each test, but the counter in the generated names is not reset.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "face/FaceItem.h"
#include "face/PointFile.h"
#include "face/TimeName.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

class FaceFilesTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::clearDocuments();
  }
  // Picture and crop have different sizes, so a test can tell from a file's size which of the two
  // it was made from. The ratio is the default of the current mode, and 12.5 in the first point is
  // a marker that a float holds exactly.
  FaceItem newFace(int cropW, int cropH) const {
    FaceItem f;
    f.sourcePicture = Image::fromPixels(test::quadrants(320, 240));
    f.cropImage = Image::fromPixels(test::quadrants(cropW, cropH));
    f.width = cropW;
    f.height = cropH;
    f.cropRatio = settings.face.cropRatio;
    f.sourcePoints.x[0] = 12.5f;
    return f;
  }
  // Decodes the file instead of looking for its name, so a check on the size also proves that the
  // file is a readable picture.
  static cv::Size jpegSize(const fs::path& file) {
    Image img = Image::fromFile(file);
    return {img.width(), img.height()};
  }
};

TEST_F(FaceFilesTest, TimeNameFormatAndCounter) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 4 has to come out as 05.
  t.tm_year = 2016 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 3;
  t.tm_sec = 7;
  // Two faces can be made within one second. The same time passed twice must still give two names,
  // and the counter at the end makes the difference.
  std::string a = makeTimeName(t);
  std::string b = makeTimeName(t);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(a, m, std::regex(R"(2016_05_01_09_03_07_(\d+))"))) << a;
  // The counter may already have been advanced by other tests in the same process, so the test
  // reads the first value and expects the next to be one higher.
  int first = std::stoi(m[1]);
  EXPECT_GE(first, 1);
  EXPECT_EQ(b, "2016_05_01_09_03_07_" + std::to_string(first + 1));
}

TEST_F(FaceFilesTest, WritingANewFaceMakesThreeFiles) {
  FaceItem f = newFace(300, 300);
  ASSERT_TRUE(f.saveToFile(settings.face));
  ASSERT_TRUE(f.galleryName.has_value());
  // The name comes from the current time, so just its shape can be checked.
  EXPECT_TRUE(std::regex_match(*f.galleryName, std::regex(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d+)"))) << *f.galleryName;
  EXPECT_TRUE(f.isStored);
  fs::path dir = FaceItem::docDir();
  // 256 x values and 256 y values of four bytes each make 2048 bytes.
  EXPECT_EQ(fs::file_size(dir / (*f.galleryName + ".pt")), 2048u);
  // The picture is stored in full at 320 x 240. The thumbnail comes from the 300 x 300 crop and is
  // reduced to 200.
  EXPECT_EQ(jpegSize(dir / (*f.galleryName + ".jpg")), cv::Size(320, 240));
  EXPECT_EQ(jpegSize(dir / (*f.galleryName + "_thumb.jpg")), cv::Size(200, 200));
  // No temporary files are left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 3);
  // The default crop ratio of the face mode is stored as 1.0.
  auto points = readPointFile(dir / (*f.galleryName + ".pt"));
  ASSERT_TRUE(points.has_value());
  // Slot 250 of x carries no landmark but the crop ratio divided by the default of the mode, so a
  // face saved with the default ratio holds 1.
  EXPECT_EQ(points->x[250], 1.0f);
  EXPECT_EQ(points->x[0], 12.5f);
}

TEST_F(FaceFilesTest, WritingAgainKeepsThePictureButRewritesPointsAndThumbnail) {
  FaceItem f = newFace(300, 300);
  ASSERT_TRUE(f.saveToFile(settings.face));
  fs::path dir = FaceItem::docDir();
  const std::string name = *f.galleryName;
  // Mark the stored picture so a rewrite would show.
  ASSERT_TRUE(writeFileAtomic(dir / (name + ".jpg"), std::string_view("marker")));
  // The marker text is not a picture, so the thumbnail can be decoded below just if the second
  // save has replaced it.
  ASSERT_TRUE(writeFileAtomic(dir / (name + "_thumb.jpg"), std::string_view("marker")));

  f.sourcePoints.x[0] = 99.0f;
  // Twice the default ratio must be stored as 2, which shows that the ratio is written anew along
  // with the points.
  f.cropRatio = 2 * settings.face.cropRatio;
  ASSERT_TRUE(f.saveToFile(settings.face));
  EXPECT_EQ(*f.galleryName, name);  // the name is kept
  auto jpg = readWholeFile(dir / (name + ".jpg"));
  ASSERT_TRUE(jpg.has_value());
  EXPECT_EQ(std::string(jpg->begin(), jpg->end()), "marker");
  EXPECT_EQ(jpegSize(dir / (name + "_thumb.jpg")), cv::Size(200, 200));
  auto points = readPointFile(dir / (name + ".pt"));
  ASSERT_TRUE(points.has_value());
  EXPECT_EQ(points->x[0], 99.0f);
  EXPECT_FLOAT_EQ(points->x[250], 2.0f);
}

TEST_F(FaceFilesTest, ThumbnailIsTheCentreSquareLimitedTo200) {
  struct Case {
    int w, h;
    cv::Size thumb;
  };
  // The side is the smallest of width, height and 200: 150 x 300 gives 150, 600 x 400 gives 200,
  // and 200 x 90 gives 90. A small crop is not enlarged.
  const Case cases[] = {{150, 300, {150, 150}}, {600, 400, {200, 200}}, {201, 201, {200, 200}},
                        {200, 90, {90, 90}}};
  for (const Case& c : cases) {
    FaceItem f = newFace(c.w, c.h);
    ASSERT_TRUE(f.saveToFile(settings.face));
    EXPECT_EQ(jpegSize(FaceItem::docDir() / (*f.galleryName + "_thumb.jpg")), c.thumb) << c.w << "x" << c.h;
  }
  // The square is centred: a 600 x 400 crop of four coloured quadrants keeps
  // all four colours in the corners of its thumbnail.
  FaceItem f = newFace(600, 400);
  // The centre square of a 600 x 400 crop covers columns 100 to 499, with the colour border at 300
  // in its middle, and is then halved to 200 x 200.
  ASSERT_TRUE(f.saveToFile(settings.face));
  cv::Mat t = Image::fromFile(FaceItem::docDir() / (*f.galleryName + "_thumb.jpg")).pixels();
  // JPEG shifts colours slightly, so a distance of less than 40 in colour space counts as equal.
  auto near = [](cv::Vec3b a, cv::Vec3b b) { return cv::norm(cv::Vec3d(a) - cv::Vec3d(b)) < 40; };
  // The samples lie 10 pixels inside each corner, 189 being 199 - 10. In blue, green, red order
  // the colours are red, green, blue and yellow.
  EXPECT_TRUE(near(t.at<cv::Vec3b>(10, 10), {0, 0, 255}));
  EXPECT_TRUE(near(t.at<cv::Vec3b>(10, 189), {0, 255, 0}));
  EXPECT_TRUE(near(t.at<cv::Vec3b>(189, 10), {255, 0, 0}));
  EXPECT_TRUE(near(t.at<cv::Vec3b>(189, 189), {0, 255, 255}));
}

TEST_F(FaceFilesTest, SaveToFile2UsesTheGivenNameAndRefusesPaths) {
  FaceItem f = newFace(100, 100);
  ASSERT_TRUE(f.saveToFileNamed("portrait", settings.face));
  EXPECT_TRUE(fs::exists(FaceItem::docDir() / "portrait.pt"));
  EXPECT_TRUE(fs::exists(FaceItem::docDir() / "portrait.jpg"));

  for (const char* bad : {"../escape", "a/b", ".", "..", ""}) {
    // A new face for each name, so isStored can be true just if this very call has set it.
    FaceItem g = newFace(100, 100);
    EXPECT_FALSE(g.saveToFileNamed(bad, settings.face)) << bad;
    EXPECT_FALSE(g.isStored) << bad;
  }
  // This is where "../escape" would have landed, one level above the documents folder.
  EXPECT_FALSE(fs::exists(FaceItem::docDir().parent_path() / "escape.pt"));
}

TEST_F(FaceFilesTest, ListJsonRecordsSourcesOnly) {
  fs::path list = FaceItem::docDir() / kListJsonName;
  FaceItem noSource = newFace(100, 100);
  ASSERT_TRUE(noSource.saveToFile(settings.face));
  EXPECT_FALSE(fs::exists(list));  // faces without an identifier are not recorded

  // The list maps the photo to the name of its face, and saving a face that has a photoFile adds
  // the entry.
  FaceItem a = newFace(100, 100);
  a.photoFile = "file:///photos/a.jpg";
  ASSERT_TRUE(a.saveToFile(settings.face));
  FaceItem b = newFace(100, 100);
  b.photoFile = "file:///photos/b.jpg";
  ASSERT_TRUE(b.saveToFile(settings.face));
  a.galleryName = "renamed";
  // The photo is the key, so recording it again under a new name leaves two entries, not three.
  a.recordInFaceList();  // replaces the earlier entry

  auto text = readWholeFile(list);
  ASSERT_TRUE(text.has_value());
  auto json = nlohmann::json::parse(text->begin(), text->end());
  ASSERT_TRUE(json.is_object());
  EXPECT_EQ(json.size(), 2u);
  EXPECT_EQ(json["file:///photos/a.jpg"], "renamed");
  EXPECT_EQ(json["file:///photos/b.jpg"], *b.galleryName);
}

TEST_F(FaceFilesTest, AListJsonThatCannotBeReadIsKeptAndAnEmptyOneFilled) {
  fs::path list = FaceItem::docDir() / kListJsonName;
  // Calls recordInFaceList directly on a face without pictures, so the list is the one file the
  // call has to deal with.
  auto record = [] {
    FaceItem f;
    f.galleryName = "face";
    f.photoFile = "src";
    f.recordInFaceList();
  };
  // Not a list Fyrnel can read: left as it is, whatever it holds.
  for (std::string_view bad : {"[1,2,3]", "{not json", "{\"a\":"}) {
    ASSERT_TRUE(writeFileAtomic(list, bad));
    record();
    auto text = readWholeFile(list);
    ASSERT_TRUE(text.has_value());
    // Compared byte for byte, since even a reformatted list would count as changed.
    EXPECT_EQ(std::string(text->begin(), text->end()), bad);
  }
  // Nothing in it, or nothing there: the entry is the list.
  for (bool empty : {true, false}) {
    // Removing the file first makes the second pass run with no list at all, while the first pass
    // writes an empty one.
    fs::remove(list);
    if (empty) {
      ASSERT_TRUE(writeFileAtomic(list, std::string_view()));
    }
    record();
    auto text = readWholeFile(list);
    ASSERT_TRUE(text.has_value());
    // With the last argument false the parser returns a discarded value instead of throwing, so
    // broken text fails the comparison and does not end the test with an exception.
    EXPECT_EQ(nlohmann::json::parse(text->begin(), text->end(), nullptr, false), nlohmann::json({{"src", "face"}}));
  }
  // A list with a NUL byte after its object reads as that object (as the
  // parser reads it) and keeps its entries.
  std::string withNul = "{\"old\":\"kept\"}";
  // The NUL is appended as a character because a string literal would end at it. The 80 brackets
  // behind it are no valid JSON, so they would spoil the parse if they were read.
  withNul += '\0';
  withNul += std::string(80, '[');
  ASSERT_TRUE(writeFileAtomic(list, withNul));
  record();
  auto text = readWholeFile(list);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(nlohmann::json::parse(text->begin(), text->end(), nullptr, false),
            nlohmann::json({{"old", "kept"}, {"src", "face"}}));
}

TEST_F(FaceFilesTest, FaceFolders) {
  EXPECT_EQ(FaceItem::facePath(0), FaceItem::docDir());
  EXPECT_EQ(FaceItem::facePath(1).filename(), "Gallery.bundle");
  // An unknown folder number such as 7 leads to the sample gallery, as 1 does, and not to the
  // user's documents.
  EXPECT_EQ(FaceItem::facePath(7), FaceItem::facePath(1));
  EXPECT_EQ(FaceItem::fallbackPath().filename(), "newui.bundle");
  EXPECT_EQ(FaceItem::docDir().filename(), "Documents");
}

}  // namespace
}  // namespace fyrnel
