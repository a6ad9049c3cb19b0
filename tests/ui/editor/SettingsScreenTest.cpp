// The settings screen: checkmarks, "Save" and "Cancel", the "Align eyes"
// switch that goes to the project, the repeat switch that writes through, the
// time panel and its text, and the share and feedback rows.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/AppLinks.h"
#include "editor/EditorScreen.h"
#include "editor/SettingsScreen.h"
#include "editor/MorphPlayerView.h"
#include "editor/TimeSliderPanel.h"
#include "widgets/TimeTexts.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/GroupedTable.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/ValueSlider.h"

namespace {

using S = SettingsScreen;

// Taps the settings tool in the editor's toolbar and takes whatever screen is then on top of the
// stack, so the result is null if that is not a settings screen. Call it again after "Save" or
// "Cancel": both bring the editor back on top, and a later look at the settings needs a newly
// opened screen.
SettingsScreen* openSettings(edtest::EditorWindow& w) {
  w.editor()->toolBar()->selectItemPtr(int(EditorScreen::Tool::Setting), 1);
  return qobject_cast<SettingsScreen*>(w.stack()->topScreen());
}

// One entry per row, in row order. Comparing the whole list checks the unchecked rows and the
// number of rows along with the checked one.
QList<bool> checks(GroupedTable* t, int section) {
  QList<bool> out;
  for (int row = 0; row < t->rowCount(section); ++row) out << t->isChecked(section, row);
  return out;
}

// Reads the raw number under its preference key rather than going through the settings reader, so
// that a test can pin the stored value itself and not just a value that survives a round trip.
int storedFaceMode() { return static_cast<int>(uitest::preferences().integerForKey("facemode")); }

// Whether the face's crop is turned or scaled from its photo (placed by its
// eyes) rather than cut from it as it is.
bool placedByEyes(const fyrnel::FaceItem& face) {
  // Only the 2x2 part of the transform is looked at. The third column is the shift: a crop cut out
  // at some offset still has 1, 0, 0, 1 here and counts as not placed, while a scale of 0.5 gives
  // 0.5 in place of the ones and counts as placed.
  const cv::Matx23d& m = face.cropFromImage;
  // The comparison is exact, without a tolerance, so it relies on a plain cut having a transform
  // of exact ones and zeros. A face whose eyes called for neither turning nor scaling would also
  // read as not placed.
  return !(m(0, 0) == 1 && m(0, 1) == 0 && m(1, 0) == 0 && m(1, 1) == 1);
}

// The record of the project of that name as written in the documents folder.
QJsonObject storedRecord(const std::string& name) {
  QFile file(QString::fromStdString((fyrnel::paths::documentsDir() / (name + ".dat")).string()));
  // A file that cannot be opened gives an empty object, as does one that is not JSON or has no
  // "$top" object. A check that a key is absent therefore passes on a missing file too, and needs
  // a check for a key that must be there beside it.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value("$top").toObject();
}

// Two gallery faces given to the editor, made under the project's settings
// as faces added in the editor are (in the square screen mode); fewer, and
// none given, without the sample gallery.
std::vector<fyrnel::FaceRef> giveProjectFaces(EditorScreen* e) {
  auto faces = edtest::galleryFaces(2);
  // The callers check the count themselves and fail with their own message, since the test macros
  // cannot end a test from inside a helper that returns a value.
  if (faces.size() < 2) return faces;
  for (const fyrnel::FaceRef& face : faces) {
    // Each face keeps its own crop ratio and is cropped under the document's face settings. This
    // gives it the eye placement that the tests expect to find before they change a setting.
    face->adjustRatio(face->cropRatio, fyrnel::ScreenMode::Square, e->document().settings().face);
  }
  edtest::giveFaces(e, faces);
  // The references returned are to the faces the project works on, so a test can watch their crops
  // change after "Save" and come back after undo.
  return faces;
}

}  // namespace

