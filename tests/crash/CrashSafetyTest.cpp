// fyrnel-cli killed with SIGKILL at random moments while it stores faces,
// saves a project and exports the movie, and a writer killed in the middle of
// saving faces, projects and the preferences. After every kill each listed
// project loads with all its faces, every face file is whole, the movie is
// either whole or not there, and the preferences file is one that was written.
//
// The runs are random but repeatable: FYRNEL_CRASH_SEED picks another series.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <cstdlib>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "CliSupport.h"
#include "face/FacePoints.h"
#include "face/PointFile.h"
#include "platform/Image.h"
#include "project/ProjectSummary.h"
#include "project/ProjectStore.h"
#include "support/TestSupport.h"

extern char** environ;

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Ending {
  bool killed = false;  // false: it ended by itself first
  int status = -1;
  double seconds = 0;
};

// Runs the command and sends SIGKILL after `after` unless it ended by then.
Ending runAndKill(const std::vector<std::string>& cmd, std::chrono::milliseconds after) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const auto start = Clock::now();
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Ending e;
  if (rc != 0) return e;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (Clock::now() - start >= after) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      e.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return e;
}

bool isHiddenLeftover(const std::string& name) {
  // What a staged write leaves when killed before its rename: ".fy-XXXXXX"
  // (".<name>.XXXXXX" from earlier versions).
  if (name.size() == 10 && name.rfind(".fy-", 0) == 0) return true;
  return name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.';
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* seed = std::getenv("FYRNEL_CRASH_SEED");
    seed_ = seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20241214u;
    rng_.seed(seed_);
    box_ = std::make_unique<test::CliSandbox>(fs::path(std::getenv("FYRNEL_HOME")) / "crash");
    // This process reads the tool's documents folder as its own.
    ::setenv("FYRNEL_HOME", (box_->dataHome() / "fyrnel").c_str(), 1);
    // Small photos keep every run short.
    int n = 0;
    for (const char* name : {"010_03.jpg", "011_03.jpg"}) {
      Image photo = Image::fromFile(test::dataDir() / "faces/london" / name);
      photos_.push_back((box_->in() / ("p" + std::to_string(++n) + ".jpg")).string());
      writeFileAtomic(photos_.back(), photo.limitSize(360).jpegData(0.9));
    }
    fs::create_directories(box_->preferences().parent_path());
    writeFileAtomic(box_->preferences(),
                    std::string_view(R"({"keeptime": 0.4, "transtime": 0.6, "screenmode": 2, "repeatmode": 0, "facemode": 1})"));
  }

  std::vector<std::string> makeCommand() const {
    std::vector<std::string> args = {"make", "--quiet", "--save-project", "--mode", "face", "--keep", "0.1",
                                     "--transform", "0.2", "--gif", (box_->out() / "m.gif").string(),
                                     "--gif-width", "64", "-o", (box_->out() / "m.mp4").string()};
    args.insert(args.end(), photos_.begin(), photos_.end());
    return box_->command(args);
  }
  std::vector<std::string> renderCommand(const std::string& project) const {
    return box_->command({"project", "render", project, "--quiet", "-o", (box_->out() / "r.mp4").string()});
  }

  // Everything that must hold after any kill. Files already found whole and
  // unchanged since are not read again; `everything` reads them all.
  void checkStore(const std::string& after, bool everything = false) {
    SCOPED_TRACE(after);
    if (everything) checked_.clear();
    const fs::path docs = box_->documents();
    std::error_code ec;
    int faces = 0;
    std::map<std::string, FileKey> present;
    leftovers_ = 0;
    for (const auto& e : fs::directory_iterator(docs, ec)) {
      const std::string name = e.path().filename().string();
      if (isHiddenLeftover(name)) {
        ++leftovers_;  // an unfinished write: never read, never listed
        continue;
      }
      if (e.path().extension() == ".pt") ++faces;
      const FileKey key{e.file_size(ec), e.last_write_time(ec)};
      present[name] = key;
      if (auto it = checked_.find(name); it != checked_.end() && it->second == key) continue;
      checked_[name] = key;
      if (e.path().extension() == ".pt") {
        const std::string stem = e.path().stem().string();
        EXPECT_EQ(fs::file_size(e.path()), kPointFileSize) << name;
        auto points = readPointFile(e.path());
        EXPECT_TRUE(points && landmarksAreFinite(*points)) << name;
        // A point file is written last: its picture and thumbnail are there.
        EXPECT_TRUE(Image::fromFile(docs / (stem + ".jpg"))) << stem << ".jpg";
        EXPECT_TRUE(Image::fromFile(docs / (stem + "_thumb.jpg"))) << stem << "_thumb.jpg";
      } else if (e.path().extension() == ".jpg") {
        EXPECT_TRUE(Image::fromFile(e.path())) << name << " is not a whole picture";
      } else if (e.path().extension() == ".inf") {
        auto archive = KeyedUnarchiver::fromFile(e.path());
        EXPECT_TRUE(archive && ProjectSummary::initWithCoder(*archive)) << name;
      }
    }
    faces_ = faces;
    const ProjectStore store(docs);
    projects_ = store.list();
    // A project once listed stays listed: no later save or kill loses it.
    const std::set<std::string> listed(projects_.begin(), projects_.end());
    for (const auto& [name, files] : seen_) {
      EXPECT_TRUE(listed.count(name)) << "project " << name << ", listed after an earlier run, is lost";
    }
    // Every listed project loads with all its faces. One whose files (its
    // record, summary and faces) are unchanged since it last loaded is not
    // loaded again, except at the end.
    for (const std::string& name : projects_) {
      if (auto it = seen_.find(name); it != seen_.end() && !everything) {
        bool same = true;
        for (const auto& [file, key] : it->second) {
          auto now = present.find(file);
          same = same && now != present.end() && now->second == key;
        }
        if (same) continue;
      }
      std::shared_ptr<Project> project = store.load(name, MorphSettings{});
      ASSERT_TRUE(project) << "project " << name << " does not load";
      EXPECT_FALSE(project->faces.empty()) << name;
      std::map<std::string, FileKey> files;
      auto depend = [&](const std::string& file) {
        if (auto now = present.find(file); now != present.end()) files[file] = now->second;
      };
      for (const char* ext : {".dat", ".js", ".inf"}) depend(name + ext);
      for (const FaceRef& face : project->faces) {
        EXPECT_TRUE(face && face->sourcePicture) << "project " << name << " has a face that does not load";
        if (face && face->galleryName) {
          for (const char* suffix : {".pt", ".jpg", "_thumb.jpg"}) depend(*face->galleryName + suffix);
        }
      }
      seen_[name] = std::move(files);
    }
    // The movie and the GIF are delivered whole or not at all.
    for (const char* movie : {"m.mp4", "r.mp4"}) {
      if (fs::exists(box_->out() / movie)) {
        EXPECT_TRUE(test::probe(box_->out() / movie).ok) << movie;
      }
    }
    if (auto gif = readWholeFile(box_->out() / "m.gif")) {
      ASSERT_GT(gif->size(), 13u);
      EXPECT_EQ(std::string(gif->begin(), gif->begin() + 3), "GIF");
      EXPECT_EQ(gif->back(), 0x3B) << "the GIF ends with its trailer";
    }
  }

  void checkPreferences(const std::string& after) {
    SCOPED_TRACE(after);
    auto bytes = readWholeFile(box_->preferences());
    ASSERT_TRUE(bytes.has_value()) << "the preferences file is gone";
    auto doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    ASSERT_TRUE(!doc.is_discarded() && doc.is_object()) << std::string(bytes->begin(), bytes->end());
    for (const char* key : {"keeptime", "transtime", "screenmode", "repeatmode", "facemode"}) {
      ASSERT_TRUE(doc.contains(key) && doc[key].is_number()) << key;
    }
    // 0.4 as first written, or one of the writer's 0.1 .. 5.0.
    const double keep = doc["keeptime"].get<double>();
    const double tenths = keep * 10.0;
    EXPECT_TRUE(keep > 0.05 && keep < 5.05 && std::abs(tenths - std::round(tenths)) < 1e-4) << keep;
    EXPECT_GE(doc["screenmode"].get<int>(), 0);
    EXPECT_LE(doc["screenmode"].get<int>(), 2);
    EXPECT_GE(doc["facemode"].get<int>(), 0);
    EXPECT_LE(doc["facemode"].get<int>(), 2);
  }

  std::chrono::milliseconds randomDelay(double maxSeconds) {
    std::uniform_real_distribution<double> d(0.0, maxSeconds);
    return std::chrono::milliseconds(static_cast<long>(d(rng_) * 1000.0));
  }

  unsigned seed_ = 0;
  std::mt19937 rng_;
  std::unique_ptr<test::CliSandbox> box_;
  std::vector<std::string> photos_;
  std::vector<std::string> projects_;
  int faces_ = 0;
  int leftovers_ = 0;
  // Size and modification time of the files found whole.
  using FileKey = std::pair<std::uintmax_t, fs::file_time_type>;
  std::map<std::string, FileKey> checked_;
  // Every project listed after any run, with the files it loaded from.
  std::map<std::string, std::map<std::string, FileKey>> seen_;
};

