// Jobs whose documents, temporary or output folder is full (a small tmpfs
// mounted on it for the test, when running as root): the run fails with a
// message naming the full folder, and every file that was there before is
// still there, unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "CliSupport.h"
#include "OverlapSupport.h"
#include "platform/AtomicFile.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using test::CliRun;
using test::CliSandbox;

void fill(const fs::path& file, std::size_t bytes) { ASSERT_TRUE(writeFileAtomic(file, Bytes(bytes, 0x5a))); }

TEST(DiskFullTest, AFullFolderIsNamedAndNothingThereIsLost) {
  CliSandbox box(fs::path(std::getenv("FYRNEL_HOME")) / "diskfull");
  const std::vector<std::string> photos = test::londonPhotos(15, 3);
  struct Case {
    const char* what;
    fs::path folder;   // mounted small
    const char* size;
    std::function<void()> before;  // what is in it already
    std::vector<std::string> args;
  };
  const fs::path docs = box.documents(), tmp = box.tmp(), out = box.out() / "full", gifs = box.out() / "gifs";
  const Case cases[] = {
      {"the documents folder, while a project is saved",
       docs, "1m",
       [&] {
         fill(docs / "2025-01-01_10_00_00.dat", 2000);
         fill(docs / "2025-01-01_10_00_00.jpg", 30000);
         fill(docs / "filler", 700 * 1024);  // what is left holds a face or two, not three faces and the cover
       },
       {"--save-project", "-o", (box.out() / "project.mp4").string()}},
      {"the temporary folder, while the movie is rendered",
       tmp, "256k",
       [&] { fill(box.out() / "rendered.mp4", 1000); },
       {"-o", (box.out() / "rendered.mp4").string()}},
      {"the output folder, while the movie and the GIF are put in place",
       out, "256k",
       [&] {
         fill(out / "keep.mp4", 100 * 1024);
         fill(out / "keep.gif", 50 * 1024);
       },
       {"--gif", (out / "keep.gif").string(), "-o", (out / "keep.mp4").string()}},
      // The movie is made and could be placed; the GIF cannot: no new movie either.
      {"the GIF's folder, while the movie and the GIF are put in place",
       gifs, "64k",
       [&] { fill(gifs / "old.gif", 1000); },
       {"--gif", (gifs / "new.gif").string(), "-o", (box.out() / "new.mp4").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SmallDisk disk(c.folder, c.size);
    if (!disk.mounted()) {
      std::cout << "[ SKIPPED  ] " << c.what << ": " << disk.why() << "\n";
      continue;
    }
    c.before();
    const auto docsBefore = test::listing(docs), outBefore = test::listing(box.out());
    std::vector<std::string> args = {"make", "--quiet", "--mode", "headshot", "--keep", "0.5", "--transform", "0.5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), photos.begin(), photos.end());
    CliRun r = box.run(args);
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_TRUE(r.says(c.folder.string())) << r.output;
    EXPECT_TRUE(r.says("is full")) << r.output;
    EXPECT_FALSE(r.says("Saved as project")) << r.output;
    EXPECT_FALSE(r.says("Wrote")) << r.output;
    EXPECT_TRUE(r.says("nothing was written")) << r.output;
    EXPECT_EQ(test::listing(docs), docsBefore);
    EXPECT_EQ(test::listing(box.out()), outBefore);
  }
}

}  // namespace
}  // namespace fyrnel
