// Music sources and the music setting: where each kind of source is found,
// equality, the keyed archive, and bad sources that must give no music.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "audio/MusicSource.h"
#include "audio/MusicSetting.h"
#include "platform/KeyedArchive.h"
#include "platform/Paths.h"
#include "audio/AudioTestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Folder of the location, with the doubled separator folded.
std::string folderOf(const fs::path& p) { return p.lexically_normal().parent_path().string() + "/"; }

TEST(MusicSourceTest, FolderKindsResolveUnderResourcesAndDocuments) {
  // The slash is added because folderOf ends its result with one too.
  const std::string res = paths::resourceDir().lexically_normal().string() + "/";
  const std::string doc = paths::documentsDir().lexically_normal().string() + "/";
  // Type numbers and the folder each must resolve to. Types 1 and 2 are absent because their url
  // is a full location and not a name inside a fixed folder; they have their own test below.
  const std::vector<std::pair<int, std::string>> kinds = {
      {0, res + "track.bundle/"},          {3, doc + "record/"},
      {4, doc + "create/"},                {5, res + "soundfx.bundle/Human/"},
      {6, doc + "upmusic/"},               {7, doc + "upsoundfx/"},
      {10, res + "soundfx.bundle/Animal/"}, {11, res + "soundfx.bundle/Cartoon/"},
      {12, res + "soundfx.bundle/Natual/"}, {13, res + "soundfx.bundle/Office/"},
      {14, res + "soundfx.bundle/Weapon/"}, {15, res + "soundfx.bundle/Terror/"},
      {16, res + "soundfx.bundle/Computer/"}, {17, res + "soundfx.bundle/Misc/"},
  };
  for (const auto& [type, folder] : kinds) {
    SCOPED_TRACE(type);
    // The same name is used for every type and the test creates none of the files. A location is
    // therefore returned whether or not the file exists, unlike types 1 and 2.
    MusicSource item;
    item.type = type;
    item.url = "A06_Morning Snowflake.mp4";
    auto loc = item.fullurl();
    ASSERT_TRUE(loc.has_value());
    EXPECT_EQ(folderOf(*loc), folder);
    EXPECT_EQ(loc->filename(), "A06_Morning Snowflake.mp4");
  }
  // The gaps in the table and the numbers beyond its ends give no location at all, not a default
  // folder.
  for (int type : {8, 9, 18, -1}) {
    MusicSource item;
    item.type = type;
    item.url = "x.m4a";
    EXPECT_FALSE(item.fullurl().has_value()) << type;
  }
}

TEST(MusicSourceTest, NamesThatAreNotOneFileNameAreRefused) {
  // An empty name or "." would resolve to the folder itself, and ".." or a separator would lead
  // out of it or deeper. An absolute path is the sharpest case: joining one to a std::filesystem
  // path discards the folder on the left.
  for (const char* bad : {"", ".", "..", "../secret.m4a", "a/b.m4a", "/etc/passwd"}) {
    for (int type : {0, 3, 4, 12}) {
      MusicSource item;
      item.type = type;
      item.url = bad;
      EXPECT_FALSE(item.fullurl().has_value()) << type << " " << bad;
    }
  }
}

TEST(MusicSourceTest, SongAndVideoKindsNeedAReadableFile) {
  // The spaces in the folder and file names are there to test percent-decoding.
  fs::path dir = paths::documentsDir() / "library dir";
  ASSERT_TRUE(test::makeTone(dir / "song 1.m4a", 440, 1));
  MusicSource song;
  song.type = 1;
  // The url spells the spaces as %20, and the location must come back with real spaces to equal
  // the file made above. A plain path, tried next, is accepted as well.
  song.url = "file://" + (paths::documentsDir() / "library%20dir" / "song%201.m4a").string();
  ASSERT_TRUE(song.fullurl().has_value());
  EXPECT_EQ(*song.fullurl(), dir / "song 1.m4a");
  song.url = (dir / "song 1.m4a").string();
  EXPECT_TRUE(song.fullurl().has_value());
  // A url with a scheme other than file has no local location, so it is refused.
  song.url = "http://example.com/song.m4a";
  EXPECT_FALSE(song.fullurl().has_value());

  MusicSource video;
  video.type = 2;
  // An audio file passes as a video source, so the type of the content isn't checked at this
  // point.
  video.url = (dir / "song 1.m4a").string();
  EXPECT_TRUE(video.fullurl().has_value());
  // A missing file, a folder and a relative path. The folder does exist, so existence alone is not
  // enough.
  for (std::string bad : {(dir / "missing.mp4").string(), dir.string(), std::string("relative.mp4")}) {
    video.url = bad;
    EXPECT_FALSE(video.fullurl().has_value()) << bad;
  }
}