TEST_F(CrashSafetyTest, KilledAtRandomMomentsLosesNothingSaved) {
  std::printf("crash series seed %u (FYRNEL_CRASH_SEED)\n", seed_);
  const auto prefs = readWholeFile(box_->preferences());

  // One whole run of each kind gives the time span the kills are spread
  // over; every later run that ends by itself updates it, so the kills keep
  // landing inside the runs when the machine's load changes.
  Ending make = runAndKill(makeCommand(), std::chrono::minutes(5));
  ASSERT_FALSE(make.killed);
  ASSERT_EQ(make.status, 0) << box_->run({"project", "list"}).output;
  checkStore("a whole make");
  ASSERT_EQ(projects_.size(), 1u);
  const std::string first = projects_.front();
  Ending render = runAndKill(renderCommand(first), std::chrono::minutes(5));
  ASSERT_EQ(render.status, 0);
  double makeSeconds = make.seconds, renderSeconds = render.seconds;

  const auto writer = [&](const char* mode) {
    return box_->command({mode}, FYRNEL_CRASH_WRITER);
  };
  // 14 makes, 8 renders and 20 runs of each writer: 62 runs in all. The
  // writers are cheap and write all the time, so their kills land inside
  // writes; the tool's runs cover the real saving and export.
  constexpr int kMakes = 14, kToolRuns = 22, kRuns = 62;
  std::map<std::string, std::pair<int, int>> killedOf;  // kind: killed, runs
  for (int i = 0; i < kRuns; ++i) {
    std::string kind, what;
    Ending e;
    if (i < kMakes) {
      kind = what = "make";
      e = runAndKill(makeCommand(), randomDelay(makeSeconds * 1.05));
      if (!e.killed && e.status == 0) makeSeconds = e.seconds;
    } else if (i < kToolRuns) {
      std::uniform_int_distribution<std::size_t> pick(0, projects_.size() - 1);
      const std::string project = projects_[pick(rng_)];
      kind = "render";
      what = "render " + project;
      e = runAndKill(renderCommand(project), randomDelay(renderSeconds * 1.05));
      if (!e.killed && e.status == 0) renderSeconds = e.seconds;
    } else {
      kind = what = i % 2 == 0 ? "store writer" : "preferences writer";
      e = runAndKill(writer(i % 2 == 0 ? "store" : "prefs"), randomDelay(2.0));
    }
    ++killedOf[kind].second;
    if (e.killed) ++killedOf[kind].first;
    const std::string after = what + " (run " + std::to_string(i) + ", " +
                              (e.killed ? "killed after " + std::to_string(e.seconds) + " s" : "ended") + ")";
    if (!e.killed && i < kToolRuns) {
      EXPECT_EQ(e.status, 0) << after;
    }
    checkStore(after);
    if (i < kToolRuns) {
      EXPECT_EQ(readWholeFile(box_->preferences()), prefs) << "the command-line tool never writes the preferences";
    } else {
      checkPreferences(after);
    }
    if (HasFatalFailure()) return;
  }
  int prefsLeftovers = 0;
  for (const auto& e : fs::directory_iterator(box_->preferences().parent_path())) {
    if (isHiddenLeftover(e.path().filename().string())) ++prefsLeftovers;
  }
  std::printf("%zu projects and %d faces stored; unfinished temporary files left: %d beside the faces and "
              "projects, %d beside the preferences\n",
              projects_.size(), faces_, leftovers_, prefsLeftovers);
  // The kills landed in every phase: most runs of the tool were cut short,
  // and the writers, which run for a minute, always.
  for (const auto& [kind, counts] : killedOf) {
    std::printf("%s: %d of %d runs killed\n", kind.c_str(), counts.first, counts.second);
    if (kind == "make" || kind == "render") {
      EXPECT_GE(2 * counts.first, counts.second) << kind;
    } else {
      EXPECT_EQ(counts.first, counts.second) << kind;
    }
  }

  checkStore("the last run, every file read again", true);
  // What is left is still the application's work: listed and rendered whole.
  test::CliRun list = box_->run({"project", "list"});
  EXPECT_EQ(list.status, 0) << list.output;
  test::CliRun again = box_->run({"project", "render", first, "--quiet", "-o", (box_->out() / "last.mp4").string()});
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_TRUE(test::probe(box_->out() / "last.mp4").ok);
}

}  // namespace
}  // namespace fyrnel
