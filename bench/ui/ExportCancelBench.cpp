// How fast Cancel ends a movie export in the editor: Sample 1 saved through
// "Save movie…" (the file dialog answered at once), Escape pressed on the
// progress overlay once rendering is under way (and once the export half has
// begun), timed until the editor takes input again. The reference, measured
// in the same run, is one whole uncancelled save of the same movie.
//
// Usage: fyrnel_bench_export_cancel [runs]   (default 5 per phase)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorBenchWindow.h"
#include "editor/EditorScreen.h"
#include "export/ExportCommon.h"
#include "export/MoviePipeline.h"
#include "share/QtExportUi.h"
#include "share/ShareController.h"
#include "widgets/Alert.h"
#include "widgets/ProgressOverlay.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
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
  waitFor([] { return false; }, 1500);  // the music renders first

  ShareController* share = editor->shareController();
  const QString destination = home.path() + "/bench.mp4";
  share->handoff.askSaveFile = [destination](QWidget*, const QString&, const QString&, const QString&, QString*) {
    return destination;
  };
  share->handoff.showInFolder = [](const QString&) { return true; };
  QtExportUi& ui = share->exportUi();
  fyrnel::MoviePipeline& pipeline = share->pipeline();

  // Reference: one whole save.
  bool saved = false;
  QObject::connect(share, &ShareController::fileSaved, [&saved] { saved = true; });
  auto start = Clock::now();
  share->saveMovie();
  if (!waitFor([&] { return saved; }, 300000)) {
    std::fprintf(stderr, "the reference save did not finish\n");
    return 1;
  }
  const double wholeMs = msSince(start);
  QApplication::processEvents();
  if (Alert* result = Alert::current(editor)) result->tap(0);  // "Movie saved"
  std::printf("Sample 1 (%d frames): whole save (reference) %.0f ms\n", pipeline.lastRenderedFrames(), wholeMs);

  // Cancelled saves: Escape once the fraction passes `at`.
  auto cancelAt = [&](double at, std::vector<double>& out) {
    for (int i = 0; i < runs; ++i) {
      pipeline.setExportCurrent(false);  // render again
      share->saveMovie();
      ProgressOverlay* hud = ui.progress();
      if (hud == nullptr || !waitFor([&] { return ui.progress() == nullptr || hud->fraction() >= at; }, 300000) ||
          ui.progress() == nullptr) {
        std::fprintf(stderr, "the export ended before it could be cancelled at %.0f %%\n", at * 100);
        QFile::remove(destination);
        waitFor([] { return false; }, 200);
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : hud;
      const auto t0 = Clock::now();
      QApplication::sendEvent(target, &press);
      if (!waitFor([&] { return !ui.isIgnoringInteraction(); }, 30000)) {
        std::fprintf(stderr, "the export did not stop\n");
        return false;
      }
      out.push_back(msSince(t0));
      QFile::remove(destination);
      waitFor([] { return false; }, 200);
    }
    return true;
  };
  std::vector<double> rendering, exporting;
  if (!cancelAt(0.10, rendering) || !cancelAt(0.55, exporting)) return 1;
  auto report = [&](const char* phase, const std::vector<double>& v) {
    if (v.empty()) return;
    std::printf("cancel while %s: median %.0f ms over %zu runs (min %.0f, max %.0f) = %.3f x the whole save\n", phase,
                median(v), v.size(), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                median(v) / wholeMs);
  };
  report("rendering", rendering);
  report("exporting", exporting);
  return 0;
}
