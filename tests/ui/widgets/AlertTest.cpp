// Alerts: texts and buttons, completion with the tapped index, keys, and
// nothing under an alert getting input while it shows.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWidget>

#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/KitAnimation.h"

// Each case gets a fresh window whose whole area is a button that counts clicks, so any click that
// passes through an alert shows up in underClicks. Keys and most clicks are sent to the native
// window rather than to a widget, which lets Qt choose the receiver as it would for a user.
class AlertTest : public QObject {
  Q_OBJECT

  QWidget* window = nullptr;
  QPushButton* under = nullptr;
  int underClicks = 0;

 private slots:
  void init() {
    // Switched off before any alert is made, so that the cases do not depend on animation timing.
    ui::setAnimationsEnabled(false);
    window = new QWidget;
    window->resize(430, 932);
    under = new QPushButton("under", window);
    under->setGeometry(0, 0, 430, 932);  // anything hit in the window lands here
    underClicks = 0;
    connect(under, &QPushButton::clicked, this, [this] { ++underClicks; });
    window->show();
    window->activateWindow();
    // The key tests depend on focus, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
  }
  // The button under the alerts is a child of the window and is deleted with it.
  void cleanup() { delete window; }

  void showsTextsAndReportsTheTappedIndex_data() {
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("tapped");
    // An empty button list still gives one button, OK, whose index is 0.
    QTest::newRow("no buttons: OK") << QStringList() << QStringList{"OK"} << 0;
    QTest::newRow("two side by side") << QStringList{"NO", "YES"} << QStringList{"NO", "YES"} << 1;
    QTest::newRow("three stacked") << QStringList{"A", "B", "Cancel"} << QStringList{"A", "B", "Cancel"} << 1;
  }
  void showsTextsAndReportsTheTappedIndex() {
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, shown);
    QFETCH(int, tapped);
    QList<int> results;
    // The alert is asked for on a child widget, yet the checks below expect it to belong to the
    // whole window and cover it.
    Alert* alert = Alert::show(under, "Title", "Message text", buttons, [&](int i) { results.append(i); });
    QCOMPARE(Alert::current(window), alert);
    QCOMPARE(alert->title(), QString("Title"));
    QCOMPARE(alert->message(), QString("Message text"));
    QCOMPARE(alert->buttons(), shown);
    QCOMPARE(alert->geometry(), window->rect());
    // A real click on the button.
    QPushButton* b = alert->buttonWidget(tapped);
    QVERIFY(b != nullptr);
    QVERIFY(b->isVisible());
    // The guarded pointer turns null if the closing alert is deleted, so the late tap further down
    // is tried only while the object still exists.
    QPointer<Alert> closing(alert);
    // Sent to the window at the button's position, so the click counts only if the button is
    // really on top there.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, b->mapTo(window, b->rect().center()));
    QCOMPARE(results, QList<int>{tapped});
    QVERIFY(Alert::current(window) == nullptr);
    QCOMPARE(underClicks, 0);
    // Taps after closing, while the alert is still on its way out, change nothing.
    if (closing) closing->tap(0);
    QCOMPARE(results.size(), 1);
  }

  void blocksClicksAndShortcutsUnderIt() {
    int shortcuts = 0;
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), window);
    connect(space, &QShortcut::activated, this, [&] { ++shortcuts; });
    // Starts at -1, which is no button index, so the 0 from Escape cannot be mistaken for an unset
    // result.
    int result = -1;
    Alert::show(window, "Blocked", QString(), {"Cancel", "OK"}, [&](int i) { result = i; });
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(underClicks, 0);
    QCOMPARE(shortcuts, 0);
    QVERIFY(Alert::current(window) != nullptr);  // a click outside does not close an alert
    // Escape taps "Cancel".
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QCOMPARE(result, 0);
    // The same point as before now reaches the button below, which shows that the earlier click
    // was held back by the alert and had not simply missed.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(underClicks, 1);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCOMPARE(shortcuts, 1);
  }

  // A message longer than the window has room for scrolls inside the card,
  // which stays inside the window with its buttons; a short one does not.
  void longMessagesScrollInsideTheWindow_data() {
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("short message, phone window") << QSize(430, 932) << 2 << false;
    QTest::newRow("long message, phone window") << QSize(430, 932) << 80 << true;
    QTest::newRow("credits, smallest window") << QSize(320, 480) << 20 << true;
  }

  void longMessagesScrollInsideTheWindow() {
    QFETCH(QSize, windowSize);
    QFETCH(int, lines);
    QFETCH(bool, scrolls);
    // The size is set before the alert is shown, so the card is laid out for this window from the
    // start.
    window->resize(windowSize);
    QStringList text;
    for (int i = 1; i <= lines; ++i) text << QString("Line %1 of the credits, long enough to wrap once.").arg(i);
    Alert* alert = Alert::show(window, "About", text.join('\n'), {"OK"});
    QWidget* card = alert->findChild<QWidget*>("alertCard");
    auto* scroll = alert->findChild<QScrollArea*>("alertScroll");
    QVERIFY(card != nullptr && scroll != nullptr);
    QVERIFY2(window->rect().contains(card->geometry()), "the card with its OK button is inside the window");
    // A scroll bar maximum above 0 means the text is taller than the viewport; for the short
    // message it has to stay 0.
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
    // The last line can be brought into view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    auto* message = alert->findChild<QLabel*>("alertMessage");
    // The label's lower edge is taken in viewport coordinates. After scrolling to the end it must
    // not lie below the viewport, or the last line would stay cut off.
    const QPoint bottom = message->mapTo(scroll->viewport(), QPoint(0, message->height()));
    QVERIFY(bottom.y() <= scroll->viewport()->height());
    alert->tap(0);
  }

  // Focus starts on Cancel, index 1, although Delete comes first. Tab then goes round to Delete
  // and does not leave the alert for the button under it, and Return reports 0 where it would have
  // reported 1 without the Tab.
  void returnTapsTheFocusedButton() {
    int result = -1;
    Alert* alert = Alert::show(window, "Delete?", "The face is removed.", {"Delete", "Cancel"},
                               [&](int i) { result = i; });
    // The safe button has the focus.
    QCOMPARE(QApplication::focusWidget(), alert->buttonWidget(1));
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), alert->buttonWidget(0));
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    QCOMPARE(result, 0);
  }

  // The alert has to stop being the current one before its completion runs, otherwise the second
  // alert would be opened while the first still counts as showing. The completion also runs inside
  // tap, so the second alert is current as soon as that call returns.
  void completionMayShowTheNextAlert() {
    QStringList seen;
    // The completions refer to the local list, which works because both alerts are tapped before
    // this function returns.
    Alert::show(window, "First", QString(), {}, [&](int) {
      seen.append(Alert::current(window) == nullptr ? "none" : "still there");
      Alert::show(window, "Second", QString(), {}, [&](int) { seen.append("second done"); });
    });
    Alert::current(window)->tap(0);
    QCOMPARE(Alert::current(window)->title(), QString("Second"));
    uitest::saveScreenshot(window, "alert");
    Alert::current(window)->tap(0);
    QCOMPARE(seen, QStringList({"none", "second done"}));
    QVERIFY(Alert::current(window) == nullptr);
  }

  void followsTheWindowSize() {
    Alert* alert = Alert::show(window, "Resize", "Centred", {});
    window->resize(320, 480);
    QCOMPARE(alert->geometry(), QRect(0, 0, 320, 480));
    QPushButton* ok = alert->buttonWidget(0);
    QPoint centre = ok->mapTo(window, ok->rect().center());
    // Half of the new width of 320 is 160; the 1 of tolerance covers rounding, as the centre of an
    // even width falls between two pixels.
    QVERIFY(qAbs(centre.x() - 160) <= 1);
    alert->tap(0);
  }
};

// Expands to a main that prepares the temporary home, creates the application, runs the class and
// cleans up after the test object is gone.
FYRNEL_UI_TEST_MAIN(AlertTest)
#include "AlertTest.moc"
