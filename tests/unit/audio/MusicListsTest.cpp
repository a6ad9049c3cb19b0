// What the music list's tabs hold, and filing new recordings and joined audio.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/MusicLists.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Parent folders are created first because an ofstream makes no folders, and a failed open would
// go unnoticed here. The stream is a temporary, closed at the end of its statement, so the content
// is on disk when the helper returns. Writing to an existing path replaces the content.
void writeFile(const fs::path& p, const std::string& content = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << content;
}

// A file that can't be opened reads as an empty string, so comparing the result with non-empty
// text also proves that the file exists.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps the listing's order, so comparing the result with a vector checks the sorting as well as
// the contents.
std::vector<std::string> names(const MusicListing& l) {
  std::vector<std::string> out;
  for (const auto& i : l.items) out.push_back(i.name);
  return out;
}

// The tests share the same real folders, so SetUp deletes them before each test. The checks for
// FolderAccess::Missing and for exact item counts depend on that. Files placed directly in the
// documents folder, such as keep.m4a, are not removed.
class MusicListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"record", "create"}) fs::remove_all(paths::documentsDir() / sub);
    fs::remove_all(songsFolder());
    fs::remove_all(videosFolder());
  }
};

TEST_F(MusicListsTest, DisplayNamesCutTheExtensionAndTheNumberingPrefix) {
  struct Case {
    const char* file;
    const char* track;
    const char* folder;
  };
  // The track column loses the last four characters and then the first four if more than four
  // remain: "abcde.mp3" becomes "abcde", then "e". The folder column has just the first cut.
  // "x.m4" shows that the cut is by count and not at the dot, which would have left "x".
  const Case cases[] = {
      {"A06_Morning Snowflake.mp4", "Morning Snowflake", "A06_Morning Snowflake"},
      {"abc.mp3", "abc", "abc"},
      {"abcd.mp3", "abcd", "abcd"},  // 4 left: no prefix to cut
      {"abcde.mp3", "e", "abcde"},
      {"2024-01-02-03-04-05.m4a", "-01-02-03-04-05", "2024-01-02-03-04-05"},
      {"x.m4", "", ""},
      {"B01_Été à Paris.m4a", "Été à Paris", "B01_Été à Paris"},  // characters, not bytes
      {"É.mp3", "É", "É"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(trackDisplayName(c.file), c.track);
    EXPECT_EQ(folderDisplayName(c.file), c.folder);
  }
}

TEST_F(MusicListsTest, BuiltInTracksAreListedSortedByFileName) {
  const MusicListing l = musicListFor(0);
  ASSERT_EQ(l.access, FolderAccess::Readable);
  ASSERT_GE(l.items.size(), 4u);
  bool found = false;
  for (std::size_t i = 0; i < l.items.size(); ++i) {
    const MusicSource& item = l.items[i];
    EXPECT_EQ(item.type, 0);
    EXPECT_EQ(item.dur, -1.0f);
    EXPECT_EQ(item.img.value_or(""), "music.png");
    EXPECT_EQ(item.name, trackDisplayName(item.url));
    if (i > 0) {
      // Strictly less, so the check also rules out two entries with the same file name.
      EXPECT_LT(l.items[i - 1].url, item.url);
    }
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(item.fullurl().has_value());
    EXPECT_TRUE(fs::is_regular_file(*item.fullurl()));
    if (item.url == "A06_Morning Snowflake.mp4") {
      found = true;
      EXPECT_EQ(item.name, "Morning Snowflake");
    }
  }
  // The loop would pass without this track, so its presence is checked separately.
  EXPECT_TRUE(found);
}

TEST_F(MusicListsTest, RecordingAndJoinedFoldersListTheirFilesAndMissingFoldersAreEmpty) {
  // Tabs 3 and 4 follow the same rules and differ just in their folder. Each is checked first
  // while SetUp has left the folder absent, then with files in it.
  for (int tab : {3, 4}) {
    SCOPED_TRACE(tab);
    const MusicListing missing = musicListFor(tab);
    EXPECT_EQ(missing.access, FolderAccess::Missing);
    EXPECT_TRUE(missing.items.empty());

    const fs::path dir = paths::documentsDir() / (tab == 3 ? "record" : "create");
    writeFile(dir / "2024-05-01-10-00-00.m4a");
    writeFile(dir / "2023-01-01-09-30-00.m4a");
    // The dot file and the directory named like a recording must both be left out; the expected
    // names below have two entries.
    writeFile(dir / ".hidden.m4a");
    fs::create_directories(dir / "sub.m4a");
    const MusicListing l = musicListFor(tab);
    EXPECT_EQ(l.access, FolderAccess::Readable);
    // These names keep the whole time stamp. The cut of four leading characters seen in
    // trackDisplayName would have removed the year.
    EXPECT_EQ(names(l), (std::vector<std::string>{"2023-01-01-09-30-00", "2024-05-01-10-00-00"}));
    for (const auto& item : l.items) {
      EXPECT_EQ(item.type, tab);
      EXPECT_EQ(item.dur, -1.0f);
      // Compared as paths and not as strings, so a doubled separator makes no difference.
      EXPECT_EQ(*item.fullurl(), fs::path(*musicFolderForType(tab) + "/" + item.url));
    }
  }
  // Numbers outside the tabs give an empty list and no failure, although 5 is a valid type for a
  // MusicSource.
  EXPECT_TRUE(musicListFor(5).items.empty());
  EXPECT_TRUE(musicListFor(-1).items.empty());
}

TEST_F(MusicListsTest, SongsAreAudioFilesUnderTheMusicFolderAndVideosTheNewestFirst) {
  EXPECT_EQ(musicListFor(1).access, FolderAccess::Missing);
  EXPECT_EQ(musicListFor(2).access, FolderAccess::Missing);

  // Covers a file at the top, one in a subfolder with an upper-case extension, a file that isn't
  // audio, and an audio file inside a hidden folder. The last two must not be listed.
  writeFile(songsFolder() / "abc.mp3");
  writeFile(songsFolder() / "Album" / "Track One.FLAC");
  writeFile(songsFolder() / "notes.txt");
  writeFile(songsFolder() / ".cache" / "hidden.mp3");
  const MusicListing songs = musicListFor(1);
  EXPECT_EQ(songs.access, FolderAccess::Readable);
  // The order is case-sensitive: ignoring case, "abc" would come first by name and by path alike.
  // The five characters of ".FLAC" are all gone, so songs don't use the fixed cut of four, which
  // would leave "Track One.".
  EXPECT_EQ(names(songs), (std::vector<std::string>{"Track One", "abc"}));
  for (const auto& item : songs.items) {
    EXPECT_EQ(item.type, 1);
    ASSERT_TRUE(item.fullurl().has_value()) << item.url;
    // Asks whether both paths lead to the same file, so a different spelling of the path would
    // still pass.
    EXPECT_TRUE(fs::equivalent(*item.fullurl(), item.url));
  }

  // The files are written within moments of each other, so their times are set by hand, a day
  // apart. They are created in the order old, new, mid, which differs from the expected order.
  const auto now = fs::file_time_type::clock::now();
  writeFile(videosFolder() / "old.mp4");
  writeFile(videosFolder() / "Fyrnel" / "new.MOV");
  writeFile(videosFolder() / "mid.mkv");
  writeFile(videosFolder() / "song.mp3");
  fs::last_write_time(videosFolder() / "old.mp4", now - std::chrono::hours(48));
  fs::last_write_time(videosFolder() / "mid.mkv", now - std::chrono::hours(24));
  fs::last_write_time(videosFolder() / "Fyrnel" / "new.MOV", now);
  const MusicListing videos = musicListFor(2);
  EXPECT_EQ(names(videos), (std::vector<std::string>{"new", "mid", "old"}));
  for (const auto& item : videos.items) {
    EXPECT_EQ(item.type, 2);
    // A relative url would be useless here, since fullurl gives no location for a video with a
    // relative path.
    EXPECT_TRUE(fs::path(item.url).is_absolute());
  }
}

TEST_F(MusicListsTest, UnreadableFolderIsReportedAsDenied) {
  // Permission bits don't stop the super-user, so the folder would be listed and the test would
  // fail for no reason.
  if (::geteuid() == 0) GTEST_SKIP() << "the super-user reads every folder";
  fs::create_directories(songsFolder());
  writeFile(songsFolder() / "abc.mp3");
  ::chmod(songsFolder().c_str(), 0);
  // The listing is taken between the two chmod calls. The mode is restored before any expectation
  // runs, because the next SetUp has to empty this folder and can't do so without access to it.
  const MusicListing l = musicListFor(1);
  ::chmod(songsFolder().c_str(), 0755);
  EXPECT_EQ(l.access, FolderAccess::Denied);
  EXPECT_TRUE(l.items.empty());
}

// The expected names hold the UTC reading of the time, so the zone is pinned first; tzset makes
// the C library take up the new value. The setting stays in force for the rest of the process.
TEST_F(MusicListsTest, FilingMovesTheFileUnderATimeNameAndNeverReplacesOne) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t when = 1700576626;  // 2023-11-21 14:23:46 UTC
  struct Case {
    int index;
    const char* folder;
    int tab;
  };
  for (const Case& c : {Case{1, "record", 3}, Case{2, "create", 4}}) {
    SCOPED_TRACE(c.folder);
    // Both takes use this same source path, so the first filing must have moved the file away
    // before the second is written.
    const fs::path first = paths::tempDir() / "ao0.m4a";
    writeFile(first, "take one");
    auto filed = fileNewMusic(first, c.index, when);
    ASSERT_TRUE(filed.has_value());
    EXPECT_EQ(*filed, paths::documentsDir() / c.folder / "2023-11-21-14-23-46.m4a");
    EXPECT_EQ(readFile(*filed), "take one");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(tabForFilingIndex(c.index), c.tab);

    // Same index and same second as before, so the plain name is taken. The new file gets "-2" and
    // the first keeps its content.
    writeFile(first, "take two");
    auto again = fileNewMusic(first, c.index, when);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->filename(), "2023-11-21-14-23-46-2.m4a");
    EXPECT_EQ(readFile(*filed), "take one");
    EXPECT_EQ(readFile(*again), "take two");
    // Exactly two, which holds because SetUp emptied the folder and each index files into a folder
    // of its own.
    EXPECT_EQ(musicListFor(c.tab).items.size(), 2u);
  }

  const fs::path other = paths::tempDir() / "ao1.m4a";
  writeFile(other);
  EXPECT_FALSE(fileNewMusic(other, 3, when).has_value());
  EXPECT_TRUE(fs::exists(other)) << "an unknown index leaves the file alone";
  EXPECT_FALSE(tabForFilingIndex(3).has_value());
  EXPECT_FALSE(fileNewMusic(paths::tempDir() / "never-recorded.m4a", 1, when).has_value());
}

