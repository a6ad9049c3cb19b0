// The command line's manners: short usage errors, one exit status per kind
// of failure (signals included), -q and -v anywhere, @- lists, JSON on
// failure, a warning for an option without effect, natural folder order.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliSupport.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {
namespace fs = std::filesystem;

// Returns a string rather than a path, because the argument lists below are vectors of
// std::string.
std::string london(const char* name) { return (dataDir() / "faces/london" / name).string(); }

// Standard output and error of a shell command line, and its exit status.
std::pair<int, std::string> shell(const std::string& line) {
  // popen's "r" pipe carries what the line writes to standard output. Standard error goes wherever
  // the line itself sends it, and the callers here send it to /dev/null, so `out` can be searched
  // or parsed as it stands.
  std::string out;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return {-1, out};
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  const int status = ::pclose(pipe);
  // -1 stands for a shell that did not start or did not exit normally. A real exit status lies in
  // 0 to 255, so the two cannot be confused.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Single quotes keep spaces, parentheses and $ from the shell. The string must not hold a single
// quote itself, as that would end the quoting early; the track name with an apostrophe further
// down goes to cli() as a list element instead.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Gives each test an empty folder. The process id in its name keeps test processes running side by
// side out of each other's files.
class CliHabits : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = paths::tempDir() / ("habits-" + std::to_string(::getpid()));
    // Process ids come round again, so a run that was killed before its TearDown may have left a
    // folder of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failure instead of throwing, so cleaning up cannot
    // fail a test that passed.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(CliHabits, UsageErrorsAreOneLineAndPointToTheHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string error, hint;
  };
  // The expected errors may be just the start of a message: "--size must be" leaves the list of
  // sizes free to change.
  const Case cases[] = {
      {{"make", "--bogus", london("001_03.jpg")}, "unknown option --bogus", "Try 'fyrnel-cli make --help'."},
      {{"make"}, "make needs photos", "Try 'fyrnel-cli make --help'."},
      {{"make", "--size", "123", london("001_03.jpg")}, "--size must be", "Try 'fyrnel-cli make --help'."},
      {{"sample", "3"}, "sample takes 1 or 2", "Try 'fyrnel-cli sample --help'."},
      {{"detect"}, "detect needs at least one photo", "Try 'fyrnel-cli detect --help'."},
      {{"project"}, "project needs 'list' or 'render NAME'", "Try 'fyrnel-cli project --help'."},
      {{"average", london("001_03.jpg")}, "average needs -o FILE", "Try 'fyrnel-cli average --help'."},
      {{"frobnicate"}, "unknown command 'frobnicate'", "Try 'fyrnel-cli --help'."},
      {{}, "no command given", "Try 'fyrnel-cli --help'."},
  };
  for (const Case& c : cases) {
    CliRun r = cli(c.args);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.says("fyrnel-cli: " + c.error)) << r.output;
    EXPECT_TRUE(r.says("\n" + c.hint + "\n")) << r.output;
    // Exactly two line ends: one for the error, one for the hint. Printing the whole help, or a
    // stray log line, would raise the count.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << r.output;
  }
  // The help itself goes to standard output, whole.
  auto [status, help] = shell(quoted(FYRNEL_CLI) + " make --help 2>/dev/null");
  // Standard error was thrown away, so the options looked for below can only have come through
  // standard output.
  EXPECT_EQ(status, 0);
  for (const char* option : {"--output FILE", "--music FILE|TRACK", "--order ORDER", "--json", "-q, --quiet",
                             "-v, --verbose"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

TEST_F(CliHabits, QuietPrintsOnlyErrorsAndVerboseGoesBeforeOrAfterTheCommand) {
  const std::string movie = (dir_ / "q.mp4").string();
  // Short times and a small size keep this cheap, since the job is rendered four times: two
  // spellings of the flag, each in two places.
  const std::vector<std::string> job = {"--keep", "0.2", "--transform", "0.2", "--size", "480", "-o", movie,
                                        london("001_03.jpg"), london("002_03.jpg")};
  for (const char* quiet : {"-q", "--quiet"}) {
    std::vector<std::string> before = {quiet, "make"}, after = {"make", quiet};
    for (auto args : {before, after}) {
      args.insert(args.end(), job.begin(), job.end());
      // Without this, the movie of the run before would satisfy the exists check below.
      fs::remove(movie);
      CliRun r = cli(args);
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output, "") << "a quiet run that succeeds says nothing";
      EXPECT_TRUE(fs::exists(movie));
    }
  }
  // Errors still show.
  CliRun failed = cli({"make", "-q", "-o", movie, london("001_03.jpg"), (dir_ / "none.jpg").string()});
  // One usable photo is left here, and a movie needs two faces. A missing photo beside enough good
  // ones does not fail the run; see MakeReportsWhatItWroteAsJson.
  EXPECT_EQ(failed.status, 2);
  EXPECT_TRUE(failed.says("none.jpg: no such file")) << failed.output;
  for (const char* verbose : {"-v", "--verbose"}) {
    for (bool first : {true, false}) {
      // `first` puts the flag before the command word, otherwise after it; both places must work.
      std::vector<std::string> args = first ? std::vector<std::string>{verbose, "detect"}
                                            : std::vector<std::string>{"detect", verbose};
      args.push_back(london("003_03.jpg"));
      CliRun r = cli(args);
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_TRUE(r.says("model_location = ")) << verbose << (first ? " before" : " after") << ": " << r.output;
    }
  }
}

TEST_F(CliHabits, ExitStatusesByKindOfFailure) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // 1 is a command line that is wrong in itself, 2 is input that cannot be used, 3 is output that
  // cannot be written. The first two cases have a single photo, too few for a movie, and still
  // expect 1: the command line is judged before the photos. The last has two photos, so that
  // nothing but the folder can fail; folders cannot be made in /proc, even by root.
  const Case cases[] = {
      {{"make", "-o", (dir_ / "x.xyz").string(), london("001_03.jpg")}, 1},     // a name of no format
      {{"make", "--size", "123", london("001_03.jpg")}, 1},                     // a bad value
      {{"make", "-o", (dir_ / "m.mp4").string(), (dir_ / "none.jpg").string(), london("001_03.jpg")}, 2},
      {{"make", "--music", (dir_ / "none.mp3").string(), london("001_03.jpg")}, 2},
      {{"make", "-o", "/proc/no/such/folder/x.mp4", london("001_03.jpg"), london("002_03.jpg")}, 3},
  };
  for (const Case& c : cases) {
    CliRun r = cli(c.args);
    // The message reads args[1] and args[2], so a new case needs at least three arguments.
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.args[2] << ": " << r.output;
  }
}