// Name and length don't count in the comparison, so the same file listed under another title is
// still the same source. Changing either the type or the url is enough to make two sources differ.
TEST(MusicSourceTest, EqualityIsKindAndUrl) {
  MusicSource a;
  a.type = 3;
  a.url = "x.m4a";
  a.name = "one";
  MusicSource b = a;
  b.name = "other";
  b.dur = 12;
  EXPECT_TRUE(a.isEqual(b));
  b.type = 4;
  EXPECT_FALSE(a.isEqual(b));
  b = a;
  b.url = "y.m4a";
  EXPECT_FALSE(a == b);
}

// Each field gets a value other than zero, since a missing key decodes as zero and a lost field
// would otherwise go unseen. The fractions are exact in binary, as 40.125 is, so the floats can be
// compared for equality after the trip through text.
TEST(MusicSettingTest, ArchiveRoundTripsEveryField) {
  MusicSetting m;
  m.musicurl = "A02_Landra's Dream.mp4";
  m.musictype = 4;
  m.musiclen = 61.5f;
  m.rate = 1.5f;
  m.st = 2.25f;
  m.et = 40.125f;
  m.mode = MusicRangeMode::Cut;
  m.vol = 0.75f;
  m.fadein = 3;
  m.fadeout = 4.5f;
  m.pitch = -300;
  auto back = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(m));
  ASSERT_TRUE(back.has_value());
  // The class name in the archive is "MusicObj", not the C++ type name. Stored settings carry it,
  // so renaming the type must not change it.
  EXPECT_EQ(back->className(), "MusicObj");
  MusicSetting r = MusicSetting::initWithCoder(*back);
  EXPECT_EQ(r.musicurl, m.musicurl);
  EXPECT_EQ(r.musictype, 4);
  EXPECT_EQ(r.musiclen, 61.5f);
  EXPECT_EQ(r.rate, 1.5f);
  EXPECT_EQ(r.st, 2.25f);
  EXPECT_EQ(r.et, 40.125f);
  EXPECT_EQ(r.mode, MusicRangeMode::Cut);
  EXPECT_EQ(r.vol, 0.75f);
  EXPECT_EQ(r.fadein, 3.0f);
  EXPECT_EQ(r.fadeout, 4.5f);
  EXPECT_EQ(r.pitch, -300.0f);

  // Keys in the order they are written.
  std::vector<std::string> keys;
  // Checks names and order together. Note that the musicurl field is stored under the key "music".
  for (const auto& [k, v] : back->json().items()) keys.push_back(k);
  const std::vector<std::string> expected = {"$class", "music", "musictype", "musiclen", "rate", "st", "et",
                                             "mode",   "vol",   "fadein",    "fadeout",  "pitch"};
  EXPECT_EQ(keys, expected);
}

TEST(MusicSettingTest, MissingKeysDecodeAsZeroAndNone) {
  auto coder = KeyedUnarchiver::fromText(
      R"({"$archive": "fyrnel", "$version": 1, "$top": {"$class": "MusicObj", "musictype": 3, "rate": 2}})");
  ASSERT_TRUE(coder.has_value());
  MusicSetting r = MusicSetting::initWithCoder(*coder);
  EXPECT_EQ(r.vol, 0.0f);  // no "vol": silent, as stored
  // A missing url decodes as no value, which differs from the empty string that noMusic() gives.
  EXPECT_FALSE(r.musicurl.has_value());
  EXPECT_EQ(r.musictype, 3);
  EXPECT_EQ(r.rate, 2.0f);
  EXPECT_EQ(r.fadein, 0.0f);
}

