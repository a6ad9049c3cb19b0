// The editor's keyboard: Space, Left / Right, Delete, Ctrl+S, Ctrl+O, F1,
// Ctrl+Z and its two redo keys; keys do nothing while another screen or an
// alert is in front.
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "settings/Settings.h"
#include "strip/FaceStripItem.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"

// Sends real key events to an editor window and checks what they did to the playback, the
// selection, the strip, the document and the stored project. Each key test sets the modes first,
// then opens a window of its own and hands it faces, so no test relies on the faces or selection
// of another. The tests that need names and files on disk take faces from the sample gallery; the
// others use plain coloured ones. An alert a key brings up has to be answered before the next key
// can reach the editor.
class EditorKeysTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this before the other slots, and a skip here skips the whole class, so without GL
  // the run ends as skipped, not failed.
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  void spacePlaysAndPauses() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    // Fewer than two faces: the same question as a tap.
    QTest::keyClick(w.window(), Qt::Key_Space);
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Load at leat 2 faces to make fyrnel."));
    // The alert has to go first: while it is in front the editor ignores Space, and the play check
    // below would fail.
    alert->tap(0);
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 5, 5), edtest::bandedFace(Qt::blue, Qt::blue, 5, 5)});
    QTest::keyClick(w.window(), Qt::Key_Space);
    QVERIFY(e->isPlaying());
    QTest::keyClick(w.window(), Qt::Key_Space);
    QVERIFY(!e->isPlaying());
  }

  void arrowsSelectNeighbours() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const std::vector<fyrnel::FaceRef> faces = {edtest::bandedFace(Qt::red, Qt::red, 1, 1),
                                                edtest::bandedFace(Qt::green, Qt::green, 1, 1),
                                                edtest::bandedFace(Qt::blue, Qt::blue, 1, 1)};
    edtest::giveFaces(e, faces);
    struct Step {
      Qt::Key key;
      int expected;
    };
    // The first face is selected to begin with, so the index runs 1, 2, 2, 1, 0, 0. The repeated 2
    // and 0 check that the selection stops at both ends and does not wrap round.
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                          {Qt::Key_Left, 0},  {Qt::Key_Left, 0}};
    for (const Step& step : steps) {
      QTest::keyClick(w.window(), step.key);
      QCOMPARE(e->selectedFace(), faces[static_cast<std::size_t>(step.expected)]);
      QCOMPARE(e->faceStrip()->curIndex(), step.expected);
    }
    // The morph shows the selected face's first frame: face 1 starts at 2 s.
    QTest::keyClick(w.window(), Qt::Key_Right);
    // The loop ended on face 0, so this Right selects face 1.
    QCOMPARE(e->morphView()->player().currentTime(), 2.0f);
  }

  void deleteAsks() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    QTest::keyClick(w.window(), Qt::Key_Delete);
    QVERIFY2(Alert::current(e) == nullptr, "nothing to delete without a selection");
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 1, 1), edtest::bandedFace(Qt::blue, Qt::blue, 1, 1)});
    QTest::keyClick(w.window(), Qt::Key_Delete);
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Are you sure to delete this face photo?"));
    // Button 1 is the one that confirms. The count is read straight after, so the face must be
    // gone by the time tap returns.
    alert->tap(1);
    QCOMPARE(e->document().recordPtr()->faces.size(), std::size_t(1));
  }

  // Ctrl+Z undoes an edit on screen and on disk; Ctrl+Shift+Z and Ctrl+Y redo it.
  void undoAndRedoKeys_data() {
    // Qt Test runs the test once per row; the column names and types here must match the QFETCH
    // lines in it.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QKeySequence>("redoKey");
    QTest::newRow("delete, Ctrl+Shift+Z") << "delete" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("reorder, Ctrl+Y") << "reorder" << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("mirror, Ctrl+Y") << "mirror" << QKeySequence(Qt::CTRL | Qt::Key_Y);
  }

  void undoAndRedoKeys() {
    QFETCH(QString, edit);
    QFETCH(QKeySequence, redoKey);
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(3);
    if (faces.size() < 3) QSKIP("the sample gallery was not built");
    edtest::giveFaces(e, faces);
    // Saving first gives the project its name and a stored copy; the name is read just below, and
    // state() loads the project by it.
    QVERIFY(e->saveProject());
    const std::string name = *e->document().name();
    // What the strip shows, what the project holds and what is on disk.
    auto state = [&] {
      // Three parts joined by bars: document, strip, disk. The strip part holds names only, so a
      // mirrored face shows in the first and last parts.
      QStringList out;
      for (const auto& face : e->document().faces()) out << QString("%1:%2").arg(QString::fromStdString(face->galleryName.value_or("-"))).arg(face->flipped);
      QStringList strip;
      for (int i = 0; i < e->faceStrip()->itemCount(); ++i) {
        // The strip item holds its face without the type, and this cast checks nothing: each
        // item's obj must really be a FaceItem.
        auto face = std::static_pointer_cast<fyrnel::FaceItem>(e->faceStrip()->itemAt(i)->info()->obj);
        strip << QString::fromStdString(face->galleryName.value_or("-"));
      }
      QStringList stored;
      const auto project = edtest::storedProject(name);  // kept alive over the loop
      for (const auto& face : project->faces) stored << QString("%1:%2").arg(QString::fromStdString(face->galleryName.value_or("-"))).arg(face->flipped);
      return out.join(' ') + " | " + strip.join(' ') + " | " + stored.join(' ');
    };
    const QString before = state();
    // The edits call the editor directly, and deleteFace works without the question the Delete key
    // asks; only undo and redo go through the keyboard here.
    if (edit == "delete") e->deleteFace(faces[1]);
    else if (edit == "reorder") e->dragAndDrop(0, 2);
    else {
      // flipFace takes no face and works on the selected one, so the tap has to come first.
      e->faceTapped(faces[2]);
      e->flipFace();
      QVERIFY(e->saveProject());
    }
    const QString after = state();
    QVERIFY2(after != before, qPrintable(after));

    QTest::keySequence(w.window(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // In the mirror row the flipped face is already on disk, so the old state can only come back
    // if undo writes the project too. The same holds for redo below.
    QCOMPARE(state(), before);
    QVERIFY(!e->document().isModified());
    QTest::keySequence(w.window(), redoKey);
    QCOMPARE(state(), after);
    // Nothing more to redo: the key does nothing.
    QTest::keySequence(w.window(), redoKey);
    QCOMPARE(state(), after);
  }

  void ctrlSSaves() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(2);
    QVERIFY2(faces.size() >= 2, "the sample gallery is missing: the build makes it from resources/photos");
    edtest::giveFaces(e, faces);
    QTest::keySequence(w.window(), QKeySequence::Save);
    QVERIFY(!e->document().isModified());
    // Checked before the name is dereferenced on the next line; a failed QVERIFY leaves the test
    // at once.
    QVERIFY(e->document().name().has_value());
    QVERIFY(edtest::storedProject(*e->document().name()) != nullptr);
  }

  void f1ShowsTheCredits() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    QTest::keyClick(w.window(), Qt::Key_F1);
    Alert* alert = Alert::current(w.editor());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("About Fyrnel"));
    // Only fragments are looked for, so the text around them can change, but these credits and
    // licences must stay in it.
    QVERIFY(alert->message().contains("Face Research Lab London Set"));
    QVERIFY(alert->message().contains("CC BY 4.0"));
    QVERIFY(alert->message().contains("FluidR3_GM"));
    QVERIFY(alert->message().contains("GPL-3.0-or-later"));
    alert->tap(0);
  }

  // Another screen in front, or an alert: the editor's keys do nothing.
  void keysWaitWhileCovered() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const std::vector<fyrnel::FaceRef> faces = {edtest::bandedFace(Qt::red, Qt::red, 5, 5),
                                                edtest::bandedFace(Qt::blue, Qt::blue, 5, 5)};
    edtest::giveFaces(e, faces);
    e->openSettings();
    // Makes sure the settings really cover the editor, or the checks below would say nothing about
    // covered keys.
    QVERIFY(w.stack()->topScreen() != e);
    QTest::keyClick(w.window(), Qt::Key_Space);
    QTest::keyClick(w.window(), Qt::Key_Right);
    QVERIFY(!e->isPlaying());
    // Had Right got through, faces[1] would be selected.
    QCOMPARE(e->selectedFace(), faces[0]);
    // With the settings gone, the alert alone covers the editor, so each kind of cover is tested
    // by itself.
    w.stack()->pop(false);
    Alert::show(e, QString(), "covering", {"OK"});
    QTest::keyClick(w.window(), Qt::Key_Right);
    QCOMPARE(e->selectedFace(), faces[0]);
    Alert::current(e)->tap(0);
    // The same key works once the alert is closed, which shows that the cover was what held it
    // back.
    QTest::keyClick(w.window(), Qt::Key_Right);
    QCOMPARE(e->selectedFace(), faces[1]);
  }
};

// Returns 0 when no test failed. qExec creates no application object, so the caller must have one
// before calling this.
int runEditorKeysTests(int argc, char** argv) {
  EditorKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorKeysTest.moc"
