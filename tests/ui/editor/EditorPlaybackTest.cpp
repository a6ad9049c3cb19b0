// Playing in the editor: the tap on the morph, play and pause with the play
// sign, the slider and the "%d:%02d" time labels, the end of the morph.
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <cmath>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "support/UiTestSupport.h"
#include "widgets/IconGridSheet.h"
#include "widgets/Alert.h"

namespace {

QString clock(int seconds) { return QString("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0')); }

}  // namespace

class EditorPlaybackTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  // With fewer than two faces a tap asks for faces; "Load now" opens the
  // add-faces sheet, "Cancel" nothing.
  void tapNeedsTwoFaces_data() {
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("button");
    QTest::newRow("no face, Load now") << 0 << 1;
    QTest::newRow("one face, Cancel") << 1 << 0;
  }

  void tapNeedsTwoFaces() {
    QFETCH(int, faces);
    QFETCH(int, button);
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    if (faces == 1) edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::blue, 1, 1)});
    QTest::mouseClick(e->morphView(), Qt::LeftButton, {}, e->morphView()->rect().center());
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Load at leat 2 faces to make fyrnel."));
    QCOMPARE(alert->buttons(), QStringList({"Cancel", "Load now"}));
    QVERIFY(!e->isPlaying());
    alert->tap(button);
    IconGridSheet* sheet = IconGridSheet::current(e);
    if (button == 1) {
      QVERIFY(sheet != nullptr);
      QCOMPARE(sheet->title(), QString("Add face photos"));
      sheet->cancel();
    } else {
      QVERIFY(sheet == nullptr);
    }
  }

  // Two faces of 30 s keep and 45.5 s transform time loop in 151 s.
  void playPauseSliderAndLabels() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 30, 45.5f),
                          edtest::bandedFace(Qt::blue, Qt::blue, 30, 45.5f)});
    QCOMPARE(e->morphView()->player().duration(), 151.0f);

    QTest::mouseClick(e->morphView(), Qt::LeftButton, {}, e->morphView()->rect().center());
    QVERIFY(e->isPlaying());
    QVERIFY(e->playSign()->isHidden());
    QVERIFY(uitest::waitFor([&] { return e->morphView()->player().currentTime() > 0; }));
    QCOMPARE(e->durationLabel()->text(), clock(151));
    QTest::mouseClick(e->morphView(), Qt::LeftButton, {}, e->morphView()->rect().center());
    QVERIFY(!e->isPlaying());
    QVERIFY(e->playSign()->isVisible());

    // Seeking with the slider: half way is 75.5 s, shown as 1:15.
    e->positionSlider()->setValue(500);
    QVERIFY(std::abs(e->morphView()->player().currentTime() - 75.5f) <= 1.0f / 30);
    QCOMPARE(e->elapsedLabel()->text(), clock(75));
    QCOMPARE(e->durationLabel()->text(), clock(151));
    e->positionSlider()->setValue(1000);
    QCOMPARE(e->elapsedLabel()->text(), clock(151));
    // Moving the slider while playing pauses.
    e->play();
    e->positionSlider()->setValue(100);
    QVERIFY(!e->isPlaying());
    QCOMPARE(e->elapsedLabel()->text(), clock(15));

    // Positions reported by the player move the slider but do not seek.
    e->notifyPosition(0.25f);
    QCOMPARE(e->positionSlider()->value(), 250);
    QCOMPARE(e->elapsedLabel()->text(), clock(37));
    QVERIFY(std::abs(e->morphView()->player().currentTime() - 15.1f) <= 1.0f / 30);
  }

  // A click on the scrubber's groove jumps there (not a page step towards it),
  // and the morph follows.
  void scrubberJumpsToTheClick_data() {
    QTest::addColumn<double>("fraction");
    QTest::newRow("near the start") << 0.15;
    QTest::newRow("half way") << 0.5;
    QTest::newRow("near the end") << 0.9;
  }

  void scrubberJumpsToTheClick() {
    QFETCH(double, fraction);
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 30, 45.5f),
                          edtest::bandedFace(Qt::blue, Qt::blue, 30, 45.5f)});
    QSlider* slider = e->positionSlider();
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(static_cast<int>(slider->width() * fraction), slider->height() / 2));
    // Within the handle's half width (8 of about 330 pixels) of the click.
    QVERIFY2(std::abs(slider->value() - fraction * 1000) <= 30, qPrintable(QString::number(slider->value())));
    QVERIFY2(std::abs(e->morphView()->player().currentTime() - fraction * 151) <= 151 * 0.03,
             qPrintable(QString::number(e->morphView()->player().currentTime())));
  }

  // Playing to the end shows the play sign and rewinds.
  void endShowsThePlaySign() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait, 1);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 0.2f, 0.2f),
                          edtest::bandedFace(Qt::blue, Qt::blue, 0.2f, 0.2f)});
    e->play();
    QVERIFY(e->playSign()->isHidden());
    QVERIFY(uitest::waitFor([&] { return !e->isPlaying(); }, 5000));
    QVERIFY(e->playSign()->isVisible());
    QCOMPARE(e->positionSlider()->value(), 0);
    QCOMPARE(e->elapsedLabel()->text(), QString("0:00"));
  }
};

int runEditorPlaybackTests(int argc, char** argv) {
  EditorPlaybackTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorPlaybackTest.moc"
