// Tool bar: the margin sharing rule, taps and nocheck, selection marks,
// pictures, selection of entries off screen.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "StripTestSupport.h"
#include "support/UiTestSupport.h"
#include "widgets/WindowMetrics.h"

using namespace striptest;

namespace {

// Entry i gets tag firstTag + i, by default 100 + i, so in these short tables a tag cannot be
// mistaken for an index.
std::vector<ToolBarItem> numberedTable(int count, qint64 firstTag = 100) {
  std::vector<ToolBarItem> table;
  for (int i = 0; i < count; ++i) {
    QByteArray title = "Tool " + QByteArray::number(i);
    table.push_back(ToolBarItem::make(title.constData(), "crop.png", firstTag + i));
  }
  return table;
}

QColor labelColour(const ToolBarButton* button) {
  return button->label()->palette().color(QPalette::WindowText);
}

// Restores FYRNEL_RESOURCES when it goes out of scope.
struct ResourceOverride {
  // This initializer runs before the constructor body, so the old value is read before qputenv
  // replaces it.
  QByteArray saved = qgetenv("FYRNEL_RESOURCES");
  explicit ResourceOverride(const QString& dir) { qputenv("FYRNEL_RESOURCES", dir.toUtf8()); }
  ~ResourceOverride() { qputenv("FYRNEL_RESOURCES", saved); }
};

}  // namespace

