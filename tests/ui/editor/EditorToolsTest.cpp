// The editor's tools that open other screens and take their results: the
// music list and menu, the music player following playback, the point
// editor, reordering in the strip, the project browser, the settings links.
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include "EditorTestSupport.h"
#include "editor/AppLinks.h"
#include "editor/EditorScreen.h"
#include "editor/SettingsScreen.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "music/MusicListScreen.h"
#include "points/PointEditorScreen.h"
#include "projects/ProjectBrowserScreen.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/ActionSheet.h"
#include "widgets/GroupedTable.h"
#include "widgets/NavigationStack.h"

namespace {

// Only the url and full volume are set; the other fields keep their defaults.
fyrnel::MusicSetting track(const char* name) {
  fyrnel::MusicSetting m;
  m.musicurl = std::string(name);
  m.vol = 1.0f;
  return m;
}

// Looks only at stacks presented over the window's own one. Null means that nothing is presented
// or that the screen on top is not a T, so a caller's null check covers both.
template <class T>
T* presentedTop(edtest::EditorWindow& w) {
  NavigationStack* top = w.stack()->topmostStack();
  return top == w.stack() ? nullptr : qobject_cast<T*>(top->topScreen());
}

}  // namespace

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // QDesktopServices calls this by its name, given to setUrlHandler as text, so it has to stay a
  // slot called open that takes a QUrl.
  void open(const QUrl& url) { urls << url; }
};

