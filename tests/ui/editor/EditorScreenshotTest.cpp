// Pictures of the editor (Sample 1 mid-transition, a new editor) and of the
// settings screen, written to <build>/screenshots for review and checked
// for what they show.
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/SettingsScreen.h"
#include "editor/MorphPlayerView.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationStack.h"

namespace {

// Mean difference of two pictures of the same size, per channel (0 to 255);
// pictures of different sizes differ by 255.
double difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
             std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
  }
  return sum / (3.0 * x.width() * x.height());
}

}  // namespace

class EditorScreenshotTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  // Sample 1 (each face held 0.5 s, then morphed into the next over 2 s)
  // at fixed times: a held face is one still picture; half way through the
  // first morph the frame lies between the two faces, unlike either.
  void editorSampleOneMidMorph() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    e->loadsample(0);
    QVERIFY2(e->document().recordPtr()->faces.size() >= 2, "the sample set is missing: the build makes it from resources/photos");
    QVERIFY(!e->isPlaying());
    auto frameAt = [&](float t) {
      e->morphView()->player().seek(t);
      return e->morphView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage first = frameAt(0.1f), firstLater = frameAt(0.4f), second = frameAt(2.75f);
    const QImage mid = frameAt(1.5f);
    QVERIFY(!mid.isNull());
    QVERIFY2(difference(first, firstLater) < 1.0, "a held face stays still");
    const double apart = difference(first, second);
    QVERIFY2(apart > 5.0, qPrintable(QString("the first two faces differ by %1 only").arg(apart)));
    const double fromFirst = difference(mid, first), fromSecond = difference(mid, second);
    QVERIFY2(fromFirst > 0.2 * apart && fromFirst < apart,
             qPrintable(QString("mid-morph %1 from the first face, %2 between the faces").arg(fromFirst).arg(apart)));
    QVERIFY2(fromSecond > 0.2 * apart && fromSecond < apart,
             qPrintable(QString("mid-morph %1 from the second face, %2 between the faces").arg(fromSecond).arg(apart)));

    // The screenshot shows that frame where the morph view is.
    const QImage shot = QImage(uitest::saveScreenshot(w.window(), "editor_sample1_mid_morph"))
                            .convertToFormat(QImage::Format_RGB32);
    const QRect view(e->morphView()->mapTo(w.window(), QPoint(0, 0)), e->morphView()->size());
    QVERIFY(difference(shot.copy(view), mid) < 1.0);
  }

  // A new editor: the hint over everything above the strip (the morph and the
  // tool bar), with its caption.
  void editorEmpty() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const QImage shot = QImage(uitest::saveScreenshot(w.window(), "editor_empty")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shot.isNull());
    const QRect tip(e->tipView()->mapTo(w.window(), QPoint(0, 0)), e->tipView()->size());
    QCOMPARE(tip, QRect(e->mapTo(w.window(), QPoint(0, 0)), QSize(e->width(), e->faceStrip()->geometry().top())));
    // Nothing covers the hint: that part of the screen is the hint as drawn alone.
    QCOMPARE(difference(shot.copy(tip), e->tipView()->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0.0);
    // ... and the caption is drawn on it.
    auto* caption = e->tipView()->findChild<QLabel*>("tipCaption");
    QVERIFY(caption != nullptr);
    QCOMPARE(caption->text(), QString("Tap + to add face photos"));
    const QRect captionRect(caption->mapTo(w.window(), QPoint(0, 0)), caption->size());
    QVERIFY(tip.contains(captionRect));
    caption->hide();
    const QImage bare = e->tipView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    caption->show();
    QVERIFY(difference(shot.copy(captionRect), bare.copy(caption->geometry())) > 1.0);
  }

  void settingsScreen() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    w.editor()->openSettings();
    QVERIFY(qobject_cast<SettingsScreen*>(w.stack()->topScreen()) != nullptr);
    const QString file = uitest::saveScreenshot(w.window(), "settings_screen");
    QVERIFY(QFileInfo(file).size() > 0);
  }
};

int runEditorScreenshotTests(int argc, char** argv) {
  EditorScreenshotTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorScreenshotTest.moc"
