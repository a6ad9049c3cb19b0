// Launch to first painted window: starts the application (with
// FYRNEL_STARTUP_PROBE set, in a fresh documents folder) and waits for the
// "first-paint" line it prints once its window has been painted; beside it,
// the reference measured in the same run: this program started as a bare Qt
// Widgets window of the same size, which prints the same line. Runs
// alternate between the two; the medians, their ratio and the machine's load
// average before and after are printed.
//
// Usage: fyrnel_bench_startup [runs] [application]   (default 5, the built fyrnel)
// Without a display the offscreen platform is used.
#include <QApplication>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/StartupProbe.h"

extern char** environ;

namespace {

double monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The reference: a bare window of the application's size.
int referenceWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(430, 932);
  window.show();
  shell::watchFirstPaint(&window);
  return QApplication::exec();
}

// Starts `argv` and returns the seconds from just before the start to its
// first-paint time; none when it printed none within 60 s or failed.
std::optional<double> launchToFirstPaint(const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const double start = monotonicNow();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
    return std::nullopt;
  }
  std::string text;
  std::optional<double> painted;
  while (!painted && monotonicNow() - start < 60.0) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    const std::size_t at = text.find("first-paint ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      painted = std::strtod(text.c_str() + at + 12, nullptr) - start;
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  return painted;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--reference-window") == 0) return referenceWindow(argc, argv);

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string app = argc > 2 ? argv[2] : FYRNEL_APP_PATH;
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();

  // A documents folder of the run's own; the resources of the build.
  char home[] = "/tmp/fyrnel-startup-bench.XXXXXX";
  if (mkdtemp(home) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("FYRNEL_HOME", home, 1);
  if (std::getenv("FYRNEL_RESOURCES") == nullptr) setenv("FYRNEL_RESOURCES", FYRNEL_BUILD_RESOURCES, 1);
  setenv("FYRNEL_STARTUP_PROBE", "1", 1);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::printf("platform: %s; load average before: %s\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "(display)", loadAverage().c_str());
  // One launch of each first, not counted: the first start reads the
  // libraries and the model from disk and creates the documents folder.
  launchToFirstPaint({app});
  launchToFirstPaint({self, "--reference-window"});

  std::vector<double> ours, reference;
  for (int i = 0; i < runs; ++i) {
    const auto a = launchToFirstPaint({app});
    const auto r = launchToFirstPaint({self, "--reference-window"});
    if (!a || !r) {
      std::fprintf(stderr, "run %d: no first-paint line from %s\n", i + 1, !a ? app.c_str() : "the reference");
      std::filesystem::remove_all(home);
      return 1;
    }
    ours.push_back(*a);
    reference.push_back(*r);
    std::printf("run %d: fyrnel %.0f ms, bare Qt window %.0f ms\n", i + 1, *a * 1000, *r * 1000);
  }
  const double m = median(ours), mr = median(reference);
  std::printf("launch to first painted window, median of %d: fyrnel %.0f ms, bare Qt window %.0f ms (%.2fx)\n",
              runs, m * 1000, mr * 1000, m / mr);
  std::printf("load average after: %s\n", loadAverage().c_str());
  std::filesystem::remove_all(home);
  return 0;
}