// Qt Test runs init before and cleanup after each test slot, and for each row of a _data table, so
// every case starts with an empty recorder and makes its own window.
class ToolBarTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;
  // Bars hold the address of this member. Assigning a new value in init keeps that address, and
  // cleanup destroys the window with its bar while the recorder still exists.
  RecordingBar recorder_;

  // Margins, alignment and nocheck are set before the entries, and the recorder listens before
  // them as well. A bare 40-wide cell comes from the margins and picture, 10 + 25 + 5; tabalign 0
  // lets it grow, as marginSharing shows.
  ToolBar* makeBar(int width, const std::vector<ToolBarItem>& table, int tabalign, int nocheck) {
    window_ = makeWindow(width, 932);
    ToolBar* bar = ToolBar::createTabBar(QRectF(0, 800, width, 60), 0, window_.get());
    bar->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
    bar->setTabalign(tabalign);
    bar->setNocheck(nocheck);
    bar->setTxtColor(Qt::white);
    recorder_.listenTo(bar);
    bar->setEntries(table);
    window_->show();
    return bar;
  }
  // The click goes straight to the button widget at its own centre, so index must name an existing
  // entry.
  void tap(ToolBar* bar, int index) {
    ToolBarButton* button = bar->buttonAt(index);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }

 private slots:
  void init() {
    recorder_ = RecordingBar();
  }
  void cleanup() {
    // WindowMetrics lets go of the window first, so that it is not left with a pointer to a
    // destroyed widget.
    WindowMetrics::setWindow(nullptr);
    window_.reset();
  }

  void createTabBarStartsWithoutSelection() {
    window_ = makeWindow(375, 667);
    ToolBar* bar = ToolBar::createTabBar(QRectF(0, 0, 375, 60), 20, window_.get());
    QCOMPARE(bar->W(), 40.0);
    QCOMPARE(bar->H(), 60.0);
    // The value -1 stands for no selection, since 0 is already the first entry.
    QCOMPARE(bar->curItem(), -1);
    QCOMPARE(bar->itemnum(), 0);
  }

  // The spare width is split over both sides of every cell and rounded down. Eight cells of 40 on
  // 375 leave 55, and 55 / 16 gives 3, so left is 13, right is 8 and the cell is 46. Nine cells
  // leave 15, and 15 / 18 gives 0, so the margins stay. Ten cells need 400 and leave nothing to
  // share.
  void marginSharing_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("tabalign");
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("right");
    QTest::addColumn<qreal>("cell");
    QTest::newRow("eight tools on 375: each side + 3, 46 wide") << 375 << 8 << 0 << 13.0 << 8.0 << 46.0;
    QTest::newRow("eight tools on 430: each side + 6") << 430 << 8 << 0 << 16.0 << 11.0 << 52.0;
    QTest::newRow("four tabs on 375: each side + 26") << 375 << 4 << 0 << 36.0 << 31.0 << 92.0;
    QTest::newRow("nine on 375: spare below 2 shares nothing") << 375 << 9 << 0 << 10.0 << 5.0 << 40.0;
    QTest::newRow("ten on 375: no room to share") << 375 << 10 << 0 << 10.0 << 5.0 << 40.0;
    QTest::newRow("tabalign 1 keeps the margins") << 375 << 8 << 1 << 10.0 << 5.0 << 40.0;
  }
  void marginSharing() {
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, tabalign);
    QFETCH(qreal, left);
    QFETCH(qreal, right);
    QFETCH(qreal, cell);
    ToolBar* bar = makeBar(width, numberedTable(count), tabalign, 1);
    QCOMPARE(bar->leftMargin(), left);
    QCOMPARE(bar->rightMargin(), right);
    QCOMPARE(bar->W(), cell);
    QCOMPARE(bar->itemnum(), count);
    QCOMPARE(bar->contentWidth(), cell * count);
    for (int i = 0; i < count; ++i) {
      ToolBarButton* button = bar->buttonAt(i);
      // Cells sit edge to edge from content x 0; the shared space is inside them, as the next
      // check on the left margin shows.
      QCOMPARE(button->geometry(), QRectF(cell * i, 0, cell, 60).toRect());
      QCOMPARE(button->outview(), QRectF(left, 10, 25, 25));
      QCOMPARE(button->pictureRect(), QRectF(left, 10, 25, 25));
      QCOMPARE(button->ptr(), qint64(100 + i));
      QCOMPARE(button->tag(), i);
      QCOMPARE(button->type(), 7);
      QVERIFY(!button->originimage().isNull());
      QCOMPARE(button->label()->text(), QString("Tool %1").arg(i));
      // The title is 65 wide and centred under the 25-wide picture: left - 20 + 32.5 equals left +
      // 12.5. It starts at 10 + 25 = 35 and its 25 of height reach the bottom of the 60-high bar.
      QCOMPARE(button->label()->geometry(), QRectF(left - 20, 35, 65, 25).toRect());
      QCOMPARE(button->label()->font().pixelSize(), 9);
      QCOMPARE(labelColour(button), QColor(Qt::white));
    }
  }

  void editorToolBarOn375IsEightButtons46Wide() {
    window_ = makeWindow(375, 667);
    ToolBar* bar = makeEditorToolBar(window_.get(), 0, &recorder_);
    QCOMPARE(bar->itemnum(), 8);
    QCOMPARE(bar->W(), 46.0);
    // Entry 7 starts at 7 * 46 = 322 and ends at 368, so rounding down leaves 7 of the 375 unused.
    QCOMPARE(bar->buttonAt(7)->geometry(), QRect(322, 0, 46, 60));
    QCOMPARE(bar->buttonAt(2)->label()->text(), QString("Capture"));
    QCOMPARE(bar->buttonAt(2)->ptr(), qint64(3));
  }

  // Both tapped entries have a tag unlike their index, so a report that mixed up the two would
  // fail. The second tap also has to return the first button to mode 0.
  void tapReportsTagAndIndex() {
    window_ = makeWindow(375, 667);
    ToolBar* bar = makeEditorToolBar(window_.get(), 0, &recorder_);
    window_->show();
    tap(bar, 2);
    QCOMPARE(recorder_.calls.size(), 1);
    QCOMPARE(recorder_.calls[0].ptr, qint64(3));
    QCOMPARE(recorder_.calls[0].index, 2);
    QCOMPARE(bar->curItem(), 2);
    QCOMPARE(bar->buttonAt(2)->mode(), 1);
    tap(bar, 6);
    QCOMPARE(recorder_.calls.size(), 2);
    QCOMPARE(recorder_.calls[1].ptr, qint64(2));  // "Delete"
    QCOMPARE(bar->curItem(), 6);
    QCOMPARE(bar->buttonAt(2)->mode(), 0);
    QCOMPARE(bar->buttonAt(6)->mode(), 1);
  }

  // With nocheck 0 a tap on the entry already selected is not reported again, except for tags 511
  // and 767, which report each time like nocheck 1.
  void secondTapOnTheSelectedButton_data() {
    QTest::addColumn<int>("nocheck");
    QTest::addColumn<qint64>("tag");
    QTest::addColumn<int>("reports");
    QTest::newRow("nocheck 1: every tap") << 1 << qint64(5) << 2;
    QTest::newRow("nocheck 0: only the first") << 0 << qint64(5) << 1;
    QTest::newRow("nocheck 0, tag 511: every tap") << 0 << qint64(511) << 2;
    QTest::newRow("nocheck 0, tag 767: every tap") << 0 << qint64(767) << 2;
  }
  void secondTapOnTheSelectedButton() {
    QFETCH(int, nocheck);
    QFETCH(qint64, tag);
    QFETCH(int, reports);
    std::vector<ToolBarItem> table = numberedTable(4);
    table[1].tag = tag;
    ToolBar* bar = makeBar(375, table, 0, nocheck);
    tap(bar, 1);
    tap(bar, 1);
    QCOMPARE(recorder_.calls.size(), reports);
    for (const BarCall& call : recorder_.calls) {
      QCOMPARE(call.ptr, tag);
      QCOMPARE(call.index, 1);
    }
    // Whether or not the second tap is reported, it must not toggle the selection off.
    QCOMPARE(bar->curItem(), 1);
    QCOMPARE(bar->buttonAt(1)->mode(), 1);
  }

  // The mark is separate from the selection: setMarkedEntry works here before any tap, and a tap
  // moves the mark only when the listener does so. It becomes visible once a selection colour is
  // set, even if the entry was marked earlier.
  void selectedEntriesShowTitleColourAndDot() {
    ToolBar* bar = makeBar(375, numberedTable(4), 0, 1);
    bar->setMarkedEntry(2);
    // Without a selection colour nothing is marked.
    for (int i = 0; i < 4; ++i) QVERIFY(!bar->buttonAt(i)->dotColor().isValid());

    bar->setSelTxtColor(Qt::red);
    qreal left = bar->leftMargin();
    for (int i = 0; i < 4; ++i) {
      ToolBarButton* button = bar->buttonAt(i);
      if (i == 2) {
        QCOMPARE(labelColour(button), QColor(Qt::red));
        QCOMPARE(button->dotColor(), QColor(Qt::red));
        // The dot is 4 x 4 and centred over the 25-wide picture. Four entries on 375 have a left
        // margin of 36, so its x is 36 + 12.5 - 2 = 46.5.
        QCOMPARE(button->dotRect(), QRectF(left + 12.5 - 2, 1, 4, 4));
      } else {
        QCOMPARE(labelColour(button), QColor(Qt::white));
        QVERIFY(!button->dotColor().isValid());
      }
    }
    // Another entry is marked: the mark moves.
    bar->setMarkedEntry(3);
    QVERIFY(!bar->buttonAt(2)->dotColor().isValid());
    QCOMPARE(labelColour(bar->buttonAt(2)), QColor(Qt::white));
    QCOMPARE(bar->buttonAt(3)->dotColor(), QColor(Qt::red));

    // Rebuilt cells keep the mark.
    bar->updateItemPtr(103);
    // Tag 103 belongs to entry 3, the marked one, so the update touches the very cell that carries
    // the dot.
    QCOMPARE(bar->buttonAt(3)->dotColor(), QColor(Qt::red));

    // An owner that marks the tapped entry: the marks follow the tap.
    recorder_.followTaps = true;
    // The recorder calls setMarkedEntry from within the tap signal, so this also covers a bar
    // being changed by its own listener.
    tap(bar, 0);
    QCOMPARE(bar->buttonAt(0)->dotColor(), QColor(Qt::red));
    QCOMPARE(labelColour(bar->buttonAt(0)), QColor(Qt::red));
    QVERIFY(!bar->buttonAt(3)->dotColor().isValid());
    QCOMPARE(labelColour(bar->buttonAt(3)), QColor(Qt::white));

    // No entry marked: no dot anywhere.
    bar->setMarkedEntry(-1);
    for (int i = 0; i < 4; ++i) QVERIFY(!bar->buttonAt(i)->dotColor().isValid());
  }

  void ownPicturesWinOverTheEntryNames() {
    QPixmap own(25, 25);
    own.fill(Qt::green);
    window_ = makeWindow(375, 667);
    ToolBar* bar = ToolBar::createTabBar(QRectF(0, 0, 375, 60), 0, window_.get());
    bar->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
    // The list is matched to entries by position and may be shorter than the table: entry 1 has a
    // null picture here and entry 2 has none.
    bar->setIconar({own, QPixmap()});
    bar->setEntries(numberedTable(3));
    // Equal cache keys mean the very same pixmap data, so this also shows that the picture was
    // neither scaled nor converted.
    QCOMPARE(bar->buttonAt(0)->originimage().cacheKey(), own.cacheKey());
    // A null own picture or none at all: the entry's picture name.
    for (int i : {1, 2}) {
      QVERIFY(!bar->buttonAt(i)->originimage().isNull());
      QVERIFY(bar->buttonAt(i)->originimage().cacheKey() != own.cacheKey());
    }
  }

  void bundlePicturesComeFromTheResourceFolder() {
    QTemporaryDir resources;
    QVERIFY(QDir(resources.path()).mkpath("tools.bundle"));
    QImage red(25, 25, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(resources.path() + "/tools.bundle/crop.png"));
    // Declared after the temporary folder, so it is destroyed first and the variable stops naming
    // the folder before that is removed.
    ResourceOverride useThem(resources.path());

    std::vector<ToolBarItem> table = {ToolBarItem::make("A", "crop.png", 1), ToolBarItem::make("B", "gone.png", 2)};
    window_ = makeWindow(375, 667);
    ToolBar* bar = ToolBar::createTabBar(QRectF(0, 0, 375, 60), 0, window_.get());
    bar->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
    bar->setBundle("tools");
    bar->setEntries(table);
    QCOMPARE(bar->buttonAt(0)->originimage().toImage().pixelColor(5, 5), QColor(Qt::red));
    // A picture missing from the bundle falls through to the built-in one of
    // that name: none in this resource folder.
    QVERIFY(bar->buttonAt(1)->originimage().isNull());

    // A bundle name that leaves the resource folder is not followed.
    QVERIFY(QDir(resources.path()).mkpath("inside/x.bundle"));
    // A real picture is put at that path, so a null result below means the name was refused and
    // not that the file was absent.
    QVERIFY(red.save(resources.path() + "/inside/x.bundle/crop.png"));
    bar->setBundle("inside/x");
    // No new setEntries call is made: changing the bundle alone has to look up the pictures of
    // existing buttons again.
    QVERIFY(bar->buttonAt(0)->originimage().isNull());
  }

  void selectItemReachesEntriesOffScreen() {
    ToolBar* bar = makeBar(375, numberedTable(20), 1, 1);  // 40 wide, 800 of content
    QCOMPARE(bar->contentWidth(), 800.0);
    // Entry 15 covers 600 to 640, outside the first 375, so the bar has to scroll before the
    // button is in view.
    bar->selectItem(15, 1);
    QCOMPARE(bar->curItem(), 15);
    QCOMPARE(bar->buttonAt(15)->mode(), 1);
    QVERIFY(bar->visibleRect().contains(QRectF(bar->buttonAt(15)->geometry())));
    QCOMPARE(recorder_.calls.size(), 1);
    QCOMPARE(recorder_.calls[0].ptr, qint64(115));
    QCOMPARE(recorder_.calls[0].index, 15);

    // act 0 selects without telling anyone.
    bar->selectItem(2, 0);
    QCOMPARE(bar->curItem(), 2);
    QCOMPARE(bar->buttonAt(15)->mode(), 0);
    QCOMPARE(bar->buttonAt(2)->mode(), 1);
    // Entry 2 starts at 2 * 40 = 80. Coming back from the right, the bar scrolls just until that
    // entry touches its left edge.
    QCOMPARE(bar->contentOffset(), 80.0);
    QCOMPARE(recorder_.calls.size(), 1);

    // Out of range: nothing.
    bar->selectItem(-1, 1);
    bar->selectItem(20, 1);
    QCOMPARE(bar->curItem(), 2);
    QCOMPARE(recorder_.calls.size(), 1);

    // This looks up by tag and not by index: 104 is entry 4, and the unknown 999 below leaves the
    // selection as it was.
    bar->selectItemPtr(104, 1);
    QCOMPARE(bar->curItem(), 4);
    QCOMPARE(recorder_.calls.last().index, 4);
    bar->selectItemPtr(999, 1);
    QCOMPARE(bar->curItem(), 4);
  }

  // Entry 1 carries tag 511, so asking for it selects and reports entry 2 instead. Entry 3 has an
  // ordinary tag and is taken as asked.
  void selectItemSpecSkipsEntry511() {
    std::vector<ToolBarItem> table = numberedTable(5);
    table[1].tag = 511;
    ToolBar* bar = makeBar(375, table, 0, 0);
    bar->selectItemSpec(1, 1);
    QCOMPARE(bar->curItem(), 2);
    QCOMPARE(recorder_.calls.size(), 1);
    QCOMPARE(recorder_.calls[0].index, 2);
    bar->selectItemSpec(3, 1);
    QCOMPARE(bar->curItem(), 3);
  }

  // Entry 9 covers 360 to 400 and is cut at 375, so the offset becomes 400 - 80 = 320. Entry 7
  // covers 280 to 320 and is cut at offset 300, so it becomes 280 - 230 = 50. Entry 3, at 120 to
  // 160, needs no scrolling.
  void tapScrollsCutOffButtons_data() {
    QTest::addColumn<qreal>("start");
    QTest::addColumn<int>("index");
    QTest::addColumn<qreal>("expected");
    // 20 buttons 40 wide on 375: 425 of scrolling.
    QTest::newRow("cut off right: right edge - 80") << 0.0 << 9 << 320.0;
    QTest::newRow("cut off left: x - 230") << 300.0 << 7 << 50.0;
    QTest::newRow("fully in view") << 0.0 << 3 << 0.0;
  }
  void tapScrollsCutOffButtons() {
    QFETCH(qreal, start);
    QFETCH(int, index);
    QFETCH(qreal, expected);
    ToolBar* bar = makeBar(375, numberedTable(20), 1, 1);
    bar->setContentOffset(start, false);
    ToolBarButton* button = bar->buttonAt(index);
    // The click must hit the part still showing: bar x 370 is inside entry 9 at offset 0, and bar
    // x 5 is content x 305, inside entry 7 at offset 300. Entry 9's own centre, 380, would be off
    // the bar.
    QPoint visiblePart = button->mapFrom(bar, QPoint(start == 0 ? 370 : 5, 30));
    if (index == 3) visiblePart = button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, visiblePart);
    QCOMPARE(bar->curItem(), index);
    QCOMPARE(bar->contentOffset(), expected);
  }

  // Entry 0 is selected and entry 1 is not, so both looks are checked: a press shows mode 1, and a
  // release outside brings back the earlier mode without a report or a new selection.
  void pressAndSlideOffKeepsTheLook() {
    ToolBar* bar = makeBar(375, numberedTable(4), 0, 1);
    tap(bar, 0);
    recorder_.calls.clear();
    for (int index : {0, 1}) {
      ToolBarButton* button = bar->buttonAt(index);
      int before = button->mode();
      QPoint inside(button->width() / 2, button->height() - 3);
      QTest::mousePress(button, Qt::LeftButton, {}, inside);
      QCOMPARE(button->mode(), 1);
      // The press is 3 above the button's height, so 6 further down is 3 past its bottom edge.
      QPoint outside = inside + QPoint(0, 6);
      QTest::mouseMove(button, outside);
      QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
      QCOMPARE(button->mode(), before);
    }
    QVERIFY(recorder_.calls.isEmpty());
    QCOMPARE(bar->curItem(), 0);
  }

  void deSelectClearsTheButton() {
    ToolBar* bar = makeBar(375, numberedTable(4), 0, 1);
    tap(bar, 3);
    bar->deSelect();
    QCOMPARE(bar->buttonAt(3)->mode(), 0);
  }

  // The count is cut to 200, a negative count gives an empty bar, and so does a null table
  // whatever count comes with it.
  void tableIsCopiedAndLimited() {
    std::vector<ToolBarItem> big = numberedTable(250);
    ToolBar* bar = makeBar(375, {}, 1, 1);
    bar->setEntries(big.data(), 250);
    QCOMPARE(bar->itemnum(), 200);
    big[0].tag = 42;  // the bar holds its own copy
    QCOMPARE(bar->entry(0).tag, qint64(100));
    bar->setEntries(big.data(), -3);
    QCOMPARE(bar->itemnum(), 0);
    bar->setEntries(nullptr, 5);
    QCOMPARE(bar->itemnum(), 0);

    // A long title is shown whole.
    const ToolBarItem wide = ToolBarItem::make(std::string(100, 'x').c_str(), "crop.png", 1);
    bar->setEntries(&wide, 1);
    QCOMPARE(bar->buttonAt(0)->label()->text(), QString(100, 'x'));
  }
};

// Returns qExec's result, which is 0 when nothing failed. The slots create widgets, so a
// QApplication must exist before the call.
int runToolBarTests(int argc, char** argv) {
  ToolBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ToolBarTest.moc"
