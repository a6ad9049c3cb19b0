// The sample project that the build puts into newui.bundle, loaded the way
// "Sample 2" loads it.
#include <gtest/gtest.h>

#include <set>

#include "platform/Paths.h"
#include "platform/AtomicFile.h"
#include "project/ProjectStore.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

TEST(SampleProjectTest, LoadsFromTheResourcesWithFacesTheGalleryDoesNotHave) {
  const fs::path bundle = paths::resourceDir() / "newui.bundle";
  const std::string name = "2023-11-21_14_23_46";
  ASSERT_TRUE(fs::exists(bundle / (name + ".dat")))
      << "the sample project is missing from " << bundle << " (the build makes it from resources/photos)";
  test::clearDocuments();

  const ProjectStore store(bundle);
  std::shared_ptr<Project> loaded = store.load(name, MorphSettings{});
  ASSERT_NE(loaded, nullptr);
  const Project& prj = *loaded;
  EXPECT_EQ(prj.screenmode, ScreenMode::Square);
  EXPECT_EQ(prj.faceMode(), FaceMode::Headshot);
  ASSERT_GE(prj.faces.size(), 2u);

  // Both are made from the same photographs, so the gallery is there too.
  std::set<std::string> gallery;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(paths::resourceDir() / "Gallery.bundle", ec)) {
    if (e.path().extension() == ".pt") gallery.insert(e.path().stem().string());
  }
  ASSERT_FALSE(gallery.empty());
  std::set<std::string> photos;
  for (const FaceRef& face : prj.faces) {
    ASSERT_TRUE(face->galleryName.has_value());
    const std::string& g = *face->galleryName;
    ASSERT_EQ(g.rfind("sample2_", 0), 0u) << g;
    photos.insert(g.substr(8));
    // Loaded from the bundle (neither the documents nor the gallery have it),
    // cropped and meshed, as a built-in face with the project's timing.
    for (const char* suffix : {".pt", ".jpg", "_thumb.jpg"}) EXPECT_TRUE(fs::exists(bundle / (g + suffix))) << g;
    EXPECT_EQ(gallery.count(g), 0u);
    EXPECT_TRUE(face->isBuiltIn) << g;
    EXPECT_FALSE(face->cropImage.isNull()) << g;
    EXPECT_GT(face->width, 0);
    EXPECT_GT(face->cropMesh.stnum, 0) << g;
    EXPECT_GT(face->keepTime, 0.0f);
    EXPECT_GT(face->transformTime, 0.0f);
  }
  // Every face from its own photo, none of them one of the gallery's.
  EXPECT_EQ(photos.size(), prj.faces.size());
  for (const std::string& p : photos) EXPECT_EQ(gallery.count(p), 0u) << p;

  // The project list's cover and summary are there too.
  EXPECT_TRUE(fs::exists(bundle / ProjectStore::coverName(name)));
  auto info = store.summary(name);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ((*info)["photo"], std::to_string(prj.faces.size()) + " photos");
}

// A stored project loaded and saved again is the same file, byte for byte,
// in every mode it may be loaded in (the record keeps what each face stored).
TEST(SampleProjectTest, SavesBackByteIdentical) {
  const fs::path bundle = paths::resourceDir() / "newui.bundle";
  const std::string name = "2023-11-21_14_23_46";
  ASSERT_TRUE(fs::exists(bundle / (name + ".dat")))
      << "the sample project is missing from " << bundle << " (the build makes it from resources/photos)";
  test::clearDocuments();
  auto original = readWholeFile(bundle / (name + ".dat"));
  auto originalSummary = readWholeFile(bundle / (name + ".inf"));
  ASSERT_TRUE(original && originalSummary);

  const fs::path out = paths::documentsDir() / "again";
  fs::create_directories(out);
  for (FaceMode faceMode : {FaceMode::Headshot, FaceMode::Face, FaceMode::WholePhoto}) {
    MorphSettings settings =
        test::settingsIn(faceMode, faceMode == FaceMode::WholePhoto ? ScreenMode::Portrait : ScreenMode::Square);
    std::shared_ptr<Project> project = ProjectStore(bundle).load(name, settings);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(ProjectStore(out).save(*project, name, settings));
    auto saved = readWholeFile(out / (name + ".dat"));
    auto summary = readWholeFile(out / (name + ".inf"));
    ASSERT_TRUE(saved && summary);
    EXPECT_TRUE(*saved == *original) << "face mode " << faceMode;
    EXPECT_TRUE(*summary == *originalSummary) << "face mode " << faceMode;
  }
}

}  // namespace
}  // namespace fyrnel
