// The face gallery screen over the real editor: its grid and cell sizes, the
// two sets, picking a face, and deleting with its refusals.
#include <QPushButton>

#include <filesystem>

#include "FacesTestSupport.h"
#include "editor/EditorScreen.h"
#include "faces/FaceAdder.h"
#include "faces/FaceGalleryScreen.h"
#include "faces/GalleryGrid.h"
#include "faces/GalleryThumbnail.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/ActionSheet.h"
#include "widgets/Alert.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/SegmentedControl.h"

namespace fs = std::filesystem;
using facetest::EditorWindow;

namespace {

// Looks in the folder that facePath(0) gives, the user's set. A stored face is three files under
// one name: the .pt, the .jpg and the _thumb.jpg. All three must be there for true, so false means
// that at least one is missing.
bool userFaceFilesExist(const std::string& name) {
  const fs::path dir = fyrnel::FaceItem::facePath(0);
  return fs::exists(dir / (name + ".pt")) && fs::exists(dir / (name + ".jpg")) &&
         fs::exists(dir / (name + "_thumb.jpg"));
}

}  // namespace

// Each test resets the modes, builds its own EditorWindow and drives the gallery through real
// mouse events and segment taps. The two face sets are read from disk and shared by the tests, so
// a user face stored by one test can still be in "Recent" in a later one. For that reason the
// tests compare with enumFaces or with a count taken beforehand, not with fixed totals.
class GalleryTest : public QObject {
  Q_OBJECT

  // Opens the gallery the way the add-faces sheet does.
  static FaceGalleryScreen* openGallery(EditorScreen* e) {
    // load(2) is what brings the gallery up, so it has to run before gallery() is asked for it.
    e->faceAdder()->load(2);
    return e->faceAdder()->gallery();
  }

  // Holds the mouse on the cell for the long press.
  static void longPress(GalleryThumbnail* cell) {
    QTest::mousePress(cell, Qt::LeftButton, {}, cell->rect().center());
    // qWait keeps the event loop running, so the press timer can fire while the button is still
    // down. The extra 200 ms puts the release clearly after the long press has been recognised.
    QTest::qWait(GalleryThumbnail::kLongPressMs + 200);
    QTest::mouseRelease(cell, Qt::LeftButton, {}, cell->rect().center());
  }

 private slots:
  // Qt Test runs this once before the first test and skips them all if it fails, so the later
  // tests can count on the renderer and the sample faces.
  void initTestCase() {
    std::string why;
    QVERIFY2(fyrnel::initRenderCore(&why), why.c_str());
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    // The tests index cells without checking the count. The highest index is cells[perRow] on the
    // tablet, cells[6], which needs seven faces.
    QVERIFY2(fyrnel::FaceItem::enumFaces(1).size() >= 9, "the build's sample faces are needed");
  }

