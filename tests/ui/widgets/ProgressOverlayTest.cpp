// The modal progress overlay: status, fraction and percentage, success and
// error marks, dismissal after a delay, input blocked until it has gone, and
// the Cancel button with Escape.
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include "support/UiTestSupport.h"
#include "widgets/KitAnimation.h"
#include "widgets/ProgressOverlay.h"

// Shows the overlay above a button that fills the window and a Space shortcut, both of which count
// what gets through to them. Input goes to the native window, so Qt decides who receives it as it
// would for a user. An overlay starts out working, may take on a fraction or a cancel action, and
// ends with one dismissal, after which the same input must reach the window again. Animations are
// off, so a dismissal without a delay is complete when the call returns.
class ProgressOverlayTest : public QObject {
  Q_OBJECT

  QWidget* window = nullptr;
  int underClicks = 0;
  int shortcuts = 0;

 private slots:
  void init() {
    ui::setAnimationsEnabled(false);
    window = new QWidget;
    window->resize(430, 932);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(23, 22, 28));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    // Covers the whole window, so a click that passes the overlay at any point is counted.
    auto* under = new QPushButton(window);
    under->setGeometry(window->rect());
    underClicks = shortcuts = 0;
    connect(under, &QPushButton::clicked, this, [this] { ++underClicks; });
    // A shortcut of the window fires only while that window is active, which is why init waits for
    // activation and not just for exposure.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), window);
    connect(space, &QShortcut::activated, this, [this] { ++shortcuts; });
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
  }
  void cleanup() { delete window; }

  void fractionShowsAsAClampedPercentage_data() {
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("percent");
    QTest::newRow("start") << 0.0 << "0%";
    QTest::newRow("half of the first stage") << 0.25 << "25%";
    // The percentage is cut, not rounded: 0.999 gives 99.9 and shows 99%, so 100% appears only at
    // the real end.
    QTest::newRow("rounds down") << 0.999 << "99%";
    // 1.02 is limited to 1.0, both in the text and in the stored fraction.
    QTest::newRow("slightly over the end") << 1.02 << "100%";
    QTest::newRow("negative") << -0.5 << "0%";
  }
  void fractionShowsAsAClampedPercentage() {
    QFETCH(double, fraction);
    QFETCH(QString, percent);
    ProgressOverlay* hud = ProgressOverlay::show(window, "Rendering...");
    // Without a fraction the overlay has no percentage to show. The first setFraction switches it
    // over.
    QVERIFY(!hud->showsFraction());
    QVERIFY(hud->percentText().isEmpty());
    hud->setFraction(fraction);
    QVERIFY(hud->showsFraction());
    QCOMPARE(hud->percentText(), percent);
    QVERIFY(hud->fraction() >= 0.0 && hud->fraction() <= 1.0);
    hud->dismiss();
    QVERIFY(ProgressOverlay::current(window) == nullptr);
  }

  void blocksInputUntilItHasGone() {
    ProgressOverlay* hud = ProgressOverlay::show(window, "Saving");
    QCOMPARE(ProgressOverlay::current(window), hud);
    QCOMPARE(hud->status(), QString("Saving"));
    QCOMPARE(hud->state(), ProgressOverlay::State::Working);
    uitest::saveScreenshot(window, "kit-progress-working");
    // The first click hits the middle of the window and the second a corner, since the whole area
    // must block and not just the card. Sending them straight to the button would bypass the
    // overlay.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(215, 466));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);  // cannot be cancelled
    QCOMPARE(underClicks, 0);
    QCOMPARE(shortcuts, 0);
    QCOMPARE(ProgressOverlay::current(window), hud);

    bool gone = false;
    // The delay keeps the success mark up for a while. The completion runs when the overlay has
    // gone, so the flag is still false after the checks that follow.
    hud->dismissWithSuccess("Project Saved", 300, [&] { gone = true; });
    QCOMPARE(hud->state(), ProgressOverlay::State::Success);
    QCOMPARE(hud->title(), QString("Project Saved"));
    QVERIFY(hud->dismissScheduled());
    uitest::saveScreenshot(window, "kit-progress-success");
    // Still blocking while the mark shows.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(underClicks, 0);
    QVERIFY(!gone);
    // A second dismissal changes nothing.
    hud->dismissWithError("Error", 0);
    QCOMPARE(hud->state(), ProgressOverlay::State::Success);
    QVERIFY(uitest::waitFor([&] { return gone; }, 3000));
    QVERIFY(ProgressOverlay::current(window) == nullptr);
    // The same click and key as before now arrive. This shows that the earlier zeros came from the
    // overlay and not from input that could not have landed.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCOMPARE(underClicks, 1);
    QCOMPARE(shortcuts, 1);
  }

  // With a cancel action: the button and Escape (sent to the window) each
  // ask once; the overlay stays, still blocking, until its owner ends it.
  void cancelAsksOnceAndKeepsBlocking_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("button") << false;
    QTest::newRow("Escape") << true;
  }
  void cancelAsksOnceAndKeepsBlocking() {
    QFETCH(bool, escape);
    ProgressOverlay* hud = ProgressOverlay::show(window, "Rendering...");
    hud->setFraction(0.3);
    int asked = 0;
    // The action only counts the request. It does not dismiss, so the overlay's own behaviour
    // after a request can be seen.
    hud->setCancelAction([&] { ++asked; });
    QVERIFY(hud->cancelButton() != nullptr);
    QCOMPARE(hud->cancelButton()->text(), QString("Cancel"));
    QVERIFY(hud->cancelButton()->isVisible());
    // The button lies inside the card, below its texts.
    QWidget* card = hud->cancelButton()->parentWidget();
    // The button's geometry is relative to its parent, the card, so it is compared with the card's
    // own rectangle.
    QVERIFY(card->rect().contains(hud->cancelButton()->geometry()));
    if (!escape) uitest::saveScreenshot(window, "kit-progress-cancel");
    // Asks twice by the same route. The first request disables the button, and neither a second
    // click nor a second Escape may call the action again.
    for (int i = 0; i < 2; ++i) {
      if (escape) QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
      else QTest::mouseClick(hud->cancelButton(), Qt::LeftButton);
    }
    QCOMPARE(asked, 1);
    QVERIFY(hud->cancelRequested());
    QVERIFY(!hud->cancelButton()->isEnabled());
    QCOMPARE(ProgressOverlay::current(window), hud);
    // Space must stay blocked after the request too, because the owner's work may still be
    // running.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCOMPARE(shortcuts, 0);
    hud->dismiss();
    QVERIFY(ProgressOverlay::current(window) == nullptr);
  }

  void errorMarkAndFractionLook() {
    ProgressOverlay* hud = ProgressOverlay::show(window, "Rendering...");
    hud->setFraction(0.42);
    uitest::saveScreenshot(window, "kit-progress-fraction");
    bool gone = false;
    // With no delay and no animation the completion runs within this call, so the flag is checked
    // without waiting.
    hud->dismissWithError("Error while saving to Photo Album", 0, [&] { gone = true; });
    QCOMPARE(hud->state(), ProgressOverlay::State::Error);
    QVERIFY(gone);
  }
};

FYRNEL_UI_TEST_MAIN(ProgressOverlayTest)
#include "ProgressOverlayTest.moc"
