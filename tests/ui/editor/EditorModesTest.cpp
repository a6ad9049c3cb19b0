// Screen and face modes in the editor: the mode menu, the crop and time
// tools, and loading a project made in other modes.
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/EditorTitleView.h"
#include "editor/MorphPlayerView.h"
#include "faces/CropPanel.h"
#include "faces/TimingPanel.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/PopupMenu.h"
#include "widgets/ValueSlider.h"

namespace {

// Changes the screen and face modes, the crop and the times through the editor's own controls,
// then checks the result in the faces, the strip, the settings and the stored project. A FaceRef
// is a shared handle: the tests keep the faces they hand over and see the editor's changes through
// them. Modes live in the settings, outside the window, so each test resets them before it makes
// one. The two ratio helpers give 0 for a missing or empty picture, which makes a comparison fail
// instead of dividing by zero.
double aspect(const fyrnel::Image& picture) {
  return picture.height() > 0 ? static_cast<double>(picture.width()) / picture.height() : 0;
}

// Asks for the stored settings on each call, so a check sees the mode as it is at that moment and
// not one remembered from the start of the test.
fyrnel::FaceMode faceMode() { return uitest::storedSettings().faceMode(); }

// Looks the strip's button up by the face itself, so the result does not depend on the order in
// the strip.
double stripAspect(EditorScreen* e, const fyrnel::FaceRef& f) {
  FaceStripButton* item = e->faceStrip()->itemForObject(f);
  if (item == nullptr || item->image().isNull()) return 0;
  return static_cast<double>(item->image().width()) / item->image().height();
}

}  // namespace

class EditorModesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
    edtest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Square);
    QVERIFY2(edtest::galleryFaces(2).size() >= 2, "the sample gallery is missing: the build makes it from resources/photos");
  }

  // Square headshots to landscape: every face is re-cropped at the new
  // mode's default ratio, the view takes the 16:9 frame, the project is saved.
  void modeMenuSquareToLandscape() {
    edtest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const std::vector<fyrnel::FaceRef> faces = edtest::galleryFaces(3);
    edtest::giveFaces(e, faces);
    for (const auto& f : faces) QVERIFY(std::abs(aspect(f->cropImage) - 1.0) < 0.01);
    // Sets the number only, without cropping anew. The check for a ratio above 5 further down can
    // pass only if the mode change replaces this value.
    faces[0]->cropRatio = 0.9f;  // a crop of the user's own

    auto* title = qobject_cast<EditorTitleView*>(w.stack()->bar()->titleView());
    QVERIFY(title != nullptr);
    QCOMPARE(title->modePicture(), QString("face1.png"));
    QTest::mouseClick(title->modeButton(), Qt::LeftButton);
    PopupMenu* menu = PopupMenu::current(e);
    QVERIFY(menu != nullptr);
    // The whole list is compared first because the tap below goes by index: 1 is "Landscape mode".
    QCOMPARE(menu->itemTitles(), QStringList({"Portrait mode", "Landscape mode", "Headshot mode", "Face mode",
                                             "Movie options…", "Make average face", "Sort by date"}));
    menu->tap(1);

    QCOMPARE(uitest::storedSettings().screenMode, fyrnel::ScreenMode::Landscape);
    // Choosing landscape changes the face mode too, from Headshot to WholePhoto.
    QCOMPARE(faceMode(), fyrnel::FaceMode::WholePhoto);
    for (const auto& f : faces) {
      QVERIFY2(std::abs(aspect(f->cropImage) - 16.0 / 9.0) < 0.01, "every face is cropped 16:9");
      QVERIFY2(f->cropRatio > 5, "every face takes the full-body default ratio");
      QVERIFY2(std::abs(stripAspect(e, f) - 16.0 / 9.0) < 0.02, "the strip shows the new crop");
    }
    QCOMPARE(e->morphView()->geometry(), e->playerRect());
    QCOMPARE(e->morphView()->geometry().width(), 430);
    // 430 * 9 / 16 = 241.875, rounded to 242.
    QCOMPARE(e->morphView()->geometry().height(), 242);
    QCOMPARE(title->modePicture(), QString("landscape.png"));
    // Unmodified together with a name shows that the mode change was saved without being asked to;
    // the project had not been saved by the test. The name check must also come before the name is
    // dereferenced.
    QVERIFY(!e->document().isModified());
    QVERIFY(e->document().name().has_value());
    auto stored = edtest::storedProject(*e->document().name());
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->screenmode, fyrnel::ScreenMode::Landscape);
    QCOMPARE(stored->facemode, 2);  // the whole photo, as the project stores it
    QCOMPARE(stored->faces.size(), faces.size());
  }

  void cropRefusedInFullBodyMode() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, edtest::galleryFaces(2));
    // Picks the tool through the tool bar's own entry point, without a mouse click at a position.
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Crop), 1);
    Alert* alert = Alert::current(e);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("No crop in full body mode"));
    QCOMPARE(alert->buttons(), QStringList({"OK"}));
    // The refusal comes instead of the crop panel, not on top of it.
    QVERIFY(BottomPanel::current(e) == nullptr);
    alert->tap(0);
  }

  // Every move of the crop slider re-crops the selected face and saves.
  void cropToolRecropsTheSelectedFace() {
    edtest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Square);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(2);
    edtest::giveFaces(e, faces);
    // Handing over faces leaves the first one selected, and the crop tool works on that one.
    QCOMPARE(e->selectedFace(), faces[0]);
    const int before = faces[0]->cropImage.width();
    // Taken before the slider moves, to show afterwards that the face that is not selected keeps
    // its picture.
    const fyrnel::Image other = faces[1]->cropImage;
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Crop), 1);
    BottomPanel* panel = BottomPanel::current(e);
    QVERIFY(panel != nullptr);
    auto* tool = qobject_cast<CropPanel*>(panel->content());
    QVERIFY(tool != nullptr);
    // The limit is a float widened to double. 0.2f becomes about 0.200000003, which QCOMPARE tells
    // apart from a plain 0.2, so the cast is needed.
    QCOMPARE(tool->slider()->minimum(), static_cast<double>(0.2f));  // face mode 0's cropmin
    tool->slider()->moveTo(0.3);
    QCOMPARE(faces[0]->cropRatio, 0.3f);
    QVERIFY2(faces[0]->cropImage.width() != before, "the face is cropped anew");
    QVERIFY(faces[1]->cropImage == other);
    // Checked before ondone(): the slider's move has already saved the project, and closing the
    // panel is not what writes it.
    QVERIFY(!e->document().isModified());
    QVERIFY(e->document().name().has_value());
    tool->ondone();
    // The panel may stay for a while as it closes, so either state is accepted.
    QVERIFY(BottomPanel::current(e) == nullptr || BottomPanel::current(e)->isClosing());
  }

  // The time tool sets the time of every face, not only the selected one.
  void timeToolSetsEveryFace() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(3);
    edtest::giveFaces(e, faces);
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Slow), 1);
    auto* tool = qobject_cast<TimingPanel*>(BottomPanel::current(e)->content());
    QVERIFY(tool != nullptr);
    // The two sliders are moved one after the other; the loop below shows that the second move
    // does not undo the first on any face.
    tool->keepSlider()->moveTo(1.5);
    tool->transformSlider()->moveTo(2.5);
    for (const auto& f : faces) {
      QCOMPARE(f->keepTime, 1.5f);
      QCOMPARE(f->transformTime, 2.5f);
    }
    // Each of the three faces counts with both its times: 3 * (1.5 + 2.5) = 12 seconds.
    QCOMPARE(e->morphView()->player().duration(), 12.0f);
    QCOMPARE(e->durationLabel()->text(), QString("0:12"));
    tool->ondone();
  }

  // Loading a project re-crops its faces under the project's modes with the
  // crop ratios the project stored.
  void loadingKeepsStoredCropRatios() {
    edtest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Square);
    // These outlive the first window and carry what the second session is compared with.
    std::string name;
    float stored0 = 0, stored1 = 0;
    QSize size0;
    {
      // The inner block ends the first session: its window is destroyed before the modes are
      // changed and the second one is made.
      edtest::EditorWindow w;
      EditorScreen* e = w.editor();
      const auto faces = edtest::galleryFaces(2);
      edtest::giveFaces(e, faces);
      e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Crop), 1);
      auto* tool = qobject_cast<CropPanel*>(BottomPanel::current(e)->content());
      // Only the first face gets a ratio of its own. The second keeps the one it came with, so a
      // custom and an untouched ratio are both followed through the file.
      tool->slider()->moveTo(0.35);
      tool->ondone();
      QVERIFY(e->document().name().has_value());
      name = *e->document().name();
      stored0 = faces[0]->cropRatio;
      stored1 = faces[1]->cropRatio;
      size0 = QSize(faces[0]->cropImage.width(), faces[0]->cropImage.height());
      QCOMPARE(stored0, 0.35f);
    }
    // Another session in other modes loads it.
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Landscape);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    // The new window has no unsaved work, so the project loads without a question and can be
    // checked on the next line.
    e->loadProject(name);
    // The project's modes replace WholePhoto and Landscape, which were in the settings a moment
    // ago.
    QCOMPARE(faceMode(), fyrnel::FaceMode::Headshot);
    QCOMPARE(uitest::storedSettings().screenMode, fyrnel::ScreenMode::Square);
    QCOMPARE(e->document().recordPtr()->faces.size(), std::size_t(2));
    QCOMPARE(e->document().recordPtr()->faces[0]->cropRatio, stored0);
    QCOMPARE(e->document().recordPtr()->faces[1]->cropRatio, stored1);
    // Equal ratios alone would not show that the pictures were made again; the size shows that the
    // crop was done with the project's modes and ratio.
    QCOMPARE(QSize(e->document().recordPtr()->faces[0]->cropImage.width(), e->document().recordPtr()->faces[0]->cropImage.height()), size0);
    // Taking over the modes and cropping the faces anew while loading must not count as a change
    // by the user.
    QVERIFY(!e->document().isModified());
    QCOMPARE(*e->document().name(), name);
    QCOMPARE(e->selectedFace(), e->document().recordPtr()->faces[0]);
    QCOMPARE(e->faceStrip()->itemCount(), 2);
    QCOMPARE(e->morphView()->geometry(), e->playerRect());
  }
};

// Called from a shared main with a QApplication in place, and returns the number of failures that
// qExec reports.
int runEditorModesTests(int argc, char** argv) {
  EditorModesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorModesTest.moc"
