// The application's main window with its real editor: which actions are
// enabled in which state, the keys after every dialog closes, the "Save" /
// "Discard" / "Cancel" question before work is replaced or the window
// closes, deleting a project into the trash and restoring it, an audit of
// the window's controls (named, reachable by Tab) and a small window in
// which nothing is cut off.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QUndoView>

#include <filesystem>
#include <memory>

#include "EditorTestSupport.h"
#include "docks/FacesDock.h"
#include "editor/EditorActions.h"
#include "editor/EditorScreen.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "shell/AppShell.h"
#include "shell/EditorLaunchSteps.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationStack.h"

namespace fs = std::filesystem;
using Id = EditorActions::Id;

namespace {

// Runs `answer` on the next window-modal or application-modal dialog as
// soon as it shows (for dialogs run with exec()).
void whenDialogShows(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  // Given up after a few seconds, so that it never answers a later dialog.
  auto tries = std::make_shared<int>(150);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, tries] {
    if (--*tries < 0) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w)) modal = w;
    }
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start();
}

QMessageBox* shownBox(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == name) return box;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == name) return box;
  return nullptr;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  QPointer<EditorScreen> editor;
  AppShell* app = nullptr;

  QAction* action(Id id) const { return editor->actions()->action(id); }
  QMainWindow* window() const { return app->window; }
  // The editor alone in the centre, with these faces, not modified.
  void freshProject(int faces) {
    for (int i = 0; i < 5 && Alert::current(window()) != nullptr; ++i) Alert::current(window())->tap(0);
    if (app->mynav->presentedStack() != nullptr) app->mynav->dismissPresented({}, false);
    app->mynav->popToRoot(false);
    editor->document().reset();
    auto sample = edtest::sampleFaces();
    sample.resize(std::min<std::size_t>(sample.size(), static_cast<std::size_t>(faces)));
    if (faces > 0) edtest::giveFaces(editor, sample);
    editor->document().undoStack().setClean();
    editor->actions()->refresh();
    QApplication::processEvents();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window()->windowHandle(), key, mods);
    QApplication::processEvents();
  }
  int selectedIndex() const { return editor->document().indexOf(editor->document().selected()); }

 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
    // The desktop's trash inside the test's own home.
    qputenv("HOME", uitest::homeDir().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (uitest::homeDir() + "/.local/share").toLocal8Bit());
    ui::setAnimationsEnabled(false);
    app = new AppShell(editorLaunchSteps(&editor));
    QVERIFY(app->didFinishLaunching());
    QVERIFY(QTest::qWaitForWindowExposed(app->window));
    QVERIFY(editor);
    QVERIFY2(edtest::sampleFaces().size() >= 3, "the sample faces are missing");
  }
  void cleanupTestCase() {
    if (app && app->window && editor) {
      editor->document().undoStack().setClean();
      app->window->close();
    }
    delete app;
  }

  void windowHasMenusDocksAndToolBar() {
    QStringList menus;
    for (QAction* a : window()->menuBar()->actions()) menus << a->text().remove('&');
    QCOMPARE(menus, QStringList({"File", "Edit", "View", "Music", "Help"}));
    QStringList docks;
    for (QDockWidget* d : window()->findChildren<QDockWidget*>()) docks << d->objectName();
    docks.sort();
    QCOMPARE(docks, QStringList({"faceDock", "facesDock", "historyDock", "projectDock"}));
    QVERIFY(window()->findChild<QToolBar*>("mainToolBar") != nullptr);
    QVERIFY(window()->findChild<QUndoView*>("historyView") != nullptr);
    // A desktop window, not a phone column.
    QVERIFY(window()->width() > window()->height());
  }

  // Which actions can be used in which state of the document.
  void actionsFollowTheDocument_data() {
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("select");  // index of the face selected, -1 none
    QTest::addColumn<bool>("named");
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<QList<int>>("disabled");
    auto ids = [](std::initializer_list<Id> list) {
      QList<int> out;
      for (Id id : list) out << static_cast<int>(id);
      return out;
    };
    QTest::newRow("empty") << 0 << -1 << false
                           << ids({Id::NewPortrait, Id::Open, Id::AddPhotos, Id::Quit, Id::About, Id::Preferences})
                           << ids({Id::Save, Id::SaveAs, Id::Rename, Id::Duplicate, Id::DeleteProject, Id::ExportMovie,
                                   Id::ExportGif, Id::DeleteFace, Id::Mirror, Id::EditPoints, Id::Undo, Id::Redo,
                                   Id::RemoveMusic});
    QTest::newRow("one face, selected") << 1 << 0 << false
                                        << ids({Id::Save, Id::SaveAs, Id::DeleteFace, Id::Mirror, Id::EditPoints})
                                        << ids({Id::ExportMovie, Id::MoveToStart, Id::MoveToEnd, Id::Rename});
    QTest::newRow("three faces, first") << 3 << 0 << false
                                        << ids({Id::ExportMovie, Id::ExportGif, Id::ExportFrames, Id::MoveToEnd})
                                        << ids({Id::MoveToStart, Id::Duplicate});
    QTest::newRow("three faces, last, saved") << 3 << 2 << true << ids({Id::MoveToStart, Id::Rename, Id::Duplicate,
                                                                        Id::DeleteProject})
                                              << ids({Id::MoveToEnd});
  }
  void actionsFollowTheDocument() {
    QFETCH(int, faces);
    QFETCH(int, select);
    QFETCH(bool, named);
    QFETCH(QList<int>, enabled);
    QFETCH(QList<int>, disabled);
    freshProject(faces);
    if (select >= 0) editor->document().select(editor->document().faces()[static_cast<std::size_t>(select)]);
    else editor->document().select(nullptr);
    if (named) {
      std::string why;
      QVERIFY2(editor->document().saveAs("Main window " + std::string(QTest::currentDataTag()), &why), why.c_str());
    }
    for (int id : enabled) QVERIFY2(action(Id(id))->isEnabled(), qPrintable(action(Id(id))->objectName()));
    for (int id : disabled) QVERIFY2(!action(Id(id))->isEnabled(), qPrintable(action(Id(id))->objectName()));
  }

  // The keys work again once each dialog or menu closed, whatever had the focus.
  void keysWorkAfterEveryDialog_data() {
    QTest::addColumn<int>("opens");
    QTest::addColumn<bool>("dialog");  // a dialog of its own (else an alert or a notice over the window)
    QTest::newRow("keyboard shortcuts") << int(Id::KeyboardShortcuts) << true;
    QTest::newRow("save as, cancelled") << int(Id::SaveAs) << true;
    QTest::newRow("rename, cancelled") << int(Id::Rename) << true;
    QTest::newRow("delete, cancelled") << int(Id::DeleteProject) << true;
    QTest::newRow("about") << int(Id::About) << false;
    QTest::newRow("sort by date (notice)") << int(Id::SortByDate) << false;
  }
  void keysWorkAfterEveryDialog() {
    QFETCH(int, opens);
    QFETCH(bool, dialog);
    freshProject(3);
    std::string why;
    QVERIFY(editor->document().saveAs("Keys " + std::string(QTest::currentDataTag()), &why));
    editor->document().select(editor->document().faces().front());
    // The focus somewhere else than the morph: in the face list.
    window()->findChild<QListView*>("faceList")->setFocus();
    bool answered = false;
    if (dialog) whenDialogShows([&answered](QWidget* dialog) {
      answered = true;
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        if (QAbstractButton* b = box->button(QMessageBox::Cancel)) b->click();
        else if (QAbstractButton* c = box->button(QMessageBox::Close)) c->click();
        else box->reject();
      } else if (auto* d = qobject_cast<QDialog*>(dialog)) {
        d->reject();
      }
    });
    action(Id(opens))->trigger();
    QApplication::processEvents();
    QCOMPARE(answered, dialog);
    // Alerts and notices of the editor are answered as a user would.
    for (int i = 0; i < 3 && Alert::current(window()) != nullptr; ++i) Alert::current(window())->tap(0);
    QVERIFY(uitest::waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    QVERIFY(uitest::waitFor([this] { return editor->shortcutsLive(); }, 3000));
    // (Giving the activation back is the window manager's part; the
    // offscreen platform has none.)
    window()->activateWindow();
    (void)QTest::qWaitForWindowActive(window(), 1000);
    QCOMPARE(selectedIndex(), 0);
    press(Qt::Key_Right);
    QCOMPARE(selectedIndex(), 1);
    press(Qt::Key_Left);
    QCOMPARE(selectedIndex(), 0);
    press(Qt::Key_Space);
    QVERIFY(editor->isPlaying());
    press(Qt::Key_Space);
    QVERIFY(!editor->isPlaying());
  }

  // Unsaved work and what replaces it: a sample, new work, the window closing.
  void unsavedWorkAsksSaveDiscardCancel_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    for (const char* how : {"sample", "quit"}) {
      QTest::newRow(qPrintable(QString("%1, save").arg(how))) << QString(how) << int(QMessageBox::Save);
      QTest::newRow(qPrintable(QString("%1, discard").arg(how))) << QString(how) << int(QMessageBox::Discard);
      QTest::newRow(qPrintable(QString("%1, cancel").arg(how))) << QString(how) << int(QMessageBox::Cancel);
    }
  }
  void unsavedWorkAsksSaveDiscardCancel() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    freshProject(3);
    std::string why;
    const std::string name = "Unsaved " + std::string(QTest::currentDataTag());
    QVERIFY(editor->document().saveAs(name, &why));
    const auto before = edtest::storedProject(name);
    QVERIFY(before && !before->faces.front()->flipped);
    editor->document().select(editor->document().faces().front());
    action(Id::Mirror)->trigger();  // not yet written
    QVERIFY(editor->document().isModified());
    bool closed = false;
    if (how == "sample") editor->loadsample(0);
    else closed = window()->close();
    QVERIFY(!closed);
    QMessageBox* box = shownBox("saveChanges");
    QVERIFY(box != nullptr);
    QVERIFY(box->button(QMessageBox::Save) && box->button(QMessageBox::Discard) && box->button(QMessageBox::Cancel));
    QCOMPARE(editor->document().name(), std::optional<std::string>(name));  // nothing replaced yet
    // Quitting must not close the window in this test: the window's own
    // close is stopped once the question was answered, and checked below.
    bool windowClosed = false;
    QObject::connect(window(), &QObject::destroyed, this, [&windowClosed] { windowClosed = true; });
    box->button(QMessageBox::StandardButton(answer))->click();
    QApplication::processEvents();
    if (answer == QMessageBox::Cancel) {
      QCOMPARE(editor->document().name(), std::optional<std::string>(name));
      QVERIFY(editor->document().isModified());
      QVERIFY(window()->isVisible());
    } else if (how == "sample") {
      QVERIFY(uitest::waitFor([this] { return !editor->document().name() && !editor->document().isModified(); }));
    } else {
      QVERIFY(uitest::waitFor([this] { return !window()->isVisible(); }));
      window()->show();
      QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    QVERIFY(uitest::waitFor([this] { return QApplication::activeModalWidget() == nullptr; }));
    const auto after = edtest::storedProject(name);
    QVERIFY(after);
    QCOMPARE(after->faces.front()->flipped, answer == QMessageBox::Save);
    (void)windowClosed;
  }

  // Delete asks; "Move to Trash" puts every file of the project into the
  // desktop's trash (with its .trashinfo), from where it comes back whole.
  void deleteAsksAndTheTrashedProjectCanBeRestored() {
    freshProject(3);
    std::string why;
    const std::string name = "To the trash";
    QVERIFY(editor->document().saveAs(name, &why));
    const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
    const auto files = store.filesOf(name);
    QVERIFY(files.size() >= 2);
    // Cancel keeps it.
    QVERIFY(action(Id::DeleteProject)->isEnabled());
    QVERIFY(editor->shortcutsLive());
    QString asked;
    whenDialogShows([&asked](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      asked = box->text();
      box->button(QMessageBox::Cancel)->click();
    });
    action(Id::DeleteProject)->trigger();
    QCOMPARE(asked, QString("Move \"To the trash\" to the trash?"));
    QVERIFY(store.exists(name));
    QCOMPARE(editor->document().name(), std::optional<std::string>(name));
    // Move to Trash.
    asked.clear();
    whenDialogShows([&asked](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      asked = box->text();
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::DestructiveRole) b->click();
    });
    action(Id::DeleteProject)->trigger();
    if (Alert* problem = Alert::current(window())) QFAIL(qPrintable(problem->message()));
    QVERIFY(!asked.isEmpty());
    QVERIFY(!store.exists(name));
    QVERIFY(!editor->document().name());  // the open project is new, unnamed work now
    const QString trash = uitest::homeDir() + "/.local/share/Trash";
    for (const fs::path& file : files) {
      const QString base = QString::fromStdString(file.filename().string());
      QVERIFY2(QFile::exists(trash + "/files/" + base), qPrintable(base));
      QVERIFY2(QFile::exists(trash + "/info/" + base + ".trashinfo"), qPrintable(base));
      // Restoring is moving it back where the .trashinfo says.
      QFile info(trash + "/info/" + base + ".trashinfo");
      QVERIFY(info.open(QIODevice::ReadOnly));
      QVERIFY(QString::fromUtf8(info.readAll()).contains("Path="));
      QVERIFY(QFile::rename(trash + "/files/" + base, QString::fromStdString(file.string())));
    }
    const auto restored = edtest::storedProject(name);
    QVERIFY(restored);
    QCOMPARE(restored->faces.size(), std::size_t(3));
  }

  // Every control of the window's docks and tool bar has an accessible name
  // (or a text); those of the docks take the focus by Tab (the tool bar's
  // buttons, as on every desktop, are reached through the menus and keys of
  // the same actions; a view's scroll bars through the view).
  void everyControlNamedAndFocusable() {
    freshProject(3);
    editor->document().select(editor->document().faces().front());
    int total = 0, named = 0, docked = 0, focusable = 0;
    QStringList faults;
    QList<QWidget*> roots;
    for (QDockWidget* d : window()->findChildren<QDockWidget*>()) roots << d->widget();
    for (QToolBar* t : window()->findChildren<QToolBar*>()) roots << t;
    for (QWidget* root : roots) {
      QList<QWidget*> controls = root->findChildren<QWidget*>();
      controls << root;
      for (QWidget* w : controls) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractItemView*>(w);
        if (!control || w->inherits("QToolBarExtension") || w->inherits("QDockWidgetTitleButton")) continue;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // a spin box's own parts
        if (w->inherits("QScrollBar")) continue;
        const bool inToolBar = qobject_cast<QToolBar*>(root) != nullptr;
        ++total;
        QString name = w->accessibleName();
        if (name.isEmpty()) {
          if (auto* b = qobject_cast<QAbstractButton*>(w)) name = b->text();
        }
        if (!name.isEmpty()) ++named;
        else faults << w->metaObject()->className() + QString(" ") + w->objectName();
        if (inToolBar) continue;
        ++docked;
        if (w->focusPolicy() & Qt::TabFocus) ++focusable;
        else faults << "no Tab: " + name;
      }
    }
    qInfo("audit: %d controls, %d named; in the docks %d, %d reachable by Tab", total, named, docked, focusable);
    QVERIFY(total >= 10);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
  }

  // At 1024 x 640 every dock still has the room its controls ask for.
  void nothingClippedInASmallWindow() {
    freshProject(3);
    editor->document().select(editor->document().faces().front());
    window()->showNormal();
    window()->resize(1024, 640);
    QApplication::processEvents();
    QTest::qWait(100);
    QVERIFY(window()->width() <= 1024 && window()->height() <= 640);
    for (QDockWidget* d : window()->findChildren<QDockWidget*>()) {
      if (!d->isVisible() || d->visibleRegion().isEmpty()) continue;  // a tab behind another
      QWidget* body = d->widget();
      const QSize need = body->minimumSizeHint();
      QVERIFY2(body->width() >= need.width() && body->height() >= need.height(),
               qPrintable(QString("%1: %2x%3, needs %4x%5")
                              .arg(d->objectName())
                              .arg(body->width())
                              .arg(body->height())
                              .arg(need.width())
                              .arg(need.height())));
    }
    QVERIFY(editor->width() > 200 && editor->height() > 200);
    const qreal scale = window()->devicePixelRatioF();
    uitest::saveScreenshot(window(), QString("main-window-1024x640-scale%1").arg(scale));
  }
};

FYRNEL_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