// Numbers no music screen gives, from a damaged or foreign archive, are
// pinned; a stored setting inside the ranges comes back as it was.
TEST(MusicSettingTest, StoredNumbersOutsideTheScreensRangesArePinned) {
  // The members are spliced in after the class entry, so the argument must be a comma-separated
  // list with no comma in front.
  auto decode = [](const std::string& members) {
    auto coder = KeyedUnarchiver::fromText(R"({"$archive": "fyrnel", "$version": 1, "$top": {"$class": "MusicObj", )" +
                                           members + "}}");
    EXPECT_TRUE(coder.has_value()) << members;
    return MusicSetting::initWithCoder(*coder);
  };
  // JSON has no literal for infinity or NaN, so those values are written as strings.
  MusicSetting wild = decode(R"("rate": "nan", "st": -30, "et": 1e30, "vol": "inf", "fadein": "nan",
                            "fadeout": -1, "pitch": 1e9, "musiclen": "-inf", "mode": 77)");
  EXPECT_EQ(wild.rate, 0.0f);  // plays at speed 1
  EXPECT_EQ(wild.st, 0.0f);
  EXPECT_EQ(wild.et, kMaxMusicSeconds);
  // An infinite value is pinned to the nearer end of its range, here 32, while a NaN has no nearer
  // end and becomes 0, as rate and fadein show.
  EXPECT_EQ(wild.vol, 32.0f);
  EXPECT_EQ(wild.fadein, 0.0f);
  EXPECT_EQ(wild.fadeout, 0.0f);
  // The limit is 2400 cents either way, which is two octaves; the decode of "-inf" below gives the
  // lower end.
  EXPECT_EQ(wild.pitch, 2400.0f);
  EXPECT_EQ(wild.musiclen, 0.0f);
  EXPECT_EQ(wild.mode, MusicRangeMode::Cut);  // any number but 0 cuts, and is written back as 1
  // Archives the setting again and reads the raw integer, so the stored form of both modes is
  // checked and not just the decoded enum.
  for (const auto& [mode, stored] : {std::pair{MusicRangeMode::Cut, 1}, std::pair{MusicRangeMode::Keep, 0}}) {
    MusicSetting again = wild;
    again.mode = mode;
    auto archived = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(again));
    ASSERT_TRUE(archived.has_value());
    EXPECT_EQ(archived->decodeInt32("mode"), stored);
  }
  MusicSetting low = decode(R"("rate": 0.01, "vol": -2, "pitch": "-inf")");
  // A small rate is raised to 0.25, yet a rate of 0 is left at 0, because 0 has a meaning of its
  // own: normal speed.
  EXPECT_EQ(low.rate, 0.25f);
  EXPECT_EQ(low.vol, 0.0f);
  EXPECT_EQ(low.pitch, -2400.0f);
  // Values inside the ranges must pass through unchanged, so pinning doesn't alter an ordinary
  // setting.
  MusicSetting fine = decode(R"("rate": 3.5, "st": 2.25, "et": 40.125, "vol": 0.75, "fadein": 3, "fadeout": 4.5,
                            "pitch": -300, "musiclen": 61.5)");
  EXPECT_EQ(fine.rate, 3.5f);
  EXPECT_EQ(fine.st, 2.25f);
  EXPECT_EQ(fine.et, 40.125f);
  EXPECT_EQ(fine.vol, 0.75f);
  EXPECT_EQ(fine.pitch, -300.0f);
  EXPECT_EQ(fine.musiclen, 61.5f);
}

TEST(MusicSettingTest, CopyIsIndependent) {
  MusicSetting a = MusicSetting::noMusic();
  a.musicurl = "x.m4a";
  a.vol = 0.5f;
  MusicSetting b = a;
  b.musicurl = "y.m4a";
  b.vol = 2;
  EXPECT_EQ(a.musicurl, "x.m4a");
  EXPECT_EQ(a.vol, 0.5f);
  // Changing the copies made above must not reach the defaults. The default volume is 1, while an
  // archive without "vol" decodes as 0.
  EXPECT_EQ(MusicSetting::noMusic().vol, 1.0f);
  EXPECT_EQ(MusicSetting::noMusic().musicurl, "");
}

