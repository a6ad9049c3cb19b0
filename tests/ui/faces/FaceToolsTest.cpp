// The crop and time tools in their bottom panels, opened from the editor's
// tool bar: every move of a slider reaches the editor at once.
#include <QLabel>
#include <QPushButton>

#include "FacesTestSupport.h"
#include "editor/EditorScreen.h"
#include "faces/CropPanel.h"
#include "faces/TimingPanel.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/ValueSlider.h"

using facetest::EditorWindow;

namespace {

// Loads through a new ProjectStore on the documents folder, so the tests compare against what was
// written to disk rather than the editor's own document. The result can be null, so callers check
// it before use.
std::shared_ptr<fyrnel::Project> stored(const std::string& name) {
  return fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(name, uitest::storedSettings());
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration.
// Each test resets the modes and builds its own editor, so none depends on what an earlier one
// left behind.
class FaceToolsTest : public QObject {
  Q_OBJECT

  // An editor with `count` sample faces as a saved, named project.
  std::unique_ptr<EditorWindow> editorWithFaces(int count) {
    // The sample faces are made under the current modes, so callers set the modes first. Callers
    // must also hold the returned window for as long as they use the raw editor and panel pointers
    // taken from it.
    auto win = std::make_unique<EditorWindow>();
    std::vector<fyrnel::FaceRef> faces;
    for (int i = 0; i < count; ++i) faces.push_back(facetest::sampleFace(static_cast<std::size_t>(i)));
    win->giveFaces(faces);
    EditorScreen* e = win->editor();
    // giveFaces leaves the project unsaved; this save gives the document the name that the tests
    // later load it by.
    e->saveProject();
    return win;
  }

 private slots:
  void initTestCase() {
    // A failed check in initTestCase makes Qt Test skip the whole class, so the reason is passed
    // on as the message.
    std::string why;
    QVERIFY2(fyrnel::initRenderCore(&why), why.c_str());
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    // Three is the most any test here asks for, with indexes 0 to 2.
    QVERIFY2(fyrnel::FaceItem::enumFaces(1).size() >= 3, "the build's sample faces are needed");
  }

  void cropSliderRecropsAndSavesOnEveryChange_data() {
    QTest::addColumn<fyrnel::FaceMode>("faceMode");
    QTest::addColumn<float>("cropmin");
    QTest::addColumn<float>("cropmax");
    QTest::newRow("headshot") << fyrnel::FaceMode::Headshot << 0.2f << 1.0f;
    QTest::newRow("face") << fyrnel::FaceMode::Face << 0.4f << 1.0f;
  }

  void cropSliderRecropsAndSavesOnEveryChange() {
    QFETCH(fyrnel::FaceMode, faceMode);
    QFETCH(float, cropmin);
    QFETCH(float, cropmax);
    facetest::resetModes(faceMode, fyrnel::ScreenMode::Square);
    auto win = editorWithFaces(2);
    EditorScreen* e = win->editor();
    QVERIFY(e->document().name().has_value());
    const fyrnel::FaceRef face = e->selectedFace();
    QVERIFY(face != nullptr);
    // The loop below reads the saved copy at index 0, which only matches if the selected face is
    // the first one.
    QCOMPARE(face, e->document().recordPtr()->faces[0]);

    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Crop), 1);
    BottomPanel* panel = BottomPanel::current(win->window());
    QVERIFY(panel != nullptr);
    auto* tool = qobject_cast<CropPanel*>(panel->content());
    QVERIFY(tool != nullptr);
    QCOMPARE(panel->content()->height(), 160);
    QCOMPARE(tool->titleLabel()->text(), QString("Crop"));
    QCOMPARE(tool->ratioLabel()->text(), QString("Ratio:"));
    ValueSlider* slider = tool->slider();
    // Narrowed to float because QCOMPARE needs both sides to have one type, and 0.2f widened to
    // double is not 0.2.
    QCOMPARE(static_cast<float>(slider->minimum()), cropmin);
    QCOMPARE(static_cast<float>(slider->maximum()), cropmax);
    QCOMPARE(slider->value(), static_cast<double>(face->cropRatio));

    // Zero means no earlier crop, so the first ratio has nothing to be compared with.
    int lastHeight = 0;
    // The ratios must rise, since each crop is expected to be smaller than the one before.
    for (float ratio : {0.7f, 0.85f, 1.0f}) {
      // Makes sure the move is a real change; otherwise the checks below could pass without the
      // slider doing anything.
      QVERIFY(face->cropRatio != ratio);
      slider->moveTo(ratio);
      // Re-cropped at once: a larger ratio gives a tighter (smaller) crop.
      QCOMPARE(face->cropRatio, ratio);
      if (lastHeight > 0)
        QVERIFY2(face->height < lastHeight, qPrintable(QString("%1 -> %2").arg(lastHeight).arg(face->height)));
      QCOMPARE(face->cropImage.height(), face->height);
      lastHeight = face->height;
      // ... and saved at once.
      QVERIFY(!e->document().isModified());
      auto saved = stored(*e->document().name());
      QVERIFY(saved != nullptr);
      QCOMPARE(saved->faces.size(), std::size_t{2});
      QCOMPARE(saved->faces[0]->cropRatio, ratio);
      QCOMPARE(saved->faces[1]->cropRatio, e->document().recordPtr()->faces[1]->cropRatio);  // the other face is left alone
    }

    // Taken for one data row only, so the two rows don't both write a picture under this name.
    if (faceMode == fyrnel::FaceMode::Face) uitest::saveScreenshot(win->window(), "crop_tool");
    QTest::mouseClick(tool->btndone(), Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return BottomPanel::current(win->window()) == nullptr; }));
  }

  void cropToolDoesNotOpenForTheWholePhoto() {
    facetest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    auto win = editorWithFaces(2);
    EditorScreen* e = win->editor();
    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Crop), 1);
    QVERIFY(BottomPanel::current(win->window()) == nullptr);
    Alert* alert = Alert::current(win->window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("No crop in full body mode"));
  }

  void timeToolSetsEveryFaceTimes() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    auto win = editorWithFaces(3);
    EditorScreen* e = win->editor();
    // The vector is a copy, but its refs point to the document's own faces, so the writes below
    // reach the editor's project.
    const std::vector<fyrnel::FaceRef> faces = e->document().recordPtr()->faces;
    faces[0]->keepTime = 0.5f;
    faces[1]->keepTime = 1.3f;
    faces[1]->transformTime = 2.7f;
    faces[2]->transformTime = 6.0f;
    // Starting from the selected face's values.
    e->faceTapped(faces[1]);
    QCOMPARE(e->selectedFace(), faces[1]);

    e->toolBar()->selectItemPtr(int(EditorScreen::Tool::Slow), 1);
    BottomPanel* panel = BottomPanel::current(win->window());
    QVERIFY(panel != nullptr);
    auto* tool = qobject_cast<TimingPanel*>(panel->content());
    QVERIFY(tool != nullptr);
    QCOMPARE(tool->keepSlider()->minimum(), 0.1);
    QCOMPARE(tool->keepSlider()->maximum(), 10.0);
    QCOMPARE(tool->transformSlider()->minimum(), 0.1);
    QCOMPARE(tool->transformSlider()->maximum(), 10.0);
    // Multiplying by 1.0 widens the float to double: 1.3f becomes about 1.29999995, which QCOMPARE
    // would not accept as equal to the double 1.3.
    QCOMPARE(tool->keepSlider()->value(), 1.3f * 1.0);
    QCOMPARE(tool->transformSlider()->value(), 2.7f * 1.0);
    QCOMPARE(tool->keepValueLabel()->text(), QString("1.3 s"));
    QCOMPARE(tool->transformValueLabel()->text(), QString("2.7 s"));

    tool->keepSlider()->moveTo(2.25);
    // 2.25 is exact in binary and lies midway between 2.2 and 2.3; the tie goes to the even digit.
    // Only the text is rounded, as the faces get 2.25.
    QCOMPARE(tool->keepValueLabel()->text(), QString("2.2 s"));
    for (const auto& f : faces) QCOMPARE(f->keepTime, 2.25f);
    QCOMPARE(faces[2]->transformTime, 6.0f);  // the other time stays per face

    tool->transformSlider()->moveTo(4.0);
    QCOMPARE(tool->transformValueLabel()->text(), QString("4.0 s"));
    for (const auto& f : faces) {
      // Checked again to show that moving the second slider leaves the first time as it was.
      QCOMPARE(f->keepTime, 2.25f);
      QCOMPARE(f->transformTime, 4.0f);
    }
    // Saved with the new times.
    auto saved = stored(*e->document().name());
    QVERIFY(saved != nullptr);
    for (const auto& f : saved->faces) {
      QCOMPARE(f->keepTime, 2.25f);
      QCOMPARE(f->transformTime, 4.0f);
    }
    uitest::saveScreenshot(win->window(), "time_tool");
    QTest::mouseClick(tool->btndone(), Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return BottomPanel::current(win->window()) == nullptr; }));
  }
};

// Needs the QApplication that main creates first. The result is the number of failed tests, which
// main adds to its exit code.
int runFaceToolsTests(int argc, char** argv) {
  FaceToolsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FaceToolsTest.moc"
