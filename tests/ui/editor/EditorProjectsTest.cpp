// Projects in the editor: the question before loading over unsaved work,
// saving on going to the background, flipping without writing, deleting a
// face, the two samples, and capturing a frame into the album.
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "editor/PhotoAlbum.h"
#include "export/ExportCommon.h"
#include "platform/Paths.h"
#include "projects/ProjectBrowserScreen.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/ProgressOverlay.h"

namespace fs = std::filesystem;

namespace {

// Follows projects between the editor and their .dat files in the documents folder. Most cases
// save one or two projects through saveAsProject, make a change that is not yet written, usually a
// flip, and then load, leave or delete. Whether something was written is judged from outside the
// editor: unchanged bytes show that nothing was, and a project read back shows that it was. Steps
// that go on after the call returns, such as saving behind the progress overlay or closing the
// browser, are waited for. The last tests cover the samples and captured frames in the album.
fs::path datFile(const std::string& name) { return fyrnel::paths::documentsDir() / (name + ".dat"); }

// Reads the raw bytes, in binary mode so that no line ends are translated. A file that cannot be
// opened gives an empty string, not an error.
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Saves the faces as a project of their own and returns its name.
std::string saveAsProject(EditorScreen* e, const std::vector<fyrnel::FaceRef>& faces) {
  // Blanking first drops the previous project's name, so the save makes a new project instead of
  // writing over the last one.
  e->blankProj();
  edtest::giveFaces(e, faces);
  e->saveProject();
  // An empty string means that the save gave no name; the caller has to check for it.
  return e->document().name().value_or(std::string());
}

}  // namespace

class EditorProjectsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    // Four, because the loading test needs two faces for the target and up to two others for the
    // open project.
    QVERIFY2(edtest::galleryFaces(4).size() >= 4, "the sample gallery is missing: the build makes it from resources/photos");
  }


  // Unsaved changes are never lost silently: loading another project or
  // starting a new one ("+ Create a project", no project) asks first, with one
  // face as with several; "YES" saves, then goes on; "NO" goes on.
  void loadAsksBeforeDroppingChanges_data() {
    QTest::addColumn<int>("faces");
    // The button is an index into the alert's list: 0 is "YES", 1 is "NO".
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("newProject");
    QTest::newRow("two faces, YES") << 2 << 0 << false;
    QTest::newRow("two faces, NO") << 2 << 1 << false;
    QTest::newRow("one face, YES") << 1 << 0 << false;
    QTest::newRow("new project, YES") << 2 << 0 << true;
    QTest::newRow("new project, NO") << 2 << 1 << true;
  }

  void loadAsksBeforeDroppingChanges() {
    QFETCH(int, faces);
    QFETCH(int, button);
    QFETCH(bool, newProject);
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto gallery = edtest::galleryFaces(4);
    // The target takes the last two faces and the open project the first ones, so a flip in one
    // cannot show up in the other.
    const std::string target = saveAsProject(e, {gallery[2], gallery[3]});
    std::vector<fyrnel::FaceRef> own(gallery.begin(), gallery.begin() + faces);
    // Saved last, so this is the project that is open when the flip is made.
    const std::string current = saveAsProject(e, own);
    QVERIFY(!target.empty() && !current.empty() && target != current);
    // Taken after the save and before the flip: the "NO" case must leave exactly these bytes.
    const std::string before = fileText(datFile(current));

    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Flip), 1);  // a change not yet written
    QVERIFY(e->document().isModified());
    e->loadProject(newProject ? std::nullopt : std::optional<std::string>(target));
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Would you like to save current project before loading?"));
    QCOMPARE(alert->buttons(), QStringList({"YES", "NO"}));
    QCOMPARE(*e->document().name(), current);  // nothing replaced yet
    QCOMPARE(e->document().recordPtr()->faces.size(), own.size());
    alert->tap(button);
    // "YES" goes on behind a progress overlay, so the new project is not there yet when tap()
    // returns.
    if (button == 0) QVERIFY(ProgressOverlay::current(e) != nullptr);
    if (newProject) {
      // A new project has no name to wait for; it is known by having neither name nor faces.
      QVERIFY(uitest::waitFor([&] { return !e->document().name() && e->document().recordPtr()->faces.empty(); }));
    } else {
      QVERIFY(uitest::waitFor([&] { return e->document().name() == target; }));
    }
    // Waits for the overlay to go as well, so the checks below run once saving and loading have
    // finished.
    QVERIFY(uitest::waitFor([&] { return ProgressOverlay::current(e) == nullptr; }));
    QCOMPARE(e->document().recordPtr()->faces.size(), std::size_t(newProject ? 0 : 2));
    QVERIFY(!e->document().isModified());
    // The project that was left is read from disk, since the editor no longer holds it. The flip
    // is on the first face, the one selected after the faces were given.
    auto saved = edtest::storedProject(current);
    QVERIFY(saved != nullptr);
    if (button == 0) {
      QVERIFY(saved->faces.front()->flipped);
    } else {
      QVERIFY(!saved->faces.front()->flipped);
      // A face that is not flipped could also come from a file written again; equal bytes rule out
      // any change to its content.
      QCOMPARE(fileText(datFile(current)), before);
    }
  }

  void savedWorkLoadsAtOnce() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto gallery = edtest::galleryFaces(3);
    const std::string target = saveAsProject(e, {gallery[0], gallery[1], gallery[2]});
    // The name is not needed. This only puts a saved project of two faces in the editor, so that
    // the three faces checked below must come from the target.
    saveAsProject(e, {gallery[0], gallery[1]});
    e->loadProject(target);
    // With nothing unsaved there is no question, and the load is complete when loadProject
    // returns, so nothing is waited for.
    QVERIFY(Alert::current(e) == nullptr);
    QCOMPARE(*e->document().name(), target);
    QCOMPARE(e->document().recordPtr()->faces.size(), std::size_t(3));
    QCOMPARE(e->faceStrip()->itemCount(), 3);
    QVERIFY(!e->tipView()->isVisible());
    // None starts a blank project.
    e->loadProject(std::nullopt);
    QVERIFY(e->document().recordPtr()->faces.empty());
    QVERIFY(!e->document().name());
    QVERIFY(e->tipView()->isVisible());
  }

  // Going to the background pauses and writes unsaved work (the stop of a
  // running export is ShareTest's).
  void backgroundSavesUnsavedWork() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto gallery = edtest::galleryFaces(2);
    const std::string name = saveAsProject(e, gallery);
    const std::string before = fileText(datFile(name));
    // Flip marks the project changed but writes nothing.
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Flip), 1);
    QVERIFY(e->document().isModified());
    QCOMPARE(fileText(datFile(name)), before);
    // Playback is started so that the pause has something to stop.
    e->play();
    e->enterBackground();
    QVERIFY(!e->isPlaying());
    QVERIFY(!e->document().isModified());
    // Read from the file: the flip that was only in memory before is now stored.
    QVERIFY(edtest::storedProject(name)->faces.front()->flipped);
  }

  // Deleting the open project in the browser leaves new, empty work that is
  // not written: neither Ctrl+S nor leaving brings the project back, with or
  // without changes made before the deletion.
  void deletedOpenProjectStaysDeleted_data() {
    // The first column decides whether a flip is pending when the project is deleted, the second
    // whether a save is then provoked by leaving or by the keys.
    QTest::addColumn<bool>("changedBefore");
    QTest::addColumn<bool>("leave");
    QTest::newRow("saved work, Ctrl+S") << false << false;
    QTest::newRow("changed work, Ctrl+S") << true << false;
    QTest::newRow("changed work, leaving") << true << true;
  }

  void deletedOpenProjectStaysDeleted() {
    QFETCH(bool, changedBefore);
    QFETCH(bool, leave);
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const std::string name = saveAsProject(e, edtest::galleryFaces(2));
    QVERIFY(fs::exists(datFile(name)));
    if (changedBefore) {
      e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Flip), 1);  // not written yet
      QVERIFY(e->document().isModified());
    }

    e->loadproj();
    // The browser comes in a navigation stack of its own, presented over the editor's; its root
    // screen is the project list.
    NavigationStack* shown = w.stack()->presentedStack();
    QVERIFY(shown != nullptr);
    auto* browser = qobject_cast<ProjectBrowserScreen*>(shown->rootScreen());
    QVERIFY(browser != nullptr);
    // Deletes by name through the browser's own method, then closes it as Cancel would.
    browser->dodelcell(name);
    browser->oncancel();
    // The browser does not vanish at once; the stack counts as gone only when nothing is presented
    // any more.
    QVERIFY(uitest::waitFor([&] { return w.stack()->presentedStack() == nullptr; }));
    QVERIFY(!fs::exists(datFile(name)));
    // The editor must have let go of the deleted project, faces and name both, or the next save
    // could write it again.
    QVERIFY(e->document().faces().empty());
    QVERIFY(!e->document().name());

    if (leave) {
      e->enterBackground();
    } else {
      w.window()->activateWindow();
      // Shortcuts reach only the active window, so the key press has to wait for the activation.
      QVERIFY(QTest::qWaitForWindowActive(w.window()));
      // The platform's standard save shortcut, sent to the window and not to the editor directly.
      QTest::keySequence(w.window(), QKeySequence::Save);
    }
    QVERIFY(Alert::current(w.window()) == nullptr);
    QVERIFY(!fs::exists(datFile(name)));
    // A fresh store is asked, so the answer does not rest on what the editor or the browser
    // remembers.
    const auto listed = fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list();
    QVERIFY(std::find(listed.begin(), listed.end(), name) == listed.end());
  }

  // Unsaved work without faces writes nothing and counts as saved.
  void savingWithoutFacesWritesNothing() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto before = fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list();
    // Clears music that was not there: enough to mark the document as changed without giving it a
    // face.
    e->document().setMusic(std::nullopt);
    QVERIFY(e->document().isModified());
    // Saving reports success although there is nothing to write, and the document is unmodified
    // afterwards.
    QVERIFY(e->saveProject());
    QVERIFY(!e->document().isModified());
    QVERIFY(!e->document().name());
    // The same list as before means that no empty project was created under some other name.
    QCOMPARE(fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list(), before);
  }

  void deleteAsksAndRemoves_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("left");
    // Here "No" is the first button, unlike the "YES" and "NO" of the question before loading.
    QTest::newRow("No") << 0 << 3;
    QTest::newRow("Yes") << 1 << 2;
  }

  void deleteAsksAndRemoves() {
    QFETCH(int, button);
    QFETCH(int, left);
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto gallery = edtest::galleryFaces(3);
    const std::string name = saveAsProject(e, gallery);
    // Moves from the first to the middle of three faces, so the deleted face has a neighbour on
    // each side.
    e->selectNeighbour(1);
    QCOMPARE(e->selectedFace(), gallery[1]);
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Delete), 1);
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Are you sure to delete this face photo?"));
    QCOMPARE(alert->buttons(), QStringList({"No", "Yes"}));
    alert->tap(button);
    QCOMPARE(static_cast<int>(e->document().recordPtr()->faces.size()), left);
    QCOMPARE(e->faceStrip()->itemCount(), left);
    // The deletion is saved at once: after "Yes" the file already holds two faces, with no call to
    // saveProject. After "No" it still holds three.
    QCOMPARE(static_cast<int>(edtest::storedProject(name)->faces.size()), left);
    // The face that took the deleted one's place is selected.
    QCOMPARE(e->selectedFace(), button == 1 ? gallery[2] : gallery[1]);
  }

  void sampleOne() {
    // Starts in modes other than the sample's, so the Portrait and WholePhoto found below must
    // have been set by loading it.
    edtest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    e->loadsample(0);
    QVERIFY2(e->document().recordPtr()->faces.size() >= 2, "the sample set is missing: the build makes it from resources/photos");
    QCOMPARE(uitest::storedSettings().screenMode, fyrnel::ScreenMode::Portrait);
    QCOMPARE(uitest::storedSettings().faceMode(), fyrnel::FaceMode::WholePhoto);
    QCOMPARE(e->faceStrip()->itemCount(), static_cast<int>(e->document().recordPtr()->faces.size()));
    QCOMPARE(e->selectedFace(), e->document().recordPtr()->faces.front());
    // A sample opens as work without a name that counts as unchanged, so leaving it untouched
    // raises no question.
    QVERIFY(!e->document().name());
    QVERIFY(!e->document().isModified());
    // Has to hold before the next line, which reads through the music entry without a check of its
    // own.
    QVERIFY(e->document().musicReady());
    QCOMPARE(e->document().recordPtr()->music->musicurl.value_or(""), std::string("A02_Landra's Dream.mp4"));
    QVERIFY(!e->tipView()->isVisible());
    QCOMPARE(e->morphView()->geometry(), e->playerRect());
    // The sample's portrait mode has reached the view: it is taller than wide.
    QVERIFY(e->morphView()->geometry().height() > e->morphView()->geometry().width());
    QCOMPARE(e->durationLabel()->text(), QString("0:15"));  // six faces of 0.5 + 2 s
  }

  void sampleTwo() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    e->loadsample(1);
    QVERIFY2(e->document().recordPtr()->faces.size() >= 2, "the sample project is missing: the build makes it from resources/photos");
    QVERIFY(!e->document().name());
    QVERIFY(!e->document().isModified());
    QVERIFY(e->document().musicReady());
    QCOMPARE(e->document().recordPtr()->music->musicurl.value_or(""), std::string("A06_Morning Snowflake.mp4"));
    QCOMPARE(e->faceStrip()->itemCount(), static_cast<int>(e->document().recordPtr()->faces.size()));
    QCOMPARE(e->morphView()->geometry(), e->playerRect());
    // Unsaved changes to a sample ask before another sample replaces them.
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Flip), 1);
    e->loadsample(0);
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Would you like to save current project before loading?"));
    alert->tap(0);
    // Both samples are without a name, so the music tells when the second has replaced the first.
    // The music is tested for presence first, as there may be none in between.
    QVERIFY(uitest::waitFor([&] { return e->document().recordPtr()->music && e->document().recordPtr()->music->musicurl == "A02_Landra's Dream.mp4"; }));
    // The changed sample became a project of its own.
    bool found = false;
    // The name given to the saved sample is not known here, so the stored projects are searched
    // for one whose first face is flipped.
    for (const std::string& name : fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list()) {
      auto p = edtest::storedProject(name);
      if (p && !p->faces.empty() && p->faces.front()->flipped) found = true;
    }
    QVERIFY(found);
  }

  void captureSavesIntoTheAlbum() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, edtest::galleryFaces(2));
    const fs::path album = editor::albumDir("Fyrnel");
    std::error_code ec;
    // The error code overload does not throw if the album is not there yet. Starting without a
    // folder lets the counts of one and two files below be exact.
    fs::remove_all(album, ec);
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Capture), 1);
    ProgressOverlay* hud = ProgressOverlay::current(e);
    QVERIFY(hud != nullptr);
    QCOMPARE(hud->status(), QString("Capturing"));
    // The overlay stays up for a while with its result, so its state and texts are read right
    // after it stops working and before it goes.
    QVERIFY(uitest::waitFor([&] { return hud->state() != ProgressOverlay::State::Working; }));
    QCOMPARE(hud->state(), ProgressOverlay::State::Success);
    QCOMPARE(hud->status(), QString("Saved to Photo Album"));
    QCOMPARE(hud->title(), QString("Capture"));
    const QStringList files = QDir(QString::fromStdString(album.string())).entryList({"*.jpg"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QImageReader reader(QString::fromStdString((album / files[0].toStdString()).string()));
    // The portrait frame is saved at 1080 x 1920, a ratio of 9:16, whatever the size of the view
    // on screen.
    QCOMPARE(reader.size(), QSize(1080, 1920));
    // The first overlay must be gone before the next capture, or the wait after it could not tell
    // the two apart.
    QVERIFY(uitest::waitFor([&] { return ProgressOverlay::current(e) == nullptr; }));
    // A second capture never overwrites the first.
    e->captureFrame();
    QVERIFY(uitest::waitFor([&] { return ProgressOverlay::current(e) == nullptr; }));
    QCOMPARE(QDir(QString::fromStdString(album.string())).entryList({"*.jpg"}, QDir::Files).size(), 2);
  }

  void captureFailureIsReported() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, edtest::galleryFaces(2));
    // The album's place is taken by a file: nothing can be written there.
    const fs::path album = editor::albumDir("Fyrnel");
    std::error_code ec;
    fs::remove_all(album, ec);
    // Makes the folder above the album, in case it does not exist yet; without it the stream below
    // could not create its file.
    fs::create_directories(album.parent_path());
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // capture starts.
    std::ofstream(album) << "not a folder";
    e->captureFrame();
    ProgressOverlay* hud = ProgressOverlay::current(e);
    QVERIFY(uitest::waitFor([&] { return hud->state() != ProgressOverlay::State::Working; }));
    QCOMPARE(hud->state(), ProgressOverlay::State::Error);
    QCOMPARE(hud->status(), QString("Error while saving to Photo Album"));
    // Removes the file again, because it would block the album's folder for any later capture.
    fs::remove(album, ec);
    QVERIFY(uitest::waitFor([&] { return ProgressOverlay::current(e) == nullptr; }));
  }
};

// Runs the class from a shared main that has already made the QApplication; a result other than 0
// means failed tests.
int runEditorProjectsTests(int argc, char** argv) {
  EditorProjectsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorProjectsTest.moc"
