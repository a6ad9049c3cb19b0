// The sample project that the build puts into newui.bundle, loaded the way
// "Sample 2" loads it.
#include <gtest/gtest.h>

#include <set>

#include "platform/Paths.h"
#include "project/FaceProject.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

TEST(SampleProjectTest, LoadsFromTheResourcesWithFacesTheGalleryDoesNotHave) {
  const fs::path bundle = paths::resourceDir() / "newui.bundle";
  const std::string name = "2023-11-21_14_23_46";
  ASSERT_TRUE(fs::exists(bundle / (name + ".dat")))
      << "the sample project is missing from " << bundle << " (the build makes it from ../shared/data)";
  test::freshSettings();
  test::clearDocuments();

  FaceProject item;
  item.loadItem(name, bundle);
  ASSERT_NE(item.prj, nullptr);
  const FaceProj& prj = *item.prj;
  EXPECT_EQ(prj.screenmode, 0);
  EXPECT_EQ(faceModeFromStored(prj.facemode), 0);
  ASSERT_GE(prj.ar.size(), 2u);

  // Both are made from the same photographs, so the gallery is there too.
  std::set<std::string> gallery;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(paths::resourceDir() / "Gallery.bundle", ec)) {
    if (e.path().extension() == ".pt") gallery.insert(e.path().stem().string());
  }
  ASSERT_FALSE(gallery.empty());
  std::set<std::string> photos;
  for (const FaceRef& face : prj.ar) {
    ASSERT_TRUE(face->gurl.has_value());
    const std::string& g = *face->gurl;
    ASSERT_EQ(g.rfind("sample2_", 0), 0u) << g;
    photos.insert(g.substr(8));
    // Loaded from the bundle (neither the documents nor the gallery have it),
    // cropped and meshed, as a built-in face with the project's timing.
    for (const char* suffix : {".pt", ".jpg", "_thumb.jpg"}) EXPECT_TRUE(fs::exists(bundle / (g + suffix))) << g;
    EXPECT_EQ(gallery.count(g), 0u);
    EXPECT_EQ(face->issystem, 1) << g;
    EXPECT_FALSE(face->cropImage.isNull()) << g;
    EXPECT_GT(face->width, 0);
    EXPECT_GT(face->cropmesh.stnum, 0) << g;
    EXPECT_GT(face->stillTime, 0.0f);
    EXPECT_GT(face->translateTime, 0.0f);
  }
  // Every face from its own photo, none of them one of the gallery's.
  EXPECT_EQ(photos.size(), prj.ar.size());
  for (const std::string& p : photos) EXPECT_EQ(gallery.count(p), 0u) << p;

  // The project list's cover and summary are there too.
  EXPECT_TRUE(fs::exists(bundle / FaceProject::coverName(name)));
  auto info = FaceProject::infoName(name, bundle);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ((*info)["photo"], std::to_string(prj.ar.size()) + " photos");
}

}  // namespace
}  // namespace fyrnel
