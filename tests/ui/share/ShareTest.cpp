// The share menu and its targets, driven through the real editor: the menu's
// entries, saving the project, the movie pipeline and each hand-over, and the
// GIF options.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <filesystem>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "export/ExportCommon.h"
#include "export/MoviePipeline.h"
#include "export/VideoLibrary.h"
#include "export/ShareExporter.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "project/ProjectStore.h"
#include "share/GifOptionsPanel.h"
#include "share/QtExportUi.h"
#include "share/ShareController.h"
#include "share/ShareMenu.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/IconGridSheet.h"
#include "widgets/Notice.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/SegmentedControl.h"
#include "widgets/ValueSlider.h"

namespace fs = std::filesystem;

namespace {

// An editor holding two small faces in the square mode: a short movie.
struct ShareFixture {
  ShareFixture() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    window = std::make_unique<edtest::EditorWindow>();
    edtest::giveFaces(editor(), {edtest::bandedFace(Qt::red, Qt::blue, 0.1f, 0.2f),
                                 edtest::bandedFace(Qt::green, Qt::yellow, 0.1f, 0.2f)});
    share = editor()->shareController();
    share->preferences = prefs.get();
  }
  EditorScreen* editor() const { return window->editor(); }

  // Taps a menu entry and waits until its target has been handed the result.
  QString runTarget(int index) {
    QSignalSpy handed(share, &ShareController::handedOver);
    share->didClickOnImageIndex(index, share::kShareMenuTag);
    if (!uitest::waitFor([&] { return !handed.isEmpty(); }, 120000)) return {};
    // The hand-over happens as the operation ends.
    uitest::waitFor([&] { return !share->exportUi().isIgnoringInteraction(); }, 5000);
    return handed.first().at(1).toString();
  }

  // Saving answers the file dialog with `path` and records what it was offered.
  void saveTo(const QString& path) {
    share->handoff.askSaveFile = [this, path](QWidget*, const QString&, const QString& suggested, const QString&,
                                              QString*) {
      offered << suggested;
      return path;
    };
  }

  std::shared_ptr<fyrnel::Preferences> prefs = fyrnel::Preferences::inMemory();
  std::unique_ptr<edtest::EditorWindow> window;
  ShareController* share = nullptr;
  QStringList offered;
};

