// The morph view widget: what it paints, how often it reads frames back, its
// 1/30 s tick, and the tap.
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/MorphPlayerView.h"
#include "editor/QtFrameTicker.h"
#include "render/GLDelegate.h"
#include "settings/Settings.h"
#include "strip/FacePixmap.h"
#include "support/UiTestSupport.h"

namespace {

// Records what the player tells its delegate.
class RecordingDelegate : public fyrnel::GLDelegate {
 public:
  std::vector<std::string> calls;
  std::vector<float> positions;
  void tapped() override { calls.push_back("tapped"); }
  void notifyPosition(float f) override { positions.push_back(f); }
  void notifyEnd() override { calls.push_back("end"); }
};

using FaceListPtr = std::shared_ptr<std::vector<fyrnel::FaceRef>>;

FaceListPtr twoFaces(const QColor& a, const QColor& b, float keep, float trans) {
  return std::make_shared<std::vector<fyrnel::FaceRef>>(
      std::vector<fyrnel::FaceRef>{edtest::bandedFace(a, a, keep, trans), edtest::bandedFace(b, b, keep, trans)});
}

}  // namespace

// Portrait 9:16, looping.
const fyrnel::MorphSettings kPortrait = [] {
  fyrnel::MorphSettings s;
  s.screenMode = fyrnel::ScreenMode::Portrait;
  return s;
}();

class MorphPlayerViewTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  // The painted frame is the player's frame, upright, scaled to the view.
  void paintsUprightFrame() {
    MorphPlayerView view(QRect(0, 0, 90, 160), 1, kPortrait);
    auto faces = std::make_shared<std::vector<fyrnel::FaceRef>>(std::vector<fyrnel::FaceRef>{
        edtest::bandedFace(Qt::red, Qt::blue, 1, 1), edtest::bandedFace(Qt::green, Qt::yellow, 1, 1)});
    view.player().playInit(faces);
    QCOMPARE(view.player().seekFrame(0), 0);
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.size(), QSize(90, 160));
    QVERIFY2(edtest::near(edtest::meanColour(shot, QRect(10, 10, 70, 50)), Qt::red), "top half should be red");
    QVERIFY2(edtest::near(edtest::meanColour(shot, QRect(10, 100, 70, 50)), Qt::blue), "bottom half should be blue");
    // The still picture at output size shows the same frame the same way up.
    const QImage captured = ui::qimageFromImage(view.player().capture());
    QCOMPARE(captured.size(), QSize(1080, 1920));
    QVERIFY(edtest::near(edtest::meanColour(captured, QRect(100, 100, 880, 700)), Qt::red));
    QVERIFY(edtest::near(edtest::meanColour(captured, QRect(100, 1100, 880, 700)), Qt::blue));
  }

  // Mid-transition the frame is the cross-dissolve of the two faces.
  void paintsMidTransition() {
    MorphPlayerView view(QRect(0, 0, 90, 160), 1, kPortrait);
    auto faces = twoFaces(QColor(255, 0, 0), QColor(0, 0, 255), 1, 2);
    view.player().playInit(faces);
    view.player().seek(2.0f);  // one second into the 2-second transform: ratio 0.5
    const QColor mid = edtest::meanColour(view.grab().toImage(), QRect(20, 40, 50, 80));
    QVERIFY2(edtest::near(mid, QColor(128, 0, 127), 16),
             qPrintable(QString("mid colour %1").arg(mid.name())));
  }

  // The player presents twice per tick; the widget reads back once per
  // painted frame, and not at all without a new frame.
  void readsBackOncePerPaintedFrame() {
    MorphPlayerView view(QRect(0, 0, 90, 160), 1, kPortrait);
    auto faces = twoFaces(Qt::red, Qt::blue, 1, 1);
    view.player().playInit(faces);
    view.player().updateDraw();  // renders and presents the frame, then presents it again
    QCOMPARE(view.stats().presents, 2);
    QCOMPARE(view.stats().readbacks, 0);
    view.grab();
    QCOMPARE(view.stats().readbacks, 1);
    view.grab();
    QCOMPARE(view.stats().readbacks, 1);
    const uchar* before = view.frameImage().constBits();
    view.player().seek(1.5f);
    view.grab();
    QCOMPARE(view.stats().readbacks, 2);
    QCOMPARE(view.frameImage().constBits(), before);  // the same picture memory, refilled
  }

  // A new frame rebuilds the targets: the next painted frame has the new size.
  void reframeFollowsNewSize() {
    MorphPlayerView view(QRect(0, 0, 90, 160), 1, kPortrait);
    auto faces = twoFaces(Qt::red, Qt::blue, 1, 1);
    view.player().playInit(faces);
    view.player().seek(0);
    view.reframe(QRect(5, 7, 45, 80));
    QCOMPARE(view.geometry(), QRect(5, 7, 45, 80));
    QCOMPARE(view.player().viewWidth(), 45);
    view.player().seek(0);
    view.grab();
    QCOMPARE(view.frameImage().size(), QSize(45, 80));
  }

  // Played by its own tick, a short morph runs to its end: the delegate hears
  // positions, then 0 and the end, and the view shows frame 0 again.
  void tickPlaysToTheEnd() {
    MorphPlayerView view(QRect(0, 0, 90, 160), 1, kPortrait);
    RecordingDelegate delegate;
    view.player().setDelegate(&delegate);
    auto faces = twoFaces(Qt::red, Qt::blue, 0.1f, 0.1f);
    view.player().playInit(faces);
    view.show();
    view.player().play();
    QVERIFY(view.player().isPlaying());
    QVERIFY(uitest::waitFor([&] { return !view.player().isPlaying(); }, 5000));
    QCOMPARE(delegate.calls, std::vector<std::string>{"end"});
    QVERIFY(delegate.positions.size() >= 3);
    QCOMPARE(delegate.positions.back(), 0.0f);
    QCOMPARE(view.player().currentTime(), 0.0f);
    QVERIFY(view.stats().painted >= 1);
    view.player().setDelegate(nullptr);
  }

  void ticksAtMidFrame() {
    QtFrameTicker ticker;
    int ticks = 0;
    ticker.start(1.0 / 30.0, [&] {
      if (++ticks == 3) ticker.stop();
    });
    QVERIFY(ticker.isRunning());
    QVERIFY(uitest::waitFor([&] { return !ticker.isRunning(); }, 3000));
    QCOMPARE(ticks, 3);
    // Stopped: no tick follows.
    QTest::qWait(120);
    QCOMPARE(ticks, 3);
  }

  // A click is a tap, however long it is held; a drag or another button is nothing.
  void gestures_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("click") << QPoint(45, 80) << QPoint(45, 80) << 0 << int(Qt::LeftButton) << "tapped";
    QTest::newRow("jitter is still a tap") << QPoint(45, 80) << QPoint(49, 77) << 0 << int(Qt::LeftButton) << "tapped";
    QTest::newRow("held still is a tap") << QPoint(45, 80) << QPoint(45, 80) << 300 << int(Qt::LeftButton) << "tapped";
    QTest::newRow("sideways drag") << QPoint(80, 80) << QPoint(20, 85) << 0 << int(Qt::LeftButton) << "";
    QTest::newRow("just past the slop") << QPoint(40, 80) << QPoint(49, 80) << 0 << int(Qt::LeftButton) << "";
    QTest::newRow("released outside") << QPoint(86, 80) << QPoint(92, 80) << 0 << int(Qt::LeftButton) << "";
    QTest::newRow("right button") << QPoint(45, 80) << QPoint(45, 80) << 0 << int(Qt::RightButton) << "";
  }

  void gestures() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, holdMs);
    QFETCH(int, button);
    QFETCH(QString, expected);
    MorphPlayerView view(QRect(0, 0, 90, 160), 1, kPortrait);
    RecordingDelegate delegate;
    view.player().setDelegate(&delegate);
    view.show();
    const auto b = static_cast<Qt::MouseButton>(button);
    QTest::mousePress(&view, b, {}, from);
    if (holdMs > 0) QTest::qWait(holdMs);
    QTest::mouseRelease(&view, b, {}, to);
    const std::vector<std::string> want =
        expected.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{expected.toStdString()};
    QCOMPARE(delegate.calls, want);
    view.player().setDelegate(nullptr);
  }
};

int runMorphPlayerViewTests(int argc, char** argv) {
  MorphPlayerViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MorphPlayerViewTest.moc"
