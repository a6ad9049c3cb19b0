// Action sheets, the icon grid sheet, pop-up menus and bottom panels: what
// they show, the index they report for taps, cancels and taps outside, and
// that they keep input away from the window under them.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include "support/UiTestSupport.h"
#include "widgets/ActionSheet.h"
#include "widgets/BottomPanel.h"
#include "widgets/IconGridSheet.h"
#include "widgets/KitAnimation.h"
#include "widgets/PopupMenu.h"

namespace {
// Clicks the point of the native window at which the target's centre lies, instead of the target
// itself. Whatever is on top there receives the click, so a covered target would not. The window
// must have been shown, as it has no handle before that.
void click(QWidget* window, QWidget* target) {
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
}
void clickAt(QWidget* window, QPoint at) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at); }
}  // namespace

// Opens the kit's sheets, menus and panels over a window whose full-size button counts the clicks
// that slip through. Input is sent to the window at positions, as a user's would be, and the
// callbacks store the reported index. With animations off, a sheet has reported and is no longer
// current by the time the click returns.
class SheetsTest : public QObject {
  Q_OBJECT

  QWidget* window = nullptr;
  // The button that pop-up menus open from. It is created after the full-size button and so lies
  // above it.
  QPushButton* anchor = nullptr;
  int underClicks = 0;