TEST_F(CliHabits, ASignalStopsTheRunWithItsOwnStatusAndLeavesNothing) {
  for (int signal : {SIGINT, SIGTERM}) {
    const fs::path movie = dir_ / ("long-" + std::to_string(signal) + ".mp4");
    // Forks and runs the tool directly, with no shell between, so that the signal reaches the tool
    // and waitpid gives the tool's own status. After fork the child must end in execl or _exit;
    // returning would run the rest of the tests a second time.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      // Five minutes of movie at full size: far longer than the wait below on
      // any machine, so the signal always comes during the work.
      ::execl(FYRNEL_CLI, FYRNEL_CLI, "make", "-q", "--keep", "60", "--transform", "1", "--size", "1080", "-o",
              movie.c_str(), london("004_03.jpg").c_str(), london("005_03.jpg").c_str(), london("001_03.jpg").c_str(),
              london("002_03.jpg").c_str(), london("003_03.jpg").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Long enough to be past start-up. A signal that came before the tool handles signals would
    // end it the default way and fail the WIFEXITED check.
    std::this_thread::sleep_for(std::chrono::seconds(4));  // into the render
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of stopping";
    // The shell's convention: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. A failed
    // execl gives 127 and is caught here too.
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_FALSE(fs::exists(movie));
  }
}

TEST_F(CliHabits, AListOnStandardInputAndNaturalFolderOrder) {
  // A folder's photos in natural order: numbers compare as numbers.
  const fs::path folder = dir_ / "series";
  fs::create_directories(folder);
  const std::vector<std::string> names = {"photo (10).jpg", "photo (2).jpg", "photo (1).jpg", "img010.jpg",
                                          "img9.jpg", "photo.jpg"};
  // The same picture under six names, because nothing but the names matters for the order.
  for (const std::string& n : names) fs::copy_file(london("006_03.jpg"), folder / n);
  CliRun r = cli({"detect", "--json", "-q", folder.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  auto doc = nlohmann::json::parse(r.output);
  std::vector<std::string> order;
  for (const auto& entry : doc) order.push_back(fs::path(entry["photo"].get<std::string>()).filename().string());
  // img9 comes before img010 because 9 < 10, and (2) before (10) likewise. "photo.jpg" is last
  // because a space sorts before a full stop.
  EXPECT_EQ(order, (std::vector<std::string>{"img9.jpg", "img010.jpg", "photo (1).jpg", "photo (2).jpg",
                                             "photo (10).jpg", "photo.jpg"}));

  // @- reads the list from standard input, paths relative to the current folder.
  auto [status, out] = shell("cd " + quoted(folder.string()) + " && printf '# two\\nphoto (2).jpg\\n\\n" +
                             london("007_03.jpg") + "\\n' | " + quoted(FYRNEL_CLI) + " detect --json -q @- 2>/dev/null");
  ASSERT_EQ(status, 0) << out;
  auto listed = nlohmann::json::parse(out);
  // Four lines went in: a comment, a name with a space, an empty line and an absolute path. Two
  // are photos.
  ASSERT_EQ(listed.size(), 2u);
  // The name comes back as it was written in the list, not made absolute.
  EXPECT_EQ(listed[0]["photo"], "photo (2).jpg");
  EXPECT_EQ(listed[1]["photo"], london("007_03.jpg"));
  EXPECT_EQ(listed[0]["faces"], 1);
}

TEST_F(CliHabits, JsonOnFailureAndAWarningForAnOptionWithoutEffect) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"make", "--json", "--size", "123", london("001_03.jpg")}, 1, "--size must be"},
      {{"make", "--json", "-o", (dir_ / "m.mp4").string(), london("001_03.jpg")}, 2, "at least two faces"},
      {{"project", "list", "--json", "--bogus"}, 1, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    // Run through the shell so that standard error can be dropped: what is left on standard output
    // must be the JSON document alone.
    auto line = quoted(FYRNEL_CLI);
    for (const std::string& a : c.args) line += " " + quoted(a);
    auto [status, out] = shell(line + " 2>/dev/null");
    EXPECT_EQ(status, c.status) << out;
    // With exceptions off, bad JSON gives a discarded value, which is no object, so the assertion
    // fails and shows the output.
    auto doc = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << out;
    EXPECT_NE(doc["error"].get<std::string>().find(c.error), std::string::npos) << out;
    EXPECT_EQ(doc["status"], c.status);
  }
  // Music cannot go into PNG frames: said, and the frames are still made.
  CliRun frames = cli({"make", "--keep", "0.1", "--transform", "0.1", "--size", "480", "--no-loop", "--music",
                       "A02_Landra's Dream", "-o", (dir_ / "frames/%05d.png").string(), london("001_03.jpg"),
                       london("002_03.jpg")});
  // An option without effect is no error, so the status stays 0.
  EXPECT_EQ(frames.status, 0) << frames.output;
  EXPECT_TRUE(frames.says("warning: --music has no effect on PNG frames")) << frames.output;
  EXPECT_TRUE(fs::exists(dir_ / "frames/00001.png"));
}

}  // namespace
}  // namespace fyrnel::test
