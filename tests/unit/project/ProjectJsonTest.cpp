/*
 * Writes project files in the JSON form (.js) into the documents folder and loads them through
 * ProjectStore. The form holds parallel lists: a face name in "url", a source number in "system"
 * and four numbers per face in "param". The tests follow what becomes of these lists when faces
 * are missing, lengths disagree, numbers are out of range or a record (.dat) of the same name
 * exists.
 */
#include <nlohmann/json.hpp>

#include "ProjectFixture.h"

namespace fyrnel {
namespace {
using test::ProjectFixture;

class ProjectJsonTest : public ProjectFixture {
 protected:
  // The base SetUp comes first because it clears the documents folder, where londonFace then
  // stores both faces.
  void SetUp() override {
    ProjectFixture::SetUp();
    a_ = londonFace("004_03.jpg");
    b_ = londonFace("005_03.jpg");
    ASSERT_TRUE(a_ && b_);
  }
  static void writeJs(const std::string& name, const nlohmann::json& doc) {
    ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / (name + ".js"), doc.dump()));
  }
  std::shared_ptr<Project> load(const std::string& name) { return store().load(name, settings); }
  FaceRef a_, b_;
};

TEST_F(ProjectJsonTest, FacesParamsAndMusic) {
  // Four numbers per face: crop ratio, crop type, still time and transform time. The 9s belong to
  // the missing face; if they were not skipped along with it, the second face found would get them
  // instead of 0.8, 0, 1.0, 0.5.
  writeJs("old", {{"url", {*a_->galleryName, "no-such-face", *b_->galleryName}},
                  {"system", {0, 0, 0}},
                  {"param", {0.6, 1, 2.0, 3.0, 9, 9, 9, 9, 0.8, 0, 1.0, 0.5}},
                  {"audiourl", "/music/song.mp3"}});
  auto p = load("old");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->faces.size(), 2u);  // the missing face is skipped with its four numbers
  EXPECT_EQ(p->faces[0]->galleryName, a_->galleryName);
  EXPECT_FLOAT_EQ(p->faces[0]->cropRatio, 0.6f);
  EXPECT_EQ(p->faces[0]->cropType, 1.0f);
  EXPECT_FLOAT_EQ(p->faces[0]->keepTime, 2.0f);
  EXPECT_FLOAT_EQ(p->faces[0]->transformTime, 3.0f);
  EXPECT_FLOAT_EQ(p->faces[1]->keepTime, 1.0f);
  EXPECT_FLOAT_EQ(p->faces[1]->transformTime, 0.5f);
  EXPECT_EQ(p->screenmode, ScreenMode::Square);
  EXPECT_EQ(p->faceMode(), FaceMode::Face);
  ASSERT_TRUE(p->music.has_value());
  EXPECT_EQ(p->music->musicurl, "/music/song.mp3");
  EXPECT_EQ(p->music->musictype, 1);
  EXPECT_FLOAT_EQ(p->music->vol, 1.0f);
  EXPECT_EQ(p->music->musiclen, 0.0f);
}

TEST_F(ProjectJsonTest, ParamOfTheWrongLengthIsIgnored) {
  // Five numbers for one face, where four are needed. The whole list is dropped, not just the
  // extra number, so the times come from the settings.
  writeJs("odd", {{"url", {*a_->galleryName}}, {"system", {0}}, {"param", {0.3, 2, 7.0, 7.0, 1}}});
  auto p = load("odd");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->faces.size(), 1u);
  EXPECT_FLOAT_EQ(p->faces[0]->keepTime, settings.keepTime);
  EXPECT_FLOAT_EQ(p->faces[0]->transformTime, settings.transTime);
  EXPECT_FALSE(p->music.has_value());
}

TEST_F(ProjectJsonTest, RecordWinsOverTheJsonForm) {
  writeJs("both", {{"url", {*a_->galleryName}}, {"system", {0}}});
  // The record holds the other face, so the name of the loaded face shows which file was read.
  ASSERT_TRUE(store().save(*projectWith({b_}), "both", settings));
  auto p = load("both");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->faces.size(), 1u);
  EXPECT_EQ(p->faces[0]->galleryName, b_->galleryName);
  EXPECT_EQ(store().list(), std::vector<std::string>{"both"});
}

// Numbers beyond every range: kinds and crop types are pinned to the int
// range (not wrapped around), times to 0..60 s.
TEST_F(ProjectJsonTest, NumbersOutOfRangeArePinned) {
  writeJs("far", {{"url", {*a_->galleryName, *b_->galleryName}},
                  {"system", {0, 1e300}},
                  {"param", {0.6, 1e300, 1e30, -2.0, 0.6, -1e300, 1.0, 1.0}}});
  auto p = load("far");
  ASSERT_TRUE(p);
  // The second face is asked of the sample faces, which do not have it.
  ASSERT_EQ(p->faces.size(), 1u);
  // 1e300 is pinned to INT32_MAX, the still time 1e30 to 60 and the transform time -2 to 0.
  EXPECT_EQ(p->faces[0]->cropType, static_cast<float>(INT32_MAX));
  EXPECT_EQ(p->faces[0]->keepTime, 60.0f);
  EXPECT_EQ(p->faces[0]->transformTime, 0.0f);
}

TEST_F(ProjectJsonTest, MalformedFormsLoadNothing) {
  // In turn: cut-off text, a top level that is no object, two faces with one source number, a face
  // that does not exist, and a name leading out of the folder.
  const std::pair<const char*, std::string> cases[] = {
      {"notjson", "{\"url\": ["},
      {"array", "[1, 2]"},
      {"mismatch", R"({"url": ["a", "b"], "system": [0]})"},
      {"nofaces", R"({"url": ["nobody"], "system": [0]})"},
      {"escape", R"({"url": ["../../etc/passwd"], "system": [0]})"},
  };
  for (const auto& [name, text] : cases) {
    ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / (std::string(name) + ".js"), text));
    EXPECT_FALSE(load(name)) << name;
  }
}

}  // namespace
}  // namespace fyrnel
