/*
 * Saves, loads, lists, copies, renames and removes projects in a documents folder that is cleared
 * before each fixture test. Each store() call makes a new ProjectStore over that folder, so the
 * steps of a test meet through the files on disk: the record (.dat), the cover (.jpg), the summary
 * (.inf) and the older JSON form (.js). Faces have files of their own, which a project's record
 * refers to by name, and many tests compare file bytes to show that a failed or repeated save
 * changed nothing.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>

#include <nlohmann/json.hpp>

#include "ProjectFixture.h"
#include "face/EyeAlignment.h"
#include "project/ProjectSummary.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using test::ProjectFixture;

// Adds nothing to the fixture; it gives this suite its own name while keeping the clearing of the
// documents folder.
class ProjectStoreTest : public ProjectFixture {};

TEST_F(ProjectStoreTest, SavingAnEmptyProjectWritesOnlyTheRecordAndIsListed) {
  // add chooses the name itself and returns it; save, used further down, is given one.
  std::optional<std::string> name = store().add(*projectWith({}), settings);
  ASSERT_TRUE(name);
  EXPECT_TRUE(std::regex_match(*name, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}_\d{2}_\d{2})"))) << *name;
  EXPECT_TRUE(has(*name + ".dat"));
  // Cover and summary are not written for a project without faces, so the record alone must be
  // enough for it to be listed.
  EXPECT_FALSE(has(*name + ".jpg"));
  EXPECT_FALSE(has(*name + ".inf"));
  EXPECT_EQ(store().list(), std::vector<std::string>{*name});
  EXPECT_FALSE(store().summary(*name).has_value());
  // Filled beforehand to show that cover empties the time when there is no picture, rather than
  // leaving the caller's old value.
  std::string ptm = "stale";
  EXPECT_TRUE(store().cover(*name, ptm).isNull());
  EXPECT_EQ(ptm, "");
}

// Gives the project a mode, times and music of its own, then loads it with the plain settings, so
// the values that return must come from the record.
TEST_F(ProjectStoreTest, SavedProjectRoundTripsWithFacesMusicAndModes) {
  FaceRef a = londonFace("001_03.jpg");
  FaceRef b = londonFace("002_03.jpg");
  ASSERT_TRUE(a && b);
  a->keepTime = 1.5f;
  b->transformTime = 2.25f;
  auto project = projectWith({a, b});
  project->screenmode = ScreenMode::Portrait;
  project->setFaceMode(FaceMode::Headshot);
  MusicSetting music;
  music.musicurl = "A06_Morning Snowflake.mp4";
  music.musictype = 0;
  music.vol = 0.5f;
  music.fadein = 2;
  project->music = music;

  ASSERT_TRUE(store().save(*project, "trip", settings));
  // With at least one face all three files are written, unlike the empty project above.
  for (const char* ext : {".dat", ".jpg", ".inf"}) EXPECT_TRUE(has(std::string("trip") + ext)) << ext;

  auto loaded = store().load("trip", settings);
  ASSERT_TRUE(loaded);
  const Project& p = *loaded;
  EXPECT_EQ(p.screenmode, ScreenMode::Portrait);
  EXPECT_EQ(p.faceMode(), FaceMode::Headshot);
  ASSERT_EQ(p.faces.size(), 2u);
  EXPECT_EQ(p.faces[0]->galleryName, a->galleryName);
  EXPECT_EQ(p.faces[1]->galleryName, b->galleryName);
  EXPECT_FLOAT_EQ(p.faces[0]->keepTime, 1.5f);
  EXPECT_FLOAT_EQ(p.faces[1]->transformTime, 2.25f);
  // The crop picture has to be there after loading, not just the face's numbers.
  EXPECT_FALSE(p.faces[0]->cropImage.isNull());
  ASSERT_TRUE(p.music.has_value());
  EXPECT_EQ(p.music->musicurl, "A06_Morning Snowflake.mp4");
  EXPECT_FLOAT_EQ(p.music->vol, 0.5f);
  EXPECT_FLOAT_EQ(p.music->fadein, 2.0f);

  // The cover is the first face's crop picture, with its time of last change.
  std::string ptm;
  Image cover = store().cover("trip", ptm);
  EXPECT_EQ(cover.width(), a->cropImage.width());
  EXPECT_TRUE(std::regex_match(ptm, std::regex(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2})"))) << ptm;
}

// Makes a save fail halfway, after the record is in place, and checks that everything is put back;
// then repeats the same save with the obstacle gone.
TEST_F(ProjectStoreTest, ASaveIsAllOrNothingWhenAPartCannotBePutInPlace) {
  FaceRef a = londonFace("001_03.jpg");
  FaceRef b = londonFace("002_03.jpg");
  ASSERT_TRUE(a && b);
  std::optional<std::string> name = "whole";
  ASSERT_TRUE(store().saveWithFaces(*projectWith({a, b}), name, settings));
  // The exact bytes before the failure, to compare with afterwards.
  const auto record = readWholeFile(paths::documentsDir() / "whole.dat");
  const auto summary = readWholeFile(paths::documentsDir() / "whole.inf");
  ASSERT_TRUE(record && summary);
  // Counts the point files, one for each stored face, by adding the result of the comparison as 0
  // or 1. A change in this number shows a face stored or taken back.
  auto pointFiles = [] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(paths::documentsDir())) n += e.path().extension() == ".pt";
    return n;
  };
  const int facesBefore = pointFiles();

  // A new face between the two, saved while the cover's name is taken by a
  // folder (the record goes in first, the cover cannot follow).
  FaceRef c = FaceItem::prepareFromImage(Image::fromFile(test::dataDir() / "faces/london/003_03.jpg"), nullptr, settings);
  ASSERT_TRUE(c);
  ASSERT_FALSE(c->galleryName);
  std::filesystem::remove(paths::documentsDir() / "whole.jpg");
  // A file cannot be moved over a folder, so the step that places the cover fails whatever rights
  // the test runs with.
  std::filesystem::create_directory(paths::documentsDir() / "whole.jpg");
  auto bigger = projectWith({a, c, b});
  std::string error;
  EXPECT_FALSE(store().saveWithFaces(*bigger, name, settings, &error));
  // The message must name the part that could not be placed.
  EXPECT_NE(error.find("whole.jpg"), std::string::npos) << error;
  // The former project, whole, and none of the new face's files.
  EXPECT_EQ(readWholeFile(paths::documentsDir() / "whole.dat"), record);
  EXPECT_EQ(readWholeFile(paths::documentsDir() / "whole.inf"), summary);
  EXPECT_EQ(pointFiles(), facesBefore);
  // The face loses the name it was given during the failed save. Otherwise it would point to files
  // that have been removed, and the next save would not know that it still has to be stored.
  EXPECT_FALSE(c->galleryName);
  auto former = store().load("whole", settings);
  ASSERT_TRUE(former);
  ASSERT_EQ(former->faces.size(), 2u);
  for (const FaceRef& f : former->faces) EXPECT_TRUE(f && f->sourcePicture);

  // With the name free again the same save goes through whole.
  std::filesystem::remove(paths::documentsDir() / "whole.jpg");
  ASSERT_TRUE(store().saveWithFaces(*bigger, name, settings, &error)) << error;
  EXPECT_TRUE(c->galleryName);
  // Exactly one more: the faces already stored are not written a second time under new names.
  EXPECT_EQ(pointFiles(), facesBefore + 1);
  auto loaded = store().load("whole", settings);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->faces.size(), 3u);
  for (const auto& e : std::filesystem::directory_iterator(paths::documentsDir())) {
    // rfind with position 0 can match only at the very start, so this tests for a leading ".fy-",
    // the prefix of staging files and save lists.
    EXPECT_NE(e.path().filename().string().rfind(".fy-", 0), 0u) << "left behind: " << e.path();
  }
}

// A running save keeps a list of the faces it has stored, locked while it runs. The next save
// removes faces from unlocked lists that no project uses. Three faces cover the outcomes: orphan
// is listed and unused, used is listed but belongs to a project, and live is on a list that is
// still locked.
TEST_F(ProjectStoreTest, FacesOfASaveThatWasKilledAreRemovedByTheNextSave) {
  FaceRef orphan = londonFace("004_03.jpg");
  FaceRef used = londonFace("005_03.jpg");
  FaceRef live = londonFace("006_03.jpg");
  ASSERT_TRUE(orphan && used && live);
  std::optional<std::string> name = "uses";
  // This project makes used a face that is in use, so its place on the dead list must not cost it
  // its files.
  ASSERT_TRUE(store().saveWithFaces(*projectWith({used}), name, settings));
  const fs::path docs = paths::documentsDir();
  // Lists of faces two saves had stored: one killed (its list unlocked),
  // one still running (its list locked). The killed one's project named
  // `used` after all.
  const std::string dead = *orphan->galleryName + "\n" + *used->galleryName + "\n";
  ASSERT_TRUE(writeFileAtomic(docs / ".fy-save-dead01", std::string_view(dead)));
  ASSERT_TRUE(writeFileAtomic(docs / ".fy-save-live01", std::string_view(*live->galleryName + "\n")));
  // The lock belongs to this opening of the file, so another opening meets it as a conflict even
  // within the same process. The descriptor must stay open until the checks are done, since
  // closing it gives up the lock.
  const int held = ::open((docs / ".fy-save-live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  std::optional<std::string> next = "next";
  // The save under test does not mention orphan or live; clearing up after dead saves is a side
  // effect of it.
  ASSERT_TRUE(store().saveWithFaces(*projectWith({used}), next, settings));
  // The three files of a stored face: its points, its picture and its thumbnail. They go or stay
  // together.
  for (const char* suffix : {".pt", ".jpg", "_thumb.jpg"}) {
    EXPECT_FALSE(has(*orphan->galleryName + suffix)) << suffix;
    EXPECT_TRUE(has(*used->galleryName + suffix)) << suffix;
    EXPECT_TRUE(has(*live->galleryName + suffix)) << suffix;
  }
  // A finished list is removed with its orphans, while the locked one is left to its owner.
  EXPECT_FALSE(has(".fy-save-dead01"));
  EXPECT_TRUE(has(".fy-save-live01"));
  ::close(held);
}

// Writes only the summary file, with no record beside it, so the texts depend on the two numbers
// alone.
TEST_F(ProjectStoreTest, ListSummaryTexts) {
  struct Case {
    int np;
    float fd;
    const char* photo;
    const char* duration;
  };
  // Seconds are rounded to the nearest whole before being split into minutes: 59.6 becomes 60 and
  // shows as 1:00, not 0:60, and 0.4 becomes 0:00. A single photo takes the singular.
  const Case cases[] = {{1, 4.3f, "1 photo", "0:04"},
                        {2, 59.6f, "2 photos", "1:00"},
                        {12, 125.0f, "12 photos", "2:05"},
                        {3, 0.4f, "3 photos", "0:00"}};
  for (const Case& c : cases) {
    ProjectSummary info;
    info.np = c.np;
    info.fd = c.fd;
    ASSERT_TRUE(KeyedArchiver::archiveToFile(info, paths::documentsDir() / "p.inf"));
    auto shown = store().summary("p");
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ((*shown)["photo"], c.photo);
    EXPECT_EQ((*shown)["duration"], c.duration) << c.fd;
  }
}

// File times are set by hand so that the order does not depend on how fast the test writes.
TEST_F(ProjectStoreTest, ListingRulesAndOrder) {
  auto touch = [](const std::string& file, int secondsAgo) {
    fs::path p = paths::documentsDir() / file;
    ASSERT_TRUE(writeFileAtomic(p, std::string_view("x")));
    // Set after the write, which would otherwise leave the present time on the file.
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  };
  touch("old.dat", 300);
  touch("new.dat", 10);
  touch("both.dat", 100);
  touch("both.js", 5);
  touch("legacy.js", 1);
  touch("a.b.dat", 0);   // three parts
  touch("x.DAT", 0);     // the comparison is exact
  touch(".dat", 0);      // no name
  touch("face.pt", 0);
  // Records come first, newest to oldest: 10, 100 and 300 seconds. "both" is placed by its .dat;
  // by its .js, 5 seconds old, it would lead. "legacy" has only the JSON form and comes last
  // although it is the newest of the four.
  EXPECT_EQ(store().list(), (std::vector<std::string>{"new", "both", "old", "legacy"}));
}

TEST_F(ProjectStoreTest, DuplicateAndRemove) {
  FaceRef a = londonFace("003_03.jpg");
  ASSERT_TRUE(a);
  ASSERT_TRUE(store().save(*projectWith({a}), "orig", settings));
  // save does not write a .js, so one is added by hand to have all four kinds of file present.
  ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / "orig.js", std::string_view("{}")));

  store().duplicate("orig", "copy");
  // The summary goes with the copy: it is listed complete.
  for (const char* ext : {".dat", ".jpg", ".js", ".inf"}) EXPECT_TRUE(has(std::string("copy") + ext)) << ext;
  ASSERT_TRUE(store().summary("orig").has_value());
  EXPECT_EQ(store().summary("copy"), store().summary("orig"));
  // Every file of a project, for moving it as a whole (to the trash).
  EXPECT_EQ(store().filesOf("copy").size(), 4u);
  // A name with a path in it gets no files at all, so a caller that moves what it is given cannot
  // reach outside the documents folder.
  EXPECT_TRUE(store().filesOf("../copy").empty());

  // An existing target is never overwritten.
  ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / "keep.dat", std::string_view("mine")));
  // duplicate is asked for a name that is taken; the content check that follows shows that the
  // existing file won.
  store().duplicate("orig", "keep");
  auto kept = readWholeFile(paths::documentsDir() / "keep.dat");
  EXPECT_EQ(std::string(kept->begin(), kept->end()), "mine");

  // Takes the record, the cover and the JSON form. The summary stays, and since listing looks for
  // .dat and .js files the name is gone from the list.
  store().remove("orig");
  EXPECT_FALSE(has("orig.dat"));
  EXPECT_FALSE(has("orig.jpg"));
  EXPECT_FALSE(has("orig.js"));
  EXPECT_TRUE(has("orig.inf"));  // left behind, and listed by nothing
  auto names = store().list();
  EXPECT_EQ(std::count(names.begin(), names.end(), "orig"), 0);
}

// Renaming moves files without rewriting them, so the record must have the same bytes under the
// new name.
TEST_F(ProjectStoreTest, RenameMovesEveryFileAndKeepsTheProject) {
  FaceRef a = londonFace("003_03.jpg");
  ASSERT_TRUE(a);
  ASSERT_TRUE(store().save(*projectWith({a}), "orig", settings));
  ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / "orig.js", std::string_view("{}")));
  const auto record = readWholeFile(paths::documentsDir() / "orig.dat");
  ASSERT_TRUE(record);

  // Filled beforehand to show that a rename that succeeds clears an old message.
  std::string error = "stale";
  ASSERT_TRUE(store().rename("orig", "Holiday faces", &error)) << error;
  EXPECT_EQ(error, "");
  for (const char* ext : {".dat", ".jpg", ".js", ".inf"}) {
    EXPECT_TRUE(has(std::string("Holiday faces") + ext)) << ext;
    EXPECT_FALSE(has(std::string("orig") + ext)) << ext;
  }
  EXPECT_EQ(readWholeFile(paths::documentsDir() / "Holiday faces.dat"), record);
  EXPECT_EQ(store().list(), std::vector<std::string>{"Holiday faces"});
  auto loaded = store().load("Holiday faces", settings);
  ASSERT_TRUE(loaded);
  // The face has its own files under its gallery name, so the renamed record must still find it.
  EXPECT_EQ(loaded->faces.size(), 1u);
  EXPECT_TRUE(store().summary("Holiday faces").has_value());
  // Nothing is left under the old name, and no claim or work file.
  for (const auto& e : fs::directory_iterator(paths::documentsDir())) {
    EXPECT_NE(e.path().stem(), "orig") << e.path();
    // Claims and staging files have names that begin with a dot, so a visible first character
    // rules out both.
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }
}

// Tries targets that are taken or unusable and sources that do not exist, then compares both
// records byte by byte to show that the refusals touched nothing.
TEST_F(ProjectStoreTest, RenameRefusesUnusableAndTakenNamesChangingNothing) {
  ASSERT_TRUE(store().save(*projectWith({}), "mine", settings));
  ASSERT_TRUE(store().save(*projectWith({}), "other", settings));
  const auto mine = readWholeFile(paths::documentsDir() / "mine.dat");
  const auto other = readWholeFile(paths::documentsDir() / "other.dat");
  struct Case {
    const char* from;
    std::string to;
    const char* why;  // a part of the message
  };
  // The reason depends on the rule met first: "../up" is refused for its leading dot, not for its
  // slash. 201 characters is one more than the 200 allowed. A dot inside the name is refused too,
  // and the listing skips names with more than one dot.
  const Case cases[] = {
      {"mine", "other", "already exists"},
      {"mine", "", "empty"},
      {"mine", " padded", "space"},
      {"mine", "padded ", "space"},
      {"mine", ".hidden", "begin with"},
      {"mine", "a/b", "\"/\""},
      {"mine", "../up", "begin with"},
      {"mine", "v1.2", "\".\""},
      {"mine", std::string("tab\there"), "control"},
      {"mine", std::string(201, 'x'), "200"},
      {"missing", "fresh", "no project"},
      {"../mine", "fresh", "no project"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so that the text searched is from this call.
    std::string error;
    EXPECT_FALSE(store().rename(c.from, c.to, &error)) << c.to;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.to << ": " << error;
  }
  EXPECT_EQ(readWholeFile(paths::documentsDir() / "mine.dat"), mine);
  EXPECT_EQ(readWholeFile(paths::documentsDir() / "other.dat"), other);
  auto names = store().list();
  // list orders by time and the two projects were saved moments apart, so the names are sorted
  // before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mine", "other"}));
  // Its own name is no change at all.
  EXPECT_TRUE(store().rename("mine", "mine"));
  EXPECT_EQ(readWholeFile(paths::documentsDir() / "mine.dat"), mine);
}

TEST(ProjectStoreNames, TimeStampNamesReadAsMorphWithTheirMinute) {
  // The seconds are dropped and a trailing number goes into brackets. Anything that is not exactly
  // this form is returned unchanged: a missing digit, a letter, a space for the underscore, or a
  // suffix without a number.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-14_15_23_45", "Morph 2026-12-14 15.23"},
      {"2026-12-14_15_23_45_2", "Morph 2026-12-14 15.23 (2)"},
      {"2026-01-02_03_04_05_17", "Morph 2026-01-02 03.04 (17)"},
      {"Holiday faces", "Holiday faces"},
      {"2026-12-14_15_23_45_", "2026-12-14_15_23_45_"},
      {"2026-12-14_15_23_45_x", "2026-12-14_15_23_45_x"},
      {"2026-12-14_15_23_4", "2026-12-14_15_23_4"},
      {"2026-12-14 15_23_45", "2026-12-14 15_23_45"},
      {"2026-12-1a_15_23_45", "2026-12-1a_15_23_45"},
      {"", ""},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ProjectStore::displayName(name), shown) << name;
}

// The two projects differ in screen mode, so if the second had been written over the first,
// loading the first name would give Landscape instead of Square.
TEST_F(ProjectStoreTest, NewNamesNeverOverwriteAnotherProject) {
  auto second = projectWith({});
  second->screenmode = ScreenMode::Landscape;
  std::optional<std::string> firstName = store().add(*projectWith({}), settings);
  std::optional<std::string> secondName = store().add(*second, settings);  // usually within the same second
  ASSERT_TRUE(firstName && secondName);
  EXPECT_NE(*firstName, *secondName);
  auto reloaded = store().load(*firstName, settings);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->screenmode, ScreenMode::Square);
}

TEST_F(ProjectStoreTest, BadNamesAndFilesLoadNothing) {
  ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / "broken.dat", std::string_view("{\"$archive\":\"fyr")));
  // Readable as an archive, but what it holds is a summary, so it gets past the parser and must be
  // refused for its class.
  ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / "info.dat",
                              KeyedArchiver::archivedText(ProjectSummary{})));  // an archive of another class
  // The cases fail at different points: no file, cut-off text, the wrong class, a name leading out
  // of the folder, and an empty name.
  for (const char* name : {"missing", "broken", "info", "../escape", ""}) {
    EXPECT_FALSE(store().load(name, settings)) << name;
  }
  EXPECT_FALSE(store().save(*projectWith({}), "../outside", settings));
  // Looks where "../outside" would have ended up, one folder above the documents.
  EXPECT_FALSE(fs::exists(paths::documentsDir().parent_path() / "outside.dat"));
}

// Faces built directly, with times but no pictures, are enough here because the length is a plain
// sum.
TEST_F(ProjectStoreTest, TotalLengthFollowsTheRepeatMode) {
  auto face = [](float keep, float trans) {
    auto f = std::make_shared<FaceItem>();
    f->keepTime = keep;
    f->transformTime = trans;
    return f;
  };
  auto p = projectWith({face(0.5f, 0.75f), face(1.0f, 2.0f)});
  // Loop counts every still and transform time: 0.5 + 0.75 + 1 + 2 = 4.25. EndOnLast leaves out
  // the last transform, which would lead back to the first face: 4.25 - 2 = 2.25.
  EXPECT_FLOAT_EQ(p->totalLen(RepeatMode::Loop), 4.25f);
  EXPECT_FLOAT_EQ(p->totalLen(RepeatMode::EndOnLast), 2.25f);
  // An empty project gives 0 and a null cover instead of reaching for a first or last face.
  EXPECT_FLOAT_EQ(projectWith({})->totalLen(RepeatMode::Loop), 0.0f);
  EXPECT_TRUE(projectWith({})->coverPicture().isNull());
}

TEST_F(ProjectStoreTest, TheSummaryLengthFollowsTheRepeatModeItIsSavedIn) {
  auto face = [](float keep, float trans) {
    auto f = std::make_shared<FaceItem>();
    f->keepTime = keep;
    f->transformTime = trans;
    return f;
  };
  // All four times add up to 100 s, shown as 1:40. Without the last transform of 40 s it is 60 s,
  // shown as 1:00.
  auto p = projectWith({face(10.0f, 20.0f), face(30.0f, 40.0f)});
  // Repeat mode 0 loops and 1 ends on the last face. Both rounds save under one name, so the
  // second also shows that an existing summary is replaced.
  for (auto [repeat, duration] : {std::pair{0, "1:40"}, std::pair{1, "1:00"}}) {
    ASSERT_TRUE(store().save(*p, "timed", test::settingsIn(FaceMode::Face, ScreenMode::Square, repeat)));
    auto shown = store().summary("timed");
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ((*shown)["photo"], "2 photos");
    EXPECT_EQ((*shown)["duration"], duration) << "repeat mode " << repeat;
  }
}

// A record naming more faces than a project loads: the first
// kMaxProjectFaces are loaded, with their own times, and the number
// the record named is kept for the message the user gets.
TEST_F(ProjectStoreTest, ARecordOfTooManyFacesLoadsTheFirstThousand) {
  FaceRef a = londonFace("001_03.jpg");
  ASSERT_TRUE(a);
  ASSERT_TRUE(store().save(*projectWith({a}), "few", settings));
  const fs::path file = paths::documentsDir() / "few.dat";
  std::ifstream in(file);
  // The ordered type keeps the keys in the order they were written, so the altered record differs
  // from a saved one only in its photo list.
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(in);
  nlohmann::ordered_json& photos = record["$top"]["photo"];
  ASSERT_EQ(photos.size(), 1u);
  // Just below, at and just above the limit of 1000, and far beyond it.
  for (const std::size_t count : {std::size_t{999}, std::size_t{1000}, std::size_t{1001}, std::size_t{5000}}) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < count; ++i) {
      entries.push_back(photos[0]);
      // Gives the entries different still times, so the last loaded face shows which entry it came
      // from.
      entries.back()["stilltime"] = static_cast<double>(i % 7) + 0.5;
    }
    nlohmann::ordered_json many = record;
    many["$top"]["photo"] = entries;
    ASSERT_TRUE(writeFileAtomic(paths::documentsDir() / "many.dat", std::string_view(many.dump(1))));
    auto loaded = store().load("many", settings);
    ASSERT_TRUE(loaded) << count;
    // The number in the record, not the number loaded: 5000 stays 5000 although 1000 faces are
    // kept.
    EXPECT_EQ(loaded->storedFaces, count);
    ASSERT_EQ(loaded->faces.size(), std::min<std::size_t>(count, 1000)) << count;
    // With 5000 entries the last face kept is number 999, and 999 % 7 = 5 gives 5.5 s. The last
    // entry of the record, 4999, would give 1.5 s.
    EXPECT_FLOAT_EQ(loaded->faces.back()->keepTime, static_cast<float>((loaded->faces.size() - 1) % 7) + 0.5f) << count;
    EXPECT_FALSE(loaded->faces.back()->cropImage.isNull()) << count;
  }
}

// Reads the file in binary mode, unchanged, so that two files can be compared byte for byte. The
// empty braces stand for the end-of-stream iterator.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 256 x then 256 y little-endian floats of a point file, read here on
// their own.
std::vector<float> pointFileFloats(const fs::path& file) {
  const std::string bytes = bytesOf(file);
  // Four bytes to a float, so a file with all 512 values is 2048 bytes long.
  std::vector<float> values(bytes.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits = 0;
    // Goes from the last byte to the first, so the first ends up lowest whatever the machine's own
    // byte order: 00 00 80 3F becomes 0x3F800000, which is 1.0. The cast to an unsigned byte keeps
    // values from 0x80 up from being sign-extended over the bits already gathered.
    for (int b = 3; b >= 0; --b) bits = (bits << 8) | static_cast<std::uint8_t>(bytes[4 * i + b]);
    // Copies the bit pattern; an assignment would convert the integer to a float of the same
    // value.
    std::memcpy(&values[i], &bits, sizeof bits);
  }
  return values;
}

// tests/data/saved-before-rework: a project the command-line tool saved
// (make --save-project) before the project store and the editor's document
// came in, and so before classes, files and members were named by role and
// the stored spellings moved to platform/StoredNames.h. It loads with what it
// held, and saving it again gives the same bytes.
TEST_F(ProjectStoreTest, AProjectSavedBeforeTheReworkLoadsAndSavesUnchanged) {
  const fs::path fixture = fs::path(FYRNEL_FIXTURE_DIR) / "saved-before-rework";
  std::string name;
  for (const auto& e : fs::directory_iterator(fixture)) {
    // The test works on copies, so the later save cannot alter the fixture it is compared with.
    fs::copy_file(e.path(), paths::documentsDir() / e.path().filename());
    // The project's name is taken from its record file, so the fixture can carry any name.
    if (e.path().extension() == ".dat") name = e.path().stem().string();
  }
  ASSERT_FALSE(name.empty()) << "no project record in " << fixture;
  // The record is also read as plain JSON, which gives expected values that do not pass through
  // the code under test.
  const nlohmann::json record = nlohmann::json::parse(bytesOf(fixture / (name + ".dat")))["$top"];
  const nlohmann::json& photos = record["photo"];
  ASSERT_EQ(photos.size(), 3u);

  // The record's face mode in its stored convention (1 head shot, 0 face, else the whole photo).
  const FaceMode faceMode = record["facemode"] == 1   ? FaceMode::Headshot
                            : record["facemode"] == 0 ? FaceMode::Face
                                                      : FaceMode::WholePhoto;
  // The settings match the modes in the record, and the same settings serve for loading and for
  // saving again.
  const MorphSettings loadSettings = test::settingsIn(faceMode, screenModeFromStored(record["screenmode"].get<int>()));
  auto loaded = store().load(name, loadSettings);
  ASSERT_TRUE(loaded);
  const Project& p = *loaded;
  EXPECT_EQ(storedScreenMode(p.screenmode), record["screenmode"].get<int>());
  // The stored number and the mode derived from it are checked separately, since several numbers
  // can mean the same mode.
  EXPECT_EQ(p.facemode, record["facemode"].get<int>());
  EXPECT_EQ(p.faceMode(), faceMode);
  EXPECT_FALSE(p.aligneyes);  // made before eye alignment: loads as off
  ASSERT_EQ(p.faces.size(), photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE("face " + std::to_string(i));
    const FaceItem& face = *p.faces[i];
    const nlohmann::json& stored = photos[i];
    ASSERT_EQ(face.galleryName, stored["gurl"].get<std::string>());
    EXPECT_EQ(face.isBuiltIn ? 1 : 0, stored["issystem"].get<int>());
    EXPECT_FLOAT_EQ(face.cropRatio, stored["cropratio"].get<float>());
    EXPECT_FLOAT_EQ(face.cropType, stored["croptype"].get<float>());
    EXPECT_FLOAT_EQ(face.keepTime, stored["stilltime"].get<float>());
    EXPECT_FLOAT_EQ(face.transformTime, stored["translatetime"].get<float>());
    EXPECT_EQ(face.flipped ? 1 : 0, stored["flip"].get<int>());
    EXPECT_FALSE(face.cropImage.isNull());
    // The expected points come from the fixture's own file, through the reader above.
    const std::vector<float> points = pointFileFloats(fixture / (*face.galleryName + ".pt"));
    ASSERT_EQ(points.size(), 512u);
    // The first 68 points are compared exactly. All the x values come before the y values, so the
    // y of point k is at 256 + k.
    for (int k = 0; k < 68; ++k) {
      EXPECT_EQ(face.sourcePoints.x[k], points[k]) << "x of point " << k;
      EXPECT_EQ(face.sourcePoints.y[k], points[256 + k]) << "y of point " << k;
    }
  }
  const nlohmann::json& music = record["music"];
  ASSERT_TRUE(p.music.has_value());
  EXPECT_EQ(p.music->musicurl, music["music"].get<std::string>());
  EXPECT_EQ(p.music->musictype, music["musictype"].get<int>());
  // Keep is stored as 0 and the other range mode as 1.
  EXPECT_EQ(p.music->mode == MusicRangeMode::Keep ? 0 : 1, music["mode"].get<int>());
  const std::pair<float, const char*> numbers[] = {
      {p.music->musiclen, "musiclen"}, {p.music->rate, "rate"}, {p.music->st, "st"},
      {p.music->et, "et"},             {p.music->vol, "vol"},   {p.music->fadein, "fadein"},
      {p.music->fadeout, "fadeout"},   {p.music->pitch, "pitch"}};
  for (const auto& [value, key] : numbers) EXPECT_FLOAT_EQ(value, music[key].get<float>()) << key;

  // Listed with its summary.
  EXPECT_EQ(store().list(), std::vector<std::string>{name});
  auto shown = store().summary(name);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ((*shown)["photo"], "3 photos");

  // Saved again (the project, then each face as the editor writes one): the
  // record, the summary and the point files are the bytes they were.
  ASSERT_TRUE(store().save(p, name, loadSettings));
  // The record and the summary are compared; the cover picture is not.
  for (const char* ext : {".dat", ".inf"}) {
    EXPECT_EQ(bytesOf(paths::documentsDir() / (name + ext)), bytesOf(fixture / (name + ext))) << ext;
  }
  // Saving the project does not stand for rewriting its faces' points, so each face is saved
  // explicitly before its file is compared.
  for (const FaceRef& face : p.faces) {
    ASSERT_TRUE(face->saveToFile(loadSettings.face));
    const std::string pt = *face->galleryName + ".pt";
    EXPECT_EQ(bytesOf(paths::documentsDir() / pt), bytesOf(fixture / pt)) << pt;
  }
}

// A project record stores the face mode as 1 (head shot), 0 (face) or 2
// (whole photo). Any other number, from a damaged or hand-edited record, plays
// as the whole photo and is kept as read, so the record is written back as it
// was.
TEST_F(ProjectStoreTest, StoredFaceModeConvention) {
  struct Written {
    FaceMode mode;
    int stored;
  };
  const Written writes[] = {{FaceMode::Headshot, 1}, {FaceMode::Face, 0}, {FaceMode::WholePhoto, 2}};
  for (const Written& w : writes) {
    SCOPED_TRACE(::testing::PrintToString(w.mode));
    Project project;
    project.setFaceMode(w.mode);
    const std::string text = KeyedArchiver::archivedText(project);
    EXPECT_EQ(nlohmann::json::parse(text)["$top"]["facemode"], w.stored);
    auto coder = KeyedUnarchiver::fromText(text);
    ASSERT_TRUE(coder);
    // Reads the project back from text in memory, without the store or a file.
    auto back = Project::initWithCoder(*coder, settings);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->faceMode(), w.mode);
  }

  struct Read {
    std::int64_t stored;
    FaceMode mode;
  };
  // Beside the three known numbers there are near misses on both sides and the ends of the int
  // range.
  const Read reads[] = {{0, FaceMode::Face},
                        {1, FaceMode::Headshot},
                        {2, FaceMode::WholePhoto},
                        {3, FaceMode::WholePhoto},
                        {-1, FaceMode::WholePhoto},
                        {7, FaceMode::WholePhoto},
                        {INT32_MAX, FaceMode::WholePhoto},
                        {INT32_MIN, FaceMode::WholePhoto}};
  for (const Read& r : reads) {
    SCOPED_TRACE("stored " + std::to_string(r.stored));
    // Built by hand because setFaceMode can produce only the three known numbers. The empty photo
    // list keeps faces out of the test.
    nlohmann::ordered_json record = {{"$archive", "fyrnel"}, {"$version", 1}};
    record["$top"] = {{"$class", "FaceProj"}, {"photo", nlohmann::json::array()}, {"screenmode", 0},
                      {"facemode", r.stored}};
    auto coder = KeyedUnarchiver::fromText(record.dump());
    ASSERT_TRUE(coder);
    auto project = Project::initWithCoder(*coder, settings);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->faceMode(), r.mode);
    // The number itself must return, not the 2 that stands for whole photo: a record with 7 is
    // written with 7.
    EXPECT_EQ(nlohmann::json::parse(KeyedArchiver::archivedText(*project))["$top"]["facemode"], r.stored);
  }
}

// Saves the same two faces with alignment on and off, and tells from each loaded face's crop
// transform whether it was applied.
TEST_F(ProjectStoreTest, EyeAlignmentIsKeptWithTheProjectAndItsFacesAreLoadedAligned) {
  FaceRef a = londonFace("003_03.jpg");
  FaceRef b = londonFace("004_03.jpg");
  ASSERT_TRUE(a && b);
  for (bool align : {true, false}) {
    SCOPED_TRACE(align ? "aligned" : "not aligned");
    auto project = projectWith({a, b});
    project->aligneyes = align;
    const std::string name = align ? "aligned" : "plain";
    ASSERT_TRUE(store().save(*project, name, settings));
    // The key is written only when on: a project without it is one of before.
    const nlohmann::json record = nlohmann::json::parse(bytesOf(paths::documentsDir() / (name + ".dat")))["$top"];
    EXPECT_EQ(record.contains("aligneyes"), align);

    // Loaded with settings that say the opposite: the project's own choice wins.
    MorphSettings other = settings;
    // If the settings decided instead of the project, both rounds would come out the wrong way
    // round.
    other.face.alignEyes = !align;
    auto loaded = store().load(name, other);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->aligneyes, align);
    ASSERT_EQ(loaded->faces.size(), 2u);
    const FaceItem& face = *loaded->faces[1];
    // Where the eyes should be, as fractions of the crop, for this face's own crop type and ratio.
    // The crop type doubles as the stored screen mode.
    const EyeTargets targets = eyeTargets(screenModeFromStored(static_cast<std::int64_t>(face.cropType)),
                                          face.cropRatio, settings.face.headroom);
    const cv::Matx23d& m = face.cropFromImage;
    const mm& p = face.sourcePoints;
    // The second row of the 2 x 3 transform gives the y in the crop: m10 * x + m11 * y + m12.
    // Points 66 and 67 are the left and the right eye.
    const double ly = m(1, 0) * p.x[66] + m(1, 1) * p.y[66] + m(1, 2);
    const double ry = m(1, 0) * p.x[67] + m(1, 1) * p.y[67] + m(1, 2);
    if (align) {
      // Dividing by the crop's height turns pixels into the fraction used by the targets; the
      // tolerance is a thousandth of the height.
      EXPECT_NEAR(ly / face.height, targets.left.y, 1e-3);
      EXPECT_NEAR(ry / face.height, targets.right.y, 1e-3);
    } else {
      // Without alignment the transform neither turns nor scales, so these two entries are exactly
      // 0 and 1 and need no tolerance.
      EXPECT_EQ(m(0, 1), 0.0);  // a shift only
      EXPECT_EQ(m(0, 0), 1.0);
    }
  }
}

// Saves, loads and saves again for each kind of fill, to show that the project's choice is neither
// lost nor replaced by that of the settings.
TEST_F(ProjectStoreTest, TheEdgeFillIsKeptWithTheProjectAndOlderProjectsKeepTheirs) {
  FaceRef a = londonFace("003_03.jpg");
  ASSERT_TRUE(a);
  struct Case {
    const char* name;
    EdgeFill edge;
    const char* stored;  // nullptr: no key
  };
  // Unset writes no key, as in records from before the fill existed. A default EdgeFill is the
  // blur. A colour is written as six hex digits after a hash, so 0x102030 becomes #102030.
  const Case cases[] = {
      {"older", EdgeFill{EdgeFillKind::Unset}, nullptr},
      {"blurred", EdgeFill{}, "blur"},
      {"coloured", EdgeFill{EdgeFillKind::Colour, 0x102030}, "#102030"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto project = projectWith({a});
    project->edge = c.edge;
    ASSERT_TRUE(store().save(*project, c.name, settings));
    const std::string first = bytesOf(paths::documentsDir() / (std::string(c.name) + ".dat"));
    const nlohmann::json record = nlohmann::json::parse(first)["$top"];
    ASSERT_EQ(record.contains("edge"), c.stored != nullptr);
    if (c.stored != nullptr) {
      EXPECT_EQ(record["edge"], c.stored);
    }
    // Loaded under settings of another fill: the project's own wins, and it
    // is written back byte for byte.
    MorphSettings other = settings;
    other.face.edge = EdgeFill{EdgeFillKind::Colour, 0xff00ff};
    auto loaded = store().load(c.name, other);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->edge, c.edge);
    // Saved under the foreign settings as well. For the unset case this matters most: a fill taken
    // from them would add a key and change the bytes.
    ASSERT_TRUE(store().save(*loaded, c.name, other));
    EXPECT_EQ(bytesOf(paths::documentsDir() / (std::string(c.name) + ".dat")), first);
  }
}

// The same two photos are saved with the exposure match on and off; the key is in the record only
// when it is on.
TEST_F(ProjectStoreTest, EvenExposureIsKeptWithTheProjectAndItsFacesAreLoadedEvened) {
  FaceRef a = londonFace("003_03.jpg");
  FaceRef b = londonFace("004_03.jpg");
  ASSERT_TRUE(a && b);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    auto project = projectWith({a, b});
    project->matchexposure = on;
    const std::string name = on ? "even" : "asis";
    ASSERT_TRUE(store().save(*project, name, settings));
    const nlohmann::json record = nlohmann::json::parse(bytesOf(paths::documentsDir() / (name + ".dat")))["$top"];
    EXPECT_EQ(record.contains("matchexposure"), on);
    auto loaded = store().load(name, settings);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->matchexposure, on);
    ASSERT_EQ(loaded->faces.size(), 2u);
    // Two different photos: evened, their faces' gains are not 1.
    EXPECT_EQ(loaded->faces[0]->cropGain != cv::Vec3f(1, 1, 1), on);
  }
}

// Another process's save in progress holds its name's claim file until its
// record is written: a save in that second takes the next name, at once,
// instead of coming back to the claimed one until its attempts run out.
TEST_F(ProjectStoreTest, ANameClaimedByASaveInProgressIsPassedOver) {
  const fs::path docs = paths::documentsDir();
  // Claims for this second and the next, so that the second may turn meanwhile.
  std::vector<std::string> claimed;
  // Two seconds are claimed, the present one and the next, so the test holds if the clock moves on
  // before the store picks a name.
  for (int ahead : {0, 1}) {
    std::time_t t = std::time(nullptr) + ahead;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    // Local time in the form of the store's own names, such as 2026-12-14_15_23_45; a different
    // form would claim names the store never tries.
    std::strftime(buf, sizeof buf, "%F_%H_%M_%S", &local);
    claimed.push_back(buf);
    // Only the claim exists, with no record of that name, so the claim file by itself must make
    // the store pass the name over. The temporary stream is closed at the end of the statement, so
    // the file is there before a name is asked for.
    std::ofstream(docs / ("." + claimed.back() + ".dat.claim")).put('\n');
  }
  const std::string next = store().newProjectName();
  // The time stamp is taken, so the first free candidate is the same stamp with _2.
  EXPECT_TRUE(next.ends_with("_2")) << next;
  std::optional<std::string> name = store().add(*projectWith({}), settings);
  ASSERT_TRUE(name.has_value());
  for (const std::string& c : claimed) EXPECT_NE(*name, c);
  // The claimed names are not listed: a claim is no project until its record is written.
  EXPECT_EQ(store().list(), std::vector<std::string>{*name});
}

}  // namespace
}  // namespace fyrnel