// Runs `act` on the first modal dialog of type T to open; the dialog runs its
// own event loop, so this is done from a timer.
template <class T>
void whenDialogOpens(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

// The files of the run's work folder, hidden ones included.
QStringList workFiles() {
  return QDir(QString::fromStdString(fyrnel::paths::tempDir().string()))
      .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every file in a folder, hidden ones included.
QStringList folderFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A stand-in xdg-email on PATH that writes its arguments, one per line.
QString installMailStandIn() {
  const QString bin = uitest::homeDir() + "/bin";
  QDir().mkpath(bin);
  QFile script(bin + "/xdg-email");
  script.open(QIODevice::WriteOnly);
  script.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/mail-args.txt\"\n");
  script.close();
  script.setPermissions(script.permissions() | QFile::ExeOwner);
  qputenv("PATH", (bin + ":" + qgetenv("PATH")).toUtf8());
  return bin + "/mail-args.txt";
}

QStringList waitForLines(const QString& path) {
  uitest::waitFor([&] { return QFile::exists(path) && QFileInfo(path).size() > 0; }, 10000);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class ShareTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(edtest::startGL()); }

  // The menu offers what exists on a desktop, in order, and each entry leads
  // to its own target.
  void menuOffersTheDesktopTargets() {
    ShareFixture f;
    f.share->shareact();
    IconGridSheet* sheet = IconGridSheet::current(f.editor());
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->itemTitles(),
             (QStringList{"Save movie…", "Save GIF…", "Email", "Open with…", "Project"}));
    QVERIFY(sheet->title().startsWith("Save to\n("));
    QVERIFY(sheet->title().endsWith(" storage free)"));
    uitest::saveScreenshot(f.window->window(), "share-menu");
    // The first entry asks where to save the movie (cancelled here: nothing
    // is rendered and the editor is free).
    f.saveTo(QString());
    fs::remove(f.editor()->document().lastExport().video);
    sheet->tap(0);
    QCOMPARE(f.offered.size(), 1);
    QVERIFY(f.offered[0].endsWith(".mp4"));
    QVERIFY(!fs::exists(f.editor()->document().lastExport().video));
    QVERIFY(!f.share->exportUi().isIgnoringInteraction());
  }

  // The pipeline's "two faces" alert is shown by the editor, and its "Load
  // now" opens the editor's add-faces sheet, not the share menu.
  void fewerThanTwoFacesAsksToLoad() {
    edtest::resetModes(fyrnel::FaceMode::Face, fyrnel::ScreenMode::Square);
    edtest::EditorWindow window;
    edtest::giveFaces(window.editor(), {edtest::bandedFace(Qt::red, Qt::blue, 0.1f, 0.2f)});
    window.editor()->share();
    Alert* alert = Alert::current(window.editor());
    QVERIFY(alert != nullptr);
    alert->tap(alert->buttons().indexOf("Load now"));
    IconGridSheet* sheet = IconGridSheet::current(window.editor());
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->title(), QString("Add face photos"));
    sheet->cancel();
  }

  void projectSavesWithoutRendering() {
    ShareFixture f;
    const fs::path video = f.editor()->document().lastExport().video;
    fs::remove(video);
    const size_t before = fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list().size();
    const QString name = f.runTarget(share::kProject);
    QVERIFY(!name.isEmpty());
    QCOMPARE(fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list().size(), before + 1);
    QVERIFY(!f.editor()->document().isModified());
    QVERIFY(!fs::exists(video));  // nothing was rendered
  }

  // "Save movie…" through the real file dialog: it opens in the videos
  // folder's Fyrnel folder with the project's name; the movie goes where the
  // user typed, whole, and the result shows its path with "Open" and "Show
  // in folder". The next save starts in the folder chosen last.
  void saveMovieWhereTheUserChooses() {
    ShareFixture f;
    f.editor()->document().setName(std::string("2026-12-14_15_23_45"));
    QList<QUrl> opened;
    QStringList shown;
    f.share->handoff.openUrl = [&opened](const QUrl& url) {
      opened << url;
      return true;
    };
    f.share->handoff.showInFolder = [&shown](const QString& file) {
      shown << file;
      return true;
    };
    const QString chosenFolder = uitest::homeDir() + "/Chosen place";
    QVERIFY(QDir().mkpath(chosenFolder));
    const QString chosen = chosenFolder + "/my morph.mp4";
    QString startFolder;
    QString startName;
    whenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
      startFolder = dialog->directory().absolutePath();
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      startName = name != nullptr ? name->text() : QString();
      uitest::saveScreenshot(dialog, "save-movie-dialog");
      if (name != nullptr) name->setText(chosen);
      static_cast<QDialog*>(dialog)->accept();  // as its Save button does
    });
    QSignalSpy saved(f.share, &ShareController::fileSaved);
    f.share->didClickOnImageIndex(share::kPhotos, share::kShareMenuTag);
    QVERIFY(uitest::waitFor([&] { return !saved.isEmpty(); }, 120000));
    QCOMPARE(startFolder, QDir(QString::fromStdString(fyrnel::videoLibraryDir().string())).absolutePath());
    QCOMPARE(startName, QString("Morph 2026-12-14 15.23.mp4"));
    QCOMPARE(saved.first().at(0).toString(), chosen);

    // The movie, whole (written there by the job, put in place at its end),
    // and nothing beside it.
    QFile written(chosen);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.size() > 0);
    QCOMPARE(written.read(8).mid(4), QByteArray("ftyp"));
    QCOMPARE(folderFiles(chosenFolder), QStringList{"my morph.mp4"});

    Alert* result = Alert::current(f.editor());
    QVERIFY(result != nullptr);
    QCOMPARE(result->title(), QString("Movie saved"));
    QCOMPARE(result->message(), chosen);
    QCOMPARE(result->buttons(), (QStringList{"OK", "Open", "Show in folder"}));
    uitest::saveScreenshot(f.window->window(), "save-movie-result");
    QTest::mouseClick(result->buttonWidget(2), Qt::LeftButton);
    QCOMPARE(shown, QStringList{chosen});
    QVERIFY(uitest::waitFor([&] { return Alert::current(f.editor()) == nullptr; }));

    // Ctrl+E saves again: offered in the folder chosen last; "Open" opens the file.
    f.saveTo(chosenFolder + "/again.mp4");
    QSignalSpy again(f.share, &ShareController::fileSaved);
    // The file dialog had the focus; it comes back to the window.
    f.window->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window->window()));
    QTest::keyClick(f.window->window()->windowHandle(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(f.offered, QStringList{chosenFolder + "/Morph 2026-12-14 15.23.mp4"});
    QVERIFY(uitest::waitFor([&] { return !again.isEmpty(); }, 120000));
    Alert* second = Alert::current(f.editor());
    QVERIFY(second != nullptr);
    second->tap(1);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(chosenFolder + "/again.mp4")});
  }

  // A destination that cannot be written is named with the reason, and no
  // result is claimed.
  void unwritableDestinationIsNamed() {
    ShareFixture f;
    const QString folder = uitest::homeDir() + "/no such folder";
    f.saveTo(folder + "/movie.mp4");
    QSignalSpy saved(f.share, &ShareController::fileSaved);
    f.share->didClickOnImageIndex(share::kPhotos, share::kShareMenuTag);
    QVERIFY(uitest::waitFor([&] { return Alert::current(f.editor()) != nullptr; }, 120000));
    Alert* alert = Alert::current(f.editor());
    QCOMPARE(alert->title(), QString("Not saved"));
    QVERIFY2(alert->message().contains(folder), qPrintable(alert->message()));
    QVERIFY(saved.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    alert->tap(0);
  }

  // Cancel (the button or Escape) on the progress overlay, or the
  // application leaving: the export's job stops, nothing of it is left in the
  // work folder or at the destination, the editor is free at once and a
  // notice says it was cancelled.
  void cancelStopsTheExport_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("leaving the application") << 2;
  }
  void cancelStopsTheExport() {
    QFETCH(int, how);
    const bool escape = how == 1;
    ShareFixture f;
    // Long enough that rendering is still under way when Cancel is pressed.
    f.editor()->document().setAllKeepTimes(3.0f);
    f.editor()->document().setAllTransformTimes(4.0f);
    // Only what this export leaves counts: earlier exports' files go first.
    fyrnel::ShareExporter::removeOutFile();
    fs::remove(f.editor()->document().lastExport().video);
    QCOMPARE(workFiles().filter(QRegularExpression("\\.mp4")), QStringList());
    const QString destination = uitest::homeDir() + "/cancelled.mp4";
    f.saveTo(destination);
    QSignalSpy saved(f.share, &ShareController::fileSaved);
    QSignalSpy handed(f.share, &ShareController::handedOver);
    f.share->didClickOnImageIndex(share::kPhotos, share::kShareMenuTag);
    ProgressOverlay* hud = f.share->exportUi().progress();
    QVERIFY(hud != nullptr);
    QVERIFY(hud->cancelButton() != nullptr);
    QCOMPARE(hud->cancelButton()->text(), QString("Cancel"));
    QVERIFY(uitest::waitFor([&] { return hud->fraction() > 0.02; }, 60000));
    QVERIFY(hud->fraction() < 0.5);  // still rendering
    if (how == 0) uitest::saveScreenshot(f.window->window(), "export-progress-cancel");

    // The editor under the overlay takes no input meanwhile.
    QVERIFY(f.share->exportUi().isIgnoringInteraction());
    if (how == 1) {
      QTest::keyClick(f.window->window()->windowHandle(), Qt::Key_Escape);
    } else if (how == 0) {
      QTest::mouseClick(hud->cancelButton(), Qt::LeftButton);
    } else {
      f.editor()->enterBackground();
    }
    QVERIFY(uitest::waitFor([&] { return !f.share->exportUi().isIgnoringInteraction(); }, 5000));
    QVERIFY(f.share->exportUi().progress() == nullptr);
    QVERIFY(!Overlay::isBlocking(f.editor()));
    Notice* notice = Notice::current(f.editor());
    QVERIFY(notice != nullptr);
    QCOMPARE(notice->text(), QString("The export was cancelled."));
    QVERIFY(Alert::current(f.editor()) == nullptr);
    if (escape) uitest::saveScreenshot(f.window->window(), "export-cancelled");

    QVERIFY(saved.isEmpty());
    QVERIFY(handed.isEmpty());
    QVERIFY(!QFileInfo::exists(destination));
    QCOMPARE(folderFiles(uitest::homeDir()).filter("cancelled"), QStringList());
    const QStringList left = workFiles().filter(QRegularExpression("\\.mp4|^out|^\\.video"));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    QVERIFY(!f.share->pipeline().exporter->path.has_value());

    // The editor is usable at once: Space plays.
    QTest::keyClick(f.window->window()->windowHandle(), Qt::Key_Space);
    QVERIFY(uitest::waitFor([&] { return f.editor()->isPlaying(); }, 2000));
  }

  void mailAttachesTheMovieAlsoAfterAGif() {
    const QString record = installMailStandIn();
    ShareFixture f;
    f.share->handoff = DesktopHandoff::system();
    f.share->handoff.openUrl = [](const QUrl&) { return true; };

    const QString movie = f.runTarget(share::kEmail);
    QVERIFY(movie.endsWith(".mp4"));
    QStringList args = waitForLines(record);
    QCOMPARE(args.size(), 2);
    QCOMPARE(args[0], QString("--attach"));
    QVERIFY(args[1].endsWith("/video.mp4"));
    QCOMPARE(QFileInfo(args[1]).size(), QFileInfo(movie).size());
    QFile::remove(record);

    // The GIF target: options, then the GIF by mail as "we.gif", 200 wide.
    f.share->didClickOnImageIndex(share::kGif, share::kShareMenuTag);  // the options at once: no movie first
    auto* options = qobject_cast<GifOptionsPanel*>(f.share->gifDialog());
    QVERIFY(options != nullptr);
    uitest::saveScreenshot(f.window->window(), "gif-options");
    QCOMPARE(options->slider->value(), 200.0);
    QCOMPARE(options->control->selectedIndex(), 1);
    options->slider->setValue(199.6);
    QSignalSpy handed(f.share, &ShareController::handedOver);
    QTest::mouseClick(options->emailButton, Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return !handed.isEmpty(); }, 60000));
    QCOMPARE(handed.first().at(0).toInt(), 7);
    args = waitForLines(record);
    QCOMPARE(args.size(), 2);
    QVERIFY(args[1].endsWith("/we.gif"));
    QCOMPARE(QImageReader(args[1]).size().width(), 200);
    QFile::remove(record);

    // E-mail again: the same export, still the movie.
    fs::remove(f.editor()->document().lastExport().video);
    f.runTarget(share::kEmail);
    args = waitForLines(record);
    QCOMPARE(args.size(), 2);
    QVERIFY(args[1].endsWith("/video.mp4"));
    QCOMPARE(QFileInfo(args[1]).size(), QFileInfo(movie).size());
    QVERIFY(!fs::exists(f.editor()->document().lastExport().video));
  }

  void gifPresetsAndNarrowWidth() {
    ShareFixture f;
    QList<QUrl> opened;
    f.share->handoff.openUrl = [&opened](const QUrl& url) {
      opened << url;
      return true;
    };
    f.share->didClickOnImageIndex(share::kGif, share::kShareMenuTag);  // the options at once: no movie first
    auto* options = qobject_cast<GifOptionsPanel*>(f.share->gifDialog());
    QVERIFY(options != nullptr);
    options->control->tap(2);
    QCOMPARE(options->slider->value(), 480.0);
    options->slider->setValue(300);
    QCOMPARE(options->control->selectedIndex(), 2);  // moving the slider keeps the preset
    options->onseg(7);
    QCOMPARE(options->slider->value(), 300.0);
    options->control->tap(0);
    QCOMPARE(options->slider->value(), 128.0);

    options->slider->setValue(64.4);
    QSignalSpy handed(f.share, &ShareController::handedOver);
    options->onother();
    QVERIFY(uitest::waitFor([&] { return !handed.isEmpty(); }, 60000));
    QCOMPARE(handed.first().at(0).toInt(), 9);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().isLocalFile());
    QCOMPARE(QImageReader(opened.first().toLocalFile()).size().width(), 64);
    QVERIFY(f.share->gifDialog() == nullptr || !f.share->gifDialog()->isVisible());
  }

  // "Save GIF…" asks where before converting (a cancelled dialog converts
  // nothing), Cancel on "Making GIF" leaves nothing, and a finished GIF of
  // the chosen width is kept where the user chose.
  void gifSavedWhereChosen() {
    ShareFixture f;
    f.share->didClickOnImageIndex(share::kGif, share::kShareMenuTag);  // the options at once: no movie first
    auto* options = qobject_cast<GifOptionsPanel*>(f.share->gifDialog());
    QVERIFY(options != nullptr);
    QCOMPARE(options->saveButton->text(), QString("Save GIF…"));
    const fs::path workGif = f.editor()->document().lastExport().gif;
    fs::remove(workGif);

    f.saveTo(QString());
    QTest::mouseClick(options->saveButton, Qt::LeftButton);
    QCOMPARE(f.offered.size(), 1);
    QVERIFY(f.offered[0].endsWith(".gif"));
    QVERIFY(ProgressOverlay::current(f.editor()) == nullptr);
    QVERIFY(!fs::exists(workGif));

    const QString destination = uitest::homeDir() + "/kept.gif";
    f.saveTo(destination);
    QTest::mouseClick(options->saveButton, Qt::LeftButton);
    ProgressOverlay* hud = ProgressOverlay::current(f.editor());
    QVERIFY(hud != nullptr);
    QCOMPARE(hud->status(), QString("Making GIF"));
    QVERIFY(hud->cancelButton() != nullptr);
    QTest::mouseClick(hud->cancelButton(), Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return Notice::current(f.editor()) != nullptr; }, 20000));
    QCOMPARE(Notice::current(f.editor())->text(), QString("The GIF was cancelled."));
    QVERIFY(!QFileInfo::exists(destination));
    QVERIFY(!fs::exists(workGif));

    QSignalSpy saved(f.share, &ShareController::fileSaved);
    options->control->tap(0);  // 128 wide
    QTest::mouseClick(options->saveButton, Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return !saved.isEmpty(); }, 60000));
    QCOMPARE(saved.first().at(0).toString(), destination);
    QCOMPARE(QImageReader(destination).format(), QByteArray("gif"));
    QCOMPARE(QImageReader(destination).size().width(), 128);
    Alert* result = Alert::current(f.editor());
    QVERIFY(result != nullptr);
    QCOMPARE(result->title(), QString("GIF saved"));
    QCOMPARE(result->message(), destination);
    result->tap(0);
    // Kept past the next export's clean-up of the work folder.
    fyrnel::ShareExporter::removeOutFile();
    QVERIFY(QFileInfo::exists(destination));
  }

  // Without xdg-email the user is told so before anything is rendered.
  void mailWithoutAMailProgramSaysSo() {
    ShareFixture f;
    f.share->handoff.canSendMail = [] { return false; };
    fs::remove(f.editor()->document().lastExport().video);
    f.share->didClickOnImageIndex(share::kEmail, share::kShareMenuTag);
    Alert* alert = Alert::current(f.editor());
    QVERIFY(alert != nullptr);
    QVERIFY2(alert->message().contains("xdg-email"), qPrintable(alert->message()));
    QVERIFY(!fs::exists(f.editor()->document().lastExport().video));
    QVERIFY(!f.share->exportUi().isIgnoringInteraction());
    alert->tap(0);
  }

  void joinVideoWithoutTheAppOpensItsStorePageOnly() {
    ShareFixture f;
    QList<QUrl> opened;
    f.share->handoff.canOpenScheme = [](const QString&) { return false; };
    f.share->handoff.openUrl = [&opened](const QUrl& url) {
      opened << url;
      return true;
    };
    f.share->config.joinVideoStoreURL = "https://example.com/join";
    fs::remove(f.editor()->document().lastExport().video);
    f.share->didClickOnImageIndex(share::kJoinVideo, share::kShareMenuTag);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.com/join")});
    QVERIFY(!f.share->exportUi().isIgnoringInteraction());
    QVERIFY(!fs::exists(f.editor()->document().lastExport().video));
  }

  void openInFailureShowsTheError() {
    ShareFixture f;
    f.share->handoff.openUrl = [](const QUrl&) { return false; };
    QVERIFY(!f.runTarget(share::kMore).isEmpty());
    Alert* alert = Alert::current(f.editor());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("Error"));
    QCOMPARE(alert->message(), QString("Extend application is not available!"));
    alert->tap(0);
  }
};

FYRNEL_UI_TEST_MAIN(ShareTest)
#include "ShareTest.moc"