// Drives the settings screen through a real editor window, with the bar's right button as "Save"
// and the left one as "Cancel". The stored preferences outlive a single test, so every test that
// opens a window first calls resetModes, before the window is built. Checks then fall on three
// separate places: the stored settings, the open document with its undo stack, and the project
// file on disk. Slots ending in _data supply the rows for the slot of the same name.
class SettingsScreenTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // A skip raised here makes Qt Test skip the whole class, not just this function.
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
  }

  void sectionsShowTheStoredSettings() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Portrait, 0);
    fyrnel::MorphSettings stored = uitest::storedSettings();
    // A hold time that does not fall on a tenth, to show how the row shortens it. It has to be
    // written before the window is made, so that the screen finds it when it opens.
    stored.keepTime = 0.35f;
    fyrnel::writeMorphSettings(stored, uitest::preferences());
    edtest::EditorWindow w;
    SettingsScreen* s = openSettings(w);
    QVERIFY(s != nullptr);
    QCOMPARE(w.stack()->bar()->titleText(), QString("Settings"));
    QCOMPARE(s->rightButton().text, QString("Save"));
    QCOMPARE(s->leftButton().text, QString("Cancel"));
    GroupedTable* t = s->table();
    QCOMPARE(t->sectionHeader(S::kFaceModeSection), QString("Face Mode"));
    QCOMPARE(t->rowTitle(S::kAlignEyesSection, 0), QString("Align eyes"));
    QVERIFY(!t->sectionFooter(S::kAlignEyesSection).isEmpty());
    // The row must carry the very switch that the member points to, because the other tests click
    // the member and read the result from it.
    QCOMPARE(t->rowSwitch(S::kAlignEyesSection, 0), s->alignEyesSwitch);
    QCOMPARE(t->sectionHeader(S::kResolutionSection), QString("Resolution"));
    QCOMPARE(t->sectionHeader(S::kTimingSection), QString("Timing"));
    QCOMPARE(t->sectionHeader(S::kShareSection), QString("Share"));
    QCOMPARE(t->rowTitle(S::kFaceModeSection, 0), QString("Headshot mode"));
    QCOMPARE(t->rowTitle(S::kFaceModeSection, 1), QString("Face mode"));
    QCOMPARE(t->rowTitle(S::kFaceModeSection, 2), QString("Full body mode"));
    // The titles and the enum names cross over: FaceMode::Face checks row 0, "Headshot mode",
    // while row 1, "Face mode", is saved as FaceMode::Headshot. Go by the row index when changing
    // either side.
    QCOMPARE(checks(t, S::kFaceModeSection), QList<bool>({true, false, false}));  // the face alone
    QCOMPARE(checks(t, S::kResolutionSection), QList<bool>({false, false, true}));
    QCOMPARE(t->rowTitle(S::kResolutionSection, 1), QString("Landscape (16:9)"));
    QVERIFY(s->warnningSwitch->isChecked());
    // 0.35f is held as slightly less than 0.35, so its nearest tenth is 0.3 and not 0.4.
    QCOMPARE(t->detailText(S::kTimingSection, 1), QString("0.3 s"));
    QCOMPARE(t->detailText(S::kTimingSection, 2), QString("4.0 s"));
    QCOMPARE(t->rowTitle(S::kShareSection, 0), QString("Rate us on the AppStore"));
    QCOMPARE(t->rowTitle(S::kOtherSection, 0), QString("Privacy Policy"));
  }

  // "Face mode" and "Save": the head shot (stored as 1), every face re-cropped.
  void saveAppliesTheChoices() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = edtest::galleryFaces(2);
    QVERIFY2(faces.size() >= 2, "the sample gallery is missing: the build makes it from resources/photos");
    edtest::giveFaces(e, faces);
    // Taken before the settings open, as the old crop to compare with once "Save" has replaced the
    // face's own.
    const fyrnel::Image before = faces[1]->cropImage;
    SettingsScreen* s = openSettings(w);
    QVERIFY(s->table()->tap(S::kFaceModeSection, 1));
    QCOMPARE(checks(s->table(), S::kFaceModeSection), QList<bool>({false, true, false}));
    QCOMPARE(uitest::storedSettings().faceMode(), fyrnel::FaceMode::Face);  // nothing stored before Save
    QVERIFY(w.stack()->bar()->tapRight());
    QCOMPARE(uitest::storedSettings().faceMode(), fyrnel::FaceMode::Headshot);
    QCOMPARE(storedFaceMode(), 1);
    QVERIFY2(!(faces[1]->cropImage == before), "every face is cropped anew");
    QCOMPARE(w.stack()->topScreen(), static_cast<Screen*>(e));
    // "Save" also writes the project: a document that had no name now has one, and nothing is left
    // unsaved.
    QVERIFY(!e->document().isModified());
    QVERIFY(e->document().name().has_value());
  }

  // "Align eyes" shows the project's own setting (on for new work) and goes
  // to it on "Save": every face is placed anew, the project is written with
  // the key "aligneyes" when on and without it when off, and shows the
  // setting again when opened later. Nothing changes before "Save".
  void alignEyesGoesToTheProjectOnSave() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    std::string name;
    {
      // The window lives only in this block. The second half starts with a new one and carries
      // over nothing but the project's name, so what it finds must come from the file.
      edtest::EditorWindow w;
      EditorScreen* e = w.editor();
      const auto faces = giveProjectFaces(e);
      QVERIFY2(faces.size() >= 2, "the sample gallery is missing: the build makes it from resources/photos");
      // The starting point has to be a turned or scaled crop, or the later check that the faces
      // are no longer placed by their eyes would prove nothing.
      QVERIFY(placedByEyes(*faces[1]));
      SettingsScreen* s = openSettings(w);
      QVERIFY(s->alignEyesSwitch != nullptr);
      QVERIFY2(s->alignEyesSwitch->isChecked(), "new work aligns the eyes");

      QTest::mouseClick(s->alignEyesSwitch, Qt::LeftButton);
      QVERIFY(!s->alignEyesSwitch->isChecked());
      QVERIFY2(e->document().settings().face.alignEyes, "nothing changes before Save");
      // Counted after the click and before "Save", so the one added edit can only come from
      // "Save".
      const int edits = e->document().undoStack().count();
      QVERIFY(w.stack()->bar()->tapRight());
      QCOMPARE(w.stack()->topScreen(), static_cast<Screen*>(e));
      QVERIFY(!e->document().settings().face.alignEyes);
      QCOMPARE(e->document().undoStack().count(), edits + 1);
      for (const fyrnel::FaceRef& face : faces) QVERIFY2(!placedByEyes(*face), "every face is placed anew");
      QVERIFY(!e->document().isModified());
      QVERIFY(e->document().name().has_value());
      name = *e->document().name();
      QJsonObject record = storedRecord(name);
      // Shows that the record was really read. Without this, the absence of "aligneyes" below
      // would also hold for an empty record.
      QVERIFY(record.contains("photo"));
      QVERIFY(!record.contains("aligneyes"));

      s = openSettings(w);
      QVERIFY(!s->alignEyesSwitch->isChecked());
      QTest::mouseClick(s->alignEyesSwitch, Qt::LeftButton);
      QVERIFY(s->alignEyesSwitch->isChecked());
      uitest::saveScreenshot(w.window(), "settings_align_eyes");
      QVERIFY(w.stack()->bar()->tapRight());
      QVERIFY(e->document().settings().face.alignEyes);
      for (const fyrnel::FaceRef& face : faces) QVERIFY(placedByEyes(*face));
      QVERIFY(!e->document().isModified());
      // The second "Save" writes to the same project and does not start another under a new name.
      QCOMPARE(*e->document().name(), name);
      record = storedRecord(name);
      QCOMPARE(record.value("aligneyes").toVariant(), QVariant(true));
      QCOMPARE(record.value("photo").toArray().size(), 2);
    }

    // Another session opens the project: the switch shows it on.
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    e->loadProject(name);
    QCOMPARE(e->document().faceCount(), 2);
    QVERIFY(e->document().settings().face.alignEyes);
    // These are the faces read back from the file, not the ones given to the first window.
    for (const fyrnel::FaceRef& face : e->document().faces()) QVERIFY(placedByEyes(*face));
    SettingsScreen* s = openSettings(w);
    QVERIFY(s->alignEyesSwitch->isChecked());
    // Cancel leaves it as it is.
    QTest::mouseClick(s->alignEyesSwitch, Qt::LeftButton);
    // The switch was just turned off on the screen, so the document still being on shows that
    // "Cancel" dropped the change.
    QVERIFY(w.stack()->bar()->tapLeft());
    QVERIFY(e->document().settings().face.alignEyes);
  }

  // "Blur the edges" shows the project's edge fill (blurred for new work) and
  // goes to it on "Save" as one edit: off fills the crops white beyond their
  // photos, the project is written with it, and undo brings the blur back.
  void blurTheEdgesGoesToTheProjectOnSave() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = giveProjectFaces(e);
    QVERIFY2(faces.size() >= 2, "the sample gallery is missing: the build makes it from ../shared/data");
    QCOMPARE(e->document().settings().face.edge.kind, fyrnel::EdgeFillKind::Blur);
    SettingsScreen* s = openSettings(w);
    QVERIFY(s->blurEdgesSwitch != nullptr);
    QCOMPARE(s->table()->rowTitle(S::kAlignEyesSection, 1), QString("Blur the edges"));
    QVERIFY(s->blurEdgesSwitch->isChecked());
    QTest::mouseClick(s->blurEdgesSwitch, Qt::LeftButton);
    QCOMPARE(e->document().settings().face.edge.kind, fyrnel::EdgeFillKind::Blur);  // nothing before Save
    const int edits = e->document().undoStack().count();
    // Kept from before "Save" for two comparisons: the saved crop must differ from it, and the
    // crop after undo must equal it again.
    const fyrnel::Image blurred = faces[1]->cropImage;
    QVERIFY(w.stack()->bar()->tapRight());
    // Compared as a whole, kind and colour together. The same colour 0xffffff appears in the
    // project file as the text "#ffffff".
    const fyrnel::EdgeFill white{fyrnel::EdgeFillKind::Colour, 0xffffff};
    QVERIFY(e->document().settings().face.edge == white);
    QCOMPARE(e->document().undoStack().count(), edits + 1);
    QVERIFY2(!(faces[1]->cropImage == blurred), "every face is cropped anew");
    QVERIFY(e->document().name().has_value());
    QCOMPARE(storedRecord(*e->document().name()).value("edge").toString(), QString("#ffffff"));
    e->document().undoStack().undo();
    QCOMPARE(e->document().settings().face.edge.kind, fyrnel::EdgeFillKind::Blur);
    QVERIFY(faces[1]->cropImage == blurred);
  }

  // A new face mode and "Align eyes" turned in one "Save" are one edit: a
  // single undo brings back both, with every face as it was.
  void modesAndAlignEyesSavedTogetherAreOneEdit() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    const auto faces = giveProjectFaces(e);
    QVERIFY2(faces.size() >= 2, "the sample gallery is missing: the build makes it from resources/photos");
    QVERIFY(e->document().settings().face.alignEyes);
    const fyrnel::Image before = faces[1]->cropImage;
    // The transform is kept as well as the picture, since undo has to restore where the crop was
    // taken from and not only its pixels.
    const cv::Matx23d placed = faces[1]->cropFromImage;

    SettingsScreen* s = openSettings(w);
    QVERIFY(s->table()->tap(S::kFaceModeSection, 1));
    QTest::mouseClick(s->alignEyesSwitch, Qt::LeftButton);
    // Both changes are already made on the screen at this point, so a rise of exactly one means
    // that "Save" joined them into a single edit.
    const int edits = e->document().undoStack().count();
    QVERIFY(w.stack()->bar()->tapRight());
    QCOMPARE(e->document().settings().faceMode(), fyrnel::FaceMode::Headshot);
    QVERIFY(!e->document().settings().face.alignEyes);
    QVERIFY(!placedByEyes(*faces[1]));
    QCOMPARE(e->document().undoStack().count(), edits + 1);

    e->document().undoStack().undo();
    QCOMPARE(e->document().settings().faceMode(), fyrnel::FaceMode::Face);
    QVERIFY(e->document().settings().face.alignEyes);
    QVERIFY(faces[1]->cropImage == before);
    QCOMPARE(faces[1]->cropFromImage, placed);
    // Redo must bring both settings forward again, which shows that the edit holds the new state
    // as well as the old one.
    e->document().undoStack().redo();
    QCOMPARE(e->document().settings().faceMode(), fyrnel::FaceMode::Headshot);
    QVERIFY(!e->document().settings().face.alignEyes);
  }

  // Only new times: faces keep theirs, nothing is re-cropped.
  void saveWithNewTimesOnly() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 1, 2), edtest::bandedFace(Qt::blue, Qt::blue, 1, 2)});
    const int edits = e->document().undoStack().count();
    SettingsScreen* s = openSettings(w);
    QVERIFY(s->table()->tap(S::kTimingSection, 1));
    auto* panel = qobject_cast<TimeSliderPanel*>(BottomPanel::current(s)->content());
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->label()->text(), QString("Adjust time"));
    QCOMPARE(panel->slider()->minimum(), 0.1);
    QCOMPARE(panel->slider()->maximum(), 10.0);
    // The stored time is a float, and 0.3f widened to double is not 0.3. Widening the stored value
    // the same way lets the two agree, where a literal 0.3 would not.
    QCOMPARE(panel->slider()->value(), static_cast<double>(uitest::storedSettings().keepTime));
    panel->slider()->moveTo(2.25);
    QCOMPARE(s->table()->detailText(S::kTimingSection, 1), QString("2.2 s"));
    // The screen holds the full 2.25 while the row shows "2.2 s". The shortened text must never be
    // read back as the value, or "Save" would store 2.2.
    QCOMPARE(s->keeptime_, 2.25f);
    QCOMPARE(uitest::storedSettings().keepTime, 0.3f);  // not before Save
    BottomPanel::current(s)->dismiss();
    QVERIFY(w.stack()->bar()->tapRight());
    QCOMPARE(uitest::storedSettings().keepTime, 2.25f);
    // The new time goes to the stored settings alone. Faces already in the project stay at the 1
    // second they were made with.
    for (const auto& f : e->document().recordPtr()->faces) QCOMPARE(f->keepTime, 1.0f);
    QCOMPARE(e->document().undoStack().count(), edits);  // the project is not edited
    QVERIFY(!e->document().name());  // nothing written
  }

  // The switch writes through at once; Cancel keeps everything else.
  void repeatSwitchWritesThroughAndCancelKeeps() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    edtest::EditorWindow w;
    EditorScreen* e = w.editor();
    edtest::giveFaces(e, {edtest::bandedFace(Qt::red, Qt::red, 1, 2), edtest::bandedFace(Qt::blue, Qt::blue, 1, 2)});
    // Two faces, each held 1 s with a 2 s transition: 1 + 2 + 1 + 2 = 6 when the morph returns to
    // the first face. Ending on the last face drops the final transition, 1 + 2 + 1 = 4, which is
    // the length expected after the click.
    QCOMPARE(e->morphView()->player().duration(), 6.0f);
    SettingsScreen* s = openSettings(w);
    QTest::mouseClick(s->warnningSwitch, Qt::LeftButton);
    QVERIFY(!s->warnningSwitch->isChecked());
    QVERIFY(uitest::storedSettings().repeatMode == fyrnel::RepeatMode::EndOnLast);
    QCOMPARE(uitest::preferences().integerForKey("repeatmode"), 1);
    // The player has the new length while the settings screen is still open, with no "Save" in
    // between.
    QCOMPARE(e->morphView()->player().duration(), 4.0f);
    // Two choices left unsaved on purpose, so that "Cancel" has something to drop while the repeat
    // mode stays changed.
    s->table()->tap(S::kResolutionSection, 1);
    s->table()->tap(S::kFaceModeSection, 2);
    QVERIFY(w.stack()->bar()->tapLeft());
    QCOMPARE(w.stack()->topScreen(), static_cast<Screen*>(e));
    QVERIFY(uitest::storedSettings().repeatMode == fyrnel::RepeatMode::EndOnLast);
    QCOMPARE(uitest::storedSettings().screenMode, fyrnel::ScreenMode::Square);
    QCOMPARE(uitest::storedSettings().faceMode(), fyrnel::FaceMode::Face);
  }

  void timeText_data() {
    // The column is a float so that the rows carry the same rounding error as the stored times.
    // The name and type here must match the QFETCH in the test.
    QTest::addColumn<float>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("4.0") << 4.0f << "4.0 s";
    QTest::newRow("0.3") << 0.3f << "0.3 s";
    QTest::newRow("0.35") << 0.35f << "0.3 s";
    // 2.25 is exact in binary and lies midway between two tenths. The expected text takes the
    // lower, even one, so rounding halves up to 2.3 would fail here.
    QTest::newRow("2.25") << 2.25f << "2.2 s";
    QTest::newRow("10") << 10.0f << "10.0 s";
    QTest::newRow("0.1") << 0.1f << "0.1 s";
  }

  void timeText() {
    QFETCH(float, seconds);
    QFETCH(QString, text);
    QCOMPARE(ui::tenthsText(seconds), text);
  }

  void shareCopiesTheStoreLink() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    edtest::EditorWindow w;
    SettingsScreen* s = openSettings(w);
    // Emptied first, so that a link left from earlier cannot pass for a copied one.
    QApplication::clipboard()->clear();
    s->table()->tap(S::kShareSection, 1);
    // An empty link would equal the cleared clipboard, and the comparison below would then pass
    // without anything having been copied.
    QVERIFY(!editor::appLinks().storeURL.isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), editor::appLinks().storeURL);
  }

  // Feedback goes to the desktop's mail program: nothing without one, the
  // message filled in with one, a clear message when it cannot take it.
  void feedbackMail_data() {
    QTest::addColumn<int>("tool");  // -1 none, else the exit status of the stand-in
    QTest::newRow("no mail program") << -1;
    QTest::newRow("mail program takes it") << 0;
    QTest::newRow("mail program fails") << 3;
  }

  void feedbackMail() {
    QFETCH(int, tool);
    QTemporaryDir bin;
    const QString args = bin.filePath("args.txt");
    if (tool >= 0) {
      QFile script(bin.filePath("xdg-email"));
      QVERIFY(script.open(QIODevice::WriteOnly));
      script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                       .arg(args)
                       .arg(tool)
                       .toUtf8());
      // Closed before it is run: the text must be on disk, and Linux refuses to execute a file
      // that is still open for writing.
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square, 0);
    edtest::EditorWindow w;
    SettingsScreen* s = openSettings(w);
    QCOMPARE(SettingsScreen::canSendMail(), tool >= 0);
    // Attached before the tap, so that no signal goes uncounted, including in the row that expects
    // none.
    QSignalSpy finished(s, &SettingsScreen::feedbackFinished);
    s->table()->tap(S::kShareSection, 2);
    // wait() only notices a signal sent while it is waiting, so the screen has to report from the
    // event loop, after the tap has returned.
    if (tool >= 0) QVERIFY(finished.wait(5000));
    qputenv("PATH", path);
    if (tool < 0) {
      QCOMPARE(finished.count(), 0);
      QVERIFY(Alert::current(s) == nullptr);
      return;
    }
    QFile recorded(args);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // The arguments are told apart by line breaks, so the message body has to be a single line for
    // the pattern below to match it from start to end.
    const QStringList given = QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(given.contains("General Feedback"));
    QVERIFY(given.contains(editor::appLinks().supportEmail));
    QVERIFY(given.filter(QRegularExpression("^Product: .* <p> Version:.*<p> Comments:<p><br>$")).size() == 1);
    Alert* alert = Alert::current(s);
    if (tool == 0) {
      QVERIFY(alert == nullptr);
    } else {
      QVERIFY(alert != nullptr);
      QCOMPARE(alert->message(), QString("Message send failed"));
      alert->tap(0);
    }
  }
};

// Runs the slots in the order they are declared unless the arguments pick some of them, and
// returns 0 when no test failed.
int runSettingsScreenTests(int argc, char** argv) {
  SettingsScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SettingsScreenTest.moc"
