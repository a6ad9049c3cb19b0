// fyrnel-cli make --save-project interrupted (SIGINT, SIGTERM) at moments
// spread over the run: a run that says "interrupted; nothing was written"
// left no project, no face and no output; one that ran to its
// end kept all of them. Through --verbose, the run says the movie job did the
// work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "CliSupport.h"
#include "support/TestSupport.h"

extern char** environ;

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

struct Ended {
  int status = -1;
  std::string output;  // standard error
};

// Runs the command with its standard error in `log`, sending `sig` after `after`.
Ended runAndSignal(const std::vector<std::string>& cmd, const fs::path& log, int sig, std::chrono::milliseconds after) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Ended e;
  if (rc != 0) return e;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool sent = false;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (!sent && std::chrono::steady_clock::now() - start >= after) {
      ::kill(pid, sig);
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  e.output = text.str();
  return e;
}

std::size_t filesBelow(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    n += it->is_regular_file(ec) ? 1 : 0;
  }
  return n;
}

TEST(CliInterruptTest, AnInterruptedSaveProjectRunKeepsNothingAndAFinishedOneKeepsAll) {
  test::CliSandbox box(fs::path(std::getenv("FYRNEL_HOME")) / "interrupt");
  std::vector<std::string> photos;
  for (const char* name : {"001_03.jpg", "002_03.jpg", "003_03.jpg"}) {
    photos.push_back((test::dataDir() / "faces/london" / name).string());
  }
  const fs::path movie = box.out() / "m.mp4", gif = box.out() / "m.gif";
  fs::create_directories(box.out());
  std::vector<std::string> args = {"make", "--verbose", "--save-project", "--mode", "face", "--keep", "0.3",
                                   "--transform", "0.6", "--gif", gif.string(), "-o", movie.string()};
  args.insert(args.end(), photos.begin(), photos.end());
  const std::vector<std::string> cmd = box.command(args);

  // The whole run first: it says the movie job made it, and keeps everything.
  const auto start = std::chrono::steady_clock::now();
  Ended whole = runAndSignal(cmd, box.root() / "log", 0, std::chrono::hours(1));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(whole.status, 0) << whole.output;
  EXPECT_NE(whole.output.find("movie job done"), std::string::npos) << whole.output;
  EXPECT_NE(whole.output.find("Saved as project"), std::string::npos) << whole.output;
  ASSERT_TRUE(fs::exists(movie) && fs::exists(gif));
  const std::size_t savedFiles = filesBelow(box.documents());
  ASSERT_GT(savedFiles, 0u);
  fs::remove_all(box.documents());
  fs::remove(movie);
  fs::remove(gif);

  int interrupted = 0, finished = 0, said = 0;
  // Moments from the start to just past the end of a whole run.
  for (double at : {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9, 0.95, 0.98, 1.02}) {
    const int ms = static_cast<int>(at * seconds * 1000);
    for (int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::to_string(ms) + " ms, signal " + std::to_string(sig));
      Ended e = runAndSignal(cmd, box.root() / "log", sig, std::chrono::milliseconds(ms));
      if (e.status == 0) {
        ++finished;
        EXPECT_TRUE(fs::exists(movie) && fs::exists(gif));
        EXPECT_EQ(filesBelow(box.documents()), savedFiles);
      } else {
        ++interrupted;
        // The signal's status, as a shell gives it; once the tool watches for
        // signals (after its start-up, before any work) the run says so.
        EXPECT_EQ(e.status, 128 + sig) << e.output;
        said += e.output.find("interrupted; nothing was written") != std::string::npos;
        EXPECT_FALSE(fs::exists(movie));
        EXPECT_FALSE(fs::exists(gif));
        EXPECT_EQ(filesBelow(box.documents()), 0u) << "a project or face was kept";
        EXPECT_EQ(e.output.find("Saved as project"), std::string::npos);
      }
      std::error_code ec;
      fs::remove_all(box.documents(), ec);
      fs::remove(movie, ec);
      fs::remove(gif, ec);
    }
  }
  EXPECT_GT(interrupted, 0);
  EXPECT_GT(said, 0) << "no run stopped after the tool began to watch for signals";
  std::cout << "[          ] " << interrupted << " runs interrupted, " << finished << " finished\n";
}

}  // namespace
}  // namespace fyrnel
