// The rules every output obeys, on names that reach a file the run reads or
// an application folder by another way (a link, a second name, "..").
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/OutputTarget.h"
#include "platform/StagedFile.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Builds a small folder tree in which the same input and the same protected folder can be reached
// by several names, then runs checkOutputFile over a table of outputs and compares verdict and
// message. The second half goes past the check: it stages a file, lets something else take the
// final name, and expects commitOutput to refuse and leave the newcomer alone. The table must run
// on the tree as built, since its verdicts depend on which names exist.
TEST(OutputTargetTest, InputsAndApplicationFoldersAreRefusedThroughAnyName) {
  const fs::path dir = fs::path(std::getenv("FYRNEL_HOME")) / "output-target";
  // Leftovers of an earlier run would make link, create_symlink and mkfifo fail, as none of them
  // replaces an existing name.
  fs::remove_all(dir);
  const fs::path docs = dir / "docs", work = dir / "work";
  fs::create_directories(docs);
  fs::create_directories(work);
  ASSERT_TRUE(writeFileAtomic(work / "photo.jpg", std::string_view("photo")));
  ASSERT_TRUE(writeFileAtomic(work / "old.mp4", std::string_view("old")));
  ASSERT_TRUE(writeFileAtomic(docs / "list.json", std::string_view("{}")));
  // A hard link has no target to resolve: both names are equal entries for one inode, so comparing
  // resolved paths would not match them.
  ASSERT_EQ(::link((work / "photo.jpg").c_str(), (work / "second.jpg").c_str()), 0);
  fs::create_symlink(work / "photo.jpg", work / "link.jpg");
  fs::create_symlink(docs, work / "docs-link");
  // The target is never created, so a test that follows the link finds nothing there; the table
  // expects Write for it even under Refuse.
  fs::create_symlink(work / "nowhere", work / "dangling.mp4");
  ASSERT_EQ(::mkfifo((work / "fifo.mp4").c_str(), 0600), 0);
  OutputRules rules;
  rules.reads = {work / "photo.jpg"};
  rules.places = {docs};

  using V = OutputCheck::Verdict;
  struct Case {
    fs::path output;
    ExistingOutput existing;
    V verdict;
    const char* says;
  };
  // Rows for inputs and protected folders use Replace, so their refusal cannot come from the rule
  // on existing files.
  const Case cases[] = {
      {work / "new.mp4", ExistingOutput::Refuse, V::Write, ""},
      {work / "old.mp4", ExistingOutput::Replace, V::Write, ""},
      {work / "old.mp4", ExistingOutput::Refuse, V::Refuse, "exists already; not overwritten (-n)"},
      {work / "old.mp4", ExistingOutput::Keep, V::Keep, "exists already; kept (-y replaces it)"},
      {work / "photo.jpg", ExistingOutput::Replace, V::Refuse, "is one of the inputs"},
      {work / "second.jpg", ExistingOutput::Replace, V::Refuse, "is one of the inputs"},
      {work / "link.jpg", ExistingOutput::Replace, V::Refuse, "is one of the inputs"},
      {work / ".." / "work" / "photo.jpg", ExistingOutput::Replace, V::Refuse, "is one of the inputs"},
      {docs / "list.json", ExistingOutput::Replace, V::Refuse, "which belongs to Fyrnel"},
      {docs / "new.gif", ExistingOutput::Replace, V::Refuse, "which belongs to Fyrnel"},
      {work / "docs-link" / "new.gif", ExistingOutput::Replace, V::Refuse, "which belongs to Fyrnel"},
      {work / "fifo.mp4", ExistingOutput::Replace, V::Refuse, "is a FIFO, not a file"},
      {work, ExistingOutput::Replace, V::Refuse, "is a folder"},
      {work / "dangling.mp4", ExistingOutput::Refuse, V::Write, ""},
      {dir / "missing" / "x.mp4", ExistingOutput::Replace, V::Refuse, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string() + " rule " + std::to_string(static_cast<int>(c.existing)));
    rules.existing = c.existing;
    const OutputCheck check = checkOutputFile(c.output, rules);
    EXPECT_EQ(check.verdict, c.verdict) << check.message;
    // An empty text is found at position 0 of any string, so the Write rows test the verdict
    // alone.
    EXPECT_NE(check.message.find(c.says), std::string::npos) << check.message;
  }
  // The checks leave nothing behind in the folders they tried.
  for (const auto& e : fs::directory_iterator(work)) {
    // rfind from position 0 can match only at the start, so 0 means the name begins with the
    // prefix.
    EXPECT_NE(e.path().filename().string().rfind(kStagingPrefix, 0), 0u) << e.path();
  }

  // A FIFO that takes the name after the check is not renamed over either.
  std::string error;
  auto staged = StagedFile::create(work / "late.mp4", error);
  ASSERT_TRUE(staged) << error;
  // The name must be taken after staging and before the commit, so that commitOutput itself has to
  // notice it.
  ASSERT_EQ(::mkfifo((work / "late.mp4").c_str(), 0600), 0);
  EXPECT_FALSE(commitOutput(*staged, ExistingOutput::Replace, error));
  EXPECT_NE(error.find("it was not replaced"), std::string::npos) << error;
  struct stat st {};
  // lstat reads the type without opening the FIFO; opening one to read would wait for a writer.
  ASSERT_EQ(::lstat((work / "late.mp4").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // With -n a file made meanwhile is kept.
  auto second = StagedFile::create(work / "raced.mp4", error);
  ASSERT_TRUE(second && second->write(Bytes{'n'}, error)) << error;
  ASSERT_TRUE(writeFileAtomic(work / "raced.mp4", std::string_view("theirs")));
  EXPECT_FALSE(commitOutput(*second, ExistingOutput::Refuse, error));
  // The staged content is "n", so "theirs" shows whose file survived.
  EXPECT_EQ(readWholeFile(work / "raced.mp4"), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
}

}  // namespace
}  // namespace fyrnel
