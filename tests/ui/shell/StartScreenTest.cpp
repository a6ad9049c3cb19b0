// The home screen: its six tiles (titles, order, pictures, sizes), the entry
// each tile reports, and closing it over the editor.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QToolButton>

#include "shell/StartScreen.h"
#include "support/UiTestSupport.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/WindowMetrics.h"

namespace {

// Stands in for the editor: records the entries the home screen reports and
// keeps a state that the home screen must not change by itself.
class FakeEditor : public Screen {
 public:
  // Filled through the connection made in listenTo, in the order the entries arrive.
  QStringList calls;
  // Counts how often the editor came into view, so that a test can tell its return after the home
  // screen closes.
  int appeared = 0;
  // Nothing in the tests writes to this, so any change would have come from opening or closing the
  // home screen.
  QString project = "held project";

  // Passing this as the context ends the connection when the editor is destroyed, so the lambda
  // can't run on a dead object.
  void listenTo(StartScreen* home) {
    QObject::connect(home, &StartScreen::entryChosen, this,
                     [this](int entry) { calls << QString("entry %1").arg(entry); });
  }
  void viewDidAppear() override { ++appeared; }
};

}  // namespace

class StartScreenTest : public QObject {
  Q_OBJECT

  QWidget* window = nullptr;
  NavigationStack* stack = nullptr;
  FakeEditor* editor = nullptr;
  StartScreen* home = nullptr;
  NavigationStack* homeStack = nullptr;

  // Called by each test rather than by init(), because the window size differs between them.
  // Afterwards the editor is the root of stack and the home screen lies over it in a stack of its
  // own, homeStack.
  void open(int width, int height) {
    window = new QWidget;
    window->resize(width, height);
    // WindowMetrics keeps this pointer globally, so cleanup() has to clear it before the window is
    // deleted.
    WindowMetrics::setWindow(window);
    editor = new FakeEditor;
    stack = new NavigationStack(editor, window);
    stack->setGeometry(window->rect());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    home = new StartScreen;
    editor->listenTo(home);
    homeStack = editor->presentModal(home);
  }

