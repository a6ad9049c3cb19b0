// Face strip: moving faces by dragging them with the mouse.
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "StripTestSupport.h"
#include "strip/StripDragController.h"
#include "support/UiTestSupport.h"
#include "widgets/WindowMetrics.h"

using namespace striptest;

class FaceStripDragTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;
  // Lives as long as the test object, so its calls carry over between slots unless they are
  // cleared. Most tests clear it again after adding faces, to count only what the drag causes.
  RecordingStripDelegate delegate_;
  FaceStrip* strip_ = nullptr;

  // The strip hands out its objects as untyped pointers. The cast holds only because every face
  // added here carries an int, its number in the order of adding.
  std::vector<int> faceNumbers() const {
    std::vector<int> out;
    for (const auto& obj : order(strip_)) out.push_back(*std::static_pointer_cast<int>(obj));
    return out;
  }
  // Checks that a finished or cancelled drag left nothing behind: no marker, no lifted picture, no
  // follow timer, and each face back in its place with its normal look. Only the selected face may
  // have mode 1.
  void verifyAtRest() {
    QVERIFY(strip_->posview()->isHidden());
    QCOMPARE(strip_->dragcell(), nullptr);
    QVERIFY(!strip_->dragController()->isDragging());
    QVERIFY(!strip_->isFollowingDrag());
    QCOMPARE(strip_->dragController()->dragView(), nullptr);
    for (int i = 0; i < strip_->itemCount(); ++i) {
      FaceStripButton* item = strip_->itemAt(i);
      // Faces stand 75 apart from x = 10 on, so the third one is at 160.
      QCOMPARE(item->x(), 10 + 75 * i);
      QCOMPARE(item->pictureFrame(), item->imagerc());
      QCOMPARE(item->mode(), item == strip_->curItem() ? 1 : 0);
    }
  }

 private slots:
  void init() {
    window_ = makeWindow(430, 932);
    delegate_.calls.clear();
    strip_ = makeEditorStrip(window_.get(), 832, &delegate_);
    window_->show();
  }
  void cleanup() {
    WindowMetrics::setWindow(nullptr);
    window_.reset();
  }

  // Slots are the gaps a face can be dropped into, so three faces have four, 0 to 3. The rows
  // agree with x / 75 rounded down and limited to that range: 80 gives 1, 160 gives 2, and 2000
  // would give 26 but ends at 3.
  void slotUnderTheMouse_data() {
    QTest::addColumn<qreal>("x");
    QTest::addColumn<int>("slot");
    QTest::newRow("left of the content") << -20.0 << 0;
    QTest::newRow("first cell") << 40.0 << 0;
    QTest::newRow("last 10 of the first cell") << 80.0 << 1;
    QTest::newRow("third cell") << 160.0 << 2;
    QTest::newRow("over the add button: after the last face") << 250.0 << 3;
    QTest::newRow("far right: limited to the face count") << 2000.0 << 3;
  }
  void slotUnderTheMouse() {
    QFETCH(qreal, x);
    QFETCH(int, slot);
    addFaces(strip_, 3);
    QCOMPARE(strip_->slotAt(x), slot);
  }

  // The slot is counted with the dragged face still in the row, but "to" is its index once it has
  // been moved. Moving right therefore lands one lower than the slot (from 0 on slot 3 gives 2),
  // while moving left lands on the slot itself. The slots just before and just after the face both
  // mean its present place.
  void drop_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("to");  // -1: nothing moves
    QTest::addColumn<std::vector<int>>("expected");
    QTest::newRow("own slot: nothing") << 3 << 1 << 1 << -1 << std::vector<int>{0, 1, 2};
    QTest::newRow("slot just after: nothing") << 3 << 1 << 2 << -1 << std::vector<int>{0, 1, 2};
    QTest::newRow("first of three on slot 3: 0 -> 2") << 3 << 0 << 3 << 2 << std::vector<int>{1, 2, 0};
    QTest::newRow("first of three on slot 2: 0 -> 1") << 3 << 0 << 2 << 1 << std::vector<int>{1, 0, 2};
    QTest::newRow("last of three on slot 0: 2 -> 0") << 3 << 2 << 0 << 0 << std::vector<int>{2, 0, 1};
    QTest::newRow("third of five on slot 1: 2 -> 1") << 5 << 2 << 1 << 1 << std::vector<int>{0, 2, 1, 3, 4};
  }
  void drop() {
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, slot);
    QFETCH(int, to);
    QFETCH(std::vector<int>, expected);
    std::vector<FakeFace> faces = addFaces(strip_, count);
    FaceStripButton* dragged = strip_->itemAt(from);
    FaceStripButton* selectedBefore = strip_->curItem();
    delegate_.calls.clear();

    // With true as the last argument the button is released at the target; with false the drag
    // stays open for the test to go on with.
    dragItemTo(strip_, dragged, slotPoint(strip_, slot), true);

    QCOMPARE(faceNumbers(), expected);
    if (to < 0) {
      QVERIFY2(delegate_.calls.isEmpty(), "a drop that changes nothing tells nobody");
      QCOMPARE(strip_->curItem(), selectedBefore);
    } else {
      QCOMPARE(delegate_.calls.size(), 2);
      // The order matters: the delegate hears of the move before the selection, so its own list
      // can already match when the click is reported.
      QCOMPARE(delegate_.calls[0].kind, StripCall::Move);
      QCOMPARE(delegate_.calls[0].from, from);
      QCOMPARE(delegate_.calls[0].to, to);
      // The moved face is selected (and reported, as a tap would).
      QCOMPARE(delegate_.calls[1].kind, StripCall::Clicked);
      // The vector faces keeps the order of adding, so faces[from] is still the dragged face after
      // the strip has been reordered.
      QCOMPARE(delegate_.calls[1].obj, std::shared_ptr<void>(faces[from].obj));
      QCOMPARE(strip_->curItem(), dragged);
      QCOMPARE(strip_->indexOf(dragged), to);
    }
    verifyAtRest();
  }

  void markerAndLiftedPictureFollowTheMouse() {
    addFaces(strip_, 3);
    delegate_.calls.clear();
    FaceStripButton* dragged = strip_->itemAt(0);
    dragItemTo(strip_, dragged, slotPoint(strip_, 2), false);

    QVERIFY(strip_->dragController()->isDragging());
    QCOMPARE(strip_->dragcell(), dragged);
    QVERIFY(strip_->isFollowingDrag());
    QVERIFY(strip_->posview()->isVisible());
    // The marker's x is 75 times the slot, here 150. Being 20 wide, it is centred on x = 160, the
    // left edge of the face at index 2.
    QCOMPARE(strip_->posview()->geometry(), QRect(150, 10, 20, 80));
    // The pressed look ends when the drag starts.
    QCOMPARE(dragged->pictureFrame(), dragged->imagerc());
    QCOMPARE(dragged->mode(), 1);  // it was selected before the press
    QLabel* lifted = strip_->dragController()->dragView();
    QVERIFY(lifted && lifted->isVisible());
    QCOMPARE(lifted->size(), QSize(55, 55));
    // The lifted picture keeps the grab point under the mouse.
    QPoint mouse = strip_->mapTo(window_.get(), slotPoint(strip_, 2).toPoint());
    // Subtracting the picture's top left from the grab point gives the distance from the picture's
    // corner to the mouse. The lifted picture has to keep that distance, or it would jump when the
    // drag starts.
    QCOMPARE(lifted->pos(), mouse - (pictureCentre(dragged) - dragged->imagerc().topLeft().toPoint()));

    // Qt keeps sending the mouse to the widget that took the press, so moves go to the dragged
    // button and need its own coordinates.
    QPoint slot1 = dragged->mapFrom(strip_, slotPoint(strip_, 1).toPoint());
    QTest::mouseMove(dragged, slot1);
    QCOMPARE(strip_->posview()->geometry(), QRect(75, 10, 20, 80));

    QTest::mouseRelease(dragged, Qt::LeftButton, {}, slot1);
    QVERIFY(delegate_.calls.isEmpty());  // slot 1 is just after face 0
    verifyAtRest();
  }

  void droppingOutsideTheStripCancels() {
    addFaces(strip_, 3);
    FaceStripButton* dragged = strip_->itemAt(0);
    delegate_.calls.clear();
    // Slot 3 would be a real move, from 0 to 2. An unchanged order at the end therefore shows that
    // the drop was cancelled, not that it had no effect anyway.
    dragItemTo(strip_, dragged, slotPoint(strip_, 3), false);
    QVERIFY(strip_->posview()->isVisible());
    // A negative y lies above the strip; x stays within it, so only the height takes the mouse
    // outside.
    QPoint above = dragged->mapFrom(strip_, QPoint(300, -60));
    QTest::mouseMove(dragged, above);
    QVERIFY2(strip_->posview()->isHidden(), "no marker while the mouse is off the strip");
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, above);
    QVERIFY(delegate_.calls.isEmpty());
    QCOMPARE(faceNumbers(), (std::vector<int>{0, 1, 2}));
    verifyAtRest();
  }

  void escapeCancelsTheDrag() {
    addFaces(strip_, 3);
    FaceStripButton* dragged = strip_->itemAt(0);
    delegate_.calls.clear();
    QPointF target = slotPoint(strip_, 3);
    dragItemTo(strip_, dragged, target, false);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    verifyAtRest();
    // The mouse button is still down after Escape. Its later release over a valid slot must not
    // count as a drop.
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->mapFrom(strip_, target.toPoint()));
    QVERIFY(delegate_.calls.isEmpty());
    QCOMPARE(faceNumbers(), (std::vector<int>{0, 1, 2}));
  }

  // While the mouse rests near the right end, the drag-follow timer keeps
  // scrolling the strip; dropping there puts the face last.
  void restingAtTheEdgeScrollsAlongAndDropsAtTheEnd() {
    // Twelve faces take 12 * 75 = 900, more than the 430 of the window, so there is something to
    // scroll.
    std::vector<FakeFace> faces = addFaces(strip_, 12);
    // Face 0 has to be in view to be grabbed, whatever offset adding the faces has left.
    strip_->setContentOffset(0, false);
    FaceStripButton* dragged = strip_->itemAt(0);
    delegate_.calls.clear();
    QPointF edge(425, 50);
    dragItemTo(strip_, dragged, edge, false);
    QVERIFY(strip_->isFollowingDrag());
    // No mouse move is sent during this wait, so the scrolling can come only from the timer.
    QVERIFY(uitest::waitFor([&] { return strip_->contentOffset() == strip_->maxOffset(); }, 3000));
    // The marker is placed in the coordinates of the scrolled content, so 900 is right although
    // the window is narrower.
    QCOMPARE(strip_->posview()->x(), 75 * 12);  // slot 12: after the last face

    // The point is mapped anew because scrolling has shifted the button under the resting mouse; a
    // position worked out before the wait would be wrong.
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->mapFrom(strip_, edge.toPoint()));
    QCOMPARE(delegate_.calls.size(), 2);
    QCOMPARE(delegate_.calls[0].from, 0);
    // Slot 12 counts the dragged face itself, so its final index is one less.
    QCOMPARE(delegate_.calls[0].to, 11);
    QCOMPARE(strip_->indexOf(dragged), 11);
    verifyAtRest();
  }

  void removingTheDraggedFaceEndsTheDrag() {
    std::vector<FakeFace> faces = addFaces(strip_, 3);
    FaceStripButton* dragged = strip_->itemAt(1);
    QPointF target = slotPoint(strip_, 3);
    dragItemTo(strip_, dragged, target, false);
    QVERIFY(strip_->dragController()->isDragging());
    // The face goes while the mouse button is still down. The drag has to end within this call,
    // before the button it refers to is destroyed.
    strip_->removeItem(faces[1].obj);
    QVERIFY(!strip_->dragController()->isDragging());
    QVERIFY(strip_->posview()->isHidden());
    // Whatever removeItem() itself reported is dropped here; the last check is about calls made
    // after the removal.
    delegate_.calls.clear();
    // Carries out pending deletions, so dragged may point to a destroyed button from here on and
    // is not used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(strip_->itemCount(), 2);
    QCOMPARE(faceNumbers(), (std::vector<int>{0, 2}));
    QVERIFY(delegate_.calls.isEmpty());
  }

  void filesDroppedFromOutsideGoToTheHandler() {
    QMimeData files;
    // The web address between two local files shows that it is left out without spoiling the rest
    // or their order.
    files.setUrls({QUrl::fromLocalFile("/photos/a.jpg"), QUrl("https://example.com/b.jpg"),
                   QUrl::fromLocalFile("/photos/c.png")});
    QMimeData text;
    text.setText("not a file");
    QPoint at(100, 50);

    // Until file drops are accepted nothing from outside is taken.
    QVERIFY(!strip_->acceptDrops());
    QDragEnterEvent refused(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers straight to the strip and returns when it has been handled, so no real
    // drag from the desktop is needed and the result can be read at once.
    QApplication::sendEvent(strip_, &refused);
    QVERIFY(!refused.isAccepted());

    QStringList received;
    connect(strip_, &FaceStrip::filesDropped, this, [&](const QStringList& paths) { received = paths; });
    strip_->setAcceptsFileDrops(true);
    QVERIFY(strip_->acceptDrops());
    // Each attempt gets an event of its own, because the accepted state is kept in the event.
    QDragEnterEvent plainText(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip_, &plainText);
    QVERIFY(!plainText.isAccepted());
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip_, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip_, &drop);
    QCOMPARE(received, (QStringList{"/photos/a.jpg", "/photos/c.png"}));
    // Outside files reach the signal only; the delegate, which hears of moves and clicks, is not
    // told.
    QVERIFY(delegate_.calls.isEmpty());
  }
};

// This class has no main of its own, so a test program calls this function with its arguments. The
// result is that of qExec: 0 when all tests passed, otherwise not 0.
int runFaceStripDragTests(int argc, char** argv) {
  FaceStripDragTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FaceStripDragTest.moc"