TEST_F(MusicListsTest, DeletingRemovesOnlyRecordingsAndJoinedFiles) {
  writeFile(paths::documentsDir() / "record" / "a.m4a");
  writeFile(paths::documentsDir() / "create" / "b.m4a");
  writeFile(paths::documentsDir() / "keep.m4a");
  MusicSource rec{3, -1, 0, "a", "a.m4a", {}, {}};
  MusicSource joined{4, -1, 0, "b", "b.m4a", {}, {}};
  EXPECT_TRUE(deleteFolderMusic(rec));
  EXPECT_TRUE(deleteFolderMusic(joined));
  EXPECT_TRUE(musicListFor(3).items.empty());
  EXPECT_TRUE(musicListFor(4).items.empty());
  EXPECT_FALSE(deleteFolderMusic(rec)) << "already gone";
  // From the record folder this name leads to the keep.m4a written above. That file exists, so the
  // refusal must come from the name and not from a missing file.
  MusicSource escape{3, -1, 0, "k", "../keep.m4a", {}, {}};
  EXPECT_FALSE(deleteFolderMusic(escape));
  EXPECT_TRUE(fs::exists(paths::documentsDir() / "keep.m4a"));
  // A built-in track is refused because of its type, 0.
  MusicSource track{0, -1, 0, "Morning Snowflake", "A06_Morning Snowflake.mp4", {}, {}};
  EXPECT_FALSE(deleteFolderMusic(track));
}

}  // namespace
}  // namespace fyrnel
