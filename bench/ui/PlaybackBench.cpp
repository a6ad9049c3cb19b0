// Plays Sample 1 in the editor (430 x 932 window, offscreen platform) for a
// number of seconds and prints the frames presented per second and the share
// of frames skipped, then the cost of one on-screen frame beside drawing the
// same frame at the output size (the reference, same run).
//
// Usage: fyrnel_bench_ui [seconds]   (default 10)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "EditorBenchWindow.h"
#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "settings/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process (the GL driver's threads included), ms.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
  // Nothing of the user's is touched: a home of its own, the build's resources.
  QTemporaryDir home;
  ::setenv("FYRNEL_HOME", home.path().toUtf8().constData(), 1);
  bench::prepareEditorBenchEnvironment();

  QApplication app(argc, argv);
  bench::EditorBenchWindow window;
  if (!window.ok()) return 1;
  EditorScreen* editor = &window.editor();
  editor->loadsample(0);
  if (editor->document().faces().size() < 2) {
    std::fprintf(stderr, "the sample faces are missing (the build makes them from resources/photos)\n");
    return 1;
  }
  // Let the music render before timing.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);

  MorphPlayerView* view = editor->morphView();
  fyrnel::MorphPlayer& player = view->player();
  const float length = player.duration();
  std::printf("Sample 1: %zu faces, %.1f s, output %d x %d, view %d x %d\n", editor->document().faces().size(),
              static_cast<double>(length), player.outputWidth(), player.outputHeight(), player.viewWidth(),
              player.viewHeight());

  // Playback in real time, the morph looping if it is shorter than the run.
  view->resetStats();
  const auto start = Clock::now();
  editor->play();
  while (msSince(start) < seconds * 1000.0) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!editor->isPlaying()) editor->play();
  }
  editor->pause();
  const double elapsed = msSince(start) / 1000.0;
  const MorphPlayerView::PresentStats s = view->stats();
  const double fps = static_cast<double>(s.painted) / elapsed;
  const double skipped = s.painted + s.skipped > 0 ? 100.0 * s.skipped / static_cast<double>(s.painted + s.skipped) : 0;
  std::printf("playback %.1f s: %lld frames presented, %.1f per second (target 30), %lld skipped (%.1f %%, target <= 5 %%)\n",
              elapsed, static_cast<long long>(s.painted), fps, static_cast<long long>(s.skipped), skipped);
  std::printf("  presents %lld, read-backs %lld (one per painted frame)\n", static_cast<long long>(s.presents),
              static_cast<long long>(s.readbacks));

  // One frame's cost on screen (drawn at the view's size, read back and
  // painted) beside drawing the same frame at the output size and reading it
  // back (capture; the reference, same run). GL work is deferred until the
  // read-back, so each side is timed through its read-back.
  const int frames = 60;
  double screenMs = 0, fullMs = 0, screenCpu = 0, fullCpu = 0;
  for (int i = 0; i < frames; ++i) {
    const int frame = 20 + i;  // the first transform: both faces warped and dissolved
    auto t0 = Clock::now();
    double c0 = cpuMs();
    player.seekFrame(frame);
    view->repaint();
    screenMs += msSince(t0);
    screenCpu += cpuMs() - c0;
    t0 = Clock::now();
    c0 = cpuMs();
    const fyrnel::Image full = player.capture();
    fullMs += msSince(t0);
    fullCpu += cpuMs() - c0;
    if (full.isNull()) {
      std::fprintf(stderr, "capture failed\n");
      return 1;
    }
  }
  screenMs /= frames;
  fullMs /= frames;
  screenCpu /= frames;
  fullCpu /= frames;
  std::printf("per frame, wall: on screen (draw + read-back + paint) %.2f ms, output-size frame (reference) %.2f ms "
              "= %.3f x reference\n",
              screenMs, fullMs, screenMs / fullMs);
  std::printf("per frame, CPU:  on screen %.2f ms, output-size frame (reference) %.2f ms = %.3f x reference\n",
              screenCpu, fullCpu, screenCpu / fullCpu);
  double load[1] = {0};
  getloadavg(load, 1);
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("%ld cores, load average %.1f: on screen at this load at most %.1f frames per second; with the "
              "cores to itself at most %.1f\n",
              cores, load[0], 1000.0 / screenMs, 1000.0 * static_cast<double>(cores) / screenCpu);
  return 0;
}
