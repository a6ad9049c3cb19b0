// Adding faces through the real flow: the sheet, the photo picker (its chosen
// files injected), the detection pass with its progress screen, the messages,
// "Mark points" with the point editor, home entries, dropped files, and the
// camera without a device.
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "FacesTestSupport.h"
#include "detect/LandmarkModel.h"
#include "editor/EditorScreen.h"
#include "detect/LandmarkDetector.h"
#include "face/PointFile.h"
#include "faces/CameraScreen.h"
#include "faces/FaceAdder.h"
#include "faces/FaceGalleryScreen.h"
#include "faces/PhotoPicker.h"
#include "faces/PickedPhotos.h"
#include "faces/DetectionProgressScreen.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "points/PointEditorScreen.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "shell/EditorLaunchSteps.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/IconGridSheet.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"
#include "widgets/Notice.h"
#include "widgets/PopupMenu.h"
#include "widgets/Screen.h"

namespace fs = std::filesystem;
using facetest::EditorWindow;

class AddFacesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<EditorWindow> win_;
  EditorScreen* e_ = nullptr;
  FaceAdder* adder_ = nullptr;

  // Picks the files in the picker the flow opened and waits for the
  // detection pass, if one starts.
  bool pickAndWait(const QStringList& files, int timeoutMs = 120000) {
    PhotoPicker* picker = PhotoPicker::current();
    if (!picker) return false;
    QSignalSpy finished(adder_, &FaceAdder::detectionFinished);
    picker->choose(files);
    if (!adder_->isDetecting()) return true;
    return uitest::waitFor([&] { return finished.count() > 0; }, timeoutMs);
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = uitest::homeDir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

  static QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  bool inStrip(const fyrnel::FaceRef& face) const { return e_->faceStrip()->itemForObject(face) != nullptr; }

 private slots:
  void initTestCase() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    QDir().mkpath(QString::fromStdString(fyrnel::paths::userDir("XDG_PICTURES_DIR", "Pictures").string()));
    QVERIFY2(fyrnel::loadLandmarkModel(), "the landmark model is needed");
    std::string why;
    QVERIFY2(fyrnel::initRenderCore(&why), why.c_str());
    QVERIFY2(fyrnel::FaceItem::enumFaces(1).size() >= 2, "the build's sample faces are needed");
  }

  void init() {
    facetest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    uitest::preferences().removeKey(PhotoPicker::kLastFolderKey);
    win_ = std::make_unique<EditorWindow>();
    e_ = win_->editor();
    adder_ = e_->faceAdder();
    QVERIFY(adder_ != nullptr);
  }

  void cleanup() {
    if (PhotoPicker* picker = PhotoPicker::current()) picker->cancelPicking();
    win_.reset();
    e_ = nullptr;
    adder_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void sheetOffersTheThreeSources() {
    win_->giveFaces({facetest::sampleFace(0), facetest::sampleFace(1)});
    e_->play();
    QVERIFY(e_->isPlaying());
    // The strip's add button opens the sheet, pausing the morph.
    QTest::mouseClick(e_->faceStrip()->addButton(), Qt::LeftButton);
    QVERIFY(!e_->isPlaying());
    IconGridSheet* sheet = IconGridSheet::current(win_->window());
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->title(), QString("Add face photos"));
    QCOMPARE(sheet->itemTitles(), (QStringList{"Album", "Camera", "Gallery"}));
    QCOMPARE(sheet->property("tag").toInt(), 10);
    QCOMPARE(sheet->cancelWidget()->text(), QString("Cancel"));

    sheet->tap(0);  // "Album": the photo picker
    PhotoPicker* picker = PhotoPicker::current();
    QVERIFY(picker != nullptr);
    QFileDialog* dialog = picker->dialog();
    QVERIFY(dialog != nullptr);
    // A plain QFileDialog, which the desktop (or its portal) may replace by its own.
    QCOMPARE(QString(dialog->metaObject()->className()), QString("QFileDialog"));
    QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QString("Import ->"));
    QCOMPARE(QDir(dialog->directory()).absolutePath(),
             QDir(QString::fromStdString(fyrnel::paths::userDir("XDG_PICTURES_DIR", "Pictures").string())).absolutePath());
    const QString filter = dialog->nameFilters().join(' ');
    for (const char* ext : {"*.jpg", "*.png", "*.heic", "*.HEIC", "*.avif", "*.webp", "*.tif", "*.tiff"}) {
      QVERIFY2(filter.contains(ext), ext);
    }
    QVERIFY(!dialog->isModal() || dialog->windowModality() != Qt::ApplicationModal);
    picker->cancelPicking();  // cancelling changes nothing
    QVERIFY(PhotoPicker::current() == nullptr);
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{2});

    adder_->loadFacePop();
    IconGridSheet::current(win_->window())->tap(2);  // "Gallery"
    QVERIFY(adder_->gallery() != nullptr);
    QCOMPARE(NavigationStack::topmostIn(win_->window())->rootScreen(), adder_->gallery());
  }

  void threePhotosOneWithoutFaceAddTwoFaces() {
    const auto before = fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list();
    adder_->loadFace();
    PhotoPicker* picker = PhotoPicker::current();
    QVERIFY(picker != nullptr);
    QSignalSpy finished(adder_, &FaceAdder::detectionFinished);
    picker->choose({facetest::londonPhoto("001_03.jpg"), facetest::nofacesPhoto(0), facetest::londonPhoto("002_03.jpg")});

    // The progress screen shows the first photo over the editor while the pass runs.
    DetectionProgressScreen* progress = adder_->progressScreen();
    QVERIFY(progress != nullptr);
    QCOMPARE(NavigationStack::topmostIn(win_->window())->rootScreen(), progress);
    QCOMPARE(progress->image().width(), 1080);
    QVERIFY(progress->timer()->isActive());
    QTest::qWait(300);  // the scan line on its way down
    uitest::saveScreenshot(win_->window(), "detecting_face");
    QVERIFY(uitest::waitFor([&] { return finished.count() > 0; }, 120000));
    QCOMPARE(finished.front().at(0).toInt(), 2);
    QCOMPARE(finished.front().at(1).toInt(), 3);

    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{2});
    for (const auto& face : e_->document().recordPtr()->faces) {
      QVERIFY(inStrip(face));
      QVERIFY(face->galleryName.has_value());  // stored in the gallery
      QVERIFY(face->cropImage);
    }
    Alert* alert = Alert::current(win_->window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("Face detection"));
    // The photo without a face is named, and can be marked by hand.
    const QString faceless = QFileInfo(facetest::nofacesPhoto(0)).fileName();
    QCOMPARE(alert->message(), QString("2 faces detected in 3 photos\n\nNo face was found on %1. \"Mark points\" "
                                       "places the face on %1 by hand.")
                                   .arg(faceless));
    QCOMPARE(alert->buttons(), (QStringList{"OK", "Mark points"}));
    // The progress screen is gone; the project was saved under a new time-stamp name.
    QVERIFY(uitest::waitFor([&] { return win_->stack()->presentedStack() == nullptr; }));
    QVERIFY(e_->document().name().has_value());
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d(_\\d+)?$")
                 .match(QString::fromStdString(*e_->document().name()))
                 .hasMatch(),
             e_->document().name()->c_str());
    QVERIFY(std::find(before.begin(), before.end(), *e_->document().name()) == before.end());
    QVERIFY(fs::exists(fyrnel::paths::documentsDir() / (*e_->document().name() + ".dat")));
    QVERIFY(!e_->document().isModified());
    alert->tap(0);
    // The next picker opens in the folder these photos came from.
    adder_->loadFace();
    QVERIFY(PhotoPicker::current() != nullptr);
    QCOMPARE(QDir(PhotoPicker::current()->dialog()->directory()).absolutePath(),
             QFileInfo(facetest::londonPhoto("001_03.jpg")).absolutePath());
  }

  // Photos picked before the landmark model has loaded (it loads behind the
  // first window): the detection screen says so, and detection waits for it.
  void detectionWaitsForTheModelAndSaysSo() {
    fyrnel::resetLandmarkModelForTesting();
    QVERIFY(!fyrnel::landmarkModelSettled());
    adder_->loadFace();
    PhotoPicker* picker = PhotoPicker::current();
    QVERIFY(picker != nullptr);
    QSignalSpy finished(adder_, &FaceAdder::detectionFinished);
    picker->choose({facetest::londonPhoto("003_03.jpg")});
    DetectionProgressScreen* progress = adder_->progressScreen();
    QVERIFY(progress != nullptr);
    QCOMPARE(progress->title(), QString("Loading the face model…"));
    QVERIFY(uitest::waitFor([&] { return finished.count() > 0; }, 120000));
    QCOMPARE(finished.front().at(0).toInt(), 1);
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{1});

    // Once the model is there, the screen says what it does.
    fyrnel::resetLandmarkModelForTesting();
    DetectionProgressScreen waiting(facesui::readPickedPhoto(facetest::londonPhoto("003_03.jpg")));
    QCOMPARE(waiting.title(), QString("Loading the face model…"));
    fyrnel::startLoadingLandmarkModel();
    QVERIFY(uitest::waitFor([&] { return waiting.title() == "Detecting face"; }, 60000));
    QVERIFY(fyrnel::landmarkModel() != nullptr);
  }

  // After a pass where some photos had a face, "Mark points" places the face
  // on the photo that had none and opens the point editor on it.
  void markPointsAfterAPartialPassGoesToTheFacelessPhoto() {
    adder_->loadFace();
    QVERIFY(pickAndWait({facetest::londonPhoto("003_03.jpg"), facetest::nofacesPhoto(0)}));
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{1});
    Alert* alert = Alert::current(win_->window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->buttons(), (QStringList{"OK", "Mark points"}));
    alert->tap(1);

    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{2});
    const fyrnel::FaceRef marked = e_->document().recordPtr()->faces.back();
    const fyrnel::Image faceless = facesui::readPickedPhoto(facetest::nofacesPhoto(0));
    const fyrnel::Image withFace = facesui::readPickedPhoto(facetest::londonPhoto("003_03.jpg"));
    QVERIFY(faceless.width() != withFace.width() || faceless.height() != withFace.height());
    QCOMPARE(marked->sourcePicture.width(), faceless.width());
    QCOMPARE(marked->sourcePicture.height(), faceless.height());
    auto* points = qobject_cast<PointEditorScreen*>(win_->stack()->topScreen());
    QVERIFY(points != nullptr);
    QCOMPARE(points->face(), marked);
  }

  void facelessPhotosAndMarkPointsOpenThePointEditor() {
    adder_->loadFace();
    QVERIFY(pickAndWait({facetest::nofacesPhoto(1), facetest::nofacesPhoto(2)}));
    QVERIFY(e_->document().recordPtr()->faces.empty());
    QVERIFY(!e_->document().name().has_value());
    Alert* alert = Alert::current(win_->window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("No face was detected"));
    QCOMPARE(alert->message(),
             QString("Try with more light or closer. For better results, take or choose a front side face picture."));
    QCOMPARE(alert->buttons(), (QStringList{"Cancel", "Mark points"}));
    alert->tap(1);

    // One face, placed from the reference face on the last photo.
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{1});
    fyrnel::FaceRef face = e_->document().recordPtr()->faces.front();
    const fyrnel::Image last = facesui::readPickedPhoto(facetest::nofacesPhoto(2));
    QCOMPARE(face->sourcePicture.width(), last.width());
    QCOMPARE(face->sourcePicture.height(), last.height());
    auto reference = fyrnel::readPointFile(fyrnel::paths::resourceDir() / "default.pt");
    QVERIFY(reference.has_value());
    const int W = last.width(), H = last.height();
    QVERIFY(W > H);  // a landscape photo: the reference face fills the centred square
    for (int i : {0, 8, 16, 30, 66, 67}) {
      QCOMPARE(face->sourcePoints.x[i], (W - H) / 2.0f + reference->x[i] * H / 1024.0f);
      QCOMPARE(face->sourcePoints.y[i], reference->y[i] * H / 1024.0f);
    }
    QVERIFY(!face->galleryName.has_value());
    QVERIFY(e_->document().isModified());
    QVERIFY(inStrip(face));

    // The point editor is on the editor's stack, working on that face.
    auto* points = qobject_cast<PointEditorScreen*>(win_->stack()->topScreen());
    QVERIFY(points != nullptr);
    QCOMPARE(points->face(), face);
    QCOMPARE(adder_->pointitem(), face);
    QCOMPARE(points->arrpoint().size(), face->readPointArray(1, e_->morphSettings().face).size());

    // "Done" without moving a point keeps the face as placed. Saved and opened
    // again, it comes back whole, stored like a detected face.
    points->onok();
    QVERIFY(e_->saveProject());
    const std::string name = e_->document().name().value_or(std::string());
    QVERIFY(!name.empty());
    const std::shared_ptr<fyrnel::Project> stored =
        fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(name, e_->morphSettings());
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->faces.size(), std::size_t{1});
    const fyrnel::FaceRef& back = stored->faces.front();
    QVERIFY(back->galleryName.has_value());
    QCOMPARE(back->sourcePicture.width(), last.width());
    QCOMPARE(back->sourcePicture.height(), last.height());
    QVERIFY(back->cropImage);
    QCOMPARE(back->keepTime, face->keepTime);
    QCOMPARE(back->transformTime, face->transformTime);
    QVERIFY(back->keepTime > 0);
    QCOMPARE(back->cropRatio, face->cropRatio);
    for (int i : {0, 8, 30, 66}) QCOMPARE(back->sourcePoints.x[i], face->sourcePoints.x[i]);
  }

  void cancellingTheNoFaceMessageAddsNothing() {
    adder_->loadFace();
    QVERIFY(pickAndWait({facetest::nofacesPhoto(3)}));
    Alert* alert = Alert::current(win_->window());
    QVERIFY(alert != nullptr);
    alert->tap(0);
    QVERIFY(e_->document().recordPtr()->faces.empty());
    QCOMPARE(win_->stack()->depth(), 1);
  }

  void newFaceTakesTheFirstFaceTimes() {
    fyrnel::MorphSettings settings = e_->morphSettings();
    settings.keepTime = 0.7f;
    settings.transTime = 2.5f;
    e_->setMorphSettings(settings);
    // A new project: the first face gets the settings' times.
    adder_->loadFace();
    QVERIFY(pickAndWait({facetest::londonPhoto("003_03.jpg")}));
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{1});
    QCOMPARE(e_->document().recordPtr()->faces[0]->keepTime, 0.7f);
    QCOMPARE(e_->document().recordPtr()->faces[0]->transformTime, 2.5f);

    e_->document().recordPtr()->faces[0]->keepTime = 1.7f;
    e_->document().recordPtr()->faces[0]->transformTime = 3.3f;
    adder_->loadFace();
    QVERIFY(pickAndWait({facetest::londonPhoto("004_03.jpg"), facetest::londonPhoto("005_03.jpg")}));
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{3});
    for (std::size_t i = 1; i < 3; ++i) {
      QCOMPARE(e_->document().recordPtr()->faces[i]->keepTime, 1.7f);
      QCOMPARE(e_->document().recordPtr()->faces[i]->transformTime, 3.3f);
    }
    // fixItem itself, and a face from the reference face.
    fyrnel::FaceRef placed = fyrnel::FaceItem::createNoDetect(e_->document().recordPtr()->faces[0]->sourcePicture, std::nullopt, e_->morphSettings());
    QCOMPARE(placed->keepTime, 0.7f);
    adder_->fixItem(placed);
    QCOMPARE(placed->keepTime, 1.7f);
    QCOMPARE(placed->transformTime, 3.3f);
    // Nothing was said: every photo had a face.
    QVERIFY(Alert::current(win_->window()) == nullptr);
  }

  void homeEntrySetsModesAndStartsAnew_data() {
    QTest::addColumn<int>("ind");
    QTest::addColumn<fyrnel::ScreenMode>("screenMode");
    QTest::addColumn<fyrnel::FaceMode>("faceMode");
    QTest::addColumn<bool>("startsAnew");
    QTest::newRow("Portrait") << 0 << fyrnel::ScreenMode::Portrait << fyrnel::FaceMode::WholePhoto << true;
    QTest::newRow("Landscape") << 1 << fyrnel::ScreenMode::Landscape << fyrnel::FaceMode::WholePhoto << true;
    QTest::newRow("Headshot") << 2 << fyrnel::ScreenMode::Square << fyrnel::FaceMode::Face << true;
    QTest::newRow("from the editor") << 4 << fyrnel::ScreenMode::Square << fyrnel::FaceMode::Face << false;
  }

  // Even when no picked file can be read: the modes are set, the editor is
  // emptied, nothing is added, the file is named with the reason and the
  // picker comes back.
  void homeEntrySetsModesAndStartsAnew() {
    QFETCH(int, ind);
    QFETCH(fyrnel::ScreenMode, screenMode);
    QFETCH(fyrnel::FaceMode, faceMode);
    QFETCH(bool, startsAnew);
    win_->giveFaces({facetest::sampleFace(0)});
    e_->document().setName("2024-01-01_10_00_00");
    fyrnel::MusicSetting music = fyrnel::MusicSetting::noMusic();
    music.musicurl = std::string("A02_Landra's Dream.mp4");
    music.st = 2.0f;
    music.et = 9.0f;
    music.fadein = 1.5f;
    music.rate = 1.2f;
    e_->document().setMusic(music);
    if (ind == FaceAdder::kFromEditor) adder_->loadFace();
    else e_->pickPhotos(ind, e_);
    QVERIFY(pickAndWait({uitest::homeDir() + "/missing.jpg"}));
    QCOMPARE(uitest::storedSettings().screenMode, screenMode);
    QCOMPARE(uitest::storedSettings().faceMode(), faceMode);
    QCOMPARE(e_->document().name().has_value(), !startsAnew);
    QCOMPARE(e_->faceStrip()->itemCount(), startsAnew ? 0 : 1);
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{startsAnew ? 0u : 1u});
    // New work has no music; work added to keeps its own.
    const std::optional<fyrnel::MusicSetting>& kept = e_->document().record().music;
    QVERIFY(kept.has_value());
    QCOMPARE(kept->musicurl.value_or(std::string()).empty(), startsAnew);
    QCOMPARE(kept->st, startsAnew ? 0.0f : 2.0f);
    QCOMPARE(kept->fadein, startsAnew ? 0.0f : 1.5f);
    QCOMPARE(kept->rate, startsAnew ? 0.0f : 1.2f);
    QVERIFY(!adder_->isDetecting());

    Alert* alert = Alert::current(win_->window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("Photo not added"));
    QCOMPARE(alert->message(), QString("This photo could not be added:\nmissing.jpg: the file does not exist"));
    QVERIFY(PhotoPicker::current() == nullptr);
    alert->tap(0);
    QVERIFY(PhotoPicker::current() != nullptr);  // the picker stays open
  }

  // `fyrnel a.jpg b.heic`: a new portrait project from those photos, as the
  // home screen's "Portrait" entry makes from picked ones.
  void photosFromTheCommandLineStartANewPortraitProject() {
    facetest::resetModes(fyrnel::FaceMode::Headshot, fyrnel::ScreenMode::Landscape);
    win_->giveFaces({facetest::sampleFace(0)});
    e_->document().setName(std::string("2024-01-01_10_00_00"));
    QSignalSpy finished(adder_, &FaceAdder::detectionFinished);
    openLaunchPhotos(e_, {facetest::londonPhoto("007_03.jpg"), facetest::londonPhoto("008_03.jpg")});
    QVERIFY(uitest::waitFor([&] { return finished.count() > 0; }, 120000));
    QCOMPARE(uitest::storedSettings().screenMode, fyrnel::ScreenMode::Portrait);
    QCOMPARE(uitest::storedSettings().faceMode(), fyrnel::FaceMode::WholePhoto);
    QCOMPARE(e_->document().settings().screenMode, fyrnel::ScreenMode::Portrait);
    QCOMPARE(e_->startEntry(), 0);
    const auto record = e_->document().recordPtr();
    QCOMPARE(record->faces.size(), std::size_t{2});  // the earlier face is gone: new work
    QCOMPARE(record->faces[0]->sourcePicture.width(), 1080);
    QVERIFY(e_->document().name().has_value());
    QVERIFY(*e_->document().name() != "2024-01-01_10_00_00");
    QVERIFY(fs::exists(fyrnel::paths::documentsDir() / (*e_->document().name() + ".dat")));
    QVERIFY(!e_->document().isModified());
    QVERIFY(Alert::current(win_->window()) == nullptr);  // every photo had a face: nothing to say
  }

  // One bad file among good ones: the good photo's face is added, and the
  // message names the bad file and why it could not be used.
  void unreadablePicturesAreNamedAndTheOthersAdded_data() {
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("reason");
    const QByteArray jpeg = readAll(facetest::londonPhoto("007_03.jpg"));
    QTest::newRow("missing") << uitest::homeDir() + "/nothing-here.jpg" << "the file does not exist";
    QTest::newRow("truncated") << writeFile("half.jpg", jpeg.left(jpeg.size() / 2))
                               << "the picture is damaged or too large to open";
    QTest::newRow("not a picture") << writeFile("notes.jpg", "just some text, not a picture")
                                   << "it is not a picture Fyrnel can open";
    QTest::newRow("empty") << writeFile("empty.png", {}) << "the file is empty";
    QTest::newRow("folder") << uitest::homeDir() << "it is a folder";
  }

  void unreadablePicturesAreNamedAndTheOthersAdded() {
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    adder_->loadFace();
    QVERIFY(pickAndWait({facetest::londonPhoto("007_03.jpg"), bad}));
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{1});
    QCOMPARE(e_->faceStrip()->itemCount(), 1);
    QVERIFY(win_->stack()->presentedStack() == nullptr);
    Alert* alert = Alert::current(win_->window());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("Photo not added"));
    QCOMPARE(alert->message(), QString("This photo could not be added:\n%1: %2").arg(QFileInfo(bad).fileName(), reason));
    alert->tap(0);
    QVERIFY2(Alert::current(win_->window()) == nullptr, "the good photo had a face: nothing more to say");
  }

  void picturesAreLimitedTo2048_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("limited");
    QTest::newRow("4000 x 3000") << QSize(4000, 3000) << QSize(2048, 1536);
    QTest::newRow("3000 x 4000") << QSize(3000, 4000) << QSize(1536, 2048);
    QTest::newRow("1000 x 800") << QSize(1000, 800) << QSize(1000, 800);
  }

  void picturesAreLimitedTo2048() {
    QFETCH(QSize, size);
    QFETCH(QSize, limited);
    cv::Mat pixels(size.height(), size.width(), CV_8UC3, cv::Scalar(40, 120, 200));
    const QString path = uitest::homeDir() + "/big.png";
    fyrnel::Image::fromPixels(pixels).pngData();
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      const fyrnel::Bytes png = fyrnel::Image::fromPixels(pixels).pngData();
      f.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()));
    }
    const fyrnel::Image image = facesui::readPickedPhoto(path);
    QVERIFY(image);
    QCOMPARE(QSize(image.width(), image.height()), limited);
    QCOMPARE(image.encodedFormat(), fyrnel::ImageFormat::Jpeg);
  }

  void droppedPicturesAreAddedLikePicked() {
    win_->giveFaces({facetest::sampleFace(1)});
    // A WebP photo: the formats besides JPEG and PNG come in the same way.
    const QString webp = uitest::homeDir() + "/dropped.webp";
    QVERIFY(cv::imwrite(webp.toStdString(), cv::imread(facetest::londonPhoto("008_03.jpg").toStdString()),
                        {cv::IMWRITE_WEBP_QUALITY, 90}));
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(webp)});
    const QPoint at = e_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(e_, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(e_, &drop);
    QVERIFY(drop.isAccepted());
    QSignalSpy finished(adder_, &FaceAdder::detectionFinished);
    QVERIFY(uitest::waitFor([&] { return finished.count() > 0; }, 120000));
    // Appended to the project being edited, whose modes stay.

    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{2});
    QVERIFY(e_->document().recordPtr()->faces[1]->galleryName.has_value());
    QCOMPARE(uitest::storedSettings().screenMode, fyrnel::ScreenMode::Square);

    // Something that is not a local file is refused at the door.
    auto* remote = new QMimeData;
    remote->setUrls({QUrl("https://example.org/face.jpg")});
    QDragEnterEvent refused(at, Qt::CopyAction, remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(e_, &refused);
    QVERIFY(!refused.isAccepted());
    delete mime;
    delete remote;
  }

  void cameraStillIsDetectedAndSaved() {
    if (!CameraScreen::isAvailable()) {
      adder_->load(1);
      Alert* alert = Alert::current(win_->window());
      QVERIFY(alert != nullptr);
      QCOMPARE(alert->message(), QString("No camera is available."));
      QVERIFY(win_->stack()->presentedStack() == nullptr);
      alert->tap(0);
    }
    // The still as the camera hands it over: detection, saving, camera closed.
    const QImage still(facetest::londonPhoto("009_03.jpg"));
    QVERIFY(!still.isNull());
    QSignalSpy finished(adder_, &FaceAdder::detectionFinished);
    adder_->cameraResult(facesui::imageFromCapture(still));
    QVERIFY(adder_->progressScreen() != nullptr);
    QVERIFY(uitest::waitFor([&] { return finished.count() > 0; }, 120000));
    QCOMPARE(e_->document().recordPtr()->faces.size(), std::size_t{1});
    QVERIFY(e_->document().name().has_value());
    QVERIFY(uitest::waitFor([&] { return win_->stack()->presentedStack() == nullptr; }));
  }

  // Photos picked in another order than they were taken: each face keeps
  // its photo's date (the EXIF date, written here, before the file's time),
  // "Sort by date" puts them in that order with the undated sample face
  // last, the saved project keeps the dates, and Ctrl+Z gives the picked
  // order back.
  void sortByDateOrdersPickedPhotosByWhenTheyWereTaken() {
    QVERIFY2(QFileInfo(FYRNEL_EXIFTOOL).isExecutable(), "exiftool (setup-deps group tests) is needed");
    const QString dir = uitest::homeDir() + "/dated";
    QVERIFY(QDir().mkpath(dir));
    struct Photo {
      const char* name;
      const char* source;
      const char* exifDate;  // none: only the file's time
      QDateTime fileTime;
    };
    // The files' times run against the EXIF dates, so that only the EXIF date gives the order.
    const Photo photos[] = {
        {"a.jpg", "001_03.jpg", "2019:06:01 10:00:00", QDateTime(QDate(2010, 1, 1), QTime(12, 0))},
        {"b.jpg", "002_03.jpg", "2015:03:02 08:30:00", QDateTime(QDate(2022, 1, 1), QTime(12, 0))},
        {"c.jpg", "003_03.jpg", nullptr, QDateTime(QDate(2017, 5, 5), QTime(5, 5))},
    };
    QStringList files;
    for (const Photo& p : photos) {
      const QString file = dir + "/" + p.name;
      QFile::remove(file);
      QVERIFY(QFile::copy(facetest::londonPhoto(p.source), file));
      if (p.exifDate) {
        QCOMPARE(QProcess::execute(FYRNEL_EXIFTOOL, {"-q", "-overwrite_original",
                                                     QString("-DateTimeOriginal=") + p.exifDate, file}),
                 0);
      }
      QFile f(file);
      QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(p.fileTime, QFileDevice::FileModificationTime));
      files << file;
    }
    // EXIF dates are local times.
    const qint64 taken2019 = QDateTime(QDate(2019, 6, 1), QTime(10, 0)).toSecsSinceEpoch();
    const qint64 taken2015 = QDateTime(QDate(2015, 3, 2), QTime(8, 30)).toSecsSinceEpoch();
    const qint64 file2017 = photos[2].fileTime.toSecsSinceEpoch();

    const fyrnel::FaceRef sample = facetest::sampleFace(0);
    win_->giveFaces({sample});
    adder_->loadFace();
    QVERIFY(pickAndWait(files));
    const std::vector<fyrnel::FaceRef> picked = e_->document().faces();
    QCOMPARE(picked.size(), std::size_t{4});
    QVERIFY(picked[0] == sample && !sample->origin.taken);
    QCOMPARE(picked[1]->origin.taken, std::optional<std::int64_t>(taken2019));
    QCOMPARE(picked[2]->origin.taken, std::optional<std::int64_t>(taken2015));
    QCOMPARE(picked[3]->origin.taken, std::optional<std::int64_t>(file2017));
    QCOMPARE(picked[1]->origin.width, 1080);
    QCOMPARE(picked[1]->origin.height, 1080);
    QVERIFY(Alert::current(win_->window()) == nullptr);  // every photo has a face
    QVERIFY(uitest::waitFor([&] { return win_->stack()->presentedStack() == nullptr; }));

    // "Sort by date" from the mode menu.
    e_->facemode();
    PopupMenu* menu = PopupMenu::current(win_->window());
    QVERIFY(menu != nullptr);
    const int entry = static_cast<int>(menu->itemTitles().indexOf("Sort by date"));
    QVERIFY(entry >= 0);
    menu->tap(entry);
    const std::vector<fyrnel::FaceRef> sorted = {picked[2], picked[3], picked[1], picked[0]};
    QVERIFY(e_->document().faces() == sorted);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(e_->faceStrip()->indexOf(e_->faceStrip()->itemForObject(sorted[static_cast<std::size_t>(i)])), i);
    }
    QVERIFY(!e_->document().isModified());  // saved

    // The saved project comes back in that order, with the dates.
    std::shared_ptr<fyrnel::Project> saved =
        fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(*e_->document().name(), e_->morphSettings());
    QVERIFY(saved);
    QCOMPARE(saved->faces.size(), std::size_t{4});
    for (std::size_t i = 0; i < 4; ++i) {
      QCOMPARE(saved->faces[i]->galleryName, sorted[i]->galleryName);
      QVERIFY(saved->faces[i]->origin == sorted[i]->origin);
    }

    // Sorted already: a notice says so and nothing is recorded.
    const int edits = e_->document().undoStack().count();
    e_->sortByDate();
    Notice* notice = Notice::current(win_->window());
    QVERIFY(notice != nullptr);
    QCOMPARE(notice->text(), QString("The faces are already in the order their photos were taken."));
    QCOMPARE(e_->document().undoStack().count(), edits);

    e_->undoOrRedo(true);
    QVERIFY(e_->document().faces() == picked);
    QCOMPARE(e_->faceStrip()->indexOf(e_->faceStrip()->itemForObject(picked[1])), 1);
  }

  void progressScreenMovesItsScanLine() {
    DetectionProgressScreen screen(facesui::readPickedPhoto(facetest::londonPhoto("010_03.jpg")));
    QCOMPARE(screen.title(), QString("Detecting face"));
    QVERIFY(!screen.leftButton().isSet() && !screen.rightButton().isSet());
    // 812 - 44 available: 384 steps of 2 points.
    QCOMPARE(screen.maxnum(), (812 - 44) / 2);
    QCOMPARE(screen.line()->geometry(), QRect(5, 10, 365, 5));
    screen.timer()->stop();
    screen.animateProgress();
    screen.animateProgress();
    QCOMPARE(screen.num(), 2);
    QCOMPARE(screen.line()->geometry(), QRect(5, 14, 365, 5));
    for (int i = 2; i < screen.maxnum(); ++i) screen.animateProgress();
    QCOMPARE(screen.num(), screen.maxnum());
    QCOMPARE(screen.upOrdown(), 1);
    screen.animateProgress();
    QCOMPARE(screen.num(), screen.maxnum() - 1);
    QCOMPARE(screen.line()->y(), 10 + 2 * (screen.maxnum() - 1));
    screen.timer()->start();
    screen.finish();
    QVERIFY(!screen.timer()->isActive());
  }
};

int runAddFacesTests(int argc, char** argv) {
  AddFacesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AddFacesTest.moc"
