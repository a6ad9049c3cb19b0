// The project browser driven through its real widgets: the empty list, rows
// filled from the store, opening, renaming, duplicating and deleting, and the
// window title naming the open project.
#include <QInputDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "editor/EditorScreen.h"
#include "face/FaceItem.h"
#include "render/RenderCore.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "projects/ProjectCell.h"
#include "projects/ProjectCellText.h"
#include "projects/ProjectBrowserScreen.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/ActionSheet.h"
#include "widgets/Alert.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/Screen.h"
#include "widgets/WindowMetrics.h"

namespace fs = std::filesystem;
using fyrnel::Project;
using fyrnel::ProjectStore;

namespace {

// The one folder the helpers below work on, and where the tests look for a project's files under
// its name plus ".dat", ".jpg" or ".inf".
fs::path docs() { return fyrnel::paths::documentsDir(); }

// What the project named by the browser holds, loaded as the editor loads it.
std::shared_ptr<Project> opened(const std::optional<std::string>& name) {
  // An empty `name` is how a request for a new project is recorded in chosen_, and it gives null
  // without touching the store. Callers check for null before they look at the faces.
  return name ? ProjectStore(docs()).load(*name, fyrnel::MorphSettings{}) : nullptr;
}

// Gives each test an empty list. The error_code overload turns a folder that cannot be read into
// an end iterator, so the loop then simply does not run. Files with other extensions are left
// alone.
void removeAllProjects() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(docs(), ec)) {
    const auto ext = e.path().extension();
    if (ext == ".dat" || ext == ".jpg" || ext == ".inf" || ext == ".js") fs::remove(e.path(), ec);
  }
}

// Saves a project of `faces` sample faces (keep 1 s, transform 2 s each) under
// a new time-stamp name and returns the name.
std::string saveSampleProject(int faces, int firstFace = 0) {
  auto prj = std::make_shared<Project>();
  // The faces are taken from this list by index, so firstFace + faces must not go beyond its size.
  // Different `firstFace` values give projects with different pictures.
  const std::vector<std::string> names = fyrnel::FaceItem::enumFaces(1);
  for (int i = 0; i < faces; ++i) {
    fyrnel::FaceRef face =
        fyrnel::FaceItem::loadFromFile(names, static_cast<std::size_t>(firstFace + i), 1, fyrnel::MorphSettings{});
    // Leaves before anything is stored, so a failed face gives an empty name and no half-filled
    // project on disk.
    if (!face) return {};
    face->keepTime = 1.0f;
    face->transformTime = 2.0f;
    prj->faces.push_back(face);
  }
  std::optional<std::string> name = ProjectStore(docs()).add(*prj, fyrnel::MorphSettings{});
  if (!name) return {};
  // Saved one after another, so the newest-first order is well defined.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return *name;
}

// "Morph <date> <hh>.<mm>" for a time-stamp name "YYYY-MM-DD_hh_mm_ss".
QString shownName(const std::string& stamp) {
  // The fixed offsets need a full time stamp: "2023-11-21_14_23_46" gives "2023-11-21", "14" at 11
  // and "23" at 14, so "Morph 2023-11-21 14.23". A short name such as "holiday" would make substr
  // throw.
  return QString::fromStdString("Morph " + stamp.substr(0, 10) + " " + stamp.substr(11, 2) + "." + stamp.substr(14, 2));
}

// Answers the next modal text dialog with `text` (from a timer: the dialog
// runs its own loop); `offered` gets the text it opened with.
void answerNameDialog(const QString& text, QString* offered, const QString& screenshot = {}) {
  // Call it before the step that opens the dialog, since that step may not return until the dialog
  // is closed. `offered` is written later, from the timer, and must still exist then.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, text, offered, screenshot] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    // The dialog may not be up yet at this tick; the timer keeps running and looks again 20 ms
    // later.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Stopped first, so that it cannot fire a second time if a later step processes events. It is
    // running its own signal here, hence deleteLater() instead of a plain delete.
    timer->stop();
    timer->deleteLater();
    *offered = dialog->textValue();
    // This overwrites the dialog's text, which is why the offered text is read before it.
    dialog->setTextValue(text);
    if (!screenshot.isEmpty()) uitest::saveScreenshot(dialog, screenshot);
    dialog->accept();
  });
  timer->start();
}

}  // namespace

