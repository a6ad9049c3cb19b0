// The editor's view set-up: what is made, the bars stacked from the bottom in
// their order and heights, and the morph view's frame in the three screen
// modes.
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/EditorTitleView.h"
#include "editor/MorphPlayerView.h"
#include "project/Project.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"

// Builds a real editor window for each case and compares the frames of its parts with numbers
// worked out by hand from the window size. The modes are set through resetModes before the window
// exists, so the editor comes up in them. The first test looks at a fresh, empty editor, the next
// two run over tables of window sizes and modes, and the last one resizes a window that is already
// showing faces. The bars are expected at once, while the morph's frame has to be waited for.
class EditorLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  // QSKIP in initTestCase skips the whole class, so the tests below may take a working GL context
  // for granted.
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  void setUpMakesTheScreen() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    // Setting up must not count as an edit: the new document has no faces, no name and nothing to
    // save.
    QVERIFY(e->document().recordPtr()->faces.empty());
    QVERIFY(!e->document().isModified());
    QVERIFY(!e->document().name());
    // The navigation bar: projects button, mode button, title, share button.
    NavigationBar* bar = w.stack()->bar();
    QCOMPARE(bar->titleText(), QString("Fyrnel"));
    QVERIFY(bar->leftButton() != nullptr && bar->rightButton() != nullptr);
    auto* title = qobject_cast<EditorTitleView*>(bar->titleView());
    QVERIFY(title != nullptr);
    QCOMPARE(title->modePicture(), QString("face2.png"));  // face mode 1
    QCOMPARE(e->elapsedLabel()->text(), QString("0:00"));
    QCOMPARE(e->positionSlider()->value(), 0);
    // Nothing selected: the hint covers everything above the strip, no tools.
    QVERIFY(e->tipView()->isVisible());
    QVERIFY(!e->toolBar()->isVisible());
    QCOMPARE(e->tipView()->geometry(), QRect(0, 0, e->width(), e->faceStrip()->geometry().top()));
    QVERIFY(e->playSign()->isVisible());
    QCOMPARE(e->playSign()->geometry(), e->morphView()->geometry());
    QCOMPARE(e->toolBar()->itemnum(), 8);
    const char* titles[] = {"Crop", "Slow", "Capture", "Music", "Edit", "Flip", "Delete", "Setting"};
    // A tag is not the position in the bar: Delete stands seventh but carries tag 2, and Capture
    // stands third with tag 3. Both arrays are read with the same index, so they must be reordered
    // together.
    const qint64 tags[] = {0, 1, 3, 4, 5, 7, 2, 6};
    for (int i = 0; i < 8; ++i) {
      QCOMPARE(QString::fromStdString(e->toolBar()->entry(i).title), QString(titles[i]));
      QCOMPARE(e->toolBar()->entry(i).tag, tags[i]);
    }
    QVERIFY(e->document().lastExport().video.ends_with("/video.mp4") && e->document().lastExport().gif.ends_with("/out.gif") && e->document().lastExport().png.ends_with("/out.png"));
  }

  // From the bottom of the editor's area: strip, tool bar (60), slider bar
  // (30); the morph above them.
  void barsStackFromTheBottom_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("strip");
    QTest::newRow("phone 430 x 932") << QSize(430, 932) << 100;
    QTest::newRow("small 320 x 480") << QSize(320, 480) << 60;
  }

  void barsStackFromTheBottom() {
    QFETCH(QSize, window);
    QFETCH(int, strip);
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w(window);
    EditorScreen* e = w.editor();
    const int bottom = window.height() - 44;  // under the 44-high navigation bar
    QCOMPARE(e->height(), bottom);
    // For 430 x 932 the area is 888 high, which puts the strip at 788, the tool bar at 728 and the
    // slider bar at 698. For 320 x 480 the area is 436 and the tops are 376, 316 and 286.
    QCOMPARE(e->faceStrip()->geometry(), QRect(0, bottom - strip, window.width(), strip));
    QCOMPARE(e->toolBar()->geometry(), QRect(0, bottom - strip - 60, window.width(), 60));
    QCOMPARE(e->sliderBar()->geometry(), QRect(0, bottom - strip - 90, window.width(), 30));
    // The y of 0 is relative to the slider bar. The two labels take 50 pixels each, so at width
    // 430 the slider gets 330.
    QCOMPARE(e->positionSlider()->geometry(), QRect(50, 0, window.width() - 100, 30));
    QCOMPARE(e->elapsedLabel()->geometry(), QRect(0, 0, 50, 30));
    QCOMPARE(e->durationLabel()->geometry(), QRect(window.width() - 50, 0, 50, 30));
    // QRect::bottom() is top + height - 1, so a morph that touches the slider bar still passes: at
    // 320 x 480 it ends at 285 and the bar starts at 286.
    QVERIFY(e->morphView()->geometry().bottom() < e->sliderBar()->geometry().top());
  }

  // f = H - s - n - b - strip - 60 - 30 with s = b = 0 and n = 44.
  void glRectForTheScreenModes_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<fyrnel::ScreenMode>("mode");
    QTest::addColumn<QRectF>("expected");
    const double f = 932 - 44 - 100 - 90;  // 698
    QTest::newRow("square, W <= f") << QSize(430, 932) << fyrnel::ScreenMode::Square
                                    << QRectF(0, (f - 430) / 2, 430, 430);
    // The full width gives a height of 241.875, centred at y = 228.0625; toRect() rounds this in
    // the checks.
    QTest::newRow("landscape") << QSize(430, 932) << fyrnel::ScreenMode::Landscape
                               << QRectF(0, (f - 430 * 9.0 / 16) / 2, 430, 430 * 9.0 / 16);
    // Here the height is the limit: 698 * 9 / 16 = 392.625 wide, which leaves 18.6875 on the left.
    QTest::newRow("portrait") << QSize(430, 932) << fyrnel::ScreenMode::Portrait
                              << QRectF((430 - f * 9 / 16) / 2, 0, f * 9 / 16, f);
    const double g = 480 - 44 - 60 - 90;  // 286
    // The width of 320 exceeds the free height of 286, so the square's side is 286 with 17 pixels
    // left of it.
    QTest::newRow("square, W > f") << QSize(320, 480) << fyrnel::ScreenMode::Square << QRectF((320 - g) / 2, 0, g, g);
    QTest::newRow("small portrait") << QSize(320, 480) << fyrnel::ScreenMode::Portrait
                                    << QRectF((320 - g * 9 / 16) / 2, 0, g * 9 / 16, g);
  }

  void glRectForTheScreenModes() {
    QFETCH(QSize, window);
    QFETCH(fyrnel::ScreenMode, mode);
    QFETCH(QRectF, expected);
    // Square is paired with a face crop, and the two oblong modes with the whole photo.
    edtest::resetModes(mode == fyrnel::ScreenMode::Square ? fyrnel::FaceMode::Face : fyrnel::FaceMode::WholePhoto,
                       mode);
    edtest::EditorWindow w(window);
    EditorScreen* e = w.editor();
    QCOMPARE(e->playerRect(), expected.toRect());
    QCOMPARE(e->morphView()->geometry(), expected.toRect());
    QCOMPARE(e->morphView()->player().viewWidth(), expected.toRect().width());
  }
  // The window is resizable: the bars follow at once, the morph takes its
  // new frame once the resizing rests.
  void followsTheWindowSize() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 1, 1), edtest::bandedFace(Qt::blue, Qt::blue, 1, 1)});
    w.window()->resize(600, 800);
    w.stack()->setGeometry(w.window()->rect());
    // Delivers the pending resize events, so the bars have their new frames before they are
    // compared.
    QApplication::processEvents();
    QCOMPARE(e->faceStrip()->geometry(), QRect(0, 800 - 44 - 100, 600, 100));
    QCOMPARE(e->sliderBar()->geometry().width(), 600);
    const QRectF want = QRectF((600 - 566 * 9.0 / 16) / 2, 0, 566 * 9.0 / 16, 566);  // f = 800 - 44 - 190
    QCOMPARE(e->playerRect(), want.toRect());
    // playerRect() already gives the new target while the view may still have its old frame, so
    // the view is polled for up to three seconds.
    QVERIFY(uitest::waitFor([&] { return e->morphView()->geometry() == want.toRect(); }, 3000));
    QCOMPARE(e->playSign()->geometry(), want.toRect());
    QCOMPARE(e->morphView()->player().viewHeight(), 566);
    // The selected face is shown again in the new frame.
    QVERIFY(edtest::near(edtest::meanColour(e->morphView()->grab().toImage(), QRect(50, 100, 100, 300)), Qt::red));
  }
};

// Lets a shared main run this class; a QApplication must exist already. The result is qExec's
// count of failures, 0 when all passed.
int runEditorLayoutTests(int argc, char** argv) {
  EditorLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorLayoutTest.moc"
