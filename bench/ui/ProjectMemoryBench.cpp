// Peak memory of the editor with a project open: the editor (430 x 932
// window, offscreen platform) opens a stored project of the documents folder
// named by FYRNEL_HOME, or Sample 1, shows it, plays it for a second and then
// prints the process's peak RSS (VmHWM) and its RSS now (VmRSS). The face
// landmark model is loaded first, as the application loads it at start. One project
// per run, as the peak is the process's own: bench/cli/memory-bench.sh runs it
// for a 10-face and a 100-face project side by side.
//
// Usage: fyrnel_bench_project_memory PROJECT|--sample [seconds]   (default 1)
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "EditorBenchWindow.h"
#include "detect/LandmarkModel.h"
#include "editor/EditorScreen.h"

namespace {

// A "Name:   N kB" line of /proc/self/status, in kB; -1 when absent.
long statusKb(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(name) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  }
  return -1;
}

void runEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fyrnel_bench_project_memory PROJECT|--sample [seconds]\n");
    return 1;
  }
  const std::string which = argv[1];
  const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
  if (std::getenv("FYRNEL_HOME") == nullptr) {
    std::fprintf(stderr, "FYRNEL_HOME must name the home whose documents hold the project\n");
    return 1;
  }
  bench::prepareEditorBenchEnvironment();

  QApplication app(argc, argv);
  if (fyrnel::landmarkModel() == nullptr) {
    std::fprintf(stderr, "the landmark model does not load: %s\n", fyrnel::landmarkModelProblem().c_str());
    return 1;
  }
  bench::EditorBenchWindow window;
  if (!window.ok()) return 1;
  EditorScreen* editor = &window.editor();
  const long before = statusKb("VmRSS");
  if (which == "--sample") {
    editor->loadsample(0);
  } else {
    editor->openProjectOrBlank(which);
  }
  const std::size_t faces = editor->document().faces().size();
  if (faces < 2) {
    std::fprintf(stderr, "%s: the project did not open (%zu faces)\n", which.c_str(), faces);
    return 1;
  }
  runEvents(500);  // the editor shown, its strip and first frame drawn
  editor->play();
  runEvents(static_cast<int>(seconds * 1000.0));
  editor->pause();
  runEvents(100);
  std::printf("%s: %zu faces, RSS before opening %.0f MB, peak RSS %.0f MB, RSS now %.0f MB\n", which.c_str(), faces,
              before / 1024.0, statusKb("VmHWM") / 1024.0, statusKb("VmRSS") / 1024.0);
  return 0;
}
