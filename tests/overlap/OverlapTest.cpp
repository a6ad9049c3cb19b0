// Jobs run two at a time, as scripts (xargs -P, make -j) and users (the
// application open while a script renders) run them: in one sandbox, so both
// share the documents folder and the temporary folder. Every movie must match
// the same job run alone, every project must hold exactly its own faces, and
// every exit status must be right.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "CliSupport.h"
#include "OverlapSupport.h"
#include "platform/ChildProcess.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using test::CliRun;
using test::CliSandbox;

constexpr double kSameMovieDb = 45.0;

struct Job {
  std::string name;               // the movie is out()/<name>.mp4
  std::vector<std::string> args;  // make's options and photos, without -o
};

class OverlapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    box_ = new CliSandbox(fs::path(std::getenv("FYRNEL_HOME")) / "overlap");
    song_ = box_->in() / "song.m4a";
    ASSERT_TRUE(runProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=20", "-c:a",
                            "aac", song_.string()})
                    .succeeded());
  }
  static void TearDownTestSuite() {
    delete box_;
    box_ = nullptr;
  }

  static std::vector<std::string> makeArgs(const Job& job, const fs::path& movie, bool saveProject) {
    std::vector<std::string> args = {"make", "--quiet", "--mode", "headshot", "--keep", "0.3", "--transform", "0.3",
                                     "-o", movie.string()};
    if (saveProject) args.push_back("--save-project");
    args.insert(args.end(), job.args.begin(), job.args.end());
    return args;
  }

  // The job alone: the movie the pair must give and, when it saves a
  // project, that project rendered.
  struct Alone {
    fs::path movie;
    fs::path project;
  };
  static Alone alone(const Job& job, bool saveProject) {
    Alone result{box_->out() / (job.name + "-alone.mp4"), {}};
    const auto before = test::projectNames(box_->documents());
    CliRun r = box_->run(makeArgs(job, result.movie, saveProject));
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& name : test::projectNames(box_->documents())) {
      if (std::find(before.begin(), before.end(), name) != before.end()) continue;
      result.project = box_->out() / (job.name + "-alone-project.mp4");
      CliRun render = box_->run({"project", "render", name, "--quiet", "-o", result.project.string()});
      EXPECT_EQ(render.status, 0) << render.output;
    }
    return result;
  }

  static CliSandbox* box_;
  static fs::path song_;
};

CliSandbox* OverlapTest::box_ = nullptr;
fs::path OverlapTest::song_;

TEST_F(OverlapTest, JobsRunTogetherGiveWhatEachGivesAlone) {
  auto photos = [](std::size_t first, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = std::move(extra);
    for (const std::string& p : test::londonPhotos(first, 3)) args.push_back(p);
    return args;
  };
  enum class Other { Make, MakeSavingProjects, Application };
  struct Pair {
    const char* what;
    Job first;
    Job second;  // unused for the application
    Other other;
  };
  const Pair pairs[] = {
      {"two makes with music",
       {"music-a", photos(0, {"--music", "A06_Morning Snowflake"})},
       {"music-b", photos(3, {"--music", song_.string()})},
       Other::Make},
      {"two makes saving projects into one documents folder",
       {"project-a", photos(6)},
       {"project-b", photos(9, {"--music", song_.string()})},
       Other::MakeSavingProjects},
      {"a make and the application starting",
       {"app-make", photos(12, {"--music", "A02_Landra's Dream"})},
       {},
       Other::Application},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
#ifndef FYRNEL_APP
    if (pair.other == Other::Application) {
      std::cout << "[ SKIPPED  ] " << pair.what << ": the application is not built\n";
      continue;
    }
#endif
    const bool saving = pair.other == Other::MakeSavingProjects;
    const bool twoMakes = pair.other != Other::Application;
    const Alone aloneFirst = alone(pair.first, saving);
    const Alone aloneSecond = twoMakes ? alone(pair.second, saving) : Alone{};
    const fs::path refFirst = aloneFirst.movie, refSecond = aloneSecond.movie;
    const auto projectsBefore = test::projectNames(box_->documents());

    const fs::path movieFirst = box_->out() / (pair.first.name + ".mp4");
    const fs::path movieSecond = box_->out() / (pair.second.name + ".mp4");
    CliRun first{}, second{};
    std::atomic<bool> firstDone{false};
    std::thread a([&] {
      first = box_->run(makeArgs(pair.first, movieFirst, saving));
      firstDone = true;
    });
    std::thread b([&] {
      if (twoMakes) {
        second = box_->run(makeArgs(pair.second, movieSecond, saving));
        return;
      }
#ifdef FYRNEL_APP
      // The application, started again and again while the job runs: each
      // start tidies the temporary folder.
      std::vector<std::string> command = box_->command({}, FYRNEL_APP);
      command.insert(command.end() - 1, "QT_QPA_PLATFORM=offscreen");
      while (!firstDone) {
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
          for (int i = 0; i < 40 && !firstDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          stop = true;
        });
        ProcessOptions options;
        options.cancel = &stop;
        runProcess(command, options);
        stopper.join();
      }
#endif
    });
    a.join();
    b.join();

    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_GT(test::moviePsnr(refFirst, movieFirst), kSameMovieDb);
    EXPECT_EQ(test::probe(movieFirst).frames, test::probe(refFirst).frames);
    if (twoMakes) {
      EXPECT_EQ(second.status, 0) << second.output;
      EXPECT_GT(test::moviePsnr(refSecond, movieSecond), kSameMovieDb);
      EXPECT_EQ(test::probe(movieSecond).frames, test::probe(refSecond).frames);
    }
    if (!saving) continue;

    // Two new projects, each with three faces of its own, each rendering into
    // what the project of one of the jobs alone renders into, and not both the same.
    std::vector<std::string> added;
    for (const std::string& name : test::projectNames(box_->documents())) {
      if (std::find(projectsBefore.begin(), projectsBefore.end(), name) == projectsBefore.end()) added.push_back(name);
    }
    ASSERT_EQ(added.size(), 2u);
    std::set<std::string> allFaces;
    std::set<fs::path> matched;
    for (const std::string& name : added) {
      SCOPED_TRACE(name);
      const auto faces = test::projectFaces(box_->documents() / (name + ".dat"));
      EXPECT_EQ(faces.size(), 3u);
      allFaces.insert(faces.begin(), faces.end());
      const fs::path rendered = box_->out() / ("rendered-" + name + ".mp4");
      CliRun r = box_->run({"project", "render", name, "--quiet", "-o", rendered.string()});
      ASSERT_EQ(r.status, 0) << r.output;
      for (const fs::path& ref : {aloneFirst.project, aloneSecond.project}) {
        if (test::moviePsnr(ref, rendered) > kSameMovieDb) matched.insert(ref);
      }
    }
    EXPECT_EQ(allFaces.size(), 6u) << "faces shared between the projects";
    EXPECT_EQ(matched.size(), 2u) << "a project does not hold its own job's faces";
  }
}

}  // namespace
}  // namespace fyrnel
