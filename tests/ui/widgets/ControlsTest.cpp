// Controls of the kit: the slider that shows its value, the segmented
// control, the switch and the grouped table.
#include <QAbstractSlider>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include "support/UiTestSupport.h"
#include "widgets/GroupedTable.h"
#include "widgets/KitAnimation.h"
#include "widgets/SegmentedControl.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/ValueSlider.h"

// Drives the slider, segmented control, switch and grouped table both through their setters and
// through synthetic mouse and key events. Signal spies and captured counters tell the two routes
// apart: a change made by code must stay silent, while one made by the user must be reported with
// the value the control then holds. The controls live in a shown window that init builds and
// cleanup deletes around a test run. Those created on the stack leave their parent window when the
// test returns, and those created with new go with the window.
class ControlsTest : public QObject {
  Q_OBJECT

  QWidget* window = nullptr;

 private slots:
  // Qt Test runs this before a test function and again before a further data row, so no control
  // state carries over. With animations off a control reaches its end state within the call, which
  // lets the tests read it on the next line.
  void init() {
    ui::setAnimationsEnabled(false);
    window = new QWidget;
    window->resize(430, 932);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(23, 22, 28));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  void cleanup() { delete window; }

  void sliderFormatsAndReportsUserChangesOnly_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // 2.24 lies inside the range the test sets, 0.1 to 10, so only the format shortens it.
    QTest::newRow("one decimal") << "%.1f" << 2.24 << "2.2";
    QTest::newRow("seconds") << "%.1f s" << 4.0 << "4.0 s";
    // -3.0 is below the range and becomes its lower end, 0.1, which two decimals print as 0.10.
    QTest::newRow("clamped low") << "%.2f" << -3.0 << "0.10";
    QTest::newRow("clamped high") << "%.0f" << 99.0 << "10";
  }
  void sliderFormatsAndReportsUserChangesOnly() {
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    ValueSlider slider(window);
    slider.setRange(0.1, 10.0);
    slider.setFormat(format);
    // The spy starts after the range and format are set, so its count covers just the two value
    // changes below.
    QSignalSpy changes(&slider, &ValueSlider::valueChanged);
    slider.setValue(value);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(slider.valueText(), text);
    // The slider already holds this value, yet moveTo must signal once: it stands for a user's
    // move and reports even when the value stays the same.
    slider.moveTo(value);
    QCOMPARE(changes.count(), 1);
    // The signal carries the value after clamping. In the row that asks for 99.0 both sides are
    // 10.0.
    QCOMPARE(changes.at(0).at(0).toDouble(), slider.value());
  }

  void draggingTheSliderShowsTheValueAboveTheThumb() {
    auto* slider = new ValueSlider(window);
    slider->setGeometry(40, 400, 350, 40);
    slider->setRange(0, 1);
    // The rounding hides the small offset of a drag: 0.497 gives 49.7, shown as 50. The last
    // percent sign has no digit after it, so arg() leaves it in the text.
    slider->setFormatter([](double v) { return QString("Crop %1%").arg(qRound(v * 100)); });
    slider->show();
    QSignalSpy changes(slider, &ValueSlider::valueChanged);
    QAbstractSlider* track = slider->slider();
    // Press at the left end, drag to the middle, release.
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(13, track->height() / 2));
    // The value shows from the press itself, before the pointer has moved.
    QVERIFY(slider->isShowingValue());
    QCOMPARE(slider->value(), 0.0);
    QTest::mouseMove(track, QPoint(track->width() / 2, track->height() / 2));
    // A pointer stops on whole pixels, so the middle need not give exactly 0.5. The text check
    // below is narrower than this one, since a value under 0.495 would round to 49%.
    QVERIFY(qAbs(slider->value() - 0.5) < 0.01);
    QCOMPARE(slider->valueText(), QString("Crop 50%"));
    uitest::saveScreenshot(window, "kit-value-slider");
    // No move event precedes the release, so the jump from the middle to 1.0 shows that the
    // release position counts as well.
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(track->width() - 1, track->height() / 2));
    QCOMPARE(slider->value(), 1.0);
    QVERIFY(!slider->isShowingValue());
    // A drag may signal at several points on its way, so only a lower limit and the last value are
    // fixed.
    QVERIFY(changes.count() >= 2);
    QCOMPARE(changes.last().at(0).toDouble(), 1.0);
    // Keys move it too, as the user.
    track->setFocus();
    QTest::keyClick(track, Qt::Key_Left);
    QVERIFY(slider->value() < 1.0);
    QCOMPARE(changes.last().at(0).toDouble(), slider->value());
  }

  void segmentedControlSelection() {
    SegmentedControl seg({"Sample", "Recent"}, window);
    seg.setGeometry(0, 50, 150, 24);
    seg.show();
    QSignalSpy chosen(&seg, &SegmentedControl::selectedIndexChanged);
    QCOMPARE(seg.selectedIndex(), 0);
    // Selecting from code stays silent. It also moves the selection off segment 0, so that the
    // click below is a real change and must signal.
    seg.setSelectedIndex(1);
    QCOMPARE(chosen.count(), 0);
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(0).center());
    QCOMPARE(seg.selectedIndex(), 0);
    QCOMPARE(chosen.count(), 1);
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(0).center());  // already selected
    QCOMPARE(chosen.count(), 1);
    seg.setFocus();
    // The arrow key moves from segment 0 to 1 and signals as a click does.
    QTest::keyClick(&seg, Qt::Key_Right);
    QCOMPARE(seg.selectedIndex(), 1);
    QCOMPARE(chosen.last().at(0).toInt(), 1);
    // There are two segments, so index 5 is out of range and leaves the selection at 1.
    seg.tap(5);
    QCOMPARE(seg.selectedIndex(), 1);
    // The selected index 1 no longer exists with a single title, so the selection falls back to 0.
    seg.setTitles({"Only"});
    QCOMPARE(seg.selectedIndex(), 0);
  }

  void switchClickedOnlyForTheUser() {
    ToggleSwitch sw(window);
    sw.show();
    // QAbstractButton emits clicked() for a user's click but not for setChecked(), so owners can
    // listen to it without hearing their own updates.
    QSignalSpy clicks(&sw, &QAbstractButton::clicked);
    sw.setChecked(true);
    QCOMPARE(clicks.count(), 0);
    // The knob position runs from 0.0 for off to 1.0 for on, and with animations off it arrives at
    // once.
    QCOMPARE(sw.knob(), 1.0);
    QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(10, 15));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!sw.isChecked());
    QCOMPARE(sw.knob(), 0.0);
  }

  // The row actions and the switch's slot refer to locals of this function, while the table lives
  // on until cleanup. Taps may therefore be sent only before the function returns.
  void groupedTableSectionsRowsAndTaps() {
    auto* table = new GroupedTable(window);
    table->setGeometry(window->rect());
    int faceMode = 1;
    int s0 = table->addSection("Face Mode");
    const QStringList modes = {"Headshot mode", "Face mode", "Full body mode"};
    // Mode numbers by row, which differ from the row indexes: rows 0, 1 and 2 stand for modes 1, 0
    // and 2. Mode 1 thus checks row 0 at first, and tapping row 1 must set faceMode to 0.
    const int values[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) {
      TableRow row;
      row.title = modes[i];
      row.accessory = TableRow::Accessory::Checkmark;
      row.checked = values[i] == faceMode;
      // The row index and its mode are copied, because the loop variable is gone by the time of a
      // tap. Only faceMode is meant to be shared with the test.
      row.onTap = [&, table, s0, i, v = values[i]] {
        table->checkOnly(s0, i);
        faceMode = v;
      };
      table->addRow(s0, row);
    }
    int s1 = table->addSection("Timing", "Times apply to faces added later.");
    bool repeat = false;
    TableRow sw{"Repeatable", QString(), QString(), TableRow::Accessory::Switch, true};
    table->addRow(s1, sw);
    // The switch belongs to its row, so it can be fetched only after addRow.
    connect(table->rowSwitch(s1, 0), &QAbstractButton::clicked, this, [&](bool on) { repeat = on; });
    int keepTaps = 0;
    table->addRow(s1, {"Default keep time", "4.0 s", QString(), TableRow::Accessory::Disclosure, false, nullptr,
                       [&] { ++keepTaps; }});
    int s2 = table->addSection();
    table->addRow(s2, {"Privacy Policy", QString(), "privacy.png", TableRow::Accessory::Disclosure});
    table->show();

    QCOMPARE(table->sectionCount(), 3);
    QCOMPARE(table->rowCount(s0), 3);
    // An unknown section counts as empty.
    QCOMPARE(table->rowCount(7), 0);
    QCOMPARE(table->sectionHeader(s1), QString("Timing"));
    QCOMPARE(table->sectionFooter(s1), QString("Times apply to faces added later."));
    QCOMPARE(table->rowTitle(s0, 2), QString("Full body mode"));
    QVERIFY(table->isChecked(s0, 0));
    QVERIFY(!table->isChecked(s0, 1));
    QVERIFY(table->isChecked(s1, 0));  // the switch's state

    // A real click on "Face mode" moves the checkmark.
    QWidget* faceRow = table->cell(s0, 1);
    QTest::mouseClick(faceRow, Qt::LeftButton, {}, faceRow->rect().center());
    QCOMPARE(faceMode, 0);
    QVERIFY(!table->isChecked(s0, 0));
    QVERIFY(table->isChecked(s0, 1));

    // The switch reports the user's change.
    ToggleSwitch* s = table->rowSwitch(s1, 0);
    QTest::mouseClick(s, Qt::LeftButton, {}, s->rect().center());
    // The flag was false from the start although the switch was on, so this check alone would also
    // pass without a signal. The second click, which must set it to true, shows that the slot
    // runs.
    QVERIFY(!repeat);
    QVERIFY(!table->isChecked(s1, 0));
    QTest::mouseClick(s, Qt::LeftButton, {}, s->rect().center());
    QVERIFY(repeat);

    // Keyboard: Return on a focused row taps it.
    table->cell(s1, 1)->setFocus();
    QTest::keyClick(table->cell(s1, 1), Qt::Key_Return);
    QCOMPARE(keepTaps, 1);
    // A tap from code runs the same action as the Return key and tells whether there was a row to
    // tap. Section s2 has one row, so row 4 below gives false.
    QVERIFY(table->tap(s1, 1));
    QCOMPARE(keepTaps, 2);
    QVERIFY(!table->tap(s2, 4));

    table->setDetailText(s1, 1, "2.2 s");
    QCOMPARE(table->detailText(s1, 1), QString("2.2 s"));
    // Rows lie inside their section's group, in order.
    QVERIFY(table->cell(s0, 0)->geometry().bottom() < table->cell(s0, 1)->geometry().top());
    uitest::saveScreenshot(window, "kit-grouped-table");

    table->clear();
    QCOMPARE(table->sectionCount(), 0);
    // The old section index now points at nothing, and the tap is refused.
    QVERIFY(!table->tap(s0, 0));
  }
};

FYRNEL_UI_TEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
