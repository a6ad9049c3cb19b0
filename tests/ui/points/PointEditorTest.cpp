// The point editor driven through its real widgets: picking, key-point
// drags, the move handle, zoom and pan, the magnifier, the arrow keys, and
// what "Done" and "Cancel" hand back to the editor, and the points exported
// to and imported from .pts files.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QNativeGestureEvent>
#include <QToolButton>
#include <QPointer>
#include <QPointingDevice>
#include <QScopeGuard>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "detect/FaceLandmarks.h"
#include "document/ProjectDocument.h"
#include "face/FaceItem.h"
#include "face/FaceMarkup.h"
#include "face/PtsFile.h"
#include "face/PickedPhoto.h"
#include "platform/Image.h"
#include "platform/Preferences.h"
#include "platform/StoredNames.h"
#include "points/ContourPath.h"
#include "points/PointEditorSubView.h"
#include "points/PointEditorView.h"
#include "points/PointEditorScreen.h"
#include "points/PointGLView.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationBar.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/PopupMenu.h"
#include "widgets/Screen.h"
#include "widgets/WindowMetrics.h"

using pointedit::PointList;

namespace {

// 70 points on a grid, 15 photo units apart: at scale 2 they are 30 screen
// points apart, so a press on one never reaches another.
PointList gridPoints() {
  PointList p;
  for (int i = 0; i < 70; ++i) p.emplace_back(20 + (i % 10) * 15, 20 + (i / 10) * 15);
  return p;
}

// The colour of the photo's background at (x, y): red grows downwards, blue
// to the right.
QColor gradientAt(double x, double y) { return QColor(int(y * 0.8), 100, int(x * 0.8)); }

// A gradient photo with a green square of side 10 centred on `mark`.
fyrnel::Image markedPhoto(int w, int h, cv::Point mark) {
  cv::Mat pixels(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QColor c = gradientAt(x + 0.5, y + 0.5);
      pixels.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(c.blue()), uchar(c.green()), uchar(c.red()));
    }
  }
  pixels(cv::Rect(mark.x - 5, mark.y - 5, 10, 10)).setTo(cv::Scalar(0, 200, 0));
  return fyrnel::Image::fromPixels(pixels);
}

std::set<int> movedPoints(const PointList& before, const PointList& after) {
  std::set<int> moved;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (cv::norm(before[i] - after[i]) > 1e-9) moved.insert(static_cast<int>(i));
  }
  return moved;
}

std::set<int> range(int first, int last, std::set<int> more = {}) {
  for (int i = first; i <= last; ++i) more.insert(i);
  return more;
}

QByteArray fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool closeTo(const QColor& c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}
bool closeTo(const QColor& c, const QColor& expected, int tolerance = 6) {
  return closeTo(c, expected.red(), expected.green(), expected.blue(), tolerance);
}

}  // namespace

class PointEditorTest : public QObject {
  Q_OBJECT

 private:
  // Face mode 0 in the square screen mode, as the faces here are made.
  const fyrnel::MorphSettings headshot_ = [] {
    fyrnel::MorphSettings settings;
    settings.setFaceMode(fyrnel::FaceMode::Headshot);
    return settings;
  }();
  QWidget* window_ = nullptr;
  NavigationStack* stack_ = nullptr;
  fyrnel::FaceRef realFace_;

  // What the screen reported with pointsEdited.
  struct Events {
    int count = 0;
    fyrnel::FaceRef face;
    PointList points;
  };

  static void listen(PointEditorScreen* editor, Events* events) {
    QObject::connect(editor, &PointEditorScreen::pointsEdited,
                     [events](const fyrnel::FaceRef& face, const PointList& points) {
                       ++events->count;
                       events->face = face;
                       events->points = points;
                     });
  }

  PointEditorScreen* openEditor(const fyrnel::Image& photo, const PointList& points, Events* events) {
    auto* editor = new PointEditorScreen;
    editor->setImage(photo);
    editor->setArrpoint(points);
    listen(editor, events);
    stack_->push(editor, false);
    return editor;
  }

  // An editor on the grid at scale 2, photo origin at the view's origin.
  PointEditorScreen* openGridEditor(Events* events) {
    auto* editor = openEditor(markedPhoto(300, 300, {150, 150}), gridPoints(), events);
    editor->pv()->sub()->setViewTransform(2, 0, 0);
    return editor;
  }

  static QPoint screenOf(PointEditorSubView* sub, int index) {
    return sub->realtoscreen(sub->arrpoint()[static_cast<std::size_t>(index)]).toPoint();
  }

