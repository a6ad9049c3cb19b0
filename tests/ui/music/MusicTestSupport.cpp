/*
 * Gives the music tests a window, a record of what screens report, generated media and synthetic
 * input. Stage owns the window and its navigation stack, while Recorder turns screen signals into
 * reports and then closes the sender. Sound and video files come from the ffmpeg tool, and
 * peakFrequency() reads a tone's pitch back from samples. Deletions are often deferred, so
 * flushDeletes() finishes them when a Stage ends.
 */
#include "MusicTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include "widgets/KitAnimation.h"
#include "widgets/WindowMetrics.h"

namespace musictest {

// The list is also the context object, so the connections end with it. The lambdas keep a plain
// pointer to this Recorder, which must still exist when the list reports.
MusicListScreen* Recorder::listenTo(MusicListScreen* list) {
  QObject::connect(list, &MusicListScreen::musicChosen, list,
                   [this, list](const fyrnel::MusicSetting& music) { done(list, 1, music); });
  QObject::connect(list, &MusicListScreen::cancelled, list, [this, list] { cancel(list); });
  return list;
}

MusicEditScreen* Recorder::listenTo(MusicEditScreen* editor) {
  QObject::connect(editor, &MusicEditScreen::musicEdited, editor, [this, editor](const fyrnel::MusicSetting& music) {
    // The project is updated before done(), so an onDone callback already sees the edit.
    if (editor->project()) editor->project()->music = music;
    done(editor, 2, music);
  });
  QObject::connect(editor, &MusicEditScreen::cancelled, editor, [this, editor] { cancel(editor); });
  return editor;
}

void Recorder::done(QObject* sender, int ind, const fyrnel::MusicSetting& music) {
  reports.append({Report::Done, sender, ind, music});
  if (onDone) onDone(sender, ind);
  if (closeOnReport) {
    if (auto* s = qobject_cast<Screen*>(sender)) s->dismissModal();
  }
}

void Recorder::cancel(QObject* sender) {
  reports.append({Report::Cancel, sender, 0, std::nullopt});
  if (closeOnReport) {
    if (auto* s = qobject_cast<Screen*>(sender)) s->dismissModal();
  }
}


Stage::Stage() {
  ui::setAnimationsEnabled(false);
  window = new QWidget;
  window->resize(430, 932);
  WindowMetrics::setWindow(window);
  root = new Screen;
  root->setTitle("Editor");
  stack = new NavigationStack(root, window);
  stack->setGeometry(window->rect());
  window->show();
  if (!QTest::qWaitForWindowExposed(window)) qWarning("the test window was not exposed");
}

Stage::~Stage() {
  // The shared window pointer is cleared first, so it never refers to a deleted window.
  WindowMetrics::setWindow(nullptr);
  delete window;
  flushDeletes();
}

Screen* Stage::top() const {
  NavigationStack* s = NavigationStack::topmostIn(window);
  return s != nullptr ? s->topScreen() : nullptr;
}

bool ffmpeg(const QString& args) {
  // The text goes through a shell, so callers must quote their paths; -y overwrites an existing
  // file.
  const QString cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " >/dev/null 2>&1";
  return std::system(cmd.toUtf8().constData()) == 0;
}

namespace {
QString quoted(const std::filesystem::path& p) { return "'" + QString::fromStdString(p.string()) + "'"; }
}  // namespace

bool makeTone(const std::filesystem::path& out, double hz, double seconds) {
  std::filesystem::create_directories(out.parent_path());
  const QString f = QString("0.5*sin(2*PI*%1*t)").arg(hz);
  return ffmpeg(QString("-f lavfi -i \"aevalsrc=%1|%1:s=44100:d=%2\" %3").arg(f).arg(seconds).arg(quoted(out)));
}

bool makeStairs(const std::filesystem::path& out, int seconds) {
  std::filesystem::create_directories(out.parent_path());
  // Second 0 is 300 Hz, second 2 is 500 Hz. At whole seconds both neighbouring tones have
  // completed whole cycles, so the steps join without a click.
  const QString f = "0.5*sin(2*PI*(300+100*floor(t))*t)";
  return ffmpeg(QString("-f lavfi -i \"aevalsrc=%1|%1:s=44100:d=%2\" -c:a aac -b:a 160k %3")
                    .arg(f)
                    .arg(seconds)
                    .arg(quoted(out)));
}

bool makeSilentVideo(const std::filesystem::path& out, double seconds) {
  std::filesystem::create_directories(out.parent_path());
  return ffmpeg(QString("-f lavfi -i testsrc=size=64x64:rate=10:duration=%1 -c:v mpeg4 %2").arg(seconds).arg(quoted(out)));
}

double peakFrequency(const std::vector<float>& s, int channels, int rate, double t0, double t1) {
  const auto a = static_cast<std::size_t>(t0 * rate), b = static_cast<std::size_t>(t1 * rate);
  // Goertzel's method: a two-value recurrence gives the squared strength of one frequency without
  // a full transform.
  auto magnitude = [&](double hz) {
    const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = a; i < b && i * channels < s.size(); ++i) {
      const double s0 = s[i * channels] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
  };
  double best = 0, bestMag = -1;
  // Steps of 10 Hz limit the precision. Only a strictly stronger value wins, so silence or an
  // empty range gives 50.
  for (double f = 50; f <= 8000; f += 10) {
    const double m = magnitude(f);
    if (m > bestMag) bestMag = m, best = f;
  }
  return best;
}

void flushDeletes() {
  // Deleting an object can queue further deletions, hence several rounds.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

void drag(QWidget* w, QPointF from, QPointF to, int steps) {
  const QPointF global = w->mapToGlobal(QPointF(0, 0));
  QMouseEvent press(QEvent::MouseButtonPress, from, from + global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  for (int i = 1; i <= steps; ++i) {
    // From 0 to 40 in 4 steps the moves land on 10, 20, 30 and 40, so the release adds no
    // movement.
    const QPointF p = from + (to - from) * (static_cast<double>(i) / steps);
    QMouseEvent move(QEvent::MouseMove, p, p + global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, to, to + global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace musictest