// Each test gets a fresh window from init() and an empty store. Most save sample projects, call
// openBrowser() and then read the rows or what the browser's signals left in chosen_; the editor
// tests swap in a window of their own and reach the browser through EditorScreen.
class ProjectBrowserTest : public QObject {
  Q_OBJECT

  QWidget* window_ = nullptr;
  // A child of window_, so it goes when the window is deleted.
  NavigationStack* stack_ = nullptr;
  // Set by openBrowser() alone. It stays null in the tests that open the browser from the editor,
  // which keep a local pointer instead.
  ProjectBrowserScreen* browser_ = nullptr;
  // One entry for each choice in the order made: a project's stored name, or nullopt for a new
  // project.
  std::vector<std::optional<std::string>> chosen_;
  // Goes up together with chosen_ for both signals, so a tap that reports twice, or reports the
  // wrong kind of choice, shows up.
  int choiceCount_ = 0;

  // Save the projects first: the tests read the rows straight after this call, without waiting.
  void openBrowser() {
    browser_ = new ProjectBrowserScreen;
    connect(browser_, &ProjectBrowserScreen::projectChosen, this, [this](const QString& name) {
      ++choiceCount_;
      chosen_.push_back(name.toStdString());
    });
    connect(browser_, &ProjectBrowserScreen::newProjectRequested, this, [this] {
      ++choiceCount_;
      chosen_.push_back(std::nullopt);
    });
    stack_->present(browser_, false);
  }

 private slots:
  void initTestCase() {
    // Seven, because the highest index used is 6: saveSampleProject(3, 4) takes the faces 4, 5 and
    // 6.
    QVERIFY2(fyrnel::FaceItem::enumFaces(1).size() >= 7, "the build's sample faces are needed");
  }

  void init() {
    // Done before the test rather than after it, so files left by an earlier run do not count as
    // rows.
    removeAllProjects();
    chosen_.clear();
    choiceCount_ = 0;
    window_ = new QWidget;
    // The row geometry checks rely on this width: 375 - 100 puts one button at x = 275 and 375 -
    // 45 the other at 330.
    window_->resize(375, 812);
    WindowMetrics::setWindow(window_);
    stack_ = new NavigationStack(new Screen, window_);
    stack_->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }

  void cleanup() {
    // Deletes the stack as a child too. The pointers are cleared so that a later test that does
    // not call openBrowser() cannot use an old browser.
    delete window_;
    window_ = nullptr;
    browser_ = nullptr;
  }

  void emptyListShowsOnlyCreateButton() {
    openBrowser();
    QCOMPARE(browser_->ar().size(), std::size_t{0});
    QVERIFY(browser_->cells().isEmpty());
    QVERIFY(!browser_->tab()->isVisible());
    QPushButton* create = browser_->createButton();
    QVERIFY(create->isVisible());
    QCOMPARE(create->text(), QString("+ Create a project"));
    QCOMPARE(create->size(), QSize(200, 50));
    // Centred in the area under the bar.
    const QRect g = create->geometry();
    // QRect::right() is left + width - 1, hence the extra 1 for the margin on the right. In a
    // width of 375 the button of 200 leaves 175 to share: left 87, right edge 286, right margin
    // 88. That odd pixel is what the tolerance of 1 allows.
    QVERIFY(std::abs(g.left() - (browser_->width() - g.right() - 1)) <= 1);
    QVERIFY(std::abs(g.top() - (browser_->height() - g.bottom() - 1)) <= 1);

    QTest::mouseClick(create, Qt::LeftButton);
    QCOMPARE(choiceCount_, 1);
    // An empty entry is the request for a new project, not the name of one.
    QVERIFY(!chosen_.front());
  }