  static void drag(QWidget* w, QPoint from, QPoint by) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, from + by / 2);
    QTest::mouseMove(w, from + by);
    QTest::mouseRelease(w, Qt::LeftButton, {}, from + by);
  }

  void closeEditors() {
    while (stack_->depth() > 1) stack_->pop(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private slots:
  void initTestCase() {
    std::string why;
    QVERIFY2(fyrnel::initRenderCore(&why), why.c_str());
    window_ = new QWidget;
    window_->resize(430, 932);
    WindowMetrics::setWindow(window_);
    stack_ = new NavigationStack(new Screen, window_);
    stack_->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }

  void cleanupTestCase() {
    closeEditors();
    delete window_;
  }

  void cleanup() { closeEditors(); }

  // The screen's bar and its first look at a photo.
  void opensWithItsBarAndZoomedToTheFace() {
    Events events;
    auto* editor = new PointEditorScreen;
    editor->setImage(markedPhoto(400, 200, {200, 100}));
    editor->setArrpoint(gridPoints());
    editor->setFacerect(QRectF(100, 50, 86, 43));
    stack_->push(editor, false);
    NavigationBar* bar = stack_->bar();
    QCOMPARE(bar->titleText(), QString("Feature Editor"));
    QVERIFY(bar->backButton() == nullptr || !bar->backButton()->isVisible());
    QCOMPARE(bar->leftButton()->text(), QString("Cancel"));
    QCOMPARE(bar->rightButton()->text(), QString("Done"));
    QCOMPARE(editor->pv()->geometry(), editor->rect());

    // The face box fills the view, centred.
    PointEditorSubView* sub = editor->pv()->sub();
    const double sw = sub->width(), sh = sub->height();
    const float scale = sub->viewTransform().scale;
    QCOMPARE(scale, static_cast<float>(std::min(sw / 86, sh / 43)));
    QCOMPARE(sub->realtoscreen({143, 71.5}).x(), sw / 2);
    QVERIFY(std::abs(sub->realtoscreen({143, 71.5}).y() - sh / 2) < 1e-3);
  }

  void pressPicksTheNearestPointWithinTwenty_data() {
    QTest::addColumn<PointList>("points");
    QTest::addColumn<QPointF>("handle");  // (-1000, -1000): none
    QTest::addColumn<int>("expected");
    const QPointF noHandle(-1000, -1000);
    auto with = [](std::vector<std::pair<int, cv::Point2d>> placed) {
      PointList p(70, cv::Point2d(400, 800));
      for (auto& [i, at] : placed) p[static_cast<std::size_t>(i)] = at;
      return p;
    };
    // The press is always at (120, 100); scale 1, no offset.
    QTest::newRow("19.9 away selects") << with({{5, {100.1, 100}}}) << noHandle << 5;
    QTest::newRow("20.0 away does not") << with({{5, {100, 100}}}) << noHandle << -1;
    QTest::newRow("nearer wins") << with({{3, {105, 100}}, {9, {112, 100}}}) << noHandle << 9;
    QTest::newRow("tie: lower index (left)") << with({{3, {110, 100}}, {10, {130, 100}}}) << noHandle << 3;
    QTest::newRow("tie: lower index (right)") << with({{3, {130, 100}}, {10, {110, 100}}}) << noHandle << 3;
    QTest::newRow("handle strictly nearer") << with({{7, {110, 100}}}) << QPointF(115, 100) << -2;
    QTest::newRow("handle tie goes to the point") << with({{7, {110, 100}}}) << QPointF(130, 100) << 7;
    QTest::newRow("handle alone within 20") << with({}) << QPointF(120, 119.9) << -2;
    QTest::newRow("handle alone at 20") << with({}) << QPointF(120, 120) << -1;
  }

  void pressPicksTheNearestPointWithinTwenty() {
    QFETCH(PointList, points);
    QFETCH(QPointF, handle);
    QFETCH(int, expected);
    Events events;
    auto* editor = openEditor(markedPhoto(300, 300, {150, 150}), points, &events);
    if (handle.x() > -1000) editor->useMovePoint(handle);
    PointEditorSubView* sub = editor->pv()->sub();
    sub->setViewTransform(1, 0, 0);

    QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(120, 100));
    QCOMPARE(sub->pointselected(), expected);
    // A press on empty space leaves the photo to pan and zoom.
    QCOMPARE(sub->panEnabled(), expected == -1 || expected == -2);
    QTest::mouseRelease(sub, Qt::LeftButton, {}, QPoint(120, 100));
    QCOMPARE(sub->pointselected(), -1);
    QVERIFY(!editor->ischanged());
  }

  // Which points a drag moves, key point by key point.
  void dragMovesTheKeyPointsFollowers_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("dragged");
    QTest::addColumn<std::set<int>>("moved");
    QTest::newRow("0: the jaw's left half") << 1 << 0 << range(0, 7);
    QTest::newRow("4: both sides about 0 and 8") << 1 << 4 << range(1, 7);
    QTest::newRow("8: the whole jaw") << 1 << 8 << range(0, 16);
    QTest::newRow("12") << 1 << 12 << range(9, 15);
    QTest::newRow("16: about the chin") << 1 << 16 << range(9, 16);
    QTest::newRow("17: left brow") << 1 << 17 << range(17, 20);
    QTest::newRow("26: right brow") << 1 << 26 << range(23, 26);
    QTest::newRow("28: inner lower lip") << 1 << 28 << std::set<int>{27, 28, 29};
    QTest::newRow("30: nose") << 1 << 30 << std::set<int>{30, 31, 33, 35};
    QTest::newRow("36: left eye and its centre") << 1 << 36 << range(36, 41, {32});
    QTest::newRow("39") << 1 << 39 << std::set<int>{37, 38, 39, 40, 41};
    QTest::newRow("45: right eye and its centre") << 1 << 45 << range(42, 47, {34});
    QTest::newRow("48: the whole mouth") << 1 << 48 << range(48, 62, {27, 28, 29});
    QTest::newRow("54: the mouth about 48") << 1 << 54 << range(49, 62, {27, 28, 29});
    QTest::newRow("61") << 1 << 61 << std::set<int>{60, 61, 62};
    QTest::newRow("66: forehead") << 1 << 66 << range(64, 68);
    QTest::newRow("32 alone") << 1 << 32 << std::set<int>{32};
    QTest::newRow("34 alone") << 1 << 34 << std::set<int>{34};
    QTest::newRow("not a key point") << 1 << 5 << std::set<int>{5};
    QTest::newRow("mode 0: 16 alone") << 0 << 16 << std::set<int>{16};
    QTest::newRow("mode 0: 48 alone") << 0 << 48 << std::set<int>{48};
  }

  void dragMovesTheKeyPointsFollowers() {
    QFETCH(int, mode);
    QFETCH(int, dragged);
    QFETCH(std::set<int>, moved);
    Events events;
    auto* editor = openGridEditor(&events);
    editor->pv()->setMode(mode);
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();

    drag(sub, screenOf(sub, dragged), QPoint(10, 6));

    QCOMPARE(movedPoints(before, sub->arrpoint()), moved);
    const cv::Point2d shift = sub->arrpoint()[static_cast<std::size_t>(dragged)] - before[static_cast<std::size_t>(dragged)];
    QVERIFY(std::abs(shift.x - 5) < 1e-5 && std::abs(shift.y - 3) < 1e-5);
    QVERIFY(editor->ischanged());
  }

  void dragKeyPoint16TurnsTheJawAboutTheChin() {
    Events events;
    auto* editor = openGridEditor(&events);
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();

    drag(sub, screenOf(sub, 16), QPoint(10, 0));

    const PointList& after = sub->arrpoint();
    QCOMPARE(after[16].x - before[16].x, 5.0);
    QCOMPARE(after[16].y, before[16].y);
    QCOMPARE(after[8], before[8]);
    const cv::Point2d B = before[8];
    const cv::Point2d a0 = before[16] - B, a1 = after[16] - B;
    const double k = cv::norm(a1) / cv::norm(a0);
    const double theta = std::atan2(a1.y, a1.x) - std::atan2(a0.y, a0.x);
    QVERIFY(std::abs(theta) > 0.01 && std::abs(k - 1) > 0.01);  // a real turn and stretch
    for (int i = 9; i <= 15; ++i) {
      const cv::Point2d p0 = before[static_cast<std::size_t>(i)] - B, p1 = after[static_cast<std::size_t>(i)] - B;
      QVERIFY2(std::abs(cv::norm(p1) / cv::norm(p0) - k) < 1e-5, qPrintable(QString::number(i)));
      double turn = std::atan2(p1.y, p1.x) - std::atan2(p0.y, p0.x);
      turn = std::remainder(turn - theta, 2 * M_PI);
      QVERIFY2(std::abs(turn) < 1e-5, qPrintable(QString::number(i)));
    }
  }

  void dragKeyPoint8ShiftsTheWholeJaw() {
    Events events;
    auto* editor = openGridEditor(&events);
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();

    drag(sub, screenOf(sub, 8), QPoint(-8, 14));

    for (int i = 0; i < 70; ++i) {
      const cv::Point2d d = sub->arrpoint()[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i)];
      const cv::Point2d expected = i <= 16 ? cv::Point2d(-4, 7) : cv::Point2d(0, 0);
      QVERIFY2(cv::norm(d - expected) < 1e-5, qPrintable(QString::number(i)));
    }
  }

  void moveHandleMovesEveryPoint() {
    Events events;
    auto* editor = openGridEditor(&events);
    editor->useMovePoint(QPointF(180, 200));  // clear of the grid
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();

    QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(362, 398));  // 2 photo units off the handle
    QCOMPARE(sub->pointselected(), PointEditorSubView::kMoveHandle);
    QTest::mouseMove(sub, QPoint(372, 392));
    QTest::mouseRelease(sub, Qt::LeftButton, {}, QPoint(372, 392));

    for (int i = 0; i < 70; ++i) {
      const cv::Point2d d = sub->arrpoint()[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i)];
      QVERIFY2(cv::norm(d - cv::Point2d(5, -3)) < 1e-5, qPrintable(QString::number(i)));
    }
    QCOMPARE(sub->movepoint(), QPointF(185, 197));
    QVERIFY(editor->ischanged());
  }

  // Zooming and panning change only the view; "Done" then sends nothing.
  void zoomAndPanLeaveThePointsAlone() {
    Events events;
    auto* editor = openGridEditor(&events);
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();

    auto photoUnder = [&](QPointF at) { return sub->screentoreal(at); };

    // Mouse wheel: zooms about the cursor.
    const QPointF cursor(200, 300);
    const cv::Point2d underCursor = photoUnder(cursor);
    QWheelEvent wheel(cursor, sub->mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(sub, &wheel);
    QVERIFY(sub->viewTransform().scale > 2.5f);
    QVERIFY(cv::norm(photoUnder(cursor) - underCursor) < 1e-3);

    // Touchpad pinch, to a tiny and to a huge scale: every scale is taken and
    // the photo point under the fingers stays there.
    const QPointF fingers(150, 250);
    for (double total : {1e-3, 1e3}) {
      const float startScale = sub->viewTransform().scale;
      const cv::Point2d underFingers = photoUnder(fingers);
      auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, fingers, fingers,
                              sub->mapToGlobal(fingers), value, QPointF());
        QApplication::sendEvent(sub, &e);
      };
      send(Qt::BeginNativeGesture, 0);
      send(Qt::ZoomNativeGesture, std::sqrt(total) - 1);
      send(Qt::ZoomNativeGesture, total / std::sqrt(total) - 1);
      send(Qt::EndNativeGesture, 0);
      QVERIFY(std::abs(sub->viewTransform().scale / startScale - total) < total * 1e-4);
      QVERIFY(cv::norm(photoUnder(fingers) - underFingers) < 1e-3 * std::max(1.0, 1 / total));
    }

    // A drag on empty space pans.
    const float offx = sub->viewTransform().offx, offy = sub->viewTransform().offy;
    drag(sub, QPoint(420, 860), QPoint(-30, -20));
    QCOMPARE(sub->viewTransform().offx, offx - 30);
    QCOMPARE(sub->viewTransform().offy, offy - 20);

    QCOMPARE(sub->arrpoint(), before);
    QVERIFY(!editor->ischanged());
    stack_->bar()->tapRight();  // "Done"
    QCOMPARE(stack_->depth(), 1);
    QCOMPARE(events.count, 0);
  }

  // The contour lines: smooth (C1) Catmull-Rom curves through every point.
  void contourCurvesPassSmoothlyThroughTheirPoints_data() {
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<bool>("closed");
    const std::vector<QPointF> jaw = {{0, 0}, {10, 30}, {40, 50}, {80, 45}, {100, 10}};
    QTest::newRow("open") << jaw << false;
    QTest::newRow("closed") << jaw << true;
    QTest::newRow("two points") << std::vector<QPointF>{{0, 0}, {10, 5}} << false;
  }

  void contourCurvesPassSmoothlyThroughTheirPoints() {
    QFETCH(std::vector<QPointF>, points);
    QFETCH(bool, closed);
    const QPainterPath path = pointedit::smoothCurve(points, closed);
    const int n = static_cast<int>(points.size());
    const int segments = closed ? n : n - 1;
    // moveTo, then three elements (two controls and the end) per segment.
    QCOMPARE(path.elementCount(), 1 + 3 * segments);
    QCOMPARE(QPointF(path.elementAt(0)), points[0]);
    for (int i = 0; i < segments; ++i) {
      QCOMPARE(QPointF(path.elementAt(3 + 3 * i)), points[static_cast<std::size_t>((i + 1) % n)]);
    }
    // At every joint the curve leaves in the direction it arrived, at the
    // same speed: the controls on either side mirror each other.
    for (int i = 1; i < segments; ++i) {
      const QPointF joint = path.elementAt(3 * i);
      const QPointF before = path.elementAt(3 * i - 1), after = path.elementAt(3 * i + 1);
      QVERIFY(QLineF(joint - before, after - joint).length() < 1e-9);
    }
    if (closed) {
      // ... including where the curve closes.
      QVERIFY(QLineF(points[0] - QPointF(path.elementAt(3 * segments - 1)),
                     QPointF(path.elementAt(1)) - points[0]).length() < 1e-9);
    } else {
      // An open end starts along the line to its neighbour.
      const QPointF start = QPointF(path.elementAt(1)) - points[0], chord = points[1] - points[0];
      QVERIFY(std::abs(start.x() * chord.y() - start.y() * chord.x()) < 1e-9);
    }
    QVERIFY(pointedit::smoothCurve({QPointF(1, 1)}, false).isEmpty());
  }

  // A short list draws each contour only up to its first missing point.
  void aShortPointListDrawsWhatItHas() {
    Events events;
    PointList points = gridPoints();
    points.resize(40);
    auto* editor = openEditor(markedPhoto(300, 300, {150, 150}), points, &events);
    PointEditorSubView* sub = editor->pv()->sub();
    sub->setViewTransform(2, 0, 0);
    QVERIFY(!editor->pv()->grab().isNull());
    drag(sub, screenOf(sub, 36), QPoint(6, 0));  // 36 carries 37..41 and 32; 40 and 41 are missing
    QCOMPARE(sub->arrpoint().size(), std::size_t(40));
    QCOMPARE(movedPoints(points, sub->arrpoint()), (std::set<int>{32, 36, 37, 38, 39}));
  }

  // A face without a usable photo: the view stays white, the points are
  // still drawn and can be moved.
  void withoutAPhotoThePointsStillWork() {
    Events events;
    auto* editor = openEditor(fyrnel::Image(), gridPoints(), &events);
    editor->setFacerect(QRectF(10, 10, 100, 100));
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();
    const QImage frame = editor->pv()->glview()->frame();
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(Qt::white));

    const QImage shown = editor->pv()->grab().toImage();
    const QPoint at = screenOf(sub, 25);
    QVERIFY(shown.pixelColor(at * shown.devicePixelRatio()) != QColor(Qt::white));  // the point is drawn
    drag(sub, at, QPoint(4, 0));
    QCOMPARE(movedPoints(before, sub->arrpoint()), std::set<int>{25});
  }

  // A touch screen: one finger drags a point, or pans on empty space.
  void oneFingerDragsAPointOrPans() {
    Events events;
    auto* editor = openGridEditor(&events);
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* screen = device.get();

    const QPoint at = screenOf(sub, 25);  // not a key point
    QTest::touchEvent(sub, screen).press(0, at);
    QCOMPARE(sub->pointselected(), 25);
    QTest::touchEvent(sub, screen).move(0, at + QPoint(8, -4));
    QTest::touchEvent(sub, screen).release(0, at + QPoint(8, -4));
    QCOMPARE(movedPoints(before, sub->arrpoint()), std::set<int>{25});
    QCOMPARE(sub->arrpoint()[25] - before[25], cv::Point2d(4, -2));

    const PointList afterDrag = sub->arrpoint();
    const float offx = sub->viewTransform().offx, offy = sub->viewTransform().offy;
    QTest::touchEvent(sub, screen).press(0, QPoint(400, 560));  // (inside the offscreen platform's 800 x 600 screen)
    QTest::touchEvent(sub, screen).move(0, QPoint(410, 540));
    QTest::touchEvent(sub, screen).release(0, QPoint(410, 540));
    QCOMPARE(sub->arrpoint(), afterDrag);
    QCOMPARE(sub->viewTransform().offx, offx + 10);
    QCOMPARE(sub->viewTransform().offy, offy - 20);
  }

  // While a point is held, the circle above it shows the photo around the
  // point at 1.5 times the zoom, drawn by the GL view through the circle mask.
  void magnifierShowsThePhotoAroundTheHeldPoint() {
    Events events;
    PointList points(70, cv::Point2d(10, 10));
    points[40] = {150, 150};  // on the green square
    auto* editor = openEditor(markedPhoto(300, 300, {150, 150}), points, &events);
    PointEditorSubView* sub = editor->pv()->sub();
    PointGLView* gl = editor->pv()->glview();
    sub->setViewTransform(2, -100, 100);  // the point at (200, 400)
    QVERIFY(gl->drawsWithGL());
    const int cs = gl->pixelScale();
    auto glPixel = [&](QPointF at) { return gl->frame().pixelColor((at * cs).toPoint()); };
    const QImage plain = gl->frame();
    QVERIFY(sub->magnifierRect().isEmpty());

    QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(200, 400));
    QCOMPARE(sub->pointselected(), 40);
    const QRectF box(140, 240, 120, 120);  // its centre 100 above the point
    QCOMPARE(sub->magnifierRect(), box);
    const QPointF c = box.center();
    // At 3 points per photo unit the square of side 10 is 30 across.
    QVERIFY(closeTo(glPixel(c + QPointF(13, -13)), 0, 200, 0));
    QVERIFY(closeTo(glPixel(c + QPointF(-13, 13)), 0, 200, 0));
    for (QPointF d : {QPointF(30, 20), QPointF(-40, 10), QPointF(5, -45)}) {
      const QPointF photo = QPointF(150, 150) + d / 3;
      QVERIFY2(closeTo(glPixel(c + d), gradientAt(photo.x(), photo.y())), qPrintable(QString("%1,%2").arg(d.x()).arg(d.y())));
    }
    // Outside the circle nothing changed: no trace of the magnified photo
    // (the clamped mask must not carry it beyond the box).
    const QImage held = gl->frame();
    const QRect boxPixels = QRectF(box.topLeft() * cs, box.size() * cs).toAlignedRect().adjusted(-1, -1, 1, 1);
    int differing = 0;
    for (int y = 0; y < held.height(); ++y) {
      for (int x = 0; x < held.width(); ++x) {
        if (!boxPixels.contains(x, y) && held.pixel(x, y) != plain.pixel(x, y)) ++differing;
      }
    }
    QCOMPARE(differing, 0);
    // The photo itself still shows, unmagnified, under the point.
    QVERIFY(closeTo(glPixel(QPointF(208, 408)), 0, 200, 0));
    QVERIFY(closeTo(glPixel(QPointF(212, 400)), gradientAt(156, 150)));

    // On screen: the held point drawn at the circle's centre, the magnified
    // photo around it, and a white ring on the circle's edge.
    const QImage shown = editor->pv()->grab().toImage();
    auto shownPixel = [&](QPointF at) { return shown.pixelColor((at * shown.devicePixelRatio()).toPoint()); };
    QVERIFY(closeTo(shownPixel(c), 178, 76, 76));
    QVERIFY(closeTo(shownPixel(c + QPointF(10, 10)), 0, 200, 0));
    QVERIFY(closeTo(shownPixel(QPointF(200, 241)), 255, 255, 255, 10));

    QTest::mouseRelease(sub, Qt::LeftButton, {}, QPoint(200, 400));
    QVERIFY(sub->magnifierRect().isEmpty());
    QCOMPARE(gl->frame(), plain);
  }

  void magnifierNearTheTopShowsBelowThePoint() {
    Events events;
    auto* editor = openGridEditor(&events);
    PointEditorSubView* sub = editor->pv()->sub();
    const QPoint at = screenOf(sub, 3);  // (110, 40)
    QTest::mousePress(sub, Qt::LeftButton, {}, at);
    const QRectF box = sub->magnifierRect();
    QCOMPARE(box.center(), QPointF(at.x(), at.y() + 100));
    QTest::mouseRelease(sub, Qt::LeftButton, {}, at);
  }

  // The arrow keys move the last picked point (or the handle) by one photo
  // pixel, ten with Shift, with the same followers as a drag.
  void arrowKeysNudgeTheLastPickedPoint_data() {
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPointF>("step");
    QTest::addColumn<std::set<int>>("moved");
    QTest::newRow("right") << 20 << int(Qt::Key_Right) << false << QPointF(1, 0) << std::set<int>{20};
    QTest::newRow("shift+up") << 20 << int(Qt::Key_Up) << true << QPointF(0, -10) << std::set<int>{20};
    QTest::newRow("key point carries its followers") << 16 << int(Qt::Key_Left) << false << QPointF(-1, 0)
                                                     << range(9, 16);
    QTest::newRow("shift+down on the handle") << -2 << int(Qt::Key_Down) << true << QPointF(0, 10) << range(0, 69);
    QTest::newRow("nothing picked") << -1 << int(Qt::Key_Right) << false << QPointF(0, 0) << std::set<int>{};
  }

  void arrowKeysNudgeTheLastPickedPoint() {
    QFETCH(int, picked);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPointF, step);
    QFETCH(std::set<int>, moved);
    Events events;
    auto* editor = openGridEditor(&events);
    editor->useMovePoint(QPointF(180, 200));
    PointEditorSubView* sub = editor->pv()->sub();
    const PointList before = sub->arrpoint();
    QPoint at = picked == -2 ? QPoint(360, 400) : picked >= 0 ? screenOf(sub, picked) : QPoint(420, 860);
    QTest::mouseClick(sub, Qt::LeftButton, {}, at);
    QVERIFY(sub->hasFocus());

    QTest::keyClick(sub, static_cast<Qt::Key>(key), shift ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(movedPoints(before, sub->arrpoint()), moved);
    if (picked >= 0) {
      const cv::Point2d d = sub->arrpoint()[static_cast<std::size_t>(picked)] - before[static_cast<std::size_t>(picked)];
      QVERIFY(std::abs(d.x - step.x()) < 1e-6 && std::abs(d.y - step.y()) < 1e-6);
    }
    if (picked == -2) QCOMPARE(sub->movepoint(), QPointF(180, 200) + step);
    QCOMPARE(editor->ischanged(), !moved.empty());
  }

  // "Done" after a move hands the points to the editor, which writes them
  // into the face: crop, mesh, point file and thumbnail are rebuilt.
  void doneHandsBackTheMovedPointsAndTheFaceIsRebuilt() {
    fyrnel::FaceRef face = realFace();
    QVERIFY(face);
    const auto folder = fyrnel::FaceItem::docDir();
    const auto thumbFile = folder / (*face->galleryName + "_thumb.jpg");
    const auto pointFile = folder / (*face->galleryName + ".pt");
    const QByteArray thumbBefore = fileBytes(thumbFile);
    const QByteArray pointsBefore = fileBytes(pointFile);
    QVERIFY(!thumbBefore.isEmpty() && !pointsBefore.isEmpty());
    const fyrnel::mm orgBefore = face->sourcePoints;
    const fyrnel::trimesh meshBefore = face->cropMesh;
    const float yoffBefore = face->yoff;
    const int heightBefore = face->height;

    Events events;
    // The project document takes the points, as in the editor.
    ProjectDocument doc(headshot_);
    doc.addFaces({face});
    auto* editor = new PointEditorScreen;
    editor->openFace(face, 1, headshot_);
    listen(editor, &events);
    QObject::connect(editor, &PointEditorScreen::pointsEdited, &doc, &ProjectDocument::editPoints);
    stack_->push(editor, false);
    PointEditorSubView* sub = editor->pv()->sub();
    QCOMPARE(sub->arrpoint().size(), std::size_t(70));
    QVERIFY(sub->hasMovePoint());

    // Pull the chin down by 40 photo pixels.
    const float scale = sub->viewTransform().scale;
    const cv::Point2d chin = sub->arrpoint()[8];
    const int dy = static_cast<int>(std::lround(40 * scale));
    drag(sub, sub->realtoscreen(chin).toPoint(), QPoint(0, dy));
    const cv::Point2d moved = sub->arrpoint()[8];
    QVERIFY(editor->ischanged());

    QTest::keyClick(sub, Qt::Key_Return);  // "Done"
    QCOMPARE(stack_->depth(), 1);
    QCOMPARE(events.count, 1);
    QCOMPARE(events.face, face);
    QCOMPARE(events.points[8], moved);

    QVERIFY(std::abs(face->sourcePoints.y[8] - moved.y) < 1e-3);
    QVERIFY(face->sourcePoints.y[8] - orgBefore.y[8] > 30);
    QVERIFY(std::memcmp(&face->cropMesh, &meshBefore, sizeof meshBefore) != 0);
    QVERIFY(face->height != heightBefore || face->yoff != yoffBefore);  // the crop window follows the chin
    QCOMPARE(face->cropImage.height(), face->height);
    QVERIFY(fileBytes(thumbFile) != thumbBefore);
    const QByteArray pointsAfter = fileBytes(pointFile);
    fyrnel::mm stored{};
    QCOMPARE(pointsAfter.size(), qsizetype(sizeof stored));
    std::memcpy(&stored, pointsAfter.data(), sizeof stored);
    QCOMPARE(stored.y[8], face->sourcePoints.y[8]);
  }

  // In face mode 2 the face taken back is cropped over the whole picture.
  void doneInWholePhotoModeCropsTheWholePicture() {
    fyrnel::FaceRef face = realFace();
    QVERIFY(face);
    QVERIFY(face->cropRatio <= 5.0f);  // made around the face, in face mode 0
    fyrnel::MorphSettings wholePicture = headshot_;
    wholePicture.setFaceMode(fyrnel::FaceMode::WholePhoto);
    ProjectDocument doc(wholePicture);
    doc.setAlignEyes(false);  // the photo as it is, not turned to level the eyes
    doc.addFaces({face});
    auto* editor = new PointEditorScreen;
    editor->openFace(face, 1, wholePicture);
    QObject::connect(editor, &PointEditorScreen::pointsEdited, &doc, &ProjectDocument::editPoints);
    stack_->push(editor, false);
    PointEditorSubView* sub = editor->pv()->sub();
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->realtoscreen(sub->arrpoint()[20]).toPoint());
    QTest::keyClick(sub, Qt::Key_Up, Qt::ShiftModifier);
    const float edited = static_cast<float>(sub->arrpoint()[20].y);
    stack_->bar()->tapRight();

    QCOMPARE(face->cropRatio, 10.0f);
    QCOMPARE(face->sourcePoints.y[20], edited);
    // A square photo in the square screen mode: the crop is the whole photo.
    QCOMPARE(face->width, face->sourcePicture.width());
    QCOMPARE(face->height, face->sourcePicture.height());
  }

  void cancelDropsTheEdits() {
    fyrnel::FaceRef face = realFace();
    QVERIFY(face);
    const fyrnel::mm orgBefore = face->sourcePoints;
    Events events;
    auto* editor = new PointEditorScreen;
    editor->openFace(face, 1, headshot_);
    listen(editor, &events);
    stack_->push(editor, false);
    PointEditorSubView* sub = editor->pv()->sub();
    drag(sub, sub->realtoscreen(sub->arrpoint()[57]).toPoint(), QPoint(12, 12));
    QVERIFY(editor->ischanged());

    stack_->bar()->tapLeft();  // "Cancel"
    QCOMPARE(stack_->depth(), 1);
    QCOMPARE(events.count, 0);
    QVERIFY(std::memcmp(&face->sourcePoints, &orgBefore, sizeof orgBefore) == 0);
  }

  // Presented in a stack of its own, "Done" and Escape close that stack.
  void presentedOnItsOwnItClosesItsStack_data() {
    QTest::addColumn<bool>("done");
    QTest::newRow("Done after a move") << true;
    QTest::newRow("Escape") << false;
  }

  void presentedOnItsOwnItClosesItsStack() {
    QFETCH(bool, done);
    Events events;
    auto* editor = new PointEditorScreen;
    editor->setImage(markedPhoto(300, 300, {150, 150}));
    editor->setArrpoint(gridPoints());
    listen(editor, &events);
    QPointer<NavigationStack> modal = stack_->rootScreen()->presentModal(editor);
    QVERIFY(modal && modal->isModal());
    PointEditorSubView* sub = editor->pv()->sub();
    sub->setViewTransform(2, 0, 0);
    drag(sub, screenOf(sub, 20), QPoint(6, 6));

    QTest::keyClick(sub, done ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(events.count, done ? 1 : 0);
    if (done) QCOMPARE(events.points.size(), gridPoints().size());
    QVERIFY(stack_->presentedStack() == nullptr);
    QTRY_VERIFY(modal.isNull());
  }

  // "Export points…" writes the points as edited through its dialog (a
  // .pts name after the face, the folder kept); importing the file after
  // more edits gives those points back, "Done" hands them on as one edit
  // and undoing it gives the face its points before.
  void exportedPointsComeBackOnImportAndUndoRestores() {
    fyrnel::FaceRef face = realFace();
    QVERIFY(face && face->galleryName);
    uitest::preferences().removeKey(fyrnel::stored::kLastPointsFolderPref);
    ProjectDocument doc(headshot_);
    doc.addFaces({face});
    doc.undoStack().clear();
    const fyrnel::mm orgBefore = face->sourcePoints;
    auto* editor = new PointEditorScreen;
    editor->openFace(face, 1, headshot_);
    editor->setPreferences(&uitest::preferences());
    QObject::connect(editor, &PointEditorScreen::pointsEdited, &doc, &ProjectDocument::editPoints);
    stack_->push(editor, false);
    PointEditorSubView* sub = editor->pv()->sub();
    // A first edit, which the export carries.
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->realtoscreen(sub->arrpoint()[48]).toPoint());
    QTest::keyClick(sub, Qt::Key_Left, Qt::ShiftModifier);
    const PointList exported = editor->arrpoint();

    editor->showPointsMenu();
    PopupMenu* menu = PopupMenu::current(window_);
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->itemTitles(), (QStringList{"Export points…", "Import points…"}));
    menu->tap(0);
    QFileDialog* dialog = editor->fileDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->nameFilters().join(' ').contains("*.pts"));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir::homePath());
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QString::fromStdString(*face->galleryName + ".pts"));
    const QString folder = uitest::homeDir() + "/points";
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/exported.pts";
    QFile::remove(file);
    dialog->selectFile(file);
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));  // as its Save button
    QTRY_VERIFY(QFileInfo::exists(file));
    QCOMPARE(QString::fromStdString(uitest::preferences().stringForKey(fyrnel::stored::kLastPointsFolderPref)),
             QFileInfo(file).absolutePath());

    // More edits (of points the file holds; the forehead and the eye
    // centres go with the file's points, FaceMarkup.h), then the file: the
    // points as exported.
    drag(sub, sub->realtoscreen(sub->arrpoint()[54]).toPoint(), QPoint(0, 30));
    drag(sub, sub->realtoscreen(sub->arrpoint()[19]).toPoint(), QPoint(-20, 0));
    QVERIFY(movedPoints(exported, editor->arrpoint()).size() > 2);
    editor->importPoints();
    QVERIFY(editor->fileDialog() != nullptr);
    QCOMPARE(editor->fileDialog()->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(QDir(editor->fileDialog()->directory()).absolutePath(), QFileInfo(file).absolutePath());
    editor->fileDialog()->reject();
    QVERIFY(editor->importPointsFrom(file));
    const PointList imported = editor->arrpoint();
    QCOMPARE(imported.size(), exported.size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
      QVERIFY2(cv::norm(imported[i] - exported[i]) < 1e-3, qPrintable(QString("entry %1").arg(i)));
    }
    QVERIFY(editor->ischanged());

    stack_->bar()->tapRight();  // "Done"
    QCOMPARE(doc.undoStack().count(), 1);
    QVERIFY(std::abs(face->sourcePoints.x[48] - exported[48].x) < 1e-3);
    QVERIFY(std::abs(face->sourcePoints.x[48] - orgBefore.x[48]) > 5);
    doc.undoStack().undo();
    QVERIFY(std::memcmp(&face->sourcePoints, &orgBefore, sizeof orgBefore) == 0);
  }

  // A .pts file written as `fyrnel-cli detect --pts` writes it, for a photo
  // larger than the 2048 pixels a face keeps: imported onto a face placed by
  // hand on that photo, mirrored or not, the points land on the photo's
  // landmarks in the face's own picture.
  void aPtsFileOfThePhotoLandsOnItsLandmarks() {
    const std::filesystem::path big = std::filesystem::path(uitest::homeDir().toStdString()) / "big.jpg";
    {
      const cv::Mat london = cv::imread(std::string(FYRNEL_DATA_DIR) + "/faces/london/005_03.jpg");
      QVERIFY(!london.empty());
      cv::Mat enlarged;
      cv::resize(london, enlarged, cv::Size(2700, 2700), 0, 0, cv::INTER_CUBIC);
      QVERIFY(cv::imwrite(big.string(), enlarged));
    }
    // As the editor takes the photo in.
    const fyrnel::Image upright = fyrnel::Image::fromFile(big);
    const fyrnel::Image picture = fyrnel::preparePickedPhoto(upright);
    const fyrnel::PhotoOrigin origin = fyrnel::photoOriginOf(big, upright);
    QVERIFY(picture);
    QCOMPARE(picture.width(), 2048);
    QCOMPARE(origin.width, 2700);
    // The detector's 68 points on the photo, as `detect --pts` writes them.
    const fyrnel::LargestFace located = fyrnel::locateLargestFace(upright.pixels());
    QVERIFY(located.points.has_value());
    fyrnel::Markup68 markup;
    for (std::size_t k = 0; k < markup.size(); ++k) markup[k] = {located.points->x[k], located.points->y[k]};
    const std::filesystem::path pts = big.parent_path() / "big.pts";
    QVERIFY(fyrnel::writePtsFile(pts, markup));
    // Where the face's own detection puts the jaw on the picture.
    const fyrnel::FaceRef detected = fyrnel::FaceItem::prepareFromImage(picture, nullptr, headshot_);
    QVERIFY(detected);

    for (bool mirrored : {false, true}) {
      fyrnel::FaceRef face = fyrnel::FaceItem::createNoDetect(picture, std::nullopt, headshot_);
      QVERIFY(face);
      face->origin = origin;
      if (mirrored) face->flip(headshot_);
      auto* editor = new PointEditorScreen;
      editor->openFace(face, 1, headshot_);
      stack_->push(editor, false);
      QVERIFY(editor->importPointsFrom(QString::fromStdString(pts.string())));
      const PointList& list = editor->arrpoint();
      const double s = 2048.0 / 2700.0;
      double error = 0;
      for (int i = 0; i <= 16; ++i) {
        // A mirrored face's jaw runs from the photo's right to its left.
        const cv::Point2d onPhoto = markup[static_cast<std::size_t>(mirrored ? 16 - i : i)];
        const cv::Point2d expected(mirrored ? 2048 - onPhoto.x * s : onPhoto.x * s, onPhoto.y * s);
        QVERIFY2(cv::norm(list[static_cast<std::size_t>(i)] - expected) < 0.01,
                 qPrintable(QString("mirrored %1, jaw point %2").arg(mirrored).arg(i)));
        const cv::Point2d found(detected->sourcePoints.x[mirrored ? 16 - i : i], detected->sourcePoints.y[mirrored ? 16 - i : i]);
        error += cv::norm(list[static_cast<std::size_t>(i)] - cv::Point2d(mirrored ? 2048 - found.x : found.x, found.y));
      }
      // The detector on the reduced picture finds them within 1 % of its width.
      QVERIFY2(error / 17 < 20.48, qPrintable(QString("mean distance %1 px from the face's landmarks").arg(error / 17)));
      closeEditors();
    }
  }

  // Files that do not fit are refused with their name and the reason; the
  // points stay as they were.
  void badPtsFilesLeaveThePointsAndSayWhy() {
    fyrnel::FaceRef face = realFace();
    QVERIFY(face);
    const fyrnel::Markup68 good =
        fyrnel::photoMarkupOfList(*face, face->readPointArray(1, headshot_.face));
    auto pointsText = [&](int count) {
      std::string text = "version: 1\nn_points: " + std::to_string(count) + "\n{\n";
      for (int i = 0; i < count; ++i) {
        const cv::Point2d p = good[static_cast<std::size_t>(i % 68)];
        text += std::to_string(p.x + 1) + " " + std::to_string(p.y + 1) + "\n";
      }
      return text + "}\n";
    };
    // The text up to the end of its line `n`.
    auto cutAfterLine = [](const std::string& text, int n) {
      std::size_t at = 0;
      for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
      return text.substr(0, at);
    };
    struct Case {
      const char* name;
      std::string text;  // empty: no file
      const char* reason;
    };
    std::string farOut = fyrnel::ptsText(good);
    {
      fyrnel::Markup68 m = good;
      m[30] = {face->sourcePicture.width() * 3.0, 10};
      farOut = fyrnel::ptsText(m);
    }
    const Case cases[] = {
        {"five.pts", pointsText(5), "the file has 5 points, not 68"},
        {"damaged.pts", cutAfterLine(fyrnel::ptsText(good), 23), "the file ends after 20 points"},
        {"notpoints.pts", "\xff\xd8\xff\xe0 a picture", "not a .pts file"},
        {"far.pts", farOut, "point 31"},
        {"missing.pts", "", "no such file"},
    };
    for (const Case& c : cases) {
      const QString file = uitest::homeDir() + "/" + c.name;
      QFile::remove(file);
      if (!c.text.empty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(c.text.data(), static_cast<qint64>(c.text.size()));
      }
      auto* editor = new PointEditorScreen;
      editor->openFace(face, 1, headshot_);
      stack_->push(editor, false);
      const PointList before = editor->arrpoint();
      QVERIFY2(!editor->importPointsFrom(file), c.name);
      QVERIFY2(editor->arrpoint() == before && !editor->ischanged(), c.name);
      Alert* alert = Alert::current(window_);
      QVERIFY2(alert != nullptr, c.name);
      QVERIFY2(alert->message().contains(file) && alert->message().contains(c.reason), qPrintable(alert->message()));
      alert->tap(0);
      closeEditors();
    }
  }

  void screenshotOnARealFaceWithTheMagnifier() {
    fyrnel::FaceRef face = realFace();
    QVERIFY(face);
    auto* editor = new PointEditorScreen;
    editor->openFace(face, 1, headshot_);
    stack_->push(editor, false);
    PointEditorSubView* sub = editor->pv()->sub();
    // Hold the image-right mouth corner and pull it a little.
    const QPoint at = sub->realtoscreen(sub->arrpoint()[54]).toPoint();
    QTest::mousePress(sub, Qt::LeftButton, {}, at);
    QTest::mouseMove(sub, at + QPoint(4, 2));
    QVERIFY(!sub->magnifierRect().isEmpty());
    QVERIFY(editor->pv()->glview()->drawsWithGL());
    const QString path = uitest::saveScreenshot(window_, "point_editor");
    QVERIFY(QFileInfo::exists(path));
    QTest::mouseRelease(sub, Qt::LeftButton, {}, at + QPoint(4, 2));
  }

 private:
  // A face detected on a London photo, stored in the test's documents folder.
  fyrnel::FaceRef realFace() {
    if (!realFace_) {
      auto photo = fyrnel::Image::fromFile(std::filesystem::path(FYRNEL_DATA_DIR) / "faces/london/005_03.jpg");
      realFace_ = fyrnel::FaceItem::createFromImage(photo, std::nullopt, headshot_);
    }
    return realFace_;
  }
};

FYRNEL_UI_TEST_MAIN(PointEditorTest)
#include "PointEditorTest.moc"