 private slots:
  void init() { ui::setAnimationsEnabled(false); }
  void cleanup() {
    WindowMetrics::setWindow(nullptr);
    delete window;
    window = nullptr;
    // Objects given to deleteLater() wait for the event loop. Running those deletions now keeps
    // them out of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void sixTilesInOrderWithTheirPictures() {
    open(430, 932);
    QCOMPARE(homeStack->bar()->titleText(), QString("Fyrnel"));
    QVERIFY(homeStack->bar()->rightButton() != nullptr);
    QCOMPARE(home->rightButton().image, QString("cancel.png"));
    const QStringList titles = {"Portrait", "Landscape", "Headshot", "Projects", "Sample 1", "Sample 2"};
    const QStringList pictures = {"portrait.png", "landscape.png", "face1.png",
                                  "projecticon.png", "sample1.png", "sample2.png"};
    QCOMPARE(home->tiles().size(), 6);
    for (int i = 0; i < 6; ++i) {
      StartTileView* tile = home->tiles()[i];
      QCOMPARE(tile->obj().ind, i);
      QCOMPARE(tile->obj().title, titles[i]);
      QCOMPARE(tile->lab()->text(), titles[i]);
      QCOMPARE(tile->obj().image, pictures[i]);
      // The picture exists and is painted white (only the alpha varies).
      QImage picture = tile->imgv()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
      QVERIFY2(!picture.isNull(), qPrintable(pictures[i]));
      int opaque = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          QColor c = QColor::fromRgba(picture.pixel(x, y));
          // Soft edges and the empty background are left out, so only pixels that are at least
          // half opaque are judged for colour.
          if (c.alpha() < 128) continue;
          ++opaque;
          QVERIFY2(c.red() > 240 && c.green() > 240 && c.blue() > 240, qPrintable(pictures[i]));
        }
      // A fully transparent picture would pass the colour check, as all its pixels are skipped.
      // Asking for more than 50 opaque ones rules that out.
      QVERIFY2(opaque > 50, qPrintable(pictures[i]));
      // Picture area above the 40-point title area; the button covers the tile.
      QCOMPARE(tile->imgv()->geometry(), QRect(0, 0, tile->width(), tile->height() - 40));
      // For a tile of 200 x 282 the picture takes 200 x 242 and the title starts at y = 242.
      QCOMPARE(tile->lab()->geometry(), QRect(0, tile->height() - 40, tile->width(), 40));
      QCOMPARE(tile->button()->geometry(), tile->rect());
    }
  }

  void tileSizesFollowTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("tileWidth");
    QTest::addColumn<int>("tileHeight");
    // trunc((w - 30) / 2) and trunc((h - 0 - 0 - 44 - 40) / 3)
    QTest::newRow("default 430x932") << 430 << 932 << 200 << 282;
    // Both divisions leave a remainder here: 345 / 2 = 172.5 gives 172, and 583 / 3 = 194.33 gives
    // 194.
    QTest::newRow("375x667") << 375 << 667 << 172 << 194;
    // One more point of width changes nothing (401 / 2 = 200.5), while three more of height add
    // one to each row (851 / 3 = 283.67).
    QTest::newRow("odd 431x935") << 431 << 935 << 200 << 283;
    QTest::newRow("small 320x480") << 320 << 480 << 145 << 132;
  }
  void tileSizesFollowTheWindow() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, tileWidth);
    QFETCH(int, tileHeight);
    open(width, height);
    // The formula is checked on its own first; the loop below then checks that the layout really
    // uses it.
    QCOMPARE(StartScreen::tileSize(width, height), QSize(tileWidth, tileHeight));
    // The home screen fills the window below the 44-high bar.
    QCOMPARE(home->geometry(), QRect(0, 44, width, height - 44));
    for (int i = 0; i < 6; ++i) {
      // Tiles fill the grid row by row, two to a row, with 10 around and between them. Tile 5 is
      // in row 2, column 1, so at 430 x 932 it sits at x = 10 + 210 = 220 and y = 10 + 2 * 292 =
      // 594.
      const int row = i / 2, col = i % 2;
      QCOMPARE(home->tiles()[i]->geometry(),
               QRect(10 + col * (tileWidth + 10), 10 + row * (tileHeight + 10), tileWidth, tileHeight));
    }
  }

  void resizingTheWindowRelaysTheTiles() {
    open(430, 932);
    window->resize(375, 667);
    // The last tile depends on both the new width and the new height: it moves to x = 192, y =
    // 418. The layout has to be done when resize() returns, as nothing is waited for.
    QCOMPARE(home->tiles()[5]->geometry(), QRect(10 + 172 + 10, 10 + 2 * (194 + 10), 172, 194));
  }

  void eachTileReportsItsEntry_data() {
    QTest::addColumn<int>("ind");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("Portrait") << 0 << QStringList{"entry 0"};
    QTest::newRow("Landscape") << 1 << QStringList{"entry 1"};
    QTest::newRow("Headshot") << 2 << QStringList{"entry 2"};
    QTest::newRow("Projects") << 3 << QStringList{"entry 3"};
    QTest::newRow("Sample 1") << 4 << QStringList{"entry 4"};
    QTest::newRow("Sample 2") << 5 << QStringList{"entry 5"};
  }
  void eachTileReportsItsEntry() {
    QFETCH(int, ind);
    QFETCH(QStringList, calls);
    open(430, 932);
    StartTileView* tile = home->tiles()[ind];
    // A real click in the middle of the tile.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, tile->mapTo(window, tile->rect().center()));
    QCOMPARE(editor->calls, calls);
    // The home screen stays until the editor closes it.
    QCOMPARE(stack->presentedStack(), homeStack);
  }

  void keysMoveBetweenTilesAndChoose() {
    open(430, 932);
    window->activateWindow();
    // A widget has keyboard focus only in the active window, so hasFocus() below would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);  // the first key focuses Portrait
    QVERIFY(home->tiles()[0]->button()->hasFocus());
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);   // Portrait -> Headshot, a row down
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);  // Projects
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);  // stays on the last column
    // In tile numbers the path is 0, down to 2, right to 3, then 3 again: the last key neither
    // wraps round nor goes on to the next row.
    QVERIFY(home->tiles()[3]->button()->hasFocus());
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCOMPARE(editor->calls, QStringList({"entry 3"}));
  }

  void closingLeavesTheEditorAsItWas() {
    open(430, 932);
    // The editor may already have appeared while the window opened, so just the difference is
    // checked.
    const int appearedBefore = editor->appeared;
    QPointer<NavigationStack> gone = homeStack;
    QVERIFY(homeStack->bar()->tapRight());
    QVERIFY(stack->presentedStack() == nullptr);
    QCOMPARE(stack->topScreen(), editor);
    QCOMPARE(editor->appeared, appearedBefore + 1);
    QVERIFY(editor->calls.isEmpty());
    QCOMPARE(editor->project, QString("held project"));
    // The closed stack is deleted through the event loop. Until the pending deletions run, gone
    // would still point to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());

    // Escape closes it as well.
    homeStack = editor->presentModal(new StartScreen);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QVERIFY(stack->presentedStack() == nullptr);
    QVERIFY(editor->calls.isEmpty());
  }

  void screenshot() {
    open(430, 932);
    QString path = uitest::saveScreenshot(window, "home");
    // The grid fits: no scroll bar.
    QVERIFY(!home->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
    QVERIFY(QFileInfo::exists(path));
  }
};

FYRNEL_UI_TEST_MAIN(StartScreenTest)
#include "StartScreenTest.moc"