  void barButtonsCloseAndCreate() {
    saveSampleProject(2);
    openBrowser();
    NavigationBar* bar = browser_->navigationStack()->bar();
    QCOMPARE(bar->titleText(), QString("Project"));
    QVERIFY(bar->tapRight());
    QCOMPARE(choiceCount_, 1);
    QVERIFY(!chosen_.front());
    QVERIFY(bar->tapLeft());
    QVERIFY(uitest::waitFor([&] { return stack_->presentedStack() == nullptr; }));
    // Closing is not a choice: the count is still the 1 from the button on the right.
    QCOMPARE(choiceCount_, 1);
  }

  void rowsShowCoverCountLengthAndTime() {
    const std::string two = saveSampleProject(2);
    const std::string one = saveSampleProject(1);
    QVERIFY(!two.empty() && !one.empty());
    openBrowser();
    // `two` was saved first and is therefore the older one, so it comes second.
    QCOMPARE(browser_->ar(), (std::vector<std::string>{one, two}));
    const QList<ProjectCell*> cells = browser_->cells();
    QCOMPARE(cells.size(), 2);
    QVERIFY(browser_->tab()->isVisible());
    QVERIFY(!browser_->createButton()->isVisible());

    // Newest first; with repeat mode 0 every face counts 1 + 2 seconds.
    QCOMPARE(cells[0]->lab()->text(), QString("1 photo"));
    QCOMPARE(cells[0]->durationLabel()->text(), QString("0:03"));
    QCOMPARE(cells[1]->lab()->text(), QString("2 photos"));
    QCOMPARE(cells[1]->durationLabel()->text(), QString("0:06"));
    for (ProjectCell* cell : cells) {
      QCOMPARE(cell->height(), ProjectCell::kRowHeight);
      QVERIFY(!cell->cover().isNull());
      // The date's digits depend on when the test runs, so the form is checked and not the value.
      QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(cell->dateLabel()->text()).hasMatch(),
               qPrintable(cell->dateLabel()->text()));
      QCOMPARE(cell->btn()->geometry(), QRect(375 - 100, 105, 25, 25));
      QCOMPARE(cell->delbtn()->geometry(), QRect(375 - 45, 105, 25, 25));
    }
  }

  void tappingARowOrItsEditButtonOpensTheProject() {
    const std::string older = saveSampleProject(2);
    const std::string newer = saveSampleProject(1);
    openBrowser();
    QList<ProjectCell*> cells = browser_->cells();
    // The point lies at the height of the row's buttons (y from 105) but left of the first one at
    // x = 275, so the click reaches the row itself.
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(200, 120));
    QCOMPARE(choiceCount_, 1);
    QVERIFY(chosen_.back() == older);
    QVERIFY(opened(chosen_.back()) != nullptr);
    QCOMPARE(opened(chosen_.back())->faces.size(), std::size_t{2});

    // Despite its name, delbtn() is the button that opens the project; deleting goes through the
    // menu behind btn().
    QTest::mouseClick(cells[0]->delbtn(), Qt::LeftButton);
    QCOMPARE(choiceCount_, 2);
    QVERIFY(chosen_.back() == newer);
    QCOMPARE(opened(chosen_.back())->faces.size(), std::size_t{1});
  }

  void duplicatingTheSecondOfThreeInsertsTheCopyAsSecondRow() {
    const std::string third = saveSampleProject(1);
    const std::string second = saveSampleProject(2);
    const std::string first = saveSampleProject(3);
    openBrowser();
    QCOMPARE(browser_->ar(), (std::vector<std::string>{first, second, third}));

    QTest::mouseClick(browser_->cells()[1]->btn(), Qt::LeftButton);
    ActionSheet* sheet = ActionSheet::current(window_);
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->buttons(), (QStringList{"Rename project", "Duplicate project", "Delete project"}));
    QCOMPARE(sheet->cancelTitle(), QString("Cancel"));
    // Index 1 in the button order checked above is "Duplicate project". The list is read right
    // after the tap, so the copy has to be made before tap() returns.
    sheet->tap(1);

    const std::vector<std::string>& ar = browser_->ar();
    QCOMPARE(ar.size(), std::size_t{4});
    QCOMPARE(ar[0], first);
    QCOMPARE(ar[2], second);
    QCOMPARE(ar[3], third);
    // Kept by value, because the list changes again when the second copy is made below.
    const std::string copy = ar[1];
    QVERIFY(copy != second && copy != first && copy != third);
    QVERIFY(fs::exists(docs() / (copy + ".dat")));
    QVERIFY(fs::exists(docs() / (copy + ".jpg")));
    // The summary goes with the copy, so that it is listed complete.
    QVERIFY(fs::exists(docs() / (copy + ".inf")) == fs::exists(docs() / (second + ".inf")));
    QCOMPARE(fyrnel::ProjectStore(docs()).summary(copy), fyrnel::ProjectStore(docs()).summary(second));

    const QList<ProjectCell*> cells = browser_->cells();
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells[1]->name(), copy);
    // Listed as the original is: its count, its length and its cover.
    QCOMPARE(cells[1]->lab()->text(), cells[2]->lab()->text());
    QCOMPARE(cells[1]->durationLabel()->text(), cells[2]->durationLabel()->text());
    QVERIFY(!cells[1]->cover().isNull());
    QCOMPARE(cells[2]->lab()->text(), QString("2 photos"));

    // The copy opens as the original.
    QTest::mouseClick(cells[1]->delbtn(), Qt::LeftButton);
    QVERIFY(chosen_.back() == copy);
    QVERIFY(opened(chosen_.back()) != nullptr);
    QCOMPARE(opened(chosen_.back())->faces.size(), std::size_t{2});

    // A second copy within the same second gets a name of its own.
    browser_->docopycell(second);
    // Each copy goes directly above its original, so the expected order is first, copy, new copy,
    // second, third. That puts the new one at index 2 and `second` at 3.
    QCOMPARE(browser_->ar().size(), std::size_t{5});
    QVERIFY(browser_->ar()[2] != copy);
    QCOMPARE(browser_->ar()[3], second);
  }

  // "Rename project" offers the name as shown and renames the stored
  // project; its row shows the new name. Names that cannot be used are
  // explained and change nothing.
  void renamingThroughTheMoreMenu() {
    const std::string second = saveSampleProject(2);
    const std::string first = saveSampleProject(1);
    openBrowser();
    QCOMPARE(browser_->cells()[1]->nameLabel()->text(), shownName(second));
    // Made before the rename, and also counts that the refused names further down send no signal.
    QSignalSpy renamed(browser_, &ProjectBrowserScreen::projectRenamed);

    QTest::mouseClick(browser_->cells()[1]->btn(), Qt::LeftButton);
    ActionSheet* sheet = ActionSheet::current(window_);
    QVERIFY(sheet != nullptr);
    QString offered;
    // The answer is armed before the tap, as the dialog's own loop may keep tap(0) from returning.
    answerNameDialog("Holiday faces", &offered, "project-rename-dialog");
    sheet->tap(0);
    QVERIFY(uitest::waitFor([&] { return !renamed.isEmpty(); }));
    QCOMPARE(offered, shownName(second));
    // The signal carries the stored name, not the "Morph …" text offered in the dialog, followed
    // by the new name.
    QCOMPARE(renamed.first().at(0).toString(), QString::fromStdString(second));
    QCOMPARE(renamed.first().at(1).toString(), QString("Holiday faces"));
    // The renamed project keeps its place in the list and does not move to the top.
    QCOMPARE(browser_->ar(), (std::vector<std::string>{first, "Holiday faces"}));
    QCOMPARE(browser_->cells()[1]->name(), std::string("Holiday faces"));
    QCOMPARE(browser_->cells()[1]->nameLabel()->text(), QString("Holiday faces"));
    QCOMPARE(browser_->cells()[1]->lab()->text(), QString("2 photos"));
    QVERIFY(!fs::exists(docs() / (second + ".dat")));
    QCOMPARE(opened(std::string("Holiday faces"))->faces.size(), std::size_t{2});
    uitest::saveScreenshot(window_, "project-renamed");

    struct Case {
      QString name;
      QString reason;
    };
    // Each name comes with a piece of text its alert must contain. "Holiday faces" is refused
    // because the rename above has just taken that name, so this part has to come after it.
    const Case refused[] = {
        {"Holiday faces", "already exists"},
        {"a/b", "\"/\""},
        {"v1.2", "\".\""},
        {" ", "space"},
    };
    for (const Case& c : refused) {
      QVERIFY(!browser_->dorenamecell(first, c.name));
      Alert* alert = Alert::current(window_);
      QVERIFY2(alert != nullptr, qPrintable(c.name));
      QVERIFY2(alert->message().contains(c.reason), qPrintable(alert->message()));
      alert->tap(0);
      // Waits for the alert to go, since otherwise Alert::current() could find this one again for
      // the next name.
      QVERIFY(uitest::waitFor([&] { return Alert::current(window_) == nullptr; }));
    }
    // The name as the row shows it, or the stored name: no change, no question.
    QVERIFY(!browser_->dorenamecell(first, browser_->cells()[0]->nameLabel()->toolTip()));
    QVERIFY(!browser_->dorenamecell(first, QString::fromStdString(first)));
    QVERIFY(Alert::current(window_) == nullptr);
    // Still the one signal from the successful rename.
    QCOMPARE(renamed.size(), 1);
    auto names = ProjectStore(docs()).list();
    // Sorted so that the check does not depend on where the store lists a renamed project. A time
    // stamp starts with a digit and so sorts before "Holiday faces".
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{first, "Holiday faces"}));
  }

  void deletingRemovesTheRowAtOnce() {
    const std::string third = saveSampleProject(1);
    const std::string second = saveSampleProject(1);
    const std::string first = saveSampleProject(1);
    openBrowser();
    QTest::mouseClick(browser_->cells()[1]->btn(), Qt::LeftButton);
    ActionSheet* sheet = ActionSheet::current(window_);
    QVERIFY(sheet != nullptr);
    // Index 2 is "Delete project". As with duplicating, the checks that follow expect the work to
    // be done when tap() returns.
    sheet->tap(2);

    QCOMPARE(browser_->ar(), (std::vector<std::string>{first, third}));
    const QList<ProjectCell*> cells = browser_->cells();
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[0]->name(), first);
    QCOMPARE(cells[1]->name(), third);
    QVERIFY(Alert::current(window_) == nullptr);  // no second question
    QVERIFY(!fs::exists(docs() / (second + ".dat")));
    QVERIFY(!fs::exists(docs() / (second + ".jpg")));
    QCOMPARE(ProjectStore(docs()).list(), (std::vector<std::string>{first, third}));

    // "Cancel" changes nothing; removing the rest leaves the create button.
    QTest::mouseClick(browser_->cells()[0]->btn(), Qt::LeftButton);
    ActionSheet::current(window_)->cancel();
    QCOMPARE(browser_->ar().size(), std::size_t{2});
    // Called directly, without the menu. Removing the last row has to bring back the state of an
    // empty list.
    browser_->dodelcell(first);
    browser_->dodelcell(third);
    QVERIFY(browser_->cells().isEmpty());
    QVERIFY(browser_->createButton()->isVisible());
  }

  void cellTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ptm");
    // Chooses whether cellTexts() passes a summary; its contents are the same for every row, "3
    // photos" and "1:05".
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<QString>("lab");
    QTest::addColumn<QString>("dateLabel");
    QTest::addColumn<QString>("durationLabel");
    QTest::addColumn<bool>("highlighted");
    // The cover's time gives the date, with the name "x" playing no part: "2024_03_05_14_07_09" is
    // shown as "2024-03-05 14:07:09". Without a summary the count's place is taken by "Last
    // modified:".
    QTest::newRow("cover time") << "x" << "2024_03_05_14_07_09" << false << "Last modified:"
                                << "2024-03-05 14:07:09" << "" << false;
    QTest::newRow("cover time and summary") << "x" << "2024_03_05_14_07_09" << true << "3 photos"
                                            << "2024-03-05 14:07:09" << "1:05" << false;
    QTest::newRow("time-stamp name without cover") << "2023-11-21_14_23_46" << "" << false << "Last modified:"
                                                   << "2023-11-21 14:23:46" << "" << false;
    // One character more than the 19 of a time stamp: the date is still read from the name, but
    // the cell is highlighted.
    QTest::newRow("20 characters") << "2023-11-21_14_23_46x" << "" << false << "Last modified:"
                                   << "2023-11-21 14:23:46" << "" << true;
    // Neither a cover time nor a time-stamp name, so there is no date to show and the name itself
    // takes the place of the count.
    QTest::newRow("other name") << "holiday" << "" << false << "holiday" << "" << "" << false;
    QTest::newRow("other name with summary") << "holiday" << "" << true << "3 photos" << "" << "1:05" << false;
  }

  void cellTexts() {
    QFETCH(QString, name);
    QFETCH(QString, ptm);
    QFETCH(bool, withInfo);
    std::optional<std::map<std::string, std::string>> info;
    // Left unset otherwise, because a missing summary is a case of its own and not the same as an
    // empty one.
    if (withInfo) info = std::map<std::string, std::string>{{"photo", "3 photos"}, {"duration", "1:05"}};
    const projectsui::ProjectCellText t = projectsui::projectCellText(name.toStdString(), ptm.toStdString(), info);
    // QTEST compares with the column of that name in the current data row, which is why these
    // columns are not fetched above.
    QTEST(t.lab, "lab");
    QTEST(t.dateLabel, "dateLabel");
    QTEST(t.durationLabel, "durationLabel");
    QTEST(t.highlighted, "highlighted");
  }

  // The editor's "Projects" opens the browser; a row loads that project into
  // the editor and the browser goes.
  void openingFromTheEditorLoadsTheProject() {
    std::string why;
    QVERIFY2(fyrnel::initRenderCore(&why), why.c_str());
    const std::string two = saveSampleProject(2, 3);
    saveSampleProject(1, 5);
    // The window from init() has a plain Screen at its root. It is replaced by one with the
    // editor, and window_ is set again so that cleanup() deletes the new one.
    delete window_;
    window_ = new QWidget;
    window_->resize(375, 812);
    WindowMetrics::setWindow(window_);
    auto* editor = new EditorScreen(uitest::preferences());
    stack_ = new NavigationStack(editor, window_);
    stack_->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Lets the editor present its home screen, if it is going to, before the next line looks for
    // it; loadproj() is to find nothing presented.
    QApplication::processEvents();
    if (stack_->presentedStack() != nullptr) stack_->dismissPresented({}, false);  // the home screen

    editor->loadproj();
    NavigationStack* shown = stack_->presentedStack();
    QVERIFY(shown != nullptr);
    auto* browser = qobject_cast<ProjectBrowserScreen*>(shown->rootScreen());
    QVERIFY(browser != nullptr);
    QCOMPARE(browser->cells().size(), 2);
    // `two` was saved before the project with one face, so it is the second row.
    QCOMPARE(browser->cells()[1]->name(), two);
    QTest::mouseClick(browser->cells()[1], Qt::LeftButton, {}, QPoint(200, 120));
    QVERIFY(uitest::waitFor([&] { return stack_->presentedStack() == nullptr; }));
    QCOMPARE(editor->document().name().value_or(""), two);
    QCOMPARE(editor->document().recordPtr()->faces.size(), std::size_t{2});

    // "+" starts a new, empty project.
    editor->loadproj();
    QVERIFY(stack_->presentedStack()->bar()->tapRight());
    QVERIFY(uitest::waitFor([&] { return stack_->presentedStack() == nullptr; }));
    // An unnamed document is one that is not tied to a stored project, so the project opened
    // before has been let go.
    QVERIFY(!editor->document().name().has_value());
    QVERIFY(editor->document().recordPtr()->faces.empty());
  }

  // The window title names the open project and marks changes not yet
  // written; renaming the open project renames it there too, and it is
  // saved under the new name.
  void windowTitleNamesTheOpenProject() {
    std::string why;
    QVERIFY2(fyrnel::initRenderCore(&why), why.c_str());
    const std::string two = saveSampleProject(2, 3);
    delete window_;
    window_ = new QWidget;
    window_->resize(375, 812);
    WindowMetrics::setWindow(window_);
    auto* editor = new EditorScreen(uitest::preferences());
    stack_ = new NavigationStack(editor, window_);
    stack_->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QApplication::processEvents();
    if (stack_->presentedStack() != nullptr) stack_->dismissPresented({}, false);  // the home screen
    // windowTitle() returns the text with Qt's "[*]" placeholder still in it; whether a mark is
    // shown depends on isWindowModified(), which is checked apart from the title.
    QCOMPARE(window_->windowTitle(), QString("Untitled[*] — Fyrnel"));

    editor->loadproj();
    auto* browser = qobject_cast<ProjectBrowserScreen*>(stack_->presentedStack()->rootScreen());
    QVERIFY(browser != nullptr);
    browser->onselectcell(two);
    QVERIFY(uitest::waitFor([&] { return stack_->presentedStack() == nullptr; }));
    QCOMPARE(window_->windowTitle(), shownName(two) + "[*] — Fyrnel");
    QVERIFY(!window_->isWindowModified());

    // The sample faces were saved with a keep time of 1, so 2.5 is a real change.
    editor->document().setAllKeepTimes(2.5f);
    QVERIFY(window_->isWindowModified());

    editor->loadproj();
    // Fetched again, because the earlier browser was dismissed and its pointer must not be used
    // any more.
    browser = qobject_cast<ProjectBrowserScreen*>(stack_->presentedStack()->rootScreen());
    QVERIFY(browser->dorenamecell(two, "Family"));
    QCOMPARE(editor->document().name().value_or(""), std::string("Family"));
    QCOMPARE(window_->windowTitle(), QString("Family[*] — Fyrnel"));
    // Renaming does not write the changed keep times, so the document still counts as modified.
    QVERIFY(window_->isWindowModified());
    browser->oncancel();
    QVERIFY(uitest::waitFor([&] { return stack_->presentedStack() == nullptr; }));

    QVERIFY(editor->document().save());
    QVERIFY(!window_->isWindowModified());
    // Exactly one entry: saving wrote to the new name and did not bring back the old one.
    QCOMPARE(ProjectStore(docs()).list(), std::vector<std::string>{"Family"});
    // Read back from disk, this shows that the change made before the rename was kept through it.
    QCOMPARE(opened(std::string("Family"))->faces.front()->keepTime, 2.5f);
  }

  void screenshotWithThreeProjects() {
    // The three projects use the faces 4 to 6, 2 to 3 and 0, so no picture appears twice in the
    // image.
    saveSampleProject(3, 4);
    saveSampleProject(2, 2);
    saveSampleProject(1, 0);
    openBrowser();
    QCOMPARE(browser_->cells().size(), 3);
    const QString path = uitest::saveScreenshot(window_, "project_browser");
    // Checks that an image was written; its contents are not compared with anything.
    QVERIFY(QFileInfo::exists(path));
  }
};

// The moc output is included below because the class with Q_OBJECT is defined in a .cpp and not in
// a header.
FYRNEL_UI_TEST_MAIN(ProjectBrowserTest)
#include "ProjectBrowserTest.moc"