 private slots:
  void init() {
    ui::setAnimationsEnabled(false);
    window = new QWidget;
    window->resize(430, 932);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(23, 22, 28));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    auto* under = new QPushButton(window);
    under->setGeometry(window->rect());
    connect(under, &QPushButton::clicked, this, [this] { ++underClicks; });
    anchor = new QPushButton("Mode", window);
    anchor->setGeometry(300, 60, 100, 32);
    underClicks = 0;
    window->show();
    // Escape and the arrow keys are sent to the window, so it is made active before a test starts.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
  }
  void cleanup() { delete window; }

  // The first column names the way the sheet is closed, and the test turns it into a click or a
  // key. Three of the ways are cancels and must report the same constant.
  void actionSheetReportsTheTappedButton_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("first button") << "button0" << 0;
    QTest::newRow("last button") << "button2" << 2;
    QTest::newRow("cancel button") << "cancel" << int(ActionSheet::kCancelled);
    QTest::newRow("tap outside") << "outside" << int(ActionSheet::kCancelled);
    QTest::newRow("escape") << "escape" << int(ActionSheet::kCancelled);
  }
  void actionSheetReportsTheTappedButton() {
    QFETCH(QString, how);
    QFETCH(int, expected);
    // A list and not a single number, so that a second report would fail the comparison too.
    QList<int> got;
    ActionSheet* sheet = ActionSheet::show(window, QString(), {"Edit music", "Select new music", "Remove music"},
                                           "Cancel", [&](int i) { got.append(i); }, 2);
    QCOMPARE(ActionSheet::current(window), sheet);
    QCOMPARE(sheet->buttons(), QStringList({"Edit music", "Select new music", "Remove music"}));
    QCOMPARE(sheet->cancelTitle(), QString("Cancel"));
    // The sheet sits at the bottom, clear of the edges.
    QRect card = sheet->sheet()->geometry();
    // QRect's bottom is the last row inside it. With 8 pixels free below the sheet, that is 932 -
    // 8 - 1 = 923.
    QCOMPARE(card.bottom(), 932 - 8 - 1);
    QCOMPARE(card.left(), 8);
    if (how == "button0") click(window, sheet->buttonWidget(0));
    else if (how == "button2") click(window, sheet->buttonWidget(2));
    else if (how == "cancel") click(window, sheet->cancelWidget());
    else if (how == "outside") clickAt(window, QPoint(200, 100));
    else QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QCOMPARE(got, QList<int>{expected});
    QVERIFY(ActionSheet::current(window) == nullptr);
    // The tap outside lands where the full-size button lies. It closes the sheet and must not
    // reach that button as well.
    QCOMPARE(underClicks, 0);
  }

  void actionSheetLook() {
    // An empty callback is allowed: the sheet can be cancelled with nobody listening.
    ActionSheet* sheet = ActionSheet::show(window, "Project", {"Duplicate project", "Delete project"}, "Cancel", {}, 1);
    uitest::saveScreenshot(window, "kit-action-sheet");
    sheet->cancel();
  }

  void iconGridShowsItemsInRowsAndReportsTheIndex() {
    QList<IconGridItem> items;
    const QStringList names = {"Project", "Instagram", "Facebook", "Email", "Photos", "More", "GIF", "Other App",
                               "Join Video"};
    const QStringList pictures = {"projecticon.png", "camera.png", "share2.png", "email2.png", "album.png",
                                  "share.png", "media.png", "add.png", "video.png"};
    for (int i = 0; i < names.size(); ++i) items.append({names[i], pictures[i]});
    // A start value that is no item's index, so a missing callback cannot pass for a tap.
    int got = -2;
    IconGridSheet* sheet =
        IconGridSheet::show(window, "Save to\n(1.2 GB storage free)", items, "Cancel", [&](int i) { got = i; });
    QCOMPARE(IconGridSheet::current(window), sheet);
    QCOMPARE(sheet->itemTitles(), names);
    QCOMPARE(sheet->title(), QString("Save to\n(1.2 GB storage free)"));
    // Four to a row: the fifth item starts the second row under the first.
    QRect first = sheet->itemWidget(0)->geometry();
    QRect fifth = sheet->itemWidget(4)->geometry();
    QCOMPARE(fifth.left(), first.left());
    QVERIFY(fifth.top() > first.bottom());
    // Item 3 is the last in the first row. Together with the fifth item below the first, this
    // fixes the row length at four.
    QCOMPARE(sheet->itemWidget(3)->geometry().top(), first.top());
    uitest::saveScreenshot(window, "kit-icon-grid-sheet");
    // Item 6 is the third in the second row, so the index runs on across rows and does not start
    // again.
    click(window, sheet->itemWidget(6));
    QCOMPARE(got, 6);
    QVERIFY(IconGridSheet::current(window) == nullptr);

    // Opened without a title. The previous report was 6, so the cancel value checked below must
    // come from this sheet.
    IconGridSheet::show(window, QString(), items, "Cancel", [&](int i) { got = i; });
    clickAt(window, QPoint(215, 40));
    QCOMPARE(got, int(IconGridSheet::kCancelled));
    QCOMPARE(underClicks, 0);
  }

  void popupMenuOpensAtItsAnchorAndRunsTheEntry() {
    QStringList ran;
    QList<PopupMenuItem> items = {
        {"Portrait mode", "portrait.png", QColor(), [&] { ran << "portrait"; }},
        {"Landscape mode", "landscape.png", Qt::black, [&] { ran << "landscape"; }},
        {"Headshot mode", "face1.png", Qt::black, [&] { ran << "headshot"; }},
        {"Face mode", "face2.png", Qt::black, [&] { ran << "face"; }},
    };
    int got = -2;
    // The callback writes to the same list as the entries' own actions, which lets the test
    // compare their order: the entry's action first, then the callback with its index.
    PopupMenu* menu = PopupMenu::show(anchor, items, [&](int i) {
      ran << QString("done %1").arg(i);
      got = i;
    });
    QCOMPARE(PopupMenu::current(window), menu);
    QCOMPARE(menu->itemTitles(), QStringList({"Portrait mode", "Landscape mode", "Headshot mode", "Face mode"}));
    QCOMPARE(menu->anchorRect(), QRect(300, 60, 100, 32));
    QVERIFY(menu->opensBelow());
    // The anchor starts at 60 and is 32 high, so 92 is the first row below it. The menu has to
    // start further down, leaving a gap.
    QVERIFY(menu->menuRect().top() > 92);
    QVERIFY(menu->menuRect().right() <= 430 - 8);  // kept inside the window
    uitest::saveScreenshot(window, "kit-popup-menu");
    click(window, menu->itemWidget(2));
    QCOMPARE(ran, QStringList({"headshot", "done 2"}));
    QCOMPARE(got, 2);

    // Near the bottom edge it opens above its anchor; a tap outside cancels.
    anchor->move(20, 880);
    ran.clear();
    menu = PopupMenu::show(anchor, items, [&](int i) { got = i; });
    // The anchor now ends at 880 + 32 = 912, which leaves 20 pixels under it, too few for four
    // entries.
    QVERIFY(!menu->opensBelow());
    QVERIFY(menu->menuRect().bottom() < 880);
    clickAt(window, QPoint(400, 20));
    QCOMPARE(got, int(PopupMenu::kCancelled));
    // A cancel reaches the callback but runs no entry's action.
    QVERIFY(ran.isEmpty());

    // Keys: Down moves to the first entry, Return picks it.
    menu = PopupMenu::show(anchor, items, [&](int i) { got = i; });
    // Nothing is highlighted when the menu opens. The first Down goes to entry 0 and the second to
    // entry 1, which Return then reports.
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    QCOMPARE(got, 1);
    QCOMPARE(underClicks, 0);
  }

  void bottomPanelSlidesOverTheBottomAndGoesOnTapOutside() {
    QPointer<QLabel> content = new QLabel("Crop");
    int dismissed = 0;
    BottomPanel* panel = BottomPanel::show(window, content, 160, [&] { ++dismissed; });
    QCOMPARE(BottomPanel::current(window), panel);
    QCOMPARE(panel->sheet()->geometry(), QRect(0, 932 - 160, 430, 160));
    // The content fills the panel and is placed relative to it, so it starts at 0, 0 and not at
    // 772.
    QCOMPARE(content->geometry(), QRect(0, 0, 430, 160));
    QCOMPARE(BottomPanel::containing(content), panel);
    // A tap inside the panel keeps it.
    clickAt(window, QPoint(215, 850));
    QCOMPARE(dismissed, 0);
    // The open panel follows the window: it keeps its height of 160, takes the new width and moves
    // to 667 - 160 = 507. The tap at 100 below is therefore outside it.
    window->resize(375, 667);
    QCOMPARE(panel->sheet()->geometry(), QRect(0, 667 - 160, 375, 160));
    clickAt(window, QPoint(100, 100));
    QCOMPARE(dismissed, 1);
    QVERIFY(BottomPanel::current(window) == nullptr);
    // The panel has already stopped being the current one, but it and its content are deleted
    // later, so the pointer becomes null only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(content.isNull());  // the panel owned it
    QCOMPARE(underClicks, 0);
  }

  void centredPanelAndDismissFromItsContent() {
    auto* content = new QWidget;
    content->setFixedSize(250, 150);
    int dismissed = 0;
    // With a height of 0 the panel takes its size from the content's fixed 250 by 150. Centred, it
    // starts at (430 - 250) / 2 = 90 and (932 - 150) / 2 = 391.
    BottomPanel* panel = BottomPanel::show(window, content, 0, [&] { ++dismissed; }, BottomPanel::Style::Centered);
    QCOMPARE(panel->sheet()->geometry(), QRect((430 - 250) / 2, (932 - 150) / 2, 250, 150));
    panel->setDismissOnTapOutside(false);
    clickAt(window, QPoint(10, 10));
    QCOMPARE(dismissed, 0);
    // The panel can be looked up again after the first dismissal because its deletion is deferred.
    // The second call finds it on its way out and must not run the callback again.
    BottomPanel::containing(content)->dismiss();
    BottomPanel::containing(content)->dismiss();  // once only
    QCOMPARE(dismissed, 1);
  }

  void animatedSheetStillReportsOnce() {
    ui::setAnimationsEnabled(true);
    int got = -2, calls = 0;
    ActionSheet* sheet = ActionSheet::show(window, "Title", {"One"}, "Cancel", [&](int i) {
      got = i;
      ++calls;
    });
    // Waits until the sheet has slid into place, with its lower edge at 924, 8 pixels above the
    // window's end.
    QVERIFY(uitest::waitFor([&] { return sheet->sheet()->y() + sheet->sheet()->height() == 932 - 8; }, 3000));
    sheet->tap(0);
    // This tap comes while the sheet is still sliding out and exists. The first tap has already
    // reported, so the call count must stay at 1.
    sheet->tap(0);
    QCOMPARE(got, 0);
    QCOMPARE(calls, 1);
    // The sheet deletes itself after its animation, so a guarded pointer is needed to watch for
    // that.
    QPointer<ActionSheet> gone = sheet;
    QVERIFY(uitest::waitFor([&] { return gone.isNull(); }, 3000));
    ui::setAnimationsEnabled(false);
  }
};

FYRNEL_UI_TEST_MAIN(SheetsTest)
#include "SheetsTest.moc"
