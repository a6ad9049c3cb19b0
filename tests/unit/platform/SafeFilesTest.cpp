// Work folders, staged and claimed files, regular-file reads and bounded JSON:
// what keeps overlapping runs, full disks and hostile files from mixing up or
// losing anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/JsonDepth.h"
#include "platform/KeyedArchive.h"
#include "platform/RegularFile.h"
#include "platform/StagedFile.h"
#include "platform/WorkFolder.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Gives a test its own folder below FYRNEL_HOME, deleted and made afresh, so that the tests which
// count directory entries start from zero. The variable has to be set: a path cannot be built from
// the null pointer getenv returns otherwise.
fs::path scratch(const char* name) {
  fs::path dir = fs::path(std::getenv("FYRNEL_HOME")) / "safe-files" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Permission bits of the entry itself, since lstat does not follow a link. A path that cannot be
// examined gives 0, which matches neither the 0700 nor the 0600 the tests expect.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Each case makes one kind of entry at the wanted path and asks for a private root there. A
// trusted entry comes back as it is; for any other a sibling folder has to be given instead.
TEST(WorkFolderTest, AnUntrustworthyTemporaryRootIsReplacedByAPrivateOne) {
  const fs::path base = scratch("roots");
  // The target of the "link" case. It would pass as a private folder by itself, so a refusal there
  // comes from the link and not from what it points to.
  fs::create_directory(base / "ours");
  ::chmod((base / "ours").c_str(), 0700);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // nothing: the folder does not exist yet
    // Whether privateTempRoot is to return the wanted path itself rather than a replacement.
    bool trusted;
  };
  const Case cases[] = {
      {"missing", nullptr, true},
      {"private", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); }, true},
      {"open-to-all",
       [](const fs::path& p) {
         fs::create_directory(p);
         // Set separately because the mode given when a folder is created is cut down by the
         // umask; this makes it exactly 0777.
         fs::permissions(p, fs::perms::all);
       },
       false},
      {"group-readable",
       [](const fs::path& p) {
         fs::create_directory(p);
         // Mode 0750: nobody but the owner can write, and the folder is still refused because the
         // group can look inside.
         fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       },
       false},
      {"link", [&](const fs::path& p) { fs::create_directory_symlink(base / "ours", p); }, false},
      {"file", [](const fs::path& p) { writeFileAtomic(p, std::string_view("x")); }, false},
      {"someone-elses",
       [](const fs::path& p) {
         ::mkdir(p.c_str(), 0700);
         if (::chown(p.c_str(), 65534, 65534) != 0) return;  // not root: it stays ours
       },
       ::geteuid() != 0},  // only root can give a folder away; otherwise it stays ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path wanted = base / c.name;
    if (c.make) c.make(wanted);
    // symlink_status looks at the entry and not through it, so a link replaced by a real folder
    // would show up in the later comparison.
    const auto before = fs::symlink_status(wanted).type();
    std::string error;
    auto root = privateTempRoot(wanted, &error);
    ASSERT_TRUE(root) << error;
    EXPECT_TRUE(isPrivateFolder(*root)) << *root;
    if (c.trusted) {
      EXPECT_EQ(*root, wanted);
    } else {
      EXPECT_NE(*root, wanted);
      // The replacement stands beside the refused folder, not inside it.
      EXPECT_EQ(root->parent_path(), base);
      // The refused one is left exactly as it was, and a second look finds the same fresh folder.
      EXPECT_EQ(fs::symlink_status(wanted).type(), before);
      EXPECT_EQ(privateTempRoot(wanted, &error), root);
    }
  }
  // Had the link been followed, the work would have left something in its target.
  EXPECT_TRUE(fs::is_empty(base / "ours"));
}

