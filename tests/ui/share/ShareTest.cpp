// The share menu and its targets, driven through the real editor: the menu's
// entries, saving the project, the movie pipeline and each hand-over, and the
// GIF options.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>

#include <filesystem>

#include "EditorTestSupport.h"
#include "editor/CaptureViewController.h"
#include "export/MoviePipeline.h"
#include "export/VideoLibrary.h"
#include "platform/Paths.h"
#include "project/ProjectManager.h"
#include "share/GifViewController.h"
#include "share/QtExportUi.h"
#include "share/ShareController.h"
#include "share/ShareMenu.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/IconGridSheet.h"
#include "widgets/SegmentedControl.h"
#include "widgets/ValueSlider.h"

namespace fs = std::filesystem;

namespace {

// An editor holding two small faces in the square mode: a short movie.
struct ShareFixture {
  ShareFixture() {
    edtest::resetModes(1, 0);
    window = std::make_unique<edtest::EditorWindow>();
    edtest::giveFaces(editor(), {edtest::bandedFace(Qt::red, Qt::blue, 0.1f, 0.2f),
                                 edtest::bandedFace(Qt::green, Qt::yellow, 0.1f, 0.2f)});
    share = ShareController::of(editor());
  }
  CaptureViewController* editor() const { return window->editor(); }

  // Taps a menu entry and waits until its target has been handed the result.
  QString runTarget(int index) {
    QSignalSpy handed(share, &ShareController::handedOver);
    share->didClickOnImageIndex(index, share::kShareMenuTag);
    if (!uitest::waitFor([&] { return !handed.isEmpty(); }, 120000)) return {};
    // The hand-over happens as the operation ends.
    uitest::waitFor([&] { return !share->exportUi().isIgnoringInteraction(); }, 5000);
    return handed.first().at(1).toString();
  }

  std::unique_ptr<edtest::EditorWindow> window;
  ShareController* share = nullptr;
};

QStringList libraryFiles() {
  QDir dir(QString::fromStdString(fyrnel::videoLibraryDir().string()));
  return dir.entryList(QDir::Files);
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

  void chatEntryFollowsFirstLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("zh-Hans") << "zh-Hans" << "Wechat";
    QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << "Wechat";
    QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << "Facebook";
    QTest::newRow("zh") << "zh" << "Facebook";
    QTest::newRow("en-US") << "en-US" << "Facebook";
  }
  void chatEntryFollowsFirstLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, title);
    ShareFixture f;
    f.share->handoff.preferredLanguages = [language] { return QStringList{language, "en-US"}; };
    f.share->shareact();
    IconGridSheet* sheet = IconGridSheet::current(f.editor());
    QVERIFY(sheet != nullptr);
    const QStringList titles = sheet->itemTitles();
    QCOMPARE(titles.size(), 9);
    QCOMPARE(titles[2], title);
    QCOMPARE(titles.first(), QString("Project"));
    QCOMPARE(titles.last(), QString("Join Video"));
    QVERIFY(sheet->title().startsWith("Save to\n("));
    QVERIFY(sheet->title().endsWith(" storage free)"));
    if (language == "zh-Hans") uitest::saveScreenshot(f.window->window(), "share-menu");
    sheet->cancel();
  }

  // The pipeline's "two faces" alert is shown by the editor, and its "Load
  // now" opens the editor's add-faces sheet, not the share menu.
  void fewerThanTwoFacesAsksToLoad() {
    edtest::resetModes(1, 0);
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
    const fs::path video = f.editor()->outvideo;
    fs::remove(video);
    const size_t before = fyrnel::ProjectManager::sharedManager().listProject().size();
    const QString name = f.runTarget(share::kProject);
    QVERIFY(!name.isEmpty());
    QCOMPARE(fyrnel::ProjectManager::sharedManager().listProject().size(), before + 1);
    QCOMPARE(f.editor()->psaved, 1);
    QVERIFY(!fs::exists(video));  // nothing was rendered
  }

  // The Photos entry runs the pipeline and hands over the new library item.
  void photosHandsOverALibraryItem() {
    ShareFixture f;
    const QStringList before = libraryFiles();
    const QString item = f.runTarget(share::kPhotos);
    QVERIFY(!item.isEmpty());
    const QFileInfo file(item);
    QCOMPARE(file.dir().canonicalPath(), QDir(QString::fromStdString(fyrnel::videoLibraryDir().string())).canonicalPath());
    QVERIFY(!before.contains(file.fileName()));
    QVERIFY(libraryFiles().contains(file.fileName()));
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
    f.runTarget(share::kGif);
    auto* options = qobject_cast<GifViewController*>(f.share->gifDialog());
    QVERIFY(options != nullptr);
    uitest::saveScreenshot(f.window->window(), "gif-options");
    QCOMPARE(options->slider->value(), 200.0);
    QCOMPARE(options->control->selectedIndex(), 1);
    options->slider->setValue(199.6);
    QSignalSpy handed(f.share, &ShareController::handedOver);
    QTest::mouseClick(options->btn1, Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return !handed.isEmpty(); }, 60000));
    QCOMPARE(handed.first().at(0).toInt(), 7);
    args = waitForLines(record);
    QCOMPARE(args.size(), 2);
    QVERIFY(args[1].endsWith("/we.gif"));
    QCOMPARE(QImageReader(args[1]).size().width(), 200);
    QFile::remove(record);

    // E-mail again: the same export, still the movie.
    fs::remove(f.editor()->outvideo);
    f.runTarget(share::kEmail);
    args = waitForLines(record);
    QCOMPARE(args.size(), 2);
    QVERIFY(args[1].endsWith("/video.mp4"));
    QCOMPARE(QFileInfo(args[1]).size(), QFileInfo(movie).size());
    QVERIFY(!fs::exists(f.editor()->outvideo));
  }

  void gifPresetsAndNarrowWidth() {
    ShareFixture f;
    QList<QUrl> opened;
    f.share->handoff.openUrl = [&opened](const QUrl& url) {
      opened << url;
      return true;
    };
    f.runTarget(share::kGif);
    auto* options = qobject_cast<GifViewController*>(f.share->gifDialog());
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

  void instagramWithoutHandlerComplains() {
    ShareFixture f;
    QList<QUrl> opened;
    f.share->handoff.canOpenScheme = [](const QString&) { return false; };
    f.share->handoff.openUrl = [&opened](const QUrl& url) {
      opened << url;
      return true;
    };
    QVERIFY(!f.runTarget(share::kInstagram).isEmpty());
    Alert* alert = Alert::current(f.editor());
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("Cannot open instagram app."));
    QVERIFY(opened.isEmpty());
    alert->tap(0);

    // With a handler, the library item goes to it.
    f.share->handoff.canOpenScheme = [](const QString& scheme) { return scheme == "instagram"; };
    const QString item = f.runTarget(share::kInstagram);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().scheme(), QString("instagram"));
    QCOMPARE(QUrlQuery(opened.first()).queryItemValue("LocalIdentifier", QUrl::FullyDecoded), item);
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
    fs::remove(f.editor()->outvideo);
    f.share->didClickOnImageIndex(share::kJoinVideo, share::kShareMenuTag);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.com/join")});
    QVERIFY(!f.share->exportUi().isIgnoringInteraction());
    QVERIFY(!fs::exists(f.editor()->outvideo));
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
