// The keys of every screen, sent as real key events to the application's
// window (the platform's key path: focus, shortcuts, propagation): one table
// of screen x keys x expected effect, then Ctrl+Q, which closes the window.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include "editor/EditorScreen.h"
#include "faces/FaceAdder.h"
#include "faces/FaceGalleryScreen.h"
#include "music/MusicEditScreen.h"
#include "music/MusicListScreen.h"
#include "music/MusicPreviewPlayer.h"
#include "music/TrimZoomStrip.h"
#include "music/TrimOverviewStrip.h"
#include "music/MusicTrimScreen.h"
#include "projects/ProjectBrowserScreen.h"
#include "shell/AppShell.h"
#include "shell/StartScreen.h"
#include "shell/EditorLaunchSteps.h"
#include "strip/ToolBar.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/Overlay.h"

// Runs the whole application once and puts one shared window through a table of rows. initTestCase
// launches the shell and loads Sample 1; each row then opens its screen over the editor, sends its
// keys and compares the outcome with the named effect. cleanup returns to the bare editor after
// each row, because the rows share one editor and one document, and a screen left open would
// receive the next row's keys. The Ctrl+Q test must stay last, since the window is gone
// afterwards.
Q_DECLARE_METATYPE(QKeySequence)

class AppKeysTest : public QObject {
  Q_OBJECT

  QPointer<EditorScreen> editor;
  AppShell* app = nullptr;

  // Asks for the topmost stack on each call instead of keeping a pointer, because a screen may be
  // shown in a presented stack of its own, which goes away when it is dismissed.
  Screen* top() const {
    NavigationStack* stack = NavigationStack::topmostIn(app->window);
    return stack ? stack->topScreen() : nullptr;
  }
  template <class T>
  T* topAs() const {
    // qobject_cast gives null both for no screen and for a screen of another type, so one null
    // check covers both.
    return qobject_cast<T*>(top());
  }
  // Each combination in the sequence becomes a separate key click with its own modifiers: Right,
  // Right, Right, [ is four presses in that order.
  void sendKeys(const QKeySequence& keys) {
    for (int i = 0; i < keys.count(); ++i) {
      const QKeyCombination k = keys[static_cast<uint>(i)];
      QTest::keyClick(app->window->windowHandle(), k.key(), k.keyboardModifiers());
    }
  }
  // Back to the editor alone: alerts answered, every screen over it closed.
  void backToTheEditor() {
    // Looks up the current alert again on every turn, since answering one can reveal another. The
    // limit of five keeps an alert that will not go away from hanging the run.
    for (int i = 0; i < 5 && Alert::current(app->window) != nullptr; ++i) Alert::current(app->window)->tap(0);
    // Screens can lie over the editor in a presented stack or pushed on the editor's own stack, so
    // both have to be cleared.
    app->mynav->dismissPresented({}, false);
    app->mynav->popToRoot(false);
    // The row that starts the morph leaves it playing; without this it would run on into the next
    // row.
    editor->pause();
    // Objects released with deleteLater() stay alive until their deferred delete event is handled.
    // Handling it here keeps closed screens out of the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Opens the named screen over the editor and returns it.
  Screen* open(const QString& screen) {
    if (screen == "editor") return editor.data();
    if (screen == "home") editor->loadcover();
    else if (screen == "projects") editor->loadproj();
    else if (screen == "settings") editor->openSettings();
    else if (screen == "gallery") editor->faceAdder()->load(2);
    else if (screen == "music list") editor->openMusicScreens(0);
    else if (screen == "music editor" || screen == "trim") editor->openMusicScreens(1);
    // The trim screen is reached through the music editor, which the branch above has just opened.
    // If that is not on top, the null result makes the calling test fail with the screen's name.
    if (screen == "trim") {
      auto* music = topAs<MusicEditScreen>();
      if (music == nullptr) return nullptr;
      music->tt()->selectItem(0, 1);  // its "Trim" entry
    }
    return top();
  }

 private slots:
  void initTestCase() {
    ui::setAnimationsEnabled(false);
    // The steps get the address of the pointer because the editor does not exist yet; it is filled
    // in during the launch.
    app = new AppShell(editorLaunchSteps(&editor));
    QVERIFY(app->didFinishLaunching());
    // Waits for an active window, not just an exposed one, since key events depend on keyboard
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(app->window));
    // The home screen shows first; Sample 1 fills the editor (faces and music).
    QVERIFY(uitest::waitFor([&] { return topAs<StartScreen>() != nullptr; }, 5000));
    backToTheEditor();
    editor->loadsample(1);
    // The sample arrives some time after the call. Two faces are the least that the "second face"
    // row needs.
    QVERIFY(uitest::waitFor([&] { return editor->document().faces().size() >= 2; }, 20000));
    QVERIFY2(editor->document().record().music.has_value(), "Sample 1 has music");
    backToTheEditor();
  }
  void cleanupTestCase() { delete app; }
  // Qt Test calls this after each row, failed ones included, so one failure does not leave its
  // screen open for the next.
  void cleanup() { backToTheEditor(); }