// Sets a folder held by this process beside one whose owner was killed, and expects the sweep to
// tell them apart.
TEST(WorkFolderTest, OnlyTheFoldersOfEndedRunsAreSwept) {
  const fs::path root = scratch("sweep");
  ::chmod(root.c_str(), 0700);
  std::string error;
  // Kept in scope until after the sweep, because the folder is spared only while its owner lives.
  auto live = WorkFolder::create(root, &error);
  ASSERT_TRUE(live) << error;
  ASSERT_TRUE(writeFileAtomic(live->path() / "video.mp4", std::string_view("frames")));

  // A run that dies without cleaning up (as under SIGKILL): its lock goes with it.
  int pipeFd[2];
  // The child's folder gets its name inside the child, so the path has to come back to the parent
  // through a pipe.
  ASSERT_EQ(::pipe(pipeFd), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // This branch never returns to the test runner. It ends in SIGKILL, which runs no destructors,
  // so the folder stays behind as after a real crash.
  if (child == 0) {
    std::string e;
    auto folder = WorkFolder::create(root, &e);
    if (folder) {
      // A half-written hidden file, so the sweep has to delete a folder that is not empty.
      int fd = ::open((folder->path() / ".video.mp4.1234abcd.part").c_str(), O_CREAT | O_WRONLY, 0600);
      ::close(fd);
      const std::string path = folder->path().string();
      if (::write(pipeFd[1], path.data(), path.size()) < 0) ::_exit(3);
    }
    ::raise(SIGKILL);
  }
  ::close(pipeFd[1]);
  char buf[4096];
  // The parent has closed its own write end by now. If the child failed to make a folder, read
  // returns 0 at its death instead of waiting for ever, and ASSERT_GT below reports it.
  ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
  ::close(pipeFd[0]);
  // The child must have ended before the sweep runs, otherwise its lock could still be held and
  // its folder would count as live.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  const fs::path dead(std::string(buf, static_cast<std::size_t>(n)));
  ASSERT_TRUE(fs::exists(dead));
  EXPECT_NE(dead, live->path());

  // The result is the number of folders removed: the dead one, not the live one.
  EXPECT_EQ(removeDeadWorkFolders(root), 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live->path() / "video.mp4"));
  EXPECT_EQ(modeOf(live->path()), 0700u);

  // Its own folder goes when the run ends.
  const fs::path mine = live->path();
  // Destroying the WorkFolder removes its directory; the path was copied out first because it
  // cannot be asked for afterwards.
  live.reset();
  EXPECT_FALSE(fs::exists(mine));
}

