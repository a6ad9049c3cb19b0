/*
 * Checks that writeFileAtomic and copyFileAtomic either put the whole new content in place or
 * leave the old file as it was, and that readWholeFile refuses what it cannot return whole. A
 * forgotten temporary file shows as an extra entry in the test's folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Counts files and folders directly in dir, not those further down; a missing dir throws.
int entriesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFileTest, WritesAndReplacesWithoutLeftovers) {
  fs::path dir = paths::tempDir() / "atomic";
  fs::create_directories(dir);
  fs::path file = dir / "data.bin";
  ASSERT_TRUE(writeFileAtomic(file, std::string_view("first version")));
  ASSERT_TRUE(writeFileAtomic(file, std::string_view("second")));
  auto back = readWholeFile(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::string(back->begin(), back->end()), "second");
  EXPECT_EQ(entriesIn(dir), 1);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // A file made by mkstemp has mode 0600 and keeps it through a rename. The check needs a umask
  // that lets the group read, such as 022.
  EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "ordinary permissions, not those of a private temporary file";
}

TEST(AtomicFileTest, FailedWriteLeavesTheOldFile) {
  fs::path dir = paths::tempDir() / "atomic-ro";
  fs::create_directories(dir);
  fs::path file = dir / "keep.txt";
  ASSERT_TRUE(writeFileAtomic(file, std::string_view("precious")));
  EXPECT_FALSE(writeFileAtomic(dir / "missing-folder" / "x.txt", std::string_view("x")));
  EXPECT_FALSE(writeFileAtomic(dir, std::string_view("a folder is not a file")));
  auto back = readWholeFile(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::string(back->begin(), back->end()), "precious");
  // Also shows that the missing folder was not created for the failed write.
  EXPECT_EQ(entriesIn(dir), 1);
}

TEST(AtomicFileTest, ReadRefusesFoldersMissingFilesAndOversizedFiles) {
  fs::path file = paths::tempDir() / "sized.bin";
  ASSERT_TRUE(writeFileAtomic(file, std::string(1000, 'x')));
  // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
  EXPECT_TRUE(readWholeFile(file, 1000).has_value());
  EXPECT_FALSE(readWholeFile(file, 999).has_value());
  EXPECT_FALSE(readWholeFile(paths::tempDir()).has_value());
  EXPECT_FALSE(readWholeFile(paths::tempDir() / "nope").has_value());
  auto empty = paths::tempDir() / "empty.bin";
  ASSERT_TRUE(writeFileAtomic(empty, std::string_view("")));
  auto e = readWholeFile(empty);
  // An empty file is a value with no bytes, distinct from the nullopt of a refusal.
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(e->empty());
}

TEST(AtomicFileTest, CopiesInPiecesAndKeepsTheOldFileOnFailure) {
  fs::path dir = paths::tempDir() / "atomic-copy";
  fs::create_directories(dir);
  // Larger than the copy's piece, and not a multiple of it.
  std::string big(3 * (1 << 20) + 12345, '\0');
  // The bytes repeat every 251, which does not divide 1 << 20, so a piece of that size copied
  // twice or out of order would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
  ASSERT_TRUE(writeFileAtomic(dir / "source.bin", big));
  ASSERT_TRUE(writeFileAtomic(dir / "target.bin", std::string_view("old")));
  struct Case {
    const char* what;
    fs::path from, to;
    bool ok;
    std::string expected;  // the target afterwards
  };
  // The order matters: the first case puts big in the target, and the failing ones after it must
  // leave it there.
  const Case cases[] = {
      {"copy over an older file", dir / "source.bin", dir / "target.bin", true, big},
      {"missing source", dir / "none.bin", dir / "target.bin", false, big},
      {"a folder as the source", dir, dir / "target.bin", false, big},
      {"target folder missing", dir / "source.bin", dir / "no" / "target.bin", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(copyFileAtomic(c.from, c.to), c.ok);
    auto back = readWholeFile(dir / "target.bin");
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::string(back->begin(), back->end()) == (c.ok ? c.expected : big));
    EXPECT_EQ(entriesIn(dir), 2) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace fyrnel
