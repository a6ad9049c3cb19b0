// Device kind, layout metrics and palette read from the window.
#include <QWidget>

#include "support/UiTestSupport.h"
#include "widgets/ColorConfig.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/WindowMetrics.h"

// Checks how sizes turn into device types and bar heights, and that the palette returns fixed
// colours. The size tests hand a window to WindowMetrics, which keeps it as shared state, so it
// must be released before that window is destroyed. The layout and palette checks call static or
// free functions and need no window of their own.
class DeviceTest : public QObject {
  Q_OBJECT
 private slots:
  void deviceTypeFollowsWindowSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("type");
    QTest::newRow("small phone 320x480") << 320 << 480 << 1;
    QTest::newRow("phone 375x667") << 375 << 667 << 0;
    QTest::newRow("default 430x932") << 430 << 932 << 0;
    QTest::newRow("tablet 768x1024") << 768 << 1024 << 2;
    // At 700 wide this is broader than the 430 wide phone, yet its height of 500 makes it small.
    QTest::newRow("500 high is small") << 700 << 500 << 1;
  }
  void deviceTypeFollowsWindowSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, type);
    QWidget window;
    // The window is not shown; its size alone decides the type.
    window.resize(width, height);
    WindowMetrics::setWindow(&window);
    QCOMPARE(WindowMetrics::devType(), type);
    QCOMPARE(WindowMetrics::screenRect(), QRect(0, 0, width, height));
    QVERIFY(WindowMetrics::scale() >= 1);
    // The window is a local, so the shared metrics must drop it before it is destroyed on return.
    WindowMetrics::setWindow(nullptr);
  }

  void tallScreenRule() {
    QVERIFY(layout::isTallSize(375, 812));   // 2.17
    // The same two sides swapped: orientation does not matter.
    QVERIFY(layout::isTallSize(812, 375));
    QVERIFY(!layout::isTallSize(375, 667));  // 1.78
    // A zero side has no usable ratio and counts as not tall.
    QVERIFY(!layout::isTallSize(0, 100));
  }

  void barHeightOutsideItsRangeIs44() {
    QCOMPARE(layout::sanitizedBarHeight(0), 44);
    QCOMPARE(layout::sanitizedBarHeight(120), 44);
    QCOMPARE(layout::sanitizedBarHeight(19), 44);
    // Both ends of the range, 20 and 100, are kept as they are, while 19 just below becomes 44.
    QCOMPARE(layout::sanitizedBarHeight(20), 20);
    QCOMPARE(layout::sanitizedBarHeight(100), 100);
    QCOMPARE(layout::navBarHeight(), 44);
    QCOMPARE(layout::statusBarHeight(), 0);
    QCOMPARE(layout::bottomInset(), 0);
  }

  void paletteValues() {
    QCOMPARE(ColorConfig::midBarColor(), QColor(42, 46, 58));
    QCOMPARE(ColorConfig::bomBarColor(), QColor(26, 29, 36));
    QCOMPARE(ColorConfig::mainColor(), QColor(23, 22, 28));
    // Only the alpha is fixed here: 178 of 255, about 70 percent opaque.
    QCOMPARE(ColorConfig::settingColor().alpha(), 178);
    QCOMPARE(ColorConfig::topBarColor(), ColorConfig::activeColor());
    QCOMPARE(ColorConfig::normalColor(), QColor(Qt::white));
    QCOMPARE(ColorConfig::topBarStyle(), 1);
  }
};

FYRNEL_UI_TEST_MAIN(DeviceTest)
#include "DeviceTest.moc"