// The 0600 set on the old file is what the replacement must carry after the commit, whatever mode
// the staged file was made with.
TEST(StagedFileTest, ReplacingKeepsPermissionsAndAFailedRunKeepsTheOldFile) {
  const fs::path dir = scratch("staged");
  const fs::path target = dir / "movie.mp4";
  ASSERT_TRUE(writeFileAtomic(target, std::string_view("old")));
  ::chmod(target.c_str(), 0600);
  const Bytes fresh{'n', 'e', 'w', '!'};

  {  // Staged but never committed (the run failed later): the old file stays, no debris.
    std::string error;
    auto staged = StagedFile::create(target, error);
    ASSERT_TRUE(staged) << error;
    // finish without commit: the content is complete, but leaving the scope drops the staged file
    // and the target is untouched.
    ASSERT_TRUE(staged->write(fresh, error) && staged->finish(error)) << error;
  }
  EXPECT_EQ(readWholeFile(target), (Bytes{'o', 'l', 'd'}));
  // One entry means the target alone; a forgotten staging file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  std::string error;
  auto staged = StagedFile::create(target, error);
  ASSERT_TRUE(staged) << error;
  // Here commit follows write directly, with no separate call to finish.
  ASSERT_TRUE(staged->write(fresh, error) && staged->commit(error)) << error;
  EXPECT_EQ(readWholeFile(target), fresh);
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(StagedFileTest, CopyingIntoPlaceGivesTheWholeFileOrLeavesTheOldOne) {
  const fs::path dir = scratch("copied");
  const fs::path source = dir / "made.mp4";
  const fs::path target = dir / "chosen name.mp4";
  Bytes movie(300000);
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
  // is 1792 + 1 = 1793, which is 1 modulo 256. A block that is lost, doubled or swapped therefore
  // changes the comparison.
  for (std::size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  ASSERT_TRUE(writeFileAtomic(source, std::string_view(reinterpret_cast<const char*>(movie.data()), movie.size())));

  std::string error;
  ASSERT_TRUE(copyFileStaged(source, target, error)) << error;
  EXPECT_EQ(readWholeFile(target), movie);
  // Over an existing file: replaced whole.
  ASSERT_TRUE(writeFileAtomic(target, std::string_view("older")));
  ASSERT_TRUE(copyFileStaged(source, target, error)) << error;
  EXPECT_EQ(readWholeFile(target), movie);
  // The source and the target, and no staging file from either copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  // A source that is gone or a folder that is not there: the reason is
  // named and nothing changes.
  const struct {
    // named is the path the message must contain. For a missing destination folder that is the
    // folder, not the file that was to go into it.
    fs::path from, to, named;
  } failures[] = {
      {dir / "missing.mp4", target, dir / "missing.mp4"},
      {source, dir / "no folder" / "x.mp4", dir / "no folder"},
  };
  for (const auto& f : failures) {
    // Emptied so that a message from the case before cannot satisfy the search.
    error.clear();
    EXPECT_FALSE(copyFileStaged(f.from, f.to, error));
    EXPECT_NE(error.find(f.named.string()), std::string::npos) << error;
  }
  EXPECT_EQ(readWholeFile(target), movie);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// Covers both ways to take a name: claimName on a bare path, and commitNew, which puts staged
// content under a name only if it is free.
TEST(StagedFileTest, TwoWritersNeverTakeOneName) {
  const fs::path dir = scratch("claims");
  std::string error;
  EXPECT_EQ(claimName(dir / "2026_01_01_10_00_00_1.jpg", error), Claim::Taken);
  EXPECT_EQ(claimName(dir / "2026_01_01_10_00_00_1.jpg", error), Claim::Exists);

  const fs::path name = dir / "song.m4a";
  // Two writers may stage for the same name at once, since each has its own staging file. The
  // contest is decided at commitNew.
  auto first = StagedFile::create(name, error);
  auto second = StagedFile::create(name, error);
  ASSERT_TRUE(first && second) << error;
  ASSERT_TRUE(first->write(Bytes{'1'}, error) && second->write(Bytes{'2'}, error)) << error;
  EXPECT_EQ(first->commitNew(name, error), Claim::Taken);
  EXPECT_EQ(second->commitNew(name, error), Claim::Exists);
  // Exists does not use up the staged file: the loser still holds its content and can try another
  // name. This is how numbered names such as song_2 come about.
  EXPECT_EQ(second->commitNew(dir / "song_2.m4a", error), Claim::Taken);
  EXPECT_EQ(readWholeFile(name), Bytes{'1'});
  EXPECT_EQ(readWholeFile(dir / "song_2.m4a"), Bytes{'2'});
  // Nothing else is left in the folder: the staged names are gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST(StagedFileTest, StagingNamesFitEveryNameAndOnlyOldLeftoversAreSwept) {
  const fs::path dir = scratch("long-and-stale");
  std::string error;
  // The longest name a folder takes: the staging name needs no room of its own.
  const fs::path longest = dir / (std::string(251, 'm') + ".mp4");
  auto staged = StagedFile::create(longest, error);
  ASSERT_TRUE(staged) << error;
  ASSERT_TRUE(staged->write(Bytes{'1'}, error) && staged->commit(error)) << error;
  EXPECT_EQ(readWholeFile(longest), Bytes{'1'});

  // Leftovers of killed writers, old and fresh, beside files that only look alike.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // One of each form the sweep knows: ".fy-" and six characters, a dotted name ending in six
  // characters, and a claim file.
  const char* stale[] = {".fy-Ab12Cd", ".face.jpg.xY9zQ1", ".2026-01-01_10_00_00.dat.claim"};
  // The first has the right form but is new. The others are old but have the wrong form: eight
  // characters after ".fy-", no leading dot, a hyphen among the last six, or no ending at all.
  const char* kept[] = {".fy-fresh1", ".fy-toolong1", "face.jpg", ".face.jpg.no-six", ".hidden"};
  for (const char* name : stale) {
    ASSERT_TRUE(writeFileAtomic(dir / name, Bytes{'x'}));
    fs::last_write_time(dir / name, old);
  }
  for (const char* name : kept) {
    ASSERT_TRUE(writeFileAtomic(dir / name, Bytes{'x'}));
    // Leaving one file its present time means age alone protects it, while form alone protects the
    // rest.
    if (std::string(name) != ".fy-fresh1") fs::last_write_time(dir / name, old);
  }
  // The name fits the ".fy-" form with six letters and the age fits too, so it is spared only for
  // being a folder.
  fs::create_directory(dir / ".fy-folder");
  fs::last_write_time(dir / ".fy-folder", old);
  EXPECT_EQ(sweepStaleStaging(dir, std::chrono::minutes(10)), 3);
  for (const char* name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / ".fy-folder"));
}

TEST(RegularFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  const fs::path dir = scratch("regular");
  ASSERT_TRUE(writeFileAtomic(dir / "photo.jpg", Bytes(100, 7)));
  // Opening a FIFO for reading normally waits for a writer. None exists here, so a reader that
  // opened it plainly would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.jpg");
  // A link to a regular file is followed and read, unlike a link offered as the temporary root.
  fs::create_symlink(dir / "photo.jpg", dir / "link.jpg");
  struct Case {
    const char* name;
    // The limit is inclusive: the 100-byte photo is read with a limit of 100 and refused with 99.
    std::size_t limit;
    const char* reason;  // none: read
  };
  const Case cases[] = {
      {"photo.jpg", 100, nullptr},
      {"link.jpg", 100, nullptr},
      {"photo.jpg", 99, "is larger than 99 bytes"},
      {"fifo.jpg", 100, "is not a regular file (a FIFO, device or socket)"},
      {"folder.jpg", 100, "is a folder"},
      {"missing.jpg", 100, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    auto bytes = readRegularFile(dir / c.name, c.limit, reason);
    if (c.reason) {
      EXPECT_FALSE(bytes);
      EXPECT_EQ(reason, c.reason);
    } else {
      ASSERT_TRUE(bytes) << reason;
      EXPECT_EQ(bytes->size(), 100u);
    }
  }
  // The archive and point readers go the same way: a FIFO is no record.
  EXPECT_FALSE(KeyedUnarchiver::fromFile(dir / "fifo.jpg"));
}

// Builds JSON with the given number of objects inside one another: nested(2) is {"a":{"a":1}}.
std::string nested(int depth, const std::string& inner = "1") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "}";
  return text;
}

// Checks the bracket scan and the bounded parser against the same cases, because the two must
// agree on what is too deep.
TEST(JsonDepthTest, DeepNestingIsDamageNotACrash) {
  struct Case {
    const char* what;
    std::string text;
    bool within;
  };
  const Case cases[] = {
      {"at the bound", nested(kMaxJsonDepth), true},
      {"one deeper", nested(kMaxJsonDepth + 1), false},
      {"arrays", std::string(65, '[') + std::string(65, ']'), false},
      {"brackets in strings", "{\"k\":\"" + std::string(500, '[') + "\"}", true},
      {"escaped quote in a string", "{\"k\":\"\\\"[[[[\",\"n\":" + nested(3) + "}", true},
      {"siblings are not depth", "[" + [] {
         // A thousand small arrays side by side: the depth falls back to 1 after each and peaks at
         // 2, although 1001 brackets are opened.
         std::string s;
         for (int i = 0; i < 1000; ++i) s += (i ? ",[1]" : "[1]");
         return s;
       }() + "]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonNestingWithin(c.text), c.within) << c.what;
    // A discarded value is how the JSON library reports a failed parse without throwing, so a text
    // that is too deep looks like any malformed one.
    EXPECT_EQ(parseJsonBounded<nlohmann::ordered_json>(c.text).is_discarded(), !c.within) << c.what;
  }
  // The parser ends the text at a NUL byte: brackets after it count for neither.
  std::string afterNul = "{\"photo.jpg\":\"face\"}";
  // Appended as a single char, because a NUL inside a string literal would end the text there.
  afterNul += '\0';
  afterNul += std::string(100, '[');
  EXPECT_TRUE(jsonNestingWithin(afterNul));
  EXPECT_TRUE(parseJsonBounded<nlohmann::ordered_json>(afterNul).is_object());
  // A project record of 100,000 nested objects is refused like any damaged one.
  const std::string archive = "{\"$archive\":\"fyrnel\",\"$version\":1,\"$top\":{\"$class\":\"Project\",\"photo\":[" +
                              nested(100000) + "]}}";
  EXPECT_FALSE(KeyedUnarchiver::fromText(archive));
}

}  // namespace
}  // namespace fyrnel