  // Qt Test runs gridCellSizes once for each row here, and the column names must match its QFETCH
  // names. The cells leave some width over for the gaps: at 375, 4 * 88 = 352 leaves 23 for three
  // gaps, and at 768, 6 * 123 = 738 leaves 30 for five.
  void gridCellSizes_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("perRow");
    QTest::newRow("375-wide phone") << QSize(375, 812) << 88 << 4;
    QTest::newRow("430-wide phone") << QSize(430, 932) << 102 << 4;
    QTest::newRow("tablet") << QSize(768, 1024) << 123 << 6;
  }

  void gridCellSizes() {
    QFETCH(QSize, window);
    QFETCH(int, side);
    QFETCH(int, perRow);
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    EditorWindow win(window);
    FaceGalleryScreen* gallery = openGallery(win.editor());
    QVERIFY(gallery != nullptr);
    QCOMPARE(gallery->navigationStack()->bar()->titleView(), gallery->segFB());
    GalleryGrid* grid = gallery->collectionView();
    QCOMPARE(grid->geometry().top(), 2);
    QCOMPARE(grid->width(), window.width());
    const std::size_t samples = gallery->sampleFaces().size();
    // One cell for each sample face, whether or not it fits in the window.
    QCOMPARE(grid->cells().size(), static_cast<qsizetype>(samples));
    const auto& cells = grid->cells();
    for (GalleryThumbnail* cell : cells) QCOMPARE(cell->size(), QSize(side, side));
    // A full first row, touching both sides, at least 2 apart; rows 4 apart.
    QCOMPARE(cells[0]->x(), 0);
    // QRect::right() is x + width - 1, the last pixel inside. In a viewport 375 wide, the fourth
    // cell of 88 must end at pixel 374 and so start at 287.
    QCOMPARE(cells[perRow - 1]->geometry().right(), grid->viewport()->width() - 1);
    for (int i = 1; i < perRow; ++i) {
      QCOMPARE(cells[i]->y(), 0);
      // The extra - 1 turns the distance into the number of free pixels: a cell ending at 87 and
      // the next starting at 95 have 95 - 87 - 1 = 7 between them.
      QVERIFY(cells[i]->x() - cells[i - 1]->geometry().right() - 1 >= 2);
    }
    QCOMPARE(cells[perRow]->x(), 0);
    // With a side of 88 the second row starts at y = 92.
    QCOMPARE(cells[perRow]->y(), side + 4);
    QVERIFY(!cells[0]->picture().isNull());
  }

  void segmentsSwitchTheSets() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    // Stored before the gallery opens, so that "Recent" has at least this one known face to show.
    const fyrnel::FaceRef mine = facetest::storedUserFace("011_03.jpg");
    QVERIFY(mine && mine->galleryName);
    EditorWindow win;
    FaceGalleryScreen* gallery = openGallery(win.editor());
    QCOMPARE(gallery->title(), QString("Face Gallery"));
    QCOMPARE(gallery->segFB()->titles(), (QStringList{"Sample", "Recent"}));
    QCOMPARE(gallery->segFB()->selectedIndex(), 0);
    // seltype() uses the set numbers of enumFaces, which run opposite to the segment indexes:
    // segment 0, "Sample", is set 1, and segment 1, "Recent", is set 0.
    QCOMPARE(gallery->seltype(), 1);
    QCOMPARE(gallery->recentFaces(), fyrnel::FaceItem::enumFaces(0));
    QCOMPARE(gallery->sampleFaces(), fyrnel::FaceItem::enumFaces(1));

    gallery->segFB()->tap(1);
    QCOMPARE(gallery->seltype(), 0);
    // The grid must be refilled on the tap, not just the set number changed.
    QCOMPARE(gallery->collectionView()->cells().size(), static_cast<qsizetype>(gallery->recentFaces().size()));
    QVERIFY(std::find(gallery->recentFaces().begin(), gallery->recentFaces().end(), *mine->galleryName) != gallery->recentFaces().end());
    gallery->segFB()->tap(0);
    QCOMPARE(gallery->seltype(), 1);
    QCOMPARE(gallery->collectionView()->cells().size(), static_cast<qsizetype>(gallery->sampleFaces().size()));

    // "Cancel" closes the gallery and adds nothing.
    QVERIFY(win.stack()->presentedStack()->bar()->tapRight());
    QVERIFY(uitest::waitFor([&] { return win.stack()->presentedStack() == nullptr; }));
    QVERIFY(win.editor()->document().recordPtr()->faces.empty());
  }

  void tapAddsTheFaceWithTheFirstFaceTimes() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    EditorWindow win;
    EditorScreen* e = win.editor();
    fyrnel::FaceRef first = facetest::sampleFace(0);
    // These two times are checked on the added face at the end, to show that it takes them from
    // the first face in the project.
    first->keepTime = 1.9f;
    first->transformTime = 3.1f;
    win.giveFaces({first});
    FaceGalleryScreen* gallery = openGallery(e);
    GalleryThumbnail* cell = gallery->collectionView()->cellAt(2);
    QVERIFY(cell != nullptr);

    // A tap between cells does nothing.
    const QPoint gap(cell->geometry().right() + 2, cell->geometry().center().y());
    // right() is the last pixel of the cell, so + 2 is the second pixel of the gap. Gaps are at
    // least 2 wide, so the point lies on no cell.
    QVERIFY(gallery->collectionView()->cellUnder(gap) == nullptr);
    QTest::mouseClick(gallery->collectionView()->viewport(), Qt::LeftButton, {}, gap);
    // -1 means that no face is picked.
    QCOMPARE(gallery->curindex(), -1);
    QCOMPARE(e->document().recordPtr()->faces.size(), std::size_t{1});

    // Copied before the click, because picking a face closes the gallery, which is not touched
    // again after that.
    const std::string name = gallery->sampleFaces()[2];
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QVERIFY(uitest::waitFor([&] { return e->document().recordPtr()->faces.size() == 2; }));
    QVERIFY(uitest::waitFor([&] { return win.stack()->presentedStack() == nullptr; }));
    // The new face goes behind the existing one, so it is at index 1.
    const fyrnel::FaceRef added = e->document().recordPtr()->faces[1];
    QCOMPARE(added->galleryName.value_or(""), name);
    QVERIFY(added->isBuiltIn);
    QCOMPARE(added->keepTime, 1.9f);
    QCOMPARE(added->transformTime, 3.1f);
    QVERIFY(e->faceStrip()->itemForObject(added) != nullptr);
    QVERIFY(e->document().name().has_value());  // saved
    QVERIFY(fs::exists(fyrnel::paths::documentsDir() / (*e->document().name() + ".dat")));
  }

  void deletingRefusesSampleAndUsedFaces() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    const fyrnel::FaceRef used = facetest::storedUserFace("012_03.jpg");
    const fyrnel::FaceRef spare = facetest::storedUserFace("013_03.jpg");
    QVERIFY(used && spare);
    EditorWindow win;
    EditorScreen* e = win.editor();
    win.giveFaces({fyrnel::FaceItem::loadStored(*used->galleryName, 0, e->morphSettings())});
    // A precondition for the second refusal below: the project must count the face as used, which
    // goes by its gallery name.
    QVERIFY(e->document().usesGalleryFace(*used->galleryName));
    FaceGalleryScreen* gallery = openGallery(e);

    // A sample face: long press, "Delete", refused.
    const std::string sample = gallery->sampleFaces()[0];
    GalleryThumbnail* sampleCell = gallery->collectionView()->cellAt(0);
    longPress(sampleCell);
    ActionSheet* sheet = ActionSheet::current(win.window());
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->buttons(), QStringList{"Delete"});
    QCOMPARE(sheet->destructiveIndex(), 0);
    QCOMPARE(sheet->cancelTitle(), QString("Cancel"));
    // The cell stays dimmed while the sheet and then the alert are up, and clears once the alert
    // is answered.
    QCOMPARE(sampleCell->overlayOpacity(), 0.5);
    sheet->tap(0);
    Alert* alert = Alert::current(win.window());
    QVERIFY(alert != nullptr);
    QVERIFY(alert->title().isEmpty());
    QCOMPARE(alert->message(), QString("This is in sample face gallery. Please do not remove it."));
    alert->tap(0);
    QCOMPARE(sampleCell->overlayOpacity(), 0.0);
    QCOMPARE(gallery->sampleFaces().front(), sample);
    // Checked on disk as well as in the gallery's list, since a refusal must leave both alone.
    QCOMPARE(fyrnel::FaceItem::enumFaces(1).front(), sample);

    // The recent face the project uses: right-click, "Delete", refused.
    gallery->segFB()->tap(1);
    // Searches the current list on each call, so it stays right after a deletion. For a name that
    // is not listed it returns the list's size.
    auto rowOf = [&](const std::string& name) {
      const auto& list = gallery->recentFaces();
      return static_cast<int>(std::find(list.begin(), list.end(), name) - list.begin());
    };
    GalleryThumbnail* usedCell = gallery->collectionView()->cellAt(rowOf(*used->galleryName));
    QVERIFY(usedCell != nullptr);
    // A right-click opens the same sheet at once, without the wait of a long press.
    QTest::mouseClick(usedCell, Qt::RightButton, {}, usedCell->rect().center());
    ActionSheet::current(win.window())->tap(0);
    alert = Alert::current(win.window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("This item is currently in use, it cannot be deleted now."));
    alert->tap(0);
    QVERIFY(userFaceFilesExist(*used->galleryName));
    QCOMPARE(usedCell->overlayOpacity(), 0.0);

    // "Cancel" keeps the spare face.
    const std::size_t before = gallery->recentFaces().size();
    GalleryThumbnail* spareCell = gallery->collectionView()->cellAt(rowOf(*spare->galleryName));
    QTest::mouseClick(spareCell, Qt::RightButton, {}, spareCell->rect().center());
    ActionSheet::current(win.window())->cancel();
    QCOMPARE(spareCell->overlayOpacity(), 0.0);
    QCOMPARE(gallery->recentFaces().size(), before);

    // Another recent face goes: from the grid, the list and the disk.
    longPress(spareCell);
    // The spare cell is not used after this, as its face leaves the grid.
    ActionSheet::current(win.window())->tap(0);
    QVERIFY(Alert::current(win.window()) == nullptr);
    QCOMPARE(gallery->recentFaces().size(), before - 1);
    // rowOf gives the list's size for a missing name, and that size is now before - 1.
    QCOMPARE(rowOf(*spare->galleryName), static_cast<int>(before - 1));  // not listed any more
    QCOMPARE(gallery->collectionView()->cells().size(), static_cast<qsizetype>(before - 1));
    QVERIFY(!userFaceFilesExist(*spare->galleryName));
    QVERIFY(userFaceFilesExist(*used->galleryName));
    // A fresh listing of the folder must agree with the list the gallery changed in memory.
    QCOMPARE(fyrnel::FaceItem::enumFaces(0), gallery->recentFaces());
  }

  void screenshotOfTheGallery() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    EditorWindow win(QSize(375, 812));
    FaceGalleryScreen* gallery = openGallery(win.editor());
    QVERIFY(gallery != nullptr);
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QString path = uitest::saveScreenshot(win.window(), "face_gallery");
    // Only the file's existence is checked; the picture itself is not compared with anything.
    QVERIFY(QFileInfo::exists(path));
  }
};

// Lets a main function elsewhere run this class. qExec takes the usual Qt Test arguments and
// returns 0 when every test passed.
int runGalleryTests(int argc, char** argv) {
  GalleryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "GalleryTest.moc"