  // The effect text is a key into the if chain of the test below and must match a branch there
  // word for word.
  void keysWorkOnEveryScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("effect");
    const QKeySequence esc(Qt::Key_Escape), f1(Qt::Key_F1), space(Qt::Key_Space);
    QTest::newRow("editor: Space plays") << "editor" << space << "morph playing";
    QTest::newRow("editor: Right selects the next face") << "editor" << QKeySequence(Qt::Key_Right) << "second face";
    QTest::newRow("editor: F1 shows the About box") << "editor" << f1 << "about box";
    QTest::newRow("home: Escape closes it") << "home" << esc << "editor on top";
    QTest::newRow("projects: Escape closes them") << "projects" << esc << "editor on top";
    QTest::newRow("projects: F1 shows the About box") << "projects" << f1 << "about box";
    QTest::newRow("settings: Escape goes back") << "settings" << esc << "editor on top";
    QTest::newRow("face gallery: Escape closes it") << "gallery" << esc << "editor on top";
    QTest::newRow("music list: Up, no click first") << "music list" << QKeySequence(Qt::Key_Up) << "track above";
    QTest::newRow("music list: Escape closes it") << "music list" << esc << "editor on top";
    QTest::newRow("music editor: Space plays") << "music editor" << space << "music playing";
    QTest::newRow("music editor: Escape closes it") << "music editor" << esc << "editor on top";
    QTest::newRow("music editor: F1 shows the About box") << "music editor" << f1 << "about box";
    // Two presses for 0.2 s: the rows expect each Right to move the play head by 0.1 s from a
    // start at 0.
    QTest::newRow("trim: Right moves the play head") << "trim" << QKeySequence(Qt::Key_Right, Qt::Key_Right)
                                                     << "play head at 0.2 s";
    QTest::newRow("trim: [ sets the start at the play head")
        << "trim" << QKeySequence(Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_BracketLeft)
        << "start at 0.3 s";
    QTest::newRow("trim: ] sets the end at the play head")
        << "trim" << QKeySequence(Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_BracketRight)
        << "end at 0.3 s";
    QTest::newRow("trim: Escape closes it, back to the music editor") << "trim" << esc << "music editor on top";
  }

  void keysWorkOnEveryScreen() {
    QFETCH(QString, screen);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, effect);
    Screen* shown = open(screen);
    QVERIFY2(shown != nullptr && shown == top(), qPrintable(screen + " is not what the user sees"));
    const fyrnel::FaceRef firstFace = editor->selectedFace();
    // Remembers the selected track before the keys are sent. The condition also keeps the null
    // result of topAs() on other screens from being dereferenced.
    const std::optional<fyrnel::MusicSource> track =
        screen == "music list" ? topAs<MusicListScreen>()->cursel() : std::nullopt;

    sendKeys(keys);

    // Steps of 0.1 added up as floats need not equal 0.3f exactly; the tolerance is a hundredth of
    // one step.
    auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    if (effect == "morph playing") {
      QVERIFY(editor->isPlaying());
    } else if (effect == "second face") {
      QCOMPARE(editor->selectedFace(), editor->document().faces()[1]);
      // Without this the row would also pass if the second face had been selected before the key.
      QVERIFY(editor->selectedFace() != firstFace);
    } else if (effect == "about box") {
      Alert* about = Alert::current(app->window);
      QVERIFY(about != nullptr);
      QCOMPARE(about->title(), QString("About Fyrnel"));
      QCOMPARE(top(), shown);  // the screen stays under it
    } else if (effect == "editor on top") {
      QCOMPARE(top(), static_cast<Screen*>(editor.data()));
      QVERIFY(app->mynav->presentedStack() == nullptr);
    } else if (effect == "track above") {
      auto* list = topAs<MusicListScreen>();
      QVERIFY(list != nullptr && track.has_value() && list->cursel().has_value());
      const auto& rows = list->ar();
      const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.url == track->url; });
      // The remembered track must have a row above it: on the first row Up has nowhere to go, and
      // at - 1 below would point before the list.
      QVERIFY2(at != rows.end() && at != rows.begin(),
               qPrintable(QString::fromStdString(track->url) + " among " + [&] {
                 QStringList urls;
                 for (const auto& r : rows) urls << QString::fromStdString(r.url);
                 return urls.join(", ");
               }()));
      QCOMPARE(list->cursel()->url, (at - 1)->url);
    } else if (effect == "music playing") {
      auto* music = topAs<MusicEditScreen>();
      QVERIFY(music != nullptr);
      QVERIFY(music->player()->isPlaying());
    } else if (effect == "play head at 0.2 s") {
      QVERIFY2(near(topAs<MusicTrimScreen>()->rub()->playt(), 0.2f),
               qPrintable(QString::number(topAs<MusicTrimScreen>()->rub()->playt())));
    } else if (effect == "start at 0.3 s") {
      QVERIFY2(near(topAs<MusicTrimScreen>()->sc()->st(), 0.3f),
               qPrintable(QString::number(topAs<MusicTrimScreen>()->sc()->st())));
    } else if (effect == "end at 0.3 s") {
      QVERIFY2(near(topAs<MusicTrimScreen>()->sc()->et(), 0.3f),
               qPrintable(QString::number(topAs<MusicTrimScreen>()->sc()->et())));
    } else if (effect == "music editor on top") {
      QVERIFY(topAs<MusicEditScreen>() != nullptr);
    } else {
      // Makes a row with an unknown effect fail instead of passing unchecked.
      QFAIL(qPrintable("no check for " + effect));
    }
  }

  // Last: Ctrl+Q closes the window, which asks to save the project first.
  void ctrlQQuitsSavingTheWork() {
    const fyrnel::FaceRef first = editor->document().faces().front();
    // One more second of keep time is a real change to the document, so closing has something to
    // ask about.
    editor->document().setKeepTime(first, first->keepTime + 1.0f);
    QVERIFY(editor->document().isModified());
    // Sends the shortcut with another screen over the editor, so it has to work from there too.
    open("music editor");
    QVERIFY(topAs<MusicEditScreen>() != nullptr);
    sendKeys(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The window asks about the unsaved work first; "Save" writes it.
    QVERIFY(uitest::waitFor([&] { return app->window->findChild<QMessageBox*>("saveChanges") != nullptr; }));
    app->window->findChild<QMessageBox*>("saveChanges")->button(QMessageBox::Save)->click();
    QVERIFY2(uitest::waitFor([&] { return !app->window->isVisible(); }, 5000),
             qPrintable(QString("overlays: %1, blocking %2, focus %3")
                            .arg(Overlay::showing(app->window).size())
                            .arg(Overlay::isBlocking(app->window))
                            .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")));
    QVERIFY(!editor->document().isModified());
    QVERIFY(editor->document().name().has_value());
  }
};

FYRNEL_UI_TEST_MAIN(AppKeysTest)
#include "AppKeysTest.moc"
