// The window on a 1366 x 768 screen (the offscreen platform configured so):
// the first window fits the available area with the phone's proportions,
// its size and place come back in the next run, the tool bar spreads its
// tools over a wide window and shows scroll hints when they do not fit, and
// the words on the buttons. Screenshots of the home screen and the editor.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include "editor/EditorScreen.h"
#include "shell/AppShell.h"
#include "shell/StartScreen.h"
#include "shell/EditorLaunchSteps.h"
#include "shell/WindowPlacement.h"
#include "strip/ScrollHints.h"
#include "strip/ToolBar.h"
#include "strip/FaceStrip.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"

namespace {

Screen* topIn(QWidget* window) {
  NavigationStack* stack = NavigationStack::topmostIn(window);
  return stack ? stack->topScreen() : nullptr;
}

// The application with the real editor; its window geometry is kept in `stored`.
struct App {
  QPointer<EditorScreen> editor;
  std::unique_ptr<AppShell> delegate;
  explicit App(QByteArray* stored) {
    LaunchSteps steps = editorLaunchSteps(&editor);
    steps.loadWindowGeometry = [stored] { return *stored; };
    steps.saveWindowGeometry = [stored](const QByteArray& bytes) { *stored = bytes; };
    delegate = std::make_unique<AppShell>(std::move(steps));
  }
};

}  // namespace

class AppWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ui::setAnimationsEnabled(false);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1366, 768));
  }

  void fittedSizes_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("fitted");
    // 430 x 932 scaled by (height - 40 for the title bar) / 932, rounded down.
    QTest::newRow("1366 x 768 laptop") << QSize(1366, 768) << QSize(335, 728);
    QTest::newRow("1920 x 1080: as designed") << QSize(1920, 1080) << QSize(430, 932);
    QTest::newRow("4K: never scaled up") << QSize(3840, 2160) << QSize(430, 932);
    QTest::newRow("800 x 600: not below the minimum width") << QSize(800, 600) << QSize(320, 560);
    QTest::newRow("narrow, tall: the width decides") << QSize(344, 1400) << QSize(344, 745);
  }

  void fittedSizes() {
    QFETCH(QSize, available);
    QFETCH(QSize, fitted);
    QCOMPARE(shell::fittedWindowSize(QSize(430, 932), QSize(320, 480), available), fitted);
  }

  // The first run: the whole window, face strip and tool bar included, is on
  // the screen; the next run gets back the size and place it was closed with.
  void firstWindowFitsAndItsPlaceIsKept() {
    QByteArray stored;
    {
      App app(&stored);
      QVERIFY(app.delegate->didFinishLaunching());
      AppWindow* window = app.delegate->window;
      QVERIFY(QTest::qWaitForWindowExposed(window));
      const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
      // The desktop window fitted to the laptop's screen.
      QCOMPARE(window->size(), shell::fittedWindowSize(kDesktopWindowSize, window->minimumSize(), area.size()));
      QVERIFY(window->width() > window->height());
      QVERIFY2(area.contains(window->frameGeometry()), qPrintable(QString("%1,%2 %3x%4").arg(window->frameGeometry().x())
                                                                      .arg(window->frameGeometry().y())
                                                                      .arg(window->frameGeometry().width())
                                                                      .arg(window->frameGeometry().height())));
      QVERIFY(uitest::waitFor([&] { return qobject_cast<StartScreen*>(topIn(window)) != nullptr; }, 5000));
      uitest::saveScreenshot(window, "window-1366x768-home");
      QVERIFY(NavigationStack::topmostIn(window)->bar()->tapRight());  // closes the home screen
      QCOMPARE(topIn(window), static_cast<Screen*>(app.editor.data()));
      app.editor->loadsample(1);
      QVERIFY(uitest::waitFor([&] { return app.editor->document().faces().size() >= 2; }, 20000));
      for (QWidget* part : {static_cast<QWidget*>(app.editor->faceStrip()), static_cast<QWidget*>(app.editor->toolBar())}) {
        const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
        QVERIFY2(area.contains(onScreen), qPrintable(part->objectName()));
      }
      uitest::saveScreenshot(window, "window-1366x768-editor");

      window->setGeometry(QRect(200, 60, 900, 640));
      QVERIFY(window->close());
      QVERIFY(!stored.isEmpty());
    }
    App again(&stored);
    QVERIFY(again.delegate->didFinishLaunching());
    QVERIFY(QTest::qWaitForWindowExposed(again.delegate->window));
    QCOMPARE(again.delegate->window->geometry(), QRect(200, 60, 900, 640));
    again.delegate->window->close();
  }

  // Stored bytes from a larger screen give a window that fits this one.
  void aStoredWindowTooLargeForTheScreenIsFittedAgain() {
    QByteArray stored;
    {
      QWidget big;
      big.setGeometry(0, 0, 1200, 1500);
      stored = big.saveGeometry();
    }
    App app(&stored);
    QVERIFY(app.delegate->didFinishLaunching());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(app.delegate->window->size(),
             shell::fittedWindowSize(kDesktopWindowSize, app.delegate->window->minimumSize(), area.size()));
    app.delegate->window->close();
  }

  // The tool bar's cells share the width of a wide window; in a bar too
  // narrow for its tools an arrow shows there are more, and tapping it
  // brings the last tool into view.
  void toolBarSpreadsAndHintsAtMore() {
    QByteArray stored;
    App app(&stored);
    QVERIFY(app.delegate->didFinishLaunching());
    AppWindow* window = app.delegate->window;
    app.delegate->mynav->dismissPresented({}, false);
    app.editor->loadsample(1);  // with faces the tool bar shows
    QVERIFY(uitest::waitFor([&] { return app.editor->document().faces().size() >= 2; }, 20000));
    ToolBar* tools = app.editor->toolBar();
    QVERIFY(tools->isVisible());
    const int count = tools->itemnum();
    QCOMPARE(count, 8);
    for (int width : {700, 1300}) {
      window->resize(width, 700);
      QCoreApplication::processEvents();
      ToolBarButton* last = tools->buttonAt(count - 1);
      // The last tool ends within the rounding of the bar's right edge (each
      // cell's two margins grow by whole pixels).
      const int end = last->geometry().right() + 1;
      QVERIFY2(end <= tools->width() && end > tools->width() - 2 * count,
               qPrintable(QString("width %1: tools end at %2 of %3").arg(width).arg(end).arg(tools->width())));
      QVERIFY(tools->findChild<QToolButton*>("scrollHintRight")->isHidden());
    }

    std::unique_ptr<ToolBar> bar(ToolBar::createTabBar(QRectF(0, 0, 150, 60), 0));
    ToolBar& narrow = *bar;
    narrow.setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
    narrow.setTabalign(1);
    std::vector<ToolBarItem> items;
    for (int i = 0; i < 8; ++i) items.push_back(ToolBarItem::make("Tool", "crop.png", i));
    narrow.setEntries(items);
    ScrollHints hints(&narrow);
    narrow.show();
    QVERIFY(hints.leftHint()->isHidden());
    QVERIFY(!hints.rightHint()->isHidden());
    for (int taps = 0; taps < 10 && !hints.rightHint()->isHidden(); ++taps) hints.rightHint()->click();
    QVERIFY(hints.rightHint()->isHidden());
    QCOMPARE(narrow.contentOffset(), narrow.maxOffset());
    QVERIFY(narrow.visibleRect().contains(QRectF(narrow.buttonAt(7)->geometry())));
    QVERIFY(!hints.leftHint()->isHidden());
  }

  // Every button in the title bar, the tool bar and the strip says in words
  // what it does, never a picture's file name.
  void buttonsHaveTipsInWords() {
    QByteArray stored;
    App app(&stored);
    QVERIFY(app.delegate->didFinishLaunching());
    app.delegate->mynav->dismissPresented({}, false);
    EditorScreen* editor = app.editor;
    NavigationBar* bar = app.delegate->mynav->bar();
    QCOMPARE(bar->leftButton()->toolTip(), QString("Projects"));
    QCOMPARE(bar->rightButton()->toolTip(), QString("Share"));
    QCOMPARE(editor->faceStrip()->addButton()->toolTip(), QString("Add photos"));
    const QStringList expected = {"Crop",  "Keep and transform time", "Capture a frame", "Music", "Edit points",
                                  "Mirror", "Delete face",            "Settings"};
    QStringList tips;
    for (int i = 0; i < editor->toolBar()->itemnum(); ++i) tips << editor->toolBar()->buttonAt(i)->toolTip();
    QCOMPARE(tips, expected);
    // The mode button in the title, and whatever else shows a tip: no file names.
    for (QWidget* w : app.delegate->window->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(app.delegate->window) || w->toolTip().isEmpty()) continue;
      QVERIFY2(!w->toolTip().contains(".png") && !w->toolTip().contains("icon"), qPrintable(w->toolTip()));
    }
  }
};

FYRNEL_UI_TEST_MAIN(AppWindowTest)
#include "AppWindowTest.moc"
