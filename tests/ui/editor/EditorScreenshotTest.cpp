// Pictures of the editor playing Sample 1 mid-transition and of the settings
// screen, written to <build>/screenshots for review.
#include <QFileInfo>
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/CaptureViewController.h"
#include "editor/FaceSettingViewController.h"
#include "editor/MorphPlayerView.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationStack.h"

class EditorScreenshotTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  void editorPlayingSampleOne() {
    edtest::resetModes(1, 0);
    edtest::EditorWindow w;
    CaptureViewController* e = w.editor();
    e->loadsample(0);
    if (e->document().recordPtr()->ar.size() < 2) QSKIP("the sample set was not built");
    // Into the first transform (keep 0.5 s, transform 2 s), then play on.
    e->morphView()->player().seek(1.3f);
    e->play();
    QVERIFY(uitest::waitFor([&] { return e->morphView()->player().curtime() >= 1.5f; }));
    QVERIFY(e->isPlaying());
    const QString file = uitest::saveScreenshot(w.window(), "editor_sample1_playing");
    QVERIFY(QFileInfo(file).size() > 0);
    // The frame on screen is a blend: neither face 0 nor face 1 held.
    const float t = e->morphView()->player().curtime();
    QVERIFY(t > 0.5f && t < 2.5f);
    e->pause();
  }

  // A new editor: the hint over the morph, no tools.
  void editorEmpty() {
    edtest::resetModes(1, 0);
    edtest::EditorWindow w;
    QVERIFY(QFileInfo(uitest::saveScreenshot(w.window(), "editor_empty")).size() > 0);
  }

  void settingsScreen() {
    edtest::resetModes(1, 2);
    edtest::EditorWindow w;
    w.editor()->openSettings();
    QVERIFY(qobject_cast<FaceSettingViewController*>(w.stack()->topScreen()) != nullptr);
    const QString file = uitest::saveScreenshot(w.window(), "settings_screen");
    QVERIFY(QFileInfo(file).size() > 0);
  }
};

int runEditorScreenshotTests(int argc, char** argv) {
  EditorScreenshotTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorScreenshotTest.moc"