// Files that must give no music, whatever the setting asks.
TEST(MusicSettingTest, BadSourcesGiveNoMusicAndWriteNothing) {
  // This is the folder that type 3 resolves to, so the settings below can name the files directly.
  fs::path rec = paths::documentsDir() / "record";
  fs::create_directories(rec);
  ASSERT_TRUE(test::makeTone(rec / "good.m4a", 440, 2));
  auto good = readWholeFile(rec / "good.m4a");
  ASSERT_TRUE(good.has_value());
  {
    std::ofstream(rec / "empty.m4a");
    std::ofstream(rec / "text.m4a") << "this is not audio at all\n";
    // This stream is named, so it stays open until the block ends. Its destructor then flushes the
    // half file to disk before anything reads it.
    std::ofstream half(rec / "truncated.m4a", std::ios::binary);
    half.write(reinterpret_cast<const char*>(good->data()), static_cast<std::streamsize>(good->size() / 2));
  }
  ASSERT_TRUE(test::makeSilentVideo(rec / "silent.mp4", 1));
  // With its index first, a file cut short still opens; its audio must not.
  ASSERT_TRUE(test::runFfmpeg("-i " + test::quoted(rec / "good.m4a") + " -c copy -movflags +faststart " +
                              test::quoted(rec / "indexfirst.m4a")));
  {
    auto whole = readWholeFile(rec / "indexfirst.m4a");
    ASSERT_TRUE(whole.has_value());
    std::ofstream cut(rec / "cut.m4a", std::ios::binary);
    cut.write(reinterpret_cast<const char*>(whole->data()), static_cast<std::streamsize>(whole->size() / 2));
  }

  // The paths are sorted because directory iteration has no fixed order. File sizes and contents
  // are not compared, just which entries exist.
  auto listing = [](const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Both listings are taken after the last test file is written, so any difference at the end
  // comes from the calls in between.
  const auto docsBefore = listing(paths::documentsDir());
  const auto tmpBefore = listing(paths::tempDir());

  for (const char* name : {"missing.m4a", "empty.m4a", "text.m4a", "truncated.m4a", "cut.m4a", "silent.mp4"}) {
    SCOPED_TRACE(name);
    MusicSetting m = MusicSetting::noMusic();
    m.musicurl = name;
    m.musictype = 3;
    // With st, et and rate all 0 a source is used unprocessed. The start and the fade make each
    // bad file go through a setting that asks for processing.
    m.st = 1;
    m.fadeout = 1;
    // dvobj() still returns an object for a bad source, with a null ass inside it, while fullass
    // returns null itself. Callers have to test for each in its own way.
    EXPECT_EQ(m.dvobj()->ass, nullptr);
    EXPECT_EQ(m.fullass(kNoLengthLimit), nullptr);
  }
  MusicSetting video = MusicSetting::noMusic();
  video.musictype = 2;
  video.musicurl = (rec / "nothing-here.mp4").string();
  EXPECT_EQ(video.fullvideoass(), nullptr);
  EXPECT_EQ(video.fullass(kNoLengthLimit), nullptr);
  MusicSetting none = MusicSetting::noMusic();
  EXPECT_EQ(none.fullass(kNoLengthLimit), nullptr);

  // A failed attempt must not leave a half-made or temporary file in either folder.
  EXPECT_EQ(listing(paths::documentsDir()), docsBefore);
  EXPECT_EQ(listing(paths::tempDir()), tmpBefore);

  // The good file next to them still plays.
  MusicSetting ok = MusicSetting::noMusic();
  ok.musicurl = "good.m4a";
  ok.musictype = 3;
  // Shows that the nulls above come from the files and not from the folder or the type, which are
  // the same here.
  auto item = ok.fullass(kNoLengthLimit);
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(item->ass->duration(), 2.0, 0.05);
}

}  // namespace
}  // namespace fyrnel
