/*
 * Checks where the program keeps its folders and how it finds the user's own. The paths depend on
 * environment variables, which the whole process shares, so a test that changes them puts them
 * back before it ends. FYRNEL_HOME must be set before these tests run, since they build their
 * expected paths from it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

TEST(PathsTest, FoldersFollowFyrnelHome) {
  fs::path home = std::getenv("FYRNEL_HOME");
  EXPECT_EQ(paths::documentsDir(), home / "Documents");
  EXPECT_TRUE(fs::is_directory(paths::documentsDir()));
  EXPECT_EQ(paths::preferencesFile(), home / "preferences.json");
  EXPECT_EQ(paths::tempRoot(), home / "tmp");
  // Only the parent is checked: the temporary folder is a direct child of the root, whatever its
  // own name.
  EXPECT_EQ(paths::tempDir().parent_path(), home / "tmp");
}

TEST(PathsTest, TemporaryFolderIsPrivateAndClearsOnlyItself) {
  fs::path tmp = paths::tempDir();
  for (const fs::path& dir : {paths::tempRoot(), tmp}) {
    struct stat st {};
    // lstat looks at the entry itself, so a link standing in for the folder would be judged by its
    // own mode and not by its target's.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must be
    // clear too.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
  }

  fs::create_directories(tmp / "sub" / "deeper");
  ASSERT_TRUE(writeFileAtomic(tmp / "video.mp4", std::string_view("x")));
  fs::path outside = paths::documentsDir() / "keep-me.txt";
  ASSERT_TRUE(writeFileAtomic(outside, std::string_view("y")));
  // A link inside the folder is removed, not followed.
  fs::create_directory_symlink(paths::documentsDir(), tmp / "link");

  paths::clearTempDir();
  EXPECT_TRUE(fs::is_directory(tmp));
  for (const auto& entry : fs::directory_iterator(tmp)) {
    // The lock file may stay; anything else still here fails the test.
    EXPECT_EQ(entry.path().filename(), ".lock") << "left after clearing: " << entry.path();
  }
  // The link pointed at this file's folder, so following it while clearing would have deleted the
  // file.
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::is_directory(paths::documentsDir()));
}

TEST(PathsTest, ResourceFolderOverride) {
  const char* old = std::getenv("FYRNEL_RESOURCES");
  // The text is copied because setenv may invalidate the pointer that getenv gave. Later, old
  // serves only to tell an unset variable from an empty one.
  std::string saved = old ? old : "";
  ::setenv("FYRNEL_RESOURCES", "/opt/fyrnel-test-resources", 1);
  EXPECT_EQ(paths::resourceDir(), fs::path("/opt/fyrnel-test-resources"));
  // Without it, a program of the build tree (this one) uses the build's
  // resources; installed programs are checked by the install test.
  ::unsetenv("FYRNEL_RESOURCES");
  EXPECT_EQ(paths::resourceDir(), fs::path(FYRNEL_TEST_BUILD_RESOURCES));
  if (old) {
    ::setenv("FYRNEL_RESOURCES", saved.c_str(), 1);
  } else {
    ::unsetenv("FYRNEL_RESOURCES");
  }
}

TEST(PathsTest, UserFolders) {
  fs::path home = std::getenv("FYRNEL_HOME");
  // With FYRNEL_HOME set, the folder is simply the fallback name below it.
  EXPECT_EQ(paths::userDir("XDG_VIDEOS_DIR", "Videos"), home / "Videos");

  // Without the override: the variable, then user-dirs.dirs, then ~/<name>.
  fs::path fake = home / "fake-home";
  fs::create_directories(fake / ".config");
  ASSERT_TRUE(writeFileAtomic(fake / ".config/user-dirs.dirs",
                              std::string_view("# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                               "XDG_MUSIC_DIR=\"/srv/music\"\n")));
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("FYRNEL_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", fake.c_str(), 1);
  ::setenv("XDG_PICTURES_DIR", "/data/pictures", 1);
  // $HOME inside the quoted value is replaced, so "$HOME/Filme" becomes the Filme folder of the
  // fake home.
  EXPECT_EQ(paths::userDir("XDG_VIDEOS_DIR", "Videos"), fake / "Filme");
  EXPECT_EQ(paths::userDir("XDG_MUSIC_DIR", "Music"), fs::path("/srv/music"));
  EXPECT_EQ(paths::userDir("XDG_PICTURES_DIR", "Pictures"), fs::path("/data/pictures"));
  // Neither the variable nor the file names this folder, so the fallback name below HOME is used.
  EXPECT_EQ(paths::userDir("XDG_DOCUMENTS_DIR", "Documents"), fake / "Documents");
  ::unsetenv("XDG_PICTURES_DIR");
  ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("FYRNEL_HOME", home.c_str(), 1);
}

// Only the exact names "." and ".." are refused for their dots, so "..hidden" passes; a slash
// anywhere is refused.
TEST(PathsTest, SingleComponentNames) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {{"2016_05_01_09_03_07_3", true}, {"My project", true}, {"..hidden", true},
                        {"", false}, {".", false}, {"..", false}, {"../x", false}, {"a/b", false},
                        {"/etc/passwd", false}};
  for (const Case& c : cases) EXPECT_EQ(paths::isSingleComponent(c.name), c.ok) << c.name;
  // The explicit length keeps the zero byte in the name. As a plain C string it would end after
  // "a" and be accepted.
  EXPECT_FALSE(paths::isSingleComponent(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace fyrnel
