// Navigation stack: pushes, pops, modal presentation and dismissal, the bar's
// contents and the order of the appearance hooks.
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include "support/UiTestSupport.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/Screen.h"
#include "widgets/WindowMetrics.h"

namespace {

// Records its appearance hooks into a shared log as "<name> <hook>".
class LoggingScreen : public Screen {
 public:
  // The title is set from name_ because the parameter has already been moved from. Title and log
  // prefix are thus the same, so the bar's text identifies the screen on top.
  LoggingScreen(QString name, QStringList* log) : name_(std::move(name)), log_(log) { setTitle(name_); }
  void viewWillAppear() override { log_->append(name_ + " willAppear"); }
  void viewDidAppear() override { log_->append(name_ + " didAppear"); }
  void viewWillDisappear() override { log_->append(name_ + " willDisappear"); }
  void viewDidDisappear() override { log_->append(name_ + " didDisappear"); }

 private:
  QString name_;
  // Borrowed, and it must outlive the screen, since a screen can still log a disappearance while
  // its window is being destroyed.
  QStringList* log_;
};

// Deletes at once the objects waiting from deleteLater(), which otherwise go when control returns
// to the event loop. Tests call it before checking that a QPointer has become null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// Runs the stack in a real window and compares the hook log with the exact expected order. Tests
// clear the log just before the step they examine, because showing the window in init and their
// own earlier pushes have already written to it. Screens are created with new and handed over to a
// stack, so no test deletes one.
class NavigationStackTest : public QObject {
  Q_OBJECT

  QStringList log;
  QWidget* window = nullptr;
  NavigationStack* stack = nullptr;
  // Handed to the stack in init; the tests only borrow it.
  LoggingScreen* root = nullptr;

