// Face strip: layout, selection, removal, scrolling and touch looks, driven
// with the mouse through the real widgets.
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <opencv2/core.hpp>

#include "StripTestSupport.h"
#include "face/FaceItem.h"
#include "strip/FaceStripItem.h"
#include "strip/StripDragController.h"
#include "support/UiTestSupport.h"
#include "widgets/WindowMetrics.h"

using namespace striptest;

// Drives a FaceStrip with simulated mouse and wheel events and direct calls, then checks its
// geometry, selection, scroll offset and the calls it reports. QTest runs init before and cleanup
// after every data row, so each row starts with a new window and strip and an empty call list. A
// slot ending in _data fills the rows that the slot of the same name reads with QFETCH. Adding the
// first face selects it and reports a click, so tests that count later reports clear
// delegate_.calls once their faces are in.
class FaceStripTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;
  // Shared by the strips of successive tests, so whatever one test leaves in it, such as an
  // onClicked handler, would reach the next.
  RecordingStripDelegate delegate_;
  // Not deleted here; it is valid only between init and cleanup, and init replaces it for each
  // row.
  FaceStrip* strip_ = nullptr;

  // Sends one wheel step to the middle of the strip. 120 is one notch of a usual mouse wheel, and
  // a negative value scrolls towards the end of the content.
  void wheel(int angleY) {
    QPointF at(strip_->width() / 2.0, strip_->height() / 2.0);
    // The pixel delta is left null, so the strip has only the angle to go by.
    QWheelEvent event(at, strip_->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so callers can check the offset right after.
    QApplication::sendEvent(strip_, &event);
  }

 private slots:
  void init() {
    window_ = makeWindow(430, 932);
    delegate_.calls.clear();
    strip_ = makeEditorStrip(window_.get(), 832, &delegate_);
    window_->show();
  }
  void cleanup() {
    // Done while the window still exists, so that WindowMetrics is not left pointing at a deleted
    // widget.
    WindowMetrics::setWindow(nullptr);
    window_.reset();
  }

  void createTabBarTakesCellWidthFromHeight_data() {
    QTest::addColumn<qreal>("reduction");
    QTest::addColumn<qreal>("cellWidth");
    // The width is the height less the reduction: 100 - 0 = 100, 100 - 30 = 70. Where that gives 0
    // or -50, the height of 100 is used instead.
    QTest::newRow("no reduction") << 0.0 << 100.0;
    QTest::newRow("reduced by 30") << 30.0 << 70.0;
    QTest::newRow("nothing left: the height") << 100.0 << 100.0;
    QTest::newRow("negative: the height") << 150.0 << 100.0;
  }
  void createTabBarTakesCellWidthFromHeight() {
    QFETCH(qreal, reduction);
    QFETCH(qreal, cellWidth);
    FaceStrip* bar = FaceStrip::createTabBar(QRectF(0, 0, 430, 100), reduction, window_.get());
    QCOMPARE(bar->W(), cellWidth);
    QCOMPARE(bar->H(), 100.0);
    QCOMPARE(bar->curItem(), nullptr);
    QVERIFY(bar->posview()->isHidden());
    // The same size in each row: posview stays 50 wide even where the cell is 70.
    QCOMPARE(bar->posview()->size(), QSize(50, 100));
    // initItem then takes the cell width from the margins.
    bar->setMargin(QRectF(10, 25, 10, 2), QSizeF(55, 55), 2);
    bar->initItem();
    // 10 left + 55 picture + 10 right = 75, whatever width the reduction gave before.
    QCOMPARE(bar->W(), 75.0);
  }

  void layoutFollowsFaceCount_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0;
    QTest::newRow("three faces") << 3;
    // Seven faces and the add button need 10 + 75 * 8 + 10 = 620, more than the window's 430.
    QTest::newRow("seven faces, wider than the window") << 7;
  }
  void layoutFollowsFaceCount() {
    QFETCH(int, count);
    std::vector<FakeFace> faces = addFaces(strip_, count);
    QCOMPARE(strip_->itemCount(), count);
    QCOMPARE(strip_->H(), 100.0);
    for (int i = 0; i < count; ++i) {
      FaceStripButton* item = strip_->itemAt(i);
      // Cells follow a lead-in of 10 without gaps, so face 2 starts at 10 + 150 = 160.
      QCOMPARE(item->geometry(), QRect(10 + 75 * i, 0, 75, 100));
      QCOMPARE(item->imagerc(), QRectF(10, 25, 55, 55));
      // The item carries its face's tag as ptr too; this is the value the delegate gets on a tap.
      QCOMPARE(item->ptr(), faces[i].info->tag);
      QCOMPARE(item->tag(), faces[i].info->tag);
      QCOMPARE(item->info(), faces[i].info);
      QCOMPARE(item->bdragable(), 1);
      QCOMPARE(item->label(), nullptr);
      QVERIFY(strip_->dragController()->isRegistered(item));
    }
    FaceStripButton* add = strip_->addButton();
    QCOMPARE(add->geometry(), QRect(10 + 75 * count, 0, 75, 100));
    // The add button's fixed tag. The face tag counter steps over it, so the delegate can tell the
    // button from a face by this number.
    QCOMPARE(add->ptr(), qint64(4096));
    QCOMPARE(add->bdragable(), 0);
    QVERIFY(!add->image().isNull());
    // Eight blanks reach past the right edge even with no faces: the last then starts at 10 + 75 *
    // 8 = 610.
    QCOMPARE(strip_->blankItems().size(), 8);
    for (int i = 0; i < 8; ++i) {
      FaceStripButton* blank = strip_->blankItems()[i];
      QCOMPARE(blank->geometry(), QRect(10 + 75 * (count + 1 + i), 0, 75, 100));
      QCOMPARE(blank->ptr(), qint64(1048576));
      QVERIFY(!blank->touchable());
    }
    // Blanks do not count towards the width. Three faces need only 10 + 300 + 10 = 320, so the
    // minimum of 431 holds; seven need 620.
    QCOMPARE(strip_->contentWidth(), std::max(431.0, 10 + 75.0 * (count + 1) + 10));
  }

  void addButtonReports4096AndStaysUnselected_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("no faces") << 0;
    QTest::newRow("two faces") << 2;
  }
  void addButtonReports4096AndStaysUnselected() {
    QFETCH(int, count);
    std::vector<FakeFace> faces = addFaces(strip_, count);
    // Null in the row without faces, and it must still be null after the tap.
    FaceStripButton* before = strip_->curItem();
    delegate_.calls.clear();
    FaceStripButton* add = strip_->addButton();
    QTest::mouseClick(add, Qt::LeftButton, {}, pictureCentre(add));
    QCOMPARE(delegate_.calls.size(), 1);
    QCOMPARE(delegate_.calls[0].kind, StripCall::Clicked);
    QCOMPARE(delegate_.calls[0].ptr, qint64(4096));
    QCOMPARE(delegate_.calls[0].index, qint64(4096));
    // No face stands behind the add button, so the report carries no object.
    QVERIFY(!delegate_.calls[0].obj);
    QCOMPARE(add->mode(), 0);
    QCOMPARE(strip_->curItem(), before);
    // Guarded because there is no current item to ask when the strip has no faces.
    if (count) QCOMPARE(strip_->curItem()->mode(), 1);
  }

  void firstFaceSelectedOnAdd() {
    FakeFace first = makeFace(0);
    strip_->addItem(first.info);
    QCOMPARE(delegate_.calls.size(), 1);
    QCOMPARE(delegate_.calls[0].kind, StripCall::Clicked);
    // The reported index is the face's tag, not its position; curIndex below is the position.
    QCOMPARE(delegate_.calls[0].index, first.info->tag);
    QCOMPARE(delegate_.calls[0].obj, std::shared_ptr<void>(first.obj));
    QCOMPARE(strip_->curItem(), strip_->itemAt(0));
    QCOMPARE(strip_->itemAt(0)->mode(), 1);

    // Further faces keep the selection and report nothing.
    strip_->addItem(makeFace(1).info);
    strip_->addItem(makeFace(2).info);
    // Still the single report from the first face: adding to a strip that has a selection is
    // silent.
    QCOMPARE(delegate_.calls.size(), 1);
    QCOMPARE(strip_->curIndex(), 0);
    QCOMPARE(strip_->itemAt(1)->mode(), 0);
    QCOMPARE(strip_->itemAt(2)->mode(), 0);
  }

  void tapSelectsAndRetapReportsAgain() {
    std::vector<FakeFace> faces = addFaces(strip_, 3);
    delegate_.calls.clear();
    FaceStripButton* third = strip_->itemAt(2);
    // The second round taps a face that is already selected. It must be reported again, and must
    // not toggle the selection off.
    for (int tap = 1; tap <= 2; ++tap) {
      QTest::mouseClick(third, Qt::LeftButton, {}, pictureCentre(third));
      QCOMPARE(delegate_.calls.size(), tap);
      QCOMPARE(delegate_.calls.last().ptr, faces[2].info->tag);
      QCOMPARE(delegate_.calls.last().index, faces[2].info->tag);
      QCOMPARE(delegate_.calls.last().obj, std::shared_ptr<void>(faces[2].obj));
      QCOMPARE(strip_->curItem(), third);
      QCOMPARE(third->mode(), 1);
      QCOMPARE(strip_->itemAt(0)->mode(), 0);
    }
  }

  void blankCellsIgnoreTaps() {
    addFaces(strip_, 1);
    delegate_.calls.clear();
    FaceStripButton* blank = strip_->blankItems().first();
    // Sent straight to the blank's widget, so the blank itself has to ignore it; the selection
    // made when the face was added stays.
    QTest::mouseClick(blank, Qt::LeftButton, {}, pictureCentre(blank));
    QVERIFY(delegate_.calls.isEmpty());
    QCOMPARE(blank->mode(), 0);
    QCOMPARE(strip_->curIndex(), 0);
  }

  void removalSelectsTheRightNeighbour_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removed");
    // expectedFace counts in the order of adding, not in positions after the removal: in the first
    // row face 2 ends up at position 1.
    QTest::addColumn<int>("expectedFace");  // -1: selection cleared
    QTest::addColumn<bool>("reported");
    QTest::newRow("selected middle: the next face moves in") << 3 << 1 << 1 << 2 << true;
    QTest::newRow("selected first: the second face moves in") << 3 << 0 << 0 << 1 << true;
    QTest::newRow("selected last: the new last face") << 3 << 2 << 2 << 1 << true;
    QTest::newRow("only face: selection cleared") << 1 << 0 << 0 << -1 << false;
    // Face 2 stays selected although it moves from position 2 to 1, and the delegate hears
    // nothing.
    QTest::newRow("unselected face: selection kept") << 3 << 2 << 0 << 2 << false;
  }
  void removalSelectsTheRightNeighbour() {
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, removed);
    QFETCH(int, expectedFace);
    QFETCH(bool, reported);
    std::vector<FakeFace> faces = addFaces(strip_, count);
    strip_->selectItem(faces[selected].info->tag);
    // Drops the reports from adding and selecting, so that only those of the removal are counted.
    delegate_.calls.clear();

    strip_->removeItem(faces[removed].obj);

    QCOMPARE(strip_->itemCount(), count - 1);
    QCOMPARE(strip_->itemForObject(faces[removed].obj), nullptr);
    // The faces behind the gap close up, and the add button and blanks each move one cell to the
    // left with them.
    for (int i = 0; i < count - 1; ++i) QCOMPARE(strip_->itemAt(i)->x(), 10 + 75 * i);
    QCOMPARE(strip_->addButton()->x(), 10 + 75 * (count - 1));
    QCOMPARE(strip_->blankItems().first()->x(), 10 + 75 * count);
    // With no face left the strip reports one Clear and no click. The return is needed because the
    // checks below read the current item.
    if (expectedFace < 0) {
      QCOMPARE(delegate_.calls.size(), 1);
      QCOMPARE(delegate_.calls[0].kind, StripCall::Clear);
      QCOMPARE(strip_->curItem(), nullptr);
      return;
    }
    std::shared_ptr<void> expected = faces[expectedFace].obj;
    QVERIFY(strip_->curItem());
    QCOMPARE(strip_->curItem()->info()->obj, expected);
    // Exactly the current item has the selected look; a stale highlight on another face would fail
    // here.
    for (FaceStripButton* item : strip_->items()) QCOMPARE(item->mode(), item == strip_->curItem() ? 1 : 0);
    if (reported) {
      QCOMPARE(delegate_.calls.size(), 1);
      QCOMPARE(delegate_.calls[0].kind, StripCall::Clicked);
      QCOMPARE(delegate_.calls[0].obj, expected);
    } else {
      QVERIFY(delegate_.calls.isEmpty());
    }
  }

  // The delegate may remove the face it was told about while the tap is
  // still being handled (e.g. a delete confirmed at once).
  void delegateRemovingTheTappedFace() {
    std::vector<FakeFace> faces = addFaces(strip_, 3);
    delegate_.calls.clear();
    bool removed = false;
    delegate_.onClicked = [&](const StripCall& call) {
      // Removing the face reports the one that moves in, which calls this handler again. Without
      // the guard each report would remove another face until the strip was empty.
      if (removed) return;
      removed = true;
      strip_->removeItem(call.obj);
    };
    FaceStripButton* tapped = strip_->itemAt(1);
    QTest::mouseClick(tapped, Qt::LeftButton, {}, pictureCentre(tapped));
    // The handler captures locals by reference and init does not reset it, so it has to go before
    // this function returns.
    delegate_.onClicked = nullptr;
    // Carries out pending deleteLater calls now, since a plain return to the test would not; the
    // checks then run with such widgets gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(strip_->itemCount(), 2);
    QCOMPARE(strip_->curItem()->info()->obj, std::shared_ptr<void>(faces[2].obj));
    QCOMPARE(delegate_.calls.size(), 2);  // the tap, then the face that moved in
    QCOMPARE(delegate_.calls[1].obj, std::shared_ptr<void>(faces[2].obj));
    for (FaceStripButton* item : strip_->items()) QCOMPARE(item->mode(), item == strip_->curItem() ? 1 : 0);
  }

  void removingAnUnknownFaceChangesNothing() {
    std::vector<FakeFace> faces = addFaces(strip_, 2);
    delegate_.calls.clear();
    // An object that no face holds, then null: neither may match a face or disturb the selection
    // reports.
    strip_->removeItem(std::make_shared<int>(99));
    strip_->removeItem(nullptr);
    QCOMPARE(strip_->itemCount(), 2);
    QVERIFY(delegate_.calls.isEmpty());
  }

  void removeAllItemEmptiesTheStrip() {
    addFaces(strip_, 4);
    strip_->removeAllItem();
    QCOMPARE(strip_->itemCount(), 0);
    QVERIFY(strip_->items().isEmpty());
    QCOMPARE(strip_->curItem(), nullptr);
    // The layout is back to that of an empty strip: the add button in the first cell and the width
    // at its minimum.
    QCOMPARE(strip_->addButton()->x(), 10);
    QCOMPARE(strip_->contentWidth(), 431.0);
    QCOMPARE(strip_->contentOffset(), 0.0);
    // The next face is the first again, so it is selected.
    delegate_.calls.clear();
    FakeFace next = makeFace(7);
    strip_->addItem(next.info);
    QCOMPARE(strip_->curItem(), strip_->itemAt(0));
    QCOMPARE(delegate_.calls.size(), 1);
  }

  void updateItemChangesTheShownPictureOnly() {
    std::vector<FakeFace> faces = addFaces(strip_, 2);
    FaceStripButton* item = strip_->itemAt(1);
    // A cache key stays equal between copies of one pixmap and differs for separately made ones,
    // so this compares identity without looking at pixels.
    qint64 origin = item->originimage().cacheKey();
    QPixmap fresh(55, 55);
    fresh.fill(Qt::blue);
    strip_->updateItem(fresh, faces[1].obj);
    QCOMPARE(item->image().cacheKey(), fresh.cacheKey());
    QCOMPARE(item->originimage().cacheKey(), origin);
    QVERIFY(strip_->itemAt(0)->image().cacheKey() != fresh.cacheKey());
  }

  void tapScrollsCutOffFacesIntoView_data() {
    QTest::addColumn<qreal>("start");
    QTest::addColumn<int>("face");
    QTest::addColumn<qreal>("expected");
    // 12 faces: content 10 + 75 * 13 + 10 = 995 wide, at most 565 offset.
    QTest::newRow("in view: no scroll") << 0.0 << 3 << 0.0;
    // Face 2 starts at 160, left of the offset 400; 160 - 230 = -70 is raised to 0.
    QTest::newRow("cut off left: x - 230, at least 0") << 400.0 << 2 << 0.0;
    // Face 6 starts at 10 + 75 * 6 = 460, and 460 - 230 = 230.
    QTest::newRow("cut off left: x - 230") << 565.0 << 6 << 230.0;
    // Face 6 ends at 535, beyond 430, and 535 - 80 = 455.
    QTest::newRow("cut off right: right edge - 80") << 0.0 << 6 << 455.0;
    // Face 11 ends at 910; 910 - 80 = 830 is more than the largest offset, so 565 is used.
    QTest::newRow("cut off right: capped at the end") << 0.0 << 11 << 565.0;
  }
  void tapScrollsCutOffFacesIntoView() {
    QFETCH(qreal, start);
    QFETCH(int, face);
    QFETCH(qreal, expected);
    std::vector<FakeFace> faces = addFaces(strip_, 12);
    QCOMPARE(strip_->maxOffset(), 565.0);
    // Needed because adding the faces has already scrolled the strip towards the add button.
    strip_->setContentOffset(start, false);
    QCOMPARE(strip_->contentOffset(), start);
    strip_->selectItem(faces[face].info->tag);
    QCOMPARE(strip_->contentOffset(), expected);
    QCOMPARE(strip_->curIndex(), face);
  }

  void addingScrollsTheAddButtonIntoView() {
    addFaces(strip_, 12);
    QRectF add(strip_->addButton()->geometry());
    // After twelve faces the button spans 910 to 985, so the offset must be at least 985 - 430 =
    // 555.
    QVERIFY(strip_->visibleRect().contains(add));
    QVERIFY(strip_->contentOffset() > 0);
  }

  void wheelScrollsWithinTheContent() {
    addFaces(strip_, 12);
    strip_->setContentOffset(0, false);
    wheel(-120);
    QCOMPARE(strip_->contentOffset(), 60.0);
    // Twenty more notches of 60 ask for 1260 in total, well past the limit of 565; the way back
    // overshoots 0 likewise.
    for (int i = 0; i < 20; ++i) wheel(-120);
    QCOMPARE(strip_->contentOffset(), strip_->maxOffset());
    for (int i = 0; i < 20; ++i) wheel(120);
    QCOMPARE(strip_->contentOffset(), 0.0);
  }

  void pressLooks_data() {
    QTest::addColumn<int>("which");  // 0 unselected face, 1 selected face, 2 add button
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("popsOut");
    QTest::newRow("unselected face") << 0 << 0 << true;
    QTest::newRow("selected face") << 1 << 1 << true;
    QTest::newRow("add button") << 2 << 0 << false;
  }
  // Pressing shows the pressed look; sliding off and letting go restores
  // the look the item had, and nothing is reported.
  void pressLooks() {
    QFETCH(int, which);
    QFETCH(int, before);
    QFETCH(bool, popsOut);
    addFaces(strip_, 2);  // face 0 selected
    // Face 1 is the unselected one, because adding selected face 0.
    FaceStripButton* item = which == 0 ? strip_->itemAt(1) : which == 1 ? strip_->itemAt(0) : strip_->addButton();
    QCOMPARE(item->mode(), before);
    delegate_.calls.clear();

    // For a face, the picture ends at x = 65, so the press lands at 63, just inside; moving by 5
    // gives 68, just outside.
    QPoint edge(qRound(item->imagerc().right()) - 2, qRound(item->imagerc().center().y()));
    QTest::mousePress(item, Qt::LeftButton, {}, edge);
    QCOMPARE(item->mode(), 1);
    // A pressed face grows by 10 on each side, from (10, 25, 55, 55) to (0, 15, 75, 75). Mode 1
    // also marks a selected face at rest, so only this frame shows the press.
    QCOMPARE(item->pictureFrame(), popsOut ? QRectF(0, 15, 75, 75) : item->imagerc());

    QPoint off = edge + QPoint(5, 0);  // just outside the picture, not a drag yet
    QTest::mouseMove(item, off);
    QTest::mouseRelease(item, Qt::LeftButton, {}, off);
    QCOMPARE(item->mode(), before);
    QCOMPARE(item->pictureFrame(), item->imagerc());
    QVERIFY(delegate_.calls.isEmpty());
    QVERIFY(!strip_->dragController()->isDragging());
  }

  void pressThatMovesScrollsInsteadOfTapping() {
    addFaces(strip_, 12);
    strip_->setContentOffset(strip_->maxOffset(), false);
    FaceStripButton* add = strip_->addButton();
    delegate_.calls.clear();
    QPoint start = add->mapToGlobal(pictureCentre(add));  // the mouse moves on the screen
    QTest::mousePress(add, Qt::LeftButton, {}, add->mapFromGlobal(start));
    QCOMPARE(add->mode(), 1);
    // Each step maps the screen point afresh, because the button moves along with the content and
    // a fixed local point would drift.
    for (int dx = 10; dx <= 60; dx += 10) QTest::mouseMove(add, add->mapFromGlobal(start + QPoint(dx, 0)));
    // Moving 60 to the right pulls the content along, so the offset falls by 60, from 565 to 505.
    QCOMPARE(strip_->contentOffset(), strip_->maxOffset() - 60);
    // Once the strip scrolls, the button loses the press: its look is restored and the release
    // below counts as no tap.
    QCOMPARE(add->mode(), 0);
    QVERIFY(!add->isTracking());
    QTest::mouseRelease(add, Qt::LeftButton, {}, add->mapFromGlobal(start + QPoint(60, 0)));
    QVERIFY(delegate_.calls.isEmpty());
  }

  void dragOnTheBackgroundScrolls() {
    addFaces(strip_, 12);
    strip_->setContentOffset(0, false);
    // Below the pictures: no control keeps the press.
    FaceStripButton* item = strip_->itemAt(2);
    // The picture ends at y = 25 + 55 = 80, so 92 lies under it but still in the cell.
    QPoint start = item->mapToGlobal(QPoint(37, 92));
    QTest::mousePress(item, Qt::LeftButton, {}, item->mapFromGlobal(start));
    for (int dx = -10; dx >= -100; dx -= 10) QTest::mouseMove(item, item->mapFromGlobal(start + QPoint(dx, 0)));
    QTest::mouseRelease(item, Qt::LeftButton, {}, item->mapFromGlobal(start + QPoint(-100, 0)));
    QCOMPARE(strip_->contentOffset(), 100.0);
    QCOMPARE(strip_->curIndex(), 0);  // no tap on the way
    QVERIFY(delegate_.calls.size() == 1);  // only the first face's selection when it was added
  }

  // The strip keeps a face's crop at icon size, its shape kept: a hundred
  // faces must not each hold a whole crop as a pixmap.
  void faceIconsAreKeptAtIconSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("icon");
    QTest::newRow("square crop") << 1280 << 1280 << QSize(256, 256);
    // The longer side becomes 256 and the other follows: 720 * 256 / 1280 = 144.
    QTest::newRow("portrait crop") << 720 << 1280 << QSize(144, 256);
    QTest::newRow("landscape crop") << 1280 << 720 << QSize(256, 144);
    // Smaller pictures are not enlarged.
    QTest::newRow("small picture as it is") << 100 << 60 << QSize(100, 60);
  }
  void faceIconsAreKeptAtIconSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, icon);
    auto face = std::make_shared<fyrnel::FaceItem>();
    // Mat takes rows before columns, and its channels are in BGR order here, so this fill is red.
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(0, 0, 255));
    picture(cv::Rect(0, 0, width / 2, height)).setTo(cv::Scalar(255, 0, 0));  // left half blue
    face->cropImage = fyrnel::Image::fromPixels(picture);
    const std::shared_ptr<FaceStripItem> info = FaceStripItem::createWith(face);
    QCOMPARE(info->icon.size(), icon);
    const QImage shown = info->icon.toImage();
    // Sampled at a quarter and three quarters of the width, away from the seam where scaling may
    // blend the colours. Swapped channels or a mirrored picture would fail.
    QCOMPARE(shown.pixelColor(icon.width() / 4, icon.height() / 2), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(icon.width() * 3 / 4, icon.height() / 2), QColor(255, 0, 0));
  }

  void tagsComeFromOneCounterAndSkipTheAddButton() {
    std::shared_ptr<FaceStripItem> first = FaceStripItem::createWith(QPixmap(), nullptr);
    QVERIFY(first->tag >= 10);
    QVERIFY(first->title.isEmpty());
    qint64 previous = first->tag;
    // The counter is shared by the whole program, so earlier tests may have taken it past 4096
    // already.
    bool crossed = previous > 4096;
    while (previous < 4100) {
      qint64 tag = FaceStripItem::createWith(QPixmap(), nullptr)->tag;
      QVERIFY(tag != FaceStripItem::kAddButtonTag);
      // Tags rise by one, except that 4095 is followed by 4097.
      QCOMPARE(tag, previous + 1 + (previous == 4095 ? 1 : 0));
      crossed = crossed || tag > 4096;
      previous = tag;
    }
    QVERIFY(crossed);
  }
};

int runFaceStripTests(int argc, char** argv) {
  FaceStripTest test;
  // qExec returns the number of failed tests, which main adds to its exit code.
  return QTest::qExec(&test, argc, argv);
}

#include "FaceStripTest.moc"