// Every case stores its modes and opens its own window, so no editor state passes from one to the
// next. Results are triggered by calling the tools or emitting the screens' signals directly, then
// read from the document and, where saving matters, from the stored project.
class EditorToolsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    // Three is the largest number of faces a case here asks for, in dragAndDropReorders.
    QVERIFY2(edtest::galleryFaces(3).size() >= 3, "the sample gallery is missing: the build makes it from resources/photos");
  }

  // Without music the tool opens the music list; its choice becomes the
  // project's music and is saved.
  void musicListChoice() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, edtest::galleryFaces(2));
    QVERIFY(!e->document().musicReady());
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Music), 1);
    auto* list = presentedTop<MusicListScreen>(w);
    QVERIFY(list != nullptr);
    emit list->musicChosen(track("A01_Sunny Steps.mp4"));  // "Done" on that track
    QCOMPARE(e->document().recordPtr()->music->musicurl.value_or(""), std::string("A01_Sunny Steps.mp4"));
    QVERIFY(e->document().musicReady());
    QVERIFY(e->musicPlayer() != nullptr);
    // Nothing in this test saves, so an unmodified project with a name shows that taking the music
    // saved it.
    QVERIFY(!e->document().isModified());
    QVERIFY(e->document().name().has_value());
    QCOMPARE(edtest::storedProject(*e->document().name())->music->musicurl.value_or(""), std::string("A01_Sunny Steps.mp4"));
    // The list closes through the event loop, so this waits instead of checking at once.
    QVERIFY(uitest::waitFor([&] { return w.stack()->presentedStack() == nullptr; }));
  }

  // With music: the menu; "Remove music" drops it.
  void musicMenuRemove() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, edtest::galleryFaces(2));
    e->document().recordPtr()->music = track("A01_Sunny Steps.mp4");
    // The music was written straight into the record, behind the editor's back; reAudio makes the
    // editor take it up.
    e->reAudio();
    QVERIFY(e->document().musicReady());
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Music), 1);
    ActionSheet* sheet = ActionSheet::current(e);
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->buttons(), QStringList({"Edit music", "Select new music", "Remove music"}));
    QCOMPARE(sheet->cancelTitle(), QString("Cancel"));
    // Buttons count from 0 in the order checked above, so 2 is "Remove music".
    sheet->tap(2);
    QVERIFY(!e->document().musicReady());
    QVERIFY(e->musicPlayer() == nullptr);
    // The fallback "x" tells an absent url from an empty one: removing must leave the url set but
    // empty, and an absent url would fail here.
    QCOMPARE(e->document().recordPtr()->music->musicurl.value_or("x"), std::string());
    QCOMPARE(e->document().recordPtr()->music->vol, 1.0f);
    QVERIFY(!e->document().isModified());
  }

  // The music plays, pauses and rewinds with the morph.
  void musicFollowsPlayback() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, edtest::galleryFaces(2));
    e->document().recordPtr()->music = track("A01_Sunny Steps.mp4");
    e->reAudio();
    ProcessedMusicPlayer* music = e->musicPlayer();
    QVERIFY(music != nullptr);
    // A failed load ends the wait early instead of using up the 20 seconds; the next check then
    // tells ready from failed.
    QVERIFY(uitest::waitFor([&] { return music->isReady() || music->failed(); }, 20000));
    QVERIFY(music->isReady());
    QVERIFY(music->duration() > 0);
    e->morphView()->player().seek(1.0f);
    e->play();
    QVERIFY(music->isPlaying());
    // The music has to start where the morph stands, at 1 s, not at its own beginning. The 0.2 s
    // margin allows for sound already played since the call.
    QVERIFY(std::abs(music->position() - 1.0) < 0.2);
    e->pause();
    QVERIFY(!music->isPlaying());
    e->play();
    // Called directly in place of the morph player, which reports its end through this delegate
    // method, so the test need not play to the end.
    e->notifyEnd();
    QVERIFY(!music->isPlaying());
    QCOMPARE(music->position(), 0.0);
    e->pause();
  }

  // "Edit" opens the point editor on the selected face; its result updates
  // the face, the strip and the morph, and is saved.
  void editTakesThePoints() {
    edtest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(2);
    edtest::giveFaces(e, faces);
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Edit), 1);
    auto* pe = qobject_cast<PointEditorScreen*>(w.stack()->topScreen());
    QVERIFY(pe != nullptr);
    // Compares the pointers: the point editor works on the project's own face object, not on a
    // copy.
    QCOMPARE(pe->face(), faces[0]);
    pointedit::PointList points = pe->arrpoint();
    for (auto& p : points) p.x += 6;  // the whole face a little to the right
    pe->setArrpoint(points);
    // Read after setArrpoint and before the signal. The check for before + 6 thus also shows that
    // the face stays as it was until pointsEdited is emitted; had setArrpoint moved it already,
    // the difference would be 0.
    const float before = faces[0]->sourcePoints.x[30];
    emit pe->pointsEdited(pe->face(), points);  // "Done" after the move
    QCOMPARE(faces[0]->sourcePoints.x[30], before + 6);
    QVERIFY(!e->document().isModified());
    QVERIFY(e->document().name().has_value());
  }

  void dragAndDropReorders() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(3);
    edtest::giveFaces(e, faces);
    // A move, not a swap: faces 0, 1, 2 become 1, 2, 0, where a swap would give 2, 1, 0.
    e->dragAndDrop(0, 2);
    QCOMPARE(e->document().recordPtr()->faces, (std::vector<fyrnel::FaceRef>{faces[1], faces[2], faces[0]}));
    QVERIFY(!e->document().isModified());
    auto stored = edtest::storedProject(*e->document().name());
    QCOMPARE(stored->faces.size(), std::size_t(3));
    // Loading creates new face objects, so the stored face is matched by its gallery name and not
    // by pointer.
    QCOMPARE(stored->faces[2]->galleryName, faces[0]->galleryName);
  }

  void ctrlOOpensTheProjects() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    QTest::keySequence(w.window(), QKeySequence::Open);
    auto* browser = presentedTop<ProjectBrowserScreen>(w);
    QVERIFY(browser != nullptr);
    // "+": a new, empty project; the browser closes.
    edtest::giveFaces(w.editor(), edtest::galleryFaces(2));
    // The two faces also give the last check its meaning: a project that was empty all along would
    // pass it without a new one being made.
    QVERIFY(w.editor()->saveProject());  // saved work: no question before the new project
    browser->onedit();
    QVERIFY(uitest::waitFor([&] { return w.stack()->presentedStack() == nullptr; }));
    QVERIFY(w.editor()->document().recordPtr()->faces.empty());
  }

  void settingsLinksOpenInTheBrowser() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    UrlCatcher catcher;
    // From here on https links go to the catcher and no browser opens.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    w.editor()->openSettings();
    auto* s = qobject_cast<SettingsScreen*>(w.stack()->topScreen());
    QVERIFY(s != nullptr);
    s->table()->tap(SettingsScreen::kShareSection, 0);
    s->table()->tap(SettingsScreen::kOtherSection, 0);
    // Taken off before the comparison, because a failing QCOMPARE leaves the function at once.
    QDesktopServices::unsetUrlHandler("https");
    // The order counts: the tap in the share section must give the rate link first, the one in the
    // other section the privacy link second.
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(editor::appLinks().rateURL), QUrl(editor::appLinks().privacyURL)}));
  }
};

// qExec runs the private slots in the order of their declaration, initTestCase first, and returns
// nonzero when a case fails.
int runEditorToolsTests(int argc, char** argv) {
  EditorToolsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorToolsTest.moc"