 private slots:
  // The log is emptied before the root exists, so the first test finds only the entries made by
  // showing the window.
  void init() {
    ui::setAnimationsEnabled(false);
    log.clear();
    window = new QWidget;
    window->resize(430, 932);
    WindowMetrics::setWindow(window);
    root = new LoggingScreen("root", &log);
    stack = new NavigationStack(root, window);
    stack->setGeometry(window->rect());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  // The metrics let go of the window while it still exists. The flush afterwards keeps screens
  // that await deletion from reaching into the next test.
  void cleanup() {
    WindowMetrics::setWindow(nullptr);
    delete window;
    flushDeletes();
  }

  void firstShowingMakesTheRootAppear() {
    QCOMPARE(log, QStringList({"root willAppear", "root didAppear"}));
    QCOMPARE(stack->bar()->titleText(), QString("root"));
    QCOMPARE(stack->bar()->height(), 44);
    QVERIFY(stack->bar()->backButton() == nullptr);
    // The bar takes the top 44 pixels, which leaves 932 - 44 = 888 for the screen.
    QCOMPARE(root->geometry(), QRect(0, 44, 430, 888));
  }

  void pushAndPopCallHooksInOrderAndDeleteThePopped() {
    log.clear();
    auto* a = new LoggingScreen("a", &log);
    stack->push(a);
    // Both "will" hooks run before either "did" hook, and the leaving screen comes first in each
    // pair. A pop keeps the same order.
    QCOMPARE(log, QStringList({"root willDisappear", "a willAppear", "root didDisappear", "a didAppear"}));
    QCOMPARE(stack->topScreen(), a);
    QCOMPARE(a->navigationStack(), stack);
    QVERIFY(a->isVisible());
    QVERIFY(!root->isVisible());
    QCOMPARE(stack->bar()->titleText(), QString("a"));
    QVERIFY(stack->bar()->backButton() != nullptr);

    log.clear();
    // A QPointer turns null when its object is deleted, so it can be asked about the screen after
    // the pop.
    QPointer<Screen> popped = a;
    QVERIFY(stack->bar()->tapBack());
    QCOMPARE(log, QStringList({"a willDisappear", "root willAppear", "a didDisappear", "root didAppear"}));
    QCOMPARE(stack->topScreen(), root);
    QVERIFY(stack->bar()->backButton() == nullptr);
    // The popped screen is deleted later rather than within pop, so the check needs this flush.
    flushDeletes();
    QVERIFY(popped.isNull());
    // Popping the root does nothing.
    log.clear();
    QVERIFY(stack->pop() == nullptr);
    QVERIFY(log.isEmpty());
    QCOMPARE(stack->depth(), 1);
  }

  // Only the top screen and the root exchange hooks. The screens between them were already hidden,
  // so they are deleted without a log entry.
  void popToRootDropsTheMiddleScreensSilently() {
    stack->push(new LoggingScreen("a", &log));
    QPointer<Screen> b = new LoggingScreen("b", &log);
    stack->push(b);
    QPointer<Screen> c = new LoggingScreen("c", &log);
    stack->push(c);
    log.clear();
    stack->popToRoot();
    QCOMPARE(log, QStringList({"c willDisappear", "root willAppear", "c didDisappear", "root didAppear"}));
    QCOMPARE(stack->depth(), 1);
    flushDeletes();
    QVERIFY(b.isNull());
    QVERIFY(c.isNull());
  }

  void barFollowsTheTopScreensItems() {
    int rightTaps = 0;
    root->setRightButton({QString(), "cancel.png", [&] { ++rightTaps; }});
    // The root is already showing, so setting its item must rebuild the bar at once.
    QToolButton* right = stack->bar()->rightButton();
    QVERIFY(right != nullptr);
    QVERIFY(!right->icon().isNull());
    QVERIFY(stack->bar()->tapRight());
    QCOMPARE(rightTaps, 1);
    QVERIFY(stack->bar()->leftButton() == nullptr);

    // A disabled button cannot be tapped.
    root->setLeftButton({"Save", QString(), [&] { rightTaps += 100; }, false});
    QCOMPARE(stack->bar()->leftButton()->text(), QString("Save"));
    // The disabled action would add 100, so a count still at 1 rules out both this action and a
    // second run of the right one.
    QVERIFY(!stack->bar()->tapLeft());
    QCOMPARE(rightTaps, 1);

    root->setTitle("Renamed");
    QCOMPARE(stack->bar()->titleText(), QString("Renamed"));

    // A pushed screen with a left button of its own gets no back button.
    auto* a = new LoggingScreen("a", &log);
    a->setLeftButton({"Close", QString(), [] {}});
    stack->push(a);
    QVERIFY(stack->bar()->backButton() == nullptr);
    QCOMPARE(stack->bar()->leftButton()->text(), QString("Close"));
    // The root's right button is not carried over to the pushed screen.
    QVERIFY(stack->bar()->rightButton() == nullptr);
  }

  // The view is a child of the bar while its screen is on top. A pop takes it out of the bar but
  // leaves it alive, and it is deleted together with the screen.
  void titleViewShowsInTheBarAndGoesWithItsScreen() {
    auto* a = new LoggingScreen("a", &log);
    QPointer<QWidget> view = new QWidget;
    view->setFixedSize(120, 30);
    a->setTitleView(view);
    stack->push(a);
    QCOMPARE(stack->bar()->titleView(), view.data());
    QCOMPARE(view->parentWidget(), stack->bar());
    QVERIFY(view->isVisible());
    // The bar's middle is 430 / 2 = 215. A view 120 wide placed at 155 ends at pixel 274, and
    // QRect gives its centre as 214, hence the tolerance of one.
    QVERIFY(qAbs(view->geometry().center().x() - 215) <= 1);
    stack->pop();
    QVERIFY(stack->bar()->titleView() == nullptr);
    QVERIFY(!view.isNull());  // handed back to its screen until the screen goes
    flushDeletes();
    QVERIFY(view.isNull());
  }

  void hiddenBarGivesTheScreenTheWholeStack() {
    auto* a = new LoggingScreen("a", &log);
    a->setBarHidden(true);
    stack->push(a);
    QVERIFY(stack->bar()->isHidden());
    QCOMPARE(a->geometry(), QRect(0, 0, 430, 932));
    // Changing the flag on the screen that is showing lays it out again at once, from the full 932
    // down to 888.
    a->setBarHidden(false);
    QVERIFY(!stack->bar()->isHidden());
    QCOMPARE(a->geometry(), QRect(0, 44, 430, 888));
  }

  void presentCoversTheWindowAndDismissRunsTheCompletionLast() {
    log.clear();
    auto* m = new LoggingScreen("m", &log);
    // Presenting wraps the screen in a new stack of its own and returns that stack, while the root
    // stays on the old one.
    NavigationStack* modal = root->presentModal(m);
    QVERIFY(modal != nullptr);
    QCOMPARE(log, QStringList({"root willDisappear", "m willAppear", "root didDisappear", "m didAppear"}));
    QVERIFY(modal->isModal());
    QCOMPARE(modal->presentingStack(), stack);
    QCOMPARE(stack->presentedStack(), modal);
    QCOMPARE(modal->geometry(), window->rect());
    QCOMPARE(m->navigationStack(), modal);
    QCOMPARE(NavigationStack::topmostIn(window), modal);
    QCOMPARE(m->geometry(), QRect(0, 44, 430, 888));

    // The modal stack follows the window.
    window->resize(375, 667);
    QCOMPARE(modal->geometry(), QRect(0, 0, 375, 667));

    // Pushing on the covered stack calls no hooks.
    log.clear();
    auto* under = new LoggingScreen("under", &log);
    stack->push(under);
    // The covered stack changes its top silently. The new screen gets its first hooks at the
    // dismissal below, where it appears in place of the root.
    QVERIFY(log.isEmpty());

    // Dismissing from a button of the modal screen itself.
    QPointer<NavigationStack> gone = modal;
    // The dismissal starts inside a click on a button of the stack that is going away. That stack
    // has to survive until the click has returned, so its deletion is deferred and the check below
    // flushes first.
    m->setRightButton({"Done", QString(), [&] { m->dismissModal([&] { log.append("completion"); }); }});
    QVERIFY(modal->bar()->tapRight());
    // The completion comes after all four hooks, so it already finds the uncovered screen in
    // place.
    QCOMPARE(log, QStringList({"m willDisappear", "under willAppear", "m didDisappear", "under didAppear", "completion"}));
    QVERIFY(stack->presentedStack() == nullptr);
    QCOMPARE(NavigationStack::topmostIn(window), stack);
    flushDeletes();
    QVERIFY(gone.isNull());
  }

  void dismissingAMiddleStackDismissesEverythingAboveIt() {
    auto* m1 = new LoggingScreen("m1", &log);
    NavigationStack* first = root->presentModal(m1);
    auto* m2 = new LoggingScreen("m2", &log);
    NavigationStack* second = m1->presentModal(m2);
    QCOMPARE(second->presentingStack(), first);
    QCOMPARE(stack->topmostStack(), second);
    QPointer<NavigationStack> a = first, b = second;
    log.clear();
    int completions = 0;
    // The root's stack dismisses what it presented: both modal stacks go.
    root->dismissModal([&] { ++completions; });
    QCOMPARE(completions, 1);
    // Only the visible top, m2, and the uncovered root exchange hooks. The screen m1 was covered
    // and goes without an entry.
    QCOMPARE(log, QStringList({"m2 willDisappear", "root willAppear", "m2 didDisappear", "root didAppear"}));
    flushDeletes();
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
    // With nothing to dismiss, the completion still runs.
    root->dismissModal([&] { ++completions; });
    QCOMPARE(completions, 2);
  }

  void presentingBeforeTheWindowShowsAppearsOnShowing() {
    QStringList own;  // outlives the window: closing it makes the top disappear
    QWidget hidden;
    hidden.resize(430, 932);
    auto* base = new LoggingScreen("base", &own);
    auto* stack2 = new NavigationStack(base, &hidden);
    stack2->setGeometry(hidden.rect());
    auto* cover = new LoggingScreen("cover", &own);
    base->presentModal(cover);
    // Hooks wait for the window to be shown, even though a screen has already been presented.
    QVERIFY(own.isEmpty());
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    // Only the covering screen appears; the base appears once uncovered.
    QCOMPARE(own, QStringList({"cover willAppear", "cover didAppear"}));
    own.clear();
    cover->dismissModal();
    QCOMPARE(own, QStringList({"cover willDisappear", "base willAppear", "cover didDisappear", "base didAppear"}));
  }

  // With animations on, push runs the "will" hooks and returns, and the "did" hooks follow when
  // the slide ends. The checks therefore wait for the end and then expect the same geometry and
  // order as without animation.
  void animatedTransitionsEndInTheSameState() {
    ui::setAnimationsEnabled(true);
    log.clear();
    auto* a = new LoggingScreen("a", &log);
    stack->push(a);
    QVERIFY(stack->inTransition());
    QCOMPARE(log, QStringList({"root willDisappear", "a willAppear"}));
    // A second push first completes the running one.
    auto* b = new LoggingScreen("b", &log);
    stack->push(b);
    // The first push's "did" hooks must be in the log before anything from the second, so a
    // transition is completed rather than dropped.
    QCOMPARE(log.mid(0, 4), QStringList({"root willDisappear", "a willAppear", "root didDisappear", "a didAppear"}));
    QVERIFY(uitest::waitFor([&] { return !stack->inTransition(); }, 3000));
    QCOMPARE(log.last(), QString("b didAppear"));
    QCOMPARE(b->geometry(), QRect(0, 44, 430, 888));
    QVERIFY(!a->isVisible());

    bool dismissed = false;
    auto* m = new LoggingScreen("m", &log);
    NavigationStack* modal = b->presentModal(m);
    QVERIFY(uitest::waitFor([&] { return !modal->inTransition(); }, 3000));
    QCOMPARE(modal->pos(), QPoint(0, 0));
    modal->dismiss([&] { dismissed = true; });
    QVERIFY(!dismissed);  // runs once the stack has slid away
    QVERIFY(uitest::waitFor([&] { return dismissed; }, 3000));
    // The completion still comes after the hooks and adds nothing to the log, so the last entry is
    // the uncovered screen's.
    QCOMPARE(log.last(), QString("b didAppear"));
    // Later tests do not depend on this line, as init turns animations off again.
    ui::setAnimationsEnabled(false);
  }
};

FYRNEL_UI_TEST_MAIN(NavigationStackTest)
#include "NavigationStackTest.moc"
