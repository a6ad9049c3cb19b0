// Pictures of the tool bar over the face strip with sample faces, for
// reviewing the look; the colours that must hold are checked here too.
#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QLabel>
#include <QTest>

#include "StripTestSupport.h"
#include "face/SampleFaces.h"
#include "settings/Settings.h"
#include "strip/FacePixmap.h"
#include "strip/StripDragController.h"
#include "support/UiTestSupport.h"
#include "widgets/ColorConfig.h"
#include "widgets/WindowMetrics.h"

using namespace striptest;

namespace {

// The sample set is a portrait set, as the editor loads it.
fyrnel::MorphSettings portrait() {
  fyrnel::MorphSettings settings;
  settings.screenMode = fyrnel::ScreenMode::Portrait;
  settings.setFaceMode(fyrnel::FaceMode::WholePhoto);
  return settings;
}

}  // namespace

// Each test builds its own window holding the bars, waits until it is exposed and saves a picture
// through uitest::saveScreenshot. The first test then reads colours back from the saved file; the
// second holds a drag open while its picture is taken.
class StripScreenshotTest : public QObject {
  Q_OBJECT

 private slots:

  void toolBarOverStripWithSampleFaces() {
    std::vector<fyrnel::FaceRef> faces = fyrnel::loadSampleFaces(portrait(), nullptr, nullptr);
    // QVERIFY2 returns from the test when it fails, so faces[0] further down is reached only with
    // a loaded face.
    QVERIFY2(!faces.empty(), "the sample faces are missing: the build makes them from resources/photos");

    std::unique_ptr<QWidget> window = makeWindow(430, 220);
    // Without this a plain child-less area would not be filled from the palette's Window colour
    // set below.
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ColorConfig::mainColor());
    window->setPalette(pal);
    RecordingBar tools;
    RecordingStripDelegate strip;
    // The bar takes y 60 to 119 and the strip, 100 high, y 120 to 219, which just fills the 220
    // high window. The fixed sample points below depend on these positions.
    ToolBar* bar = makeEditorToolBar(window.get(), 60, &tools);
    FaceStrip* faceStrip = makeEditorStrip(window.get(), 120, &strip);
    for (std::size_t i = 0; i < faces.size() && i < 6; ++i)
      faceStrip->addItem(FaceStripItem::createWith(faces[i]));
    faceStrip->setContentOffset(0, false);
    faceStrip->selectItem(faceStrip->itemAt(1)->tag());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QString path = uitest::saveScreenshot(window.get(), "strip-toolbar");
    QImage shot(path);
    QVERIFY(!shot.isNull());
    qreal dpr = shot.devicePixelRatio() > 0 ? shot.devicePixelRatio() : 1.0;
    // Takes window coordinates and scales them to picture pixels: at a ratio of 2, at(1, 62) reads
    // pixel (2, 124).
    auto at = [&](int x, int y) { return shot.pixelColor(qRound(x * dpr), qRound(y * dpr)); };
    // Tool bar grey 0.2, strip black, the selected face framed in white, the
    // face pictures shown.
    QCOMPARE(at(1, 62), QColor(51, 51, 51));
    QCOMPARE(at(3, 122), QColor(Qt::black));
    FaceStripButton* selected = faceStrip->itemAt(1);
    // The picture's rectangle is in the button's own coordinates, so it is mapped to the window
    // before sampling. With 55 x 55 pictures, 27 is the middle: (1, 27) falls on the left frame,
    // (27, 27) on the face.
    QPoint frame = selected->mapTo(window.get(), selected->imagerc().topLeft().toPoint());
    QCOMPARE(at(frame.x() + 1, frame.y() + 27), QColor(Qt::white));
    QVERIFY(at(frame.x() + 27, frame.y() + 27) != QColor(Qt::black));
    // Every tool shows its picture: light strokes inside the picture area.
    for (int i = 0; i < bar->itemnum(); ++i) {
      ToolBarButton* button = bar->buttonAt(i);
      QRect area = QRectF(button->pictureRect()).translated(button->mapTo(window.get(), QPoint(0, 0))).toRect();
      // Each comparison adds 0 or 1, so this counts the pixels lighter than 180 of 255. The bar's
      // grey has lightness 51 and adds nothing.
      int light = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) light += at(x, y).lightness() > 180;
      QVERIFY2(light > 10, qPrintable(QString("tool %1 shows no picture").arg(i)));
    }
    // The face picture is the face's crop picture at icon size, its shape kept
    // (within a pixel's rounding).
    QImage crop = ui::qimageFromImage(faces[0]->cropImage);
    QVERIFY(!crop.isNull());
    const QSize icon = faceStrip->itemAt(0)->image().size();
    QCOMPARE(std::max(icon.width(), icon.height()), ui::kStripIconPixels);
    // Cross-multiplied to compare the two shapes without division. One pixel of rounding on an
    // icon side shifts the difference by one crop side: a 300 x 401 crop shown at 75 x 100 gives
    // 30075 - 30000 = 75, within the limit of 401.
    QVERIFY2(std::abs(icon.width() * crop.height() - icon.height() * crop.width()) <= std::max(crop.width(), crop.height()),
             qPrintable(QString("%1 x %2 from %3 x %4").arg(icon.width()).arg(icon.height()).arg(crop.width()).arg(crop.height())));
  }

  void draggingShowsMarkerAndLiftedPicture() {
    std::vector<fyrnel::FaceRef> faces = fyrnel::loadSampleFaces(portrait(), nullptr, nullptr);
    QVERIFY2(faces.size() >= 3, "the sample faces are missing: the build makes them from resources/photos");
    std::unique_ptr<QWidget> window = makeWindow(430, 160);
    RecordingStripDelegate delegate;
    FaceStrip* strip = makeEditorStrip(window.get(), 60, &delegate);
    for (std::size_t i = 0; i < 4 && i < faces.size(); ++i) strip->addItem(FaceStripItem::createWith(faces[i]));
    strip->setContentOffset(0, false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Aims 5 pixels into the fourth slot and keeps the button down, since a release would end the
    // drag before the picture is taken.
    dragItemTo(strip, strip->itemAt(0), QPointF(strip->W() * 3 + 5, 40), false);
    QVERIFY(strip->posview()->isVisible());
    uitest::saveScreenshot(window.get(), "strip-dragging");
    // Ends the drag left open above, before the strip goes away with its window.
    strip->dragController()->cancel();
  }
};

// An entry point instead of a main of its own, so that several test classes share one
// QApplication. qExec gives the number of failed tests, which the caller adds up.
int runStripScreenshotTests(int argc, char** argv) {
  StripScreenshotTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "StripScreenshotTest.moc"
