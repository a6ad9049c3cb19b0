// The application's movie outputs: the export options kept in the
// preferences, the "Save movie…" dialog's types, movies saved with the
// options as ffprobe sees them, and "Make average face".
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "export/MoviePipeline.h"
#include "face/FaceItem.h"
#include "faces/AverageFaceMaker.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "share/ExportOptions.h"
#include "share/ExportOptionsPanel.h"
#include "share/MovieSaveTypes.h"
#include "share/QtExportUi.h"
#include "share/ShareController.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/PopupMenu.h"
#include "widgets/ProgressOverlay.h"

namespace fs = std::filesystem;
using fyrnel::Ease;
using fyrnel::MovieContainer;
using fyrnel::VideoCodec;

// Lets the data tables below hold these enums as column types. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(MovieContainer)
Q_DECLARE_METATYPE(VideoCodec)

namespace {

// The index of the output type of that container and codec, looked up by
// hand so that the table below names kinds, not positions.
int typeOf(MovieContainer container, VideoCodec codec) {
  for (int i = 0; i < static_cast<int>(std::size(fyrnel::kOutputTypes)); ++i) {
    // Both parts must match the table's entry, also where the codec says little: picture frames
    // and GIF are looked up together with H264.
    if (fyrnel::kOutputTypes[i].container == container && fyrnel::kOutputTypes[i].codec == codec) return i;
  }
  // No such pair. The round-trip test checks for this value before it uses the type.
  return -1;
}

// What ffprobe reports about a movie's first video stream and its container.
struct Probe {
  // The empty and zero defaults are also what a failed probe returns, so a missing or broken movie
  // fails the comparisons instead of looking like a result.
  QString container, codec;
  int width = 0, height = 0, frames = 0;
  double fps = 0;
  bool audio = false;
};

Probe probe(const QString& file) {
  QProcess ffprobe;
  // With -count_frames ffprobe decodes the stream and counts what it reads, which fills
  // nb_read_frames; the number does not rest on what the container claims.
  ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", file});
  Probe p;
  // Also covers an ffprobe that cannot be started, as waitForFinished() then returns false.
  if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) return p;
  const QJsonObject doc = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
  p.container = doc["format"].toObject()["format_name"].toString();
  for (const QJsonValue& value : doc["streams"].toArray()) {
    const QJsonObject s = value.toObject();
    if (s["codec_type"].toString() == "audio") p.audio = true;
    // A codec already set means the first video stream has been taken. The audio check stands
    // before this line, so an audio stream is noticed wherever it comes.
    if (s["codec_type"].toString() != "video" || !p.codec.isEmpty()) continue;
    p.codec = s["codec_name"].toString();
    p.width = s["width"].toInt();
    p.height = s["height"].toInt();
    // ffprobe writes this count as a JSON string; toInt() on the value itself would give 0, so it
    // goes through toString() first.
    p.frames = s["nb_read_frames"].toString().toInt();
    // The rate comes as a fraction: "30/1" gives 30 and "30000/1001" about 29.97. A zero below the
    // line leaves fps at 0 instead of dividing by it.
    const QStringList rate = s["r_frame_rate"].toString().split('/');
    if (rate.size() == 2 && rate[1].toDouble() > 0) p.fps = rate[0].toDouble() / rate[1].toDouble();
  }
  return p;
}

// The editor, its share side answering the file dialog with a path, and the
// user's preferences (the editor's own) holding the options under test.
struct OutputsFixture {
  // The modes and the default options are set before the window is built, so the editor starts
  // from them. A test that wants other options has to save them after making the fixture, or they
  // are overwritten here.
  explicit OutputsFixture(fyrnel::ScreenMode screenMode = fyrnel::ScreenMode::Square) {
    edtest::resetModes(fyrnel::FaceMode::Face, screenMode);
    ExportOptions{}.save(uitest::preferences());
    window = std::make_unique<edtest::EditorWindow>();
    share = editor()->shareController();
    // Replaced so that a finished export does not open a file manager on the machine running the
    // tests.
    share->handoff.showInFolder = [](const QString&) { return true; };
  }
  // The preferences are shared by all tests, so a test's options are put back to the defaults even
  // when it leaves early through a failed check.
  ~OutputsFixture() { ExportOptions{}.save(uitest::preferences()); }
  EditorScreen* editor() const { return window->editor(); }

  void giveTwoFaces() {
    edtest::giveFaces(editor(), {edtest::bandedFace(Qt::red, Qt::blue, 0.2f, 0.4f),
                                 edtest::bandedFace(Qt::green, Qt::yellow, 0.2f, 0.4f)});
  }

  // "Save movie…" answered with `path` (the dialog's type left as offered);
  // the path saved, or empty when nothing was.
  QString saveMovieAs(const QString& path) {
    share->handoff.askSaveFile = [path](QWidget*, const QString&, const QString&, const QString&, QString*) {
      return path;
    };
    // The spy must exist before the export starts, or a quick fileSaved could be missed.
    QSignalSpy saved(share, &ShareController::fileSaved);
    share->saveMovie();
    // Waits up to four minutes for either ending. Looking for an alert as well means a refused
    // name returns at once instead of running out the time. The alert is left open, so the caller
    // can read and close it.
    if (!uitest::waitFor([&] { return !saved.isEmpty() || Alert::current(editor()) != nullptr; }, 240000)) return {};
    return saved.isEmpty() ? QString() : saved.first().at(0).toString();
  }

  std::unique_ptr<edtest::EditorWindow> window;
  // Not owned: it belongs to the editor side and is valid as long as `window` is.
  ShareController* share = nullptr;
};

}  // namespace

// Three groups of tests: the options on their own, against preferences in memory or in a file; the
// choice of a format from a name and a dialog type, without an editor; and whole exports or
// average faces through an OutputsFixture, with ffprobe or the files on disk as the judge.
class MovieOutputsTest : public QObject {
  Q_OBJECT
 private slots:
  // The later tests render through the editor's player, so a failure here stops the whole class
  // before them.
  void initTestCase() { QVERIFY(edtest::startGL()); }

  // Whatever is chosen comes back from the preferences, also from the file.
  void optionsRoundTripThroughPreferences_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("shortSide");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("quality");  // -1: the codec's usual one
    QTest::addColumn<bool>("smooth");
    QTest::newRow("HEVC MP4, 2160p, 60, crf 28, smooth") << typeOf(MovieContainer::Mp4, VideoCodec::Hevc) << 2160
                                                         << 60 << 28 << true;
    // Quality 0 is a real choice and the best one, so this row shows that it is not mistaken for
    // "not set".
    QTest::newRow("WebM, 480p, 24, best quality") << typeOf(MovieContainer::WebM, VideoCodec::Vp9) << 480 << 24 << 0
                                                  << false;
    QTest::newRow("MKV, usual size, 25") << typeOf(MovieContainer::Matroska, VideoCodec::H264) << 0 << 25 << -1
                                         << true;
    QTest::newRow("MOV, 1440p, 50, worst quality") << typeOf(MovieContainer::Mov, VideoCodec::H264) << 1440 << 50
                                                   << 51 << false;
    QTest::newRow("PNG frames, 720p") << typeOf(MovieContainer::Pictures, VideoCodec::H264) << 720 << 30 << -1
                                      << false;
    QTest::newRow("GIF, 1080p, smooth") << typeOf(MovieContainer::Gif, VideoCodec::H264) << 1080 << 30 << -1 << true;
  }
  void optionsRoundTripThroughPreferences() {
    QFETCH(int, type);
    QFETCH(int, shortSide);
    QFETCH(int, fps);
    QFETCH(int, quality);
    QFETCH(bool, smooth);
    // Catches a row whose container and codec are not in the table, for which typeOf() gave -1.
    QVERIFY(type >= 0);
    ExportOptions chosen;
    chosen.type = type;
    chosen.shortSide = shortSide;
    chosen.fps = fps;
    // -1 leaves the optional empty, which stands for the codec's usual quality; 0 and up are
    // stored as given.
    if (quality >= 0) chosen.quality = quality;
    chosen.ease = smooth ? Ease::Smooth : Ease::Linear;

    auto memory = fyrnel::Preferences::inMemory();
    chosen.save(*memory);
    QVERIFY(ExportOptions::load(*memory) == chosen);

    const fs::path file = fs::path(uitest::homeDir().toStdString()) / "options-roundtrip.json";
    // A file left by the row before could otherwise supply the values that this row is meant to
    // write.
    fs::remove(file);
    {
      // The block ends the life of the writing object, so the load after it can get the values
      // from nowhere but the file.
      auto prefs = fyrnel::Preferences::fromFile(file);
      chosen.save(*prefs);
      // Writes to disk now and reports whether that worked, so a failed write is not taken for a
      // failed load.
      QVERIFY(prefs->synchronize());
    }
    QVERIFY(ExportOptions::load(*fyrnel::Preferences::fromFile(file)) == chosen);
    // Back to the defaults: nothing of the choice stays behind.
    auto prefs = fyrnel::Preferences::fromFile(file);
    ExportOptions{}.save(*prefs);
    // Loaded from the same object after saving the defaults, so a key left over from the earlier
    // choice would make the two differ.
    QVERIFY(ExportOptions::load(*prefs) == ExportOptions{});
  }

  // A preferences file from before the options (or with values that are not
  // offered) gives today's movie: H.264 MP4, the mode's usual size, 30 fps,
  // the codec's usual quality, linear.
  void olderPreferencesGiveTodaysOutput_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("before the options") << QByteArray(R"({"screenMode": 1, "faceMode": 0, "keepTime": 1.5})");
    // Every value is well formed but not among those offered, such as 29 for the rate or 1000 for
    // the short side; each has to fall back by itself.
    QTest::newRow("values not offered")
        << QByteArray(R"({"exportContainer": "avi", "exportCodec": "av1", "exportShortSide": 1000,)"
                      R"( "exportFrameRate": 29, "exportQuality": 99, "exportEase": "bouncy"})");
    // Each value is valid alone, but the pair is not. The result is expected to be MP4 with H.264,
    // not WebM with another codec.
    QTest::newRow("a codec the container does not take")
        << QByteArray(R"({"exportContainer": "webm", "exportCodec": "h264"})");
  }
  void olderPreferencesGiveTodaysOutput() {
    QFETCH(QByteArray, json);
    const QString file = uitest::homeDir() + "/older-preferences.json";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(json);
    // Closed before loading, since the text may still sit in the QFile's buffer until then.
    out.close();
    const ExportOptions options = ExportOptions::load(*fyrnel::Preferences::fromFile(file.toStdString()));
    for (fyrnel::ScreenMode mode :
         {fyrnel::ScreenMode::Square, fyrnel::ScreenMode::Landscape, fyrnel::ScreenMode::Portrait}) {
      const fyrnel::MovieFormat format = options.movieFormat(mode);
      QCOMPARE(format.container, MovieContainer::Mp4);
      QCOMPARE(format.codec, VideoCodec::H264);
      QCOMPARE(format.size.width, 0);  // the player's usual size
      QCOMPARE(format.fps, 30);
      // No number at all, rather than the usual number written out, so the codec's own default
      // applies.
      QVERIFY(!format.quality.has_value());
      QCOMPARE(format.ease, Ease::Linear);
      // Wrapped in std::string so that the texts are compared, whatever string type the preset
      // has.
      QCOMPARE(std::string(format.preset), std::string("veryfast"));
    }
  }

  // The dialog's types are the movie formats' output types, each filter
  // naming its endings; the chosen name and type decide the format.
  void dialogTypesGiveFormats_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<MovieContainer>("container");
    QTest::addColumn<VideoCodec>("codec");
    QTest::addColumn<QString>("path");    // relative to the folder; for frames their folder
    QTest::addColumn<QString>("frames");  // the frames' pattern
    const int h264 = typeOf(MovieContainer::Mp4, VideoCodec::H264);
    const int hevc = typeOf(MovieContainer::Mp4, VideoCodec::Hevc);
    const int webm = typeOf(MovieContainer::WebM, VideoCodec::Vp9);
    const int mkv = typeOf(MovieContainer::Matroska, VideoCodec::H264);
    const int frames = typeOf(MovieContainer::Pictures, VideoCodec::H264);
    const int gif = typeOf(MovieContainer::Gif, VideoCodec::H264);
    QTest::newRow("mp4 as H.264") << "a.mp4" << h264 << true << MovieContainer::Mp4 << VideoCodec::H264 << "a.mp4"
                                  << "";
    QTest::newRow("mp4 as HEVC") << "a.mp4" << hevc << true << MovieContainer::Mp4 << VideoCodec::Hevc << "a.mp4"
                                 << "";
    QTest::newRow("m4v as HEVC") << "a.M4V" << hevc << true << MovieContainer::Mp4 << VideoCodec::Hevc << "a.M4V"
                                 << "";
    // The added ending comes from the selected type: HEVC in MP4 turns "clip" into "clip.mp4".
    QTest::newRow("no ending takes the type's") << "clip" << hevc << true << MovieContainer::Mp4 << VideoCodec::Hevc
                                                << "clip.mp4" << "";
    QTest::newRow("the name wins over the type") << "a.webm" << h264 << true << MovieContainer::WebM
                                                 << VideoCodec::Vp9 << "a.webm" << "";
    QTest::newRow("mkv") << "a.MKV" << mkv << true << MovieContainer::Matroska << VideoCodec::H264 << "a.MKV" << "";
    // WebM with VP9 is selected, but ".mov" decides both the container and the codec, so nothing
    // of the selected type is left.
    QTest::newRow("mov chosen under another type") << "a.mov" << webm << true << MovieContainer::Mov
                                                   << VideoCodec::H264 << "a.mov" << "";
    QTest::newRow("gif") << "a.gif" << gif << true << MovieContainer::Gif << VideoCodec::H264 << "a.gif" << "";
    // Only the last ending is cut off, so the dot in "14.23" stays in the folder's name. The
    // pattern numbers the pictures with five digits, as in 00001.png.
    QTest::newRow("png frames into a new folder") << "Morph 14.23.png" << frames << true << MovieContainer::Pictures
                                                  << VideoCodec::H264 << "Morph 14.23" << "%05d.png";
    // A name that already has a frame field is itself the pattern. The frames then go straight
    // into the chosen folder, written "." here, and no new one is named.
    QTest::newRow("png with a frame field") << "f%03d.png" << h264 << true << MovieContainer::Pictures
                                            << VideoCodec::H264 << "." << "f%03d.png";
    // In the refused rows the container is not a result. It tells the test which message to
    // expect: anything but Pictures means the one listing the endings.
    QTest::newRow("unknown ending") << "a.avi" << h264 << false << MovieContainer::Mp4 << VideoCodec::H264 << ""
                                    << "";
    // The name leads to the folder "full", which the test fills with one file before it asks.
    QTest::newRow("frames folder holding files") << "full.png" << frames << false << MovieContainer::Pictures
                                                 << VideoCodec::H264 << "" << "";
  }
  void dialogTypesGiveFormats() {
    QFETCH(QString, name);
    QFETCH(int, selected);
    QFETCH(bool, accepted);
    QFETCH(MovieContainer, container);
    QFETCH(VideoCodec, codec);
    QFETCH(QString, path);
    QFETCH(QString, frames);
    const QStringList filters = movieSaveFilters();
    QCOMPARE(filters.size(), static_cast<qsizetype>(std::size(fyrnel::kOutputTypes)));
    // A filter's text must lead back to its own index, as the dialog reports the selected type as
    // text.
    QCOMPARE(movieSaveTypeForFilter(filters.value(selected)), selected);
    const QDir folder(uitest::homeDir() + "/dialog-types");
    // Creates the parent folder on the way, so both exist even on the first run.
    QVERIFY(folder.mkpath("full"));
    // This one file makes the folder non-empty, and it doubles as proof that a refusal deletes
    // nothing.
    QFile keep(folder.filePath("full/00001.png"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();

    QString error;
    const auto choice = movieSaveChoice(folder.filePath(name), selected, &error);
    QCOMPARE(choice.has_value(), accepted);
    if (!accepted) {
      QVERIFY2(error.contains(name), qPrintable(error));
      // A folder in use is refused for its contents and not for its ending, so the list of endings
      // is not expected in that message.
      if (container != MovieContainer::Pictures) {
        for (const char* ending : {".mp4", ".webm", ".mkv", ".mov", ".png", ".gif"}) {
          QVERIFY2(error.contains(ending), qPrintable(error));
        }
      }
      QVERIFY(QFileInfo::exists(folder.filePath("full/00001.png")));  // what was there stays
      return;
    }
    QCOMPARE(fyrnel::kOutputTypes[choice->type].container, container);
    QCOMPARE(fyrnel::kOutputTypes[choice->type].codec, codec);
    // cleanPath() removes the "/." that the row with a frame field adds, so it compares equal to
    // the folder itself.
    QCOMPARE(QDir::cleanPath(choice->path), QDir::cleanPath(folder.filePath(path)));
    QCOMPARE(choice->frames, frames);
  }

  // Non-default options reach the saved movie: ffprobe reports the
  // container, codec, size and rate chosen, and as many frames as the
  // morph's seconds at that rate.
  void exportWithOptionsGivesWhatWasChosen_data() {
    QTest::addColumn<fyrnel::ScreenMode>("screenMode");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("shortSide");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // A short side of 0 asks for the mode's usual size, 1280 × 1280 for a square. The long
    // container text is ffprobe's one name for the whole family, so it is the same for MP4 and
    // MOV.
    QTest::newRow("defaults: today's H.264 MP4, square")
        << fyrnel::ScreenMode::Square << typeOf(MovieContainer::Mp4, VideoCodec::H264) << 0 << 30 << "today.mp4"
        << "mov,mp4,m4a,3gp,3g2,mj2"
        << "h264" << 1280 << 1280;
    // 480 × 16 / 9 is 853.3, and the movie is expected with the even height 854. ffprobe gives
    // WebM and Matroska the same container name, so the codec is what sets this row apart from the
    // MKV one.
    QTest::newRow("WebM 480p at 24, portrait")
        << fyrnel::ScreenMode::Portrait << typeOf(MovieContainer::WebM, VideoCodec::Vp9) << 480 << 24 << "web.webm"
        << "matroska,webm"
        << "vp9" << 480 << 854;
    QTest::newRow("HEVC MP4 720p at 60, landscape")
        << fyrnel::ScreenMode::Landscape << typeOf(MovieContainer::Mp4, VideoCodec::Hevc) << 720 << 60 << "hevc.mp4"
        << "mov,mp4,m4a,3gp,3g2,mj2"
        << "hevc" << 1280 << 720;
    QTest::newRow("MKV at 25, square usual size")
        << fyrnel::ScreenMode::Square << typeOf(MovieContainer::Matroska, VideoCodec::H264) << 0 << 25 << "film.mkv"
        << "matroska,webm"
        << "h264" << 1280 << 1280;
    QTest::newRow("GIF 480p") << fyrnel::ScreenMode::Square << typeOf(MovieContainer::Gif, VideoCodec::H264) << 480
                              << 30 << "loop.gif"
                              << "gif"
                              << "gif" << 480 << 480;
  }
  void exportWithOptionsGivesWhatWasChosen() {
    QFETCH(fyrnel::ScreenMode, screenMode);
    QFETCH(int, type);
    QFETCH(int, shortSide);
    QFETCH(int, fps);
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QString, codec);
    QFETCH(int, width);
    QFETCH(int, height);
    OutputsFixture f(screenMode);
    f.giveTwoFaces();
    ExportOptions options;
    options.type = type;
    options.shortSide = shortSide;
    options.fps = fps;
    // Saved after the fixture was made, because its constructor writes the defaults; the export
    // then picks these up from the preferences.
    options.save(uitest::preferences());
    const QString folder = uitest::homeDir() + "/outputs";
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/" + name;
    // Removes the movie of an earlier run, so that what is probed was written by this one.
    QFile::remove(target);

    QCOMPARE(f.saveMovieAs(target), target);
    const Probe p = probe(target);
    QCOMPARE(p.container, container);
    QCOMPARE(p.codec, codec);
    QCOMPARE(p.width, width);
    QCOMPARE(p.height, height);
    // Leaves before the rate, the frame count and the player's size are checked, so for the GIF
    // the container, codec and dimensions are what is tested.
    if (codec == "gif") return;  // the GIF keeps its own rate
    QCOMPARE(p.fps, static_cast<double>(fps));
    const double seconds = f.editor()->morphView()->player().duration();
    // One frame either way is allowed for rounding at the end: a morph of 6 s at 24 frames a
    // second should give 144, and 143 to 145 pass.
    QVERIFY2(std::abs(p.frames - seconds * fps) <= 1.0,
             qPrintable(QString("%1 frames for %2 s at %3").arg(p.frames).arg(seconds).arg(fps)));
    // The player shows the morph at its usual size again.
    const fyrnel::FrameSize usual = fyrnel::defaultFrameSize(screenMode);
    QCOMPARE(f.editor()->morphView()->player().outputWidth(), usual.width);
    QCOMPARE(f.editor()->morphView()->player().outputHeight(), usual.height);
  }

  // PNG frames go into a new folder named like the file, numbered from 1, at
  // the chosen size; the file dialog's type for them is remembered.
  void pngFramesGoIntoANewFolder() {
    OutputsFixture f(fyrnel::ScreenMode::Square);
    f.giveTwoFaces();
    ExportOptions options;
    // The type is left at its default here; that frames are written comes from the dialog's answer
    // below.
    options.shortSide = 480;
    options.save(uitest::preferences());
    const QString folder = uitest::homeDir() + "/frames-out";
    // The folder "shots" has to be new, since one that already holds files would be refused.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // Stands in for the dialog. The filters arrive joined by ";;" in the order of the output
    // types, so a type's index also picks its filter.
    f.share->handoff.askSaveFile = [folder](QWidget*, const QString&, const QString&, const QString& filter,
                                            QString* selected) {
      // The user picks the PNG frames type.
      const QStringList filters = filter.split(";;");
      *selected = filters.value(typeOf(MovieContainer::Pictures, VideoCodec::H264));
      // Without an ending, the selected type decides what is written, and the name becomes the
      // folder.
      return folder + "/shots";
    };
    QSignalSpy saved(f.share, &ShareController::fileSaved);
    f.share->saveMovie();
    QVERIFY(uitest::waitFor([&] { return !saved.isEmpty(); }, 120000));
    QCOMPARE(saved.first().at(0).toString(), folder + "/shots");
    const QStringList files = QDir(folder + "/shots").entryList(QDir::Files, QDir::Name);
    const double seconds = f.editor()->morphView()->player().duration();
    // 30 is the default rate, as the options above do not set one. The tolerance is again one
    // frame.
    QVERIFY2(std::abs(files.size() - seconds * 30) <= 1.0, qPrintable(files.join(' ')));
    QCOMPARE(files.first(), QString("00001.png"));
    // The last frame is measured, so a size that went back to normal before the end would be
    // noticed.
    QCOMPARE(QImageReader(folder + "/shots/" + files.last()).size(), QSize(480, 480));
    QCOMPARE(ExportOptions::load(uitest::preferences()).outputType().container, MovieContainer::Pictures);
    // Nothing but the folder was written beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"shots"});
  }

  // Cancel while PNG frames render: no folder is made where the user chose,
  // and the frames rendered so far are gone from the work folder.
  void cancelledFramesLeaveNothing() {
    OutputsFixture f(fyrnel::ScreenMode::Square);
    f.giveTwoFaces();
    // Long times make a long render, so the export is still busy when the button is clicked.
    f.editor()->document().setAllKeepTimes(3.0f);
    f.editor()->document().setAllTransformTimes(4.0f);
    const QString target = uitest::homeDir() + "/cancelled-frames.png";
    const QString folder = uitest::homeDir() + "/cancelled-frames";
    f.share->handoff.askSaveFile = [target](QWidget*, const QString&, const QString&, const QString&, QString*) {
      return target;
    };
    QSignalSpy saved(f.share, &ShareController::fileSaved);
    f.share->saveMovie();
    // Taken right after saveMovie() without waiting: the progress display must be up by the time
    // that call returns.
    ProgressOverlay* hud = f.share->exportUi().progress();
    QVERIFY(hud != nullptr && hud->cancelButton() != nullptr);
    // Cancelling before the first frames would prove little; a fraction above 0.02 means there is
    // something to clean up.
    QVERIFY(uitest::waitFor([&] { return hud->fraction() > 0.02; }, 60000));
    QTest::mouseClick(hud->cancelButton(), Qt::LeftButton);
    // The end of the blocked state is the sign that the cancelled export has finished, so the
    // files are looked at after it and not before.
    QVERIFY(uitest::waitFor([&] { return !f.share->exportUi().isIgnoringInteraction(); }, 10000));
    QVERIFY(saved.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!fs::exists(fyrnel::paths::tempDir() / "frames"));
    // Cancelling is the user's own choice and must not be reported as an error.
    QVERIFY(Alert::current(f.editor()) == nullptr);
  }

  // A name that names no kind of output is refused before anything is
  // rendered, naming the endings that work.
  void unknownEndingIsRefused() {
    OutputsFixture f(fyrnel::ScreenMode::Square);
    f.giveTwoFaces();
    const QString target = uitest::homeDir() + "/movie.avi";
    // An empty result with an alert open is how saveMovieAs() reports a refusal.
    QCOMPARE(f.saveMovieAs(target), QString());
    Alert* alert = Alert::current(f.editor());
    QVERIFY(alert != nullptr);
    QVERIFY2(alert->message().contains("movie.avi") && alert->message().contains(".webm"),
             qPrintable(alert->message()));
    QVERIFY(!QFileInfo::exists(target));
    // A refusal must leave the editor usable, as no export is running that would unblock it later.
    QVERIFY(!f.share->exportUi().isIgnoringInteraction());
    alert->tap(0);
  }

  // The panel from the editor's menu: each change is kept in the
  // preferences; the quality follows the codec's range and is not offered
  // where it means nothing.
  void panelKeepsItsChoices() {
    OutputsFixture f(fyrnel::ScreenMode::Portrait);
    f.giveTwoFaces();
    f.editor()->facemode();
    PopupMenu* menu = PopupMenu::current(f.editor());
    QVERIFY(menu != nullptr);
    // Found by its title, so other entries can be added to the menu without breaking the test.
    menu->tap(static_cast<int>(menu->itemTitles().indexOf("Movie options…")));
    BottomPanel* shown = BottomPanel::current(f.editor());
    QVERIFY(shown != nullptr);
    auto* panel = qobject_cast<ExportOptionsPanel*>(shown->content());
    QVERIFY(panel != nullptr);
    // 18 is shown although no quality was chosen: the box displays the usual value of H.264, the
    // default type's codec.
    QCOMPARE(panel->qualityBox()->value(), 18);
    QCOMPARE(panel->sizeBox()->itemText(2), QString("720p (720 × 1280)"));

    // The format box lists the types in the table's order, so typeOf() serves as its index.
    panel->formatBox()->setCurrentIndex(typeOf(MovieContainer::WebM, VideoCodec::Vp9));
    QCOMPARE(panel->qualityBox()->maximum(), 63);
    // The 18 shown for H.264 is not carried over; VP9 starts from its own usual value on its own
    // scale, which goes up to 63.
    QCOMPARE(panel->qualityBox()->value(), 31);
    panel->qualityBox()->setValue(40);
    // Looked up by the value stored with the entry, so the test does not depend on the order of
    // the sizes.
    panel->sizeBox()->setCurrentIndex(panel->sizeBox()->findData(1080));
    panel->rateBox()->setCurrentIndex(panel->rateBox()->findData(50));
    panel->easeBox()->setCurrentIndex(1);
    uitest::saveScreenshot(f.window->window(), "export-options");
    // Loaded while the panel is still open and "Done" has not been clicked, so each change must
    // have been written when it was made.
    ExportOptions kept = ExportOptions::load(uitest::preferences());
    QCOMPARE(kept.outputType().container, MovieContainer::WebM);
    QCOMPARE(kept.quality, std::optional<int>(40));
    QCOMPARE(kept.shortSide, 1080);
    QCOMPARE(kept.fps, 50);
    QCOMPARE(kept.ease, Ease::Smooth);
    // In portrait the short side is the width: 1080 gives a height of 1080 × 16 / 9 = 1920.
    QCOMPARE(fyrnel::frameSizeForShortSide(fyrnel::ScreenMode::Portrait, kept.shortSide),
             (fyrnel::FrameSize{1080, 1920}));

    // Another codec starts from its usual quality; a GIF has none to give.
    panel->formatBox()->setCurrentIndex(typeOf(MovieContainer::Mp4, VideoCodec::Hevc));
    QCOMPARE(panel->qualityBox()->value(), 22);
    // The 40 chosen for VP9 is dropped with the codec. The box shows 22, yet nothing is stored, so
    // the preferences still say "usual quality".
    QVERIFY(!ExportOptions::load(uitest::preferences()).quality.has_value());
    panel->formatBox()->setCurrentIndex(typeOf(MovieContainer::Gif, VideoCodec::H264));
    QVERIFY(!panel->qualityBox()->isEnabled());
    QTest::mouseClick(panel->doneButton(), Qt::LeftButton);
    QVERIFY(uitest::waitFor([&] { return BottomPanel::current(f.editor()) == nullptr; }));
  }

  // "Make average face": one face more, stored like a detected face, with
  // its landmarks where the faces' eyes are on average, undoable; the movie
  // still exports with it.
  void averageFaceIsAFaceLikeAnyOther() {
    OutputsFixture f(fyrnel::ScreenMode::Square);
    const std::vector<fyrnel::FaceRef> faces = edtest::galleryFaces(2);
    QCOMPARE(static_cast<int>(faces.size()), 2);
    edtest::giveFaces(f.editor(), faces);
    ProjectDocument& doc = f.editor()->document();
    // Giving the editor its faces may itself have added undo steps, so the count is compared with
    // this one and not with zero.
    const int undoBefore = doc.undoStack().count();

    f.editor()->facemode();
    PopupMenu* menu = PopupMenu::current(f.editor());
    QVERIFY(menu != nullptr);
    // Set up before the tap that starts the work, so the signal cannot be missed.
    QSignalSpy added(f.editor()->averageFaceMaker(), &AverageFaceMaker::faceAdded);
    menu->tap(static_cast<int>(menu->itemTitles().indexOf("Make average face")));
    QVERIFY(f.editor()->averageFaceMaker()->progress() != nullptr);
    QVERIFY(uitest::waitFor([&] { return !added.isEmpty(); }, 60000));
    QCOMPARE(doc.faceCount(), 3);
    const fyrnel::FaceRef average = doc.faces().back();
    QVERIFY(average != faces[0] && average != faces[1]);
    QCOMPARE(doc.selected(), average);
    // Stored in the face gallery as detected faces are.
    QVERIFY(average->galleryName.has_value());
    // The list for 0 is the face gallery, where the new face has to be found under its own gallery
    // name.
    const auto gallery = fyrnel::FaceItem::enumFaces(0);
    QVERIFY(std::find(gallery.begin(), gallery.end(), *average->galleryName) != gallery.end());
    // The same mesh as the others, so it morphs with them.
    QCOMPARE(average->cropMesh.stnum, faces[0]->cropMesh.stnum);
    QVERIFY(average->cropImage);
    // Its eye centres, as a share of its picture, lie where the faces' eye
    // centres lie on average as a share of their crops.
    const int w = average->sourcePicture.width(), h = average->sourcePicture.height();
    // 66 and 67 are the indices of the two eye centres in the landmark arrays.
    for (int k : {66, 67}) {
      double x = 0, y = 0;
      for (const fyrnel::FaceRef& face : faces) {
        // Turns each eye into a share of its crop and adds up the mean: a point at 300 in a crop
        // that starts at 100 and is 400 wide gives 0.5, and with two faces it adds 0.25. Shares
        // are used because the crops and the average picture can differ in size.
        x += (face->sourcePoints.x[k] - face->xoff) / face->width / faces.size();
        y += (face->sourcePoints.y[k] - face->yoff) / face->height / faces.size();
      }
      // 0.02 is a share of the picture, so on one 500 pixels wide an eye may be off by just under
      // 10.
      QVERIFY2(std::abs(average->sourcePoints.x[k] / w - x) < 0.02 && std::abs(average->sourcePoints.y[k] / h - y) < 0.02,
               qPrintable(QString("eye %1 at %2,%3 of %4x%5; expected %6,%7")
                              .arg(k).arg(average->sourcePoints.x[k]).arg(average->sourcePoints.y[k]).arg(w).arg(h).arg(x).arg(y)));
    }
    uitest::saveScreenshot(f.window->window(), "average-face");

    // Undone and redone as a face addition.
    QCOMPARE(doc.undoStack().count(), undoBefore + 1);
    doc.undoStack().undo();
    QCOMPARE(doc.faceCount(), 2);
    doc.undoStack().redo();
    QCOMPARE(doc.faceCount(), 3);

    const QString target = uitest::homeDir() + "/with-average.mp4";
    QFile::remove(target);
    // Done after the redo, so the movie is made with all three faces and shows that a face brought
    // back that way still renders.
    QCOMPARE(f.saveMovieAs(target), target);
    const Probe p = probe(target);
    QCOMPARE(p.codec, QString("h264"));
    QVERIFY(p.frames > 0);
  }

  // Cancel stops it: no face is added and nothing stays in the gallery.
  void averageFaceCancelled() {
    OutputsFixture f(fyrnel::ScreenMode::Square);
    edtest::giveFaces(f.editor(), edtest::galleryFaces(2));
    // Read after the two faces were given to the editor, so that anything this step changes in the
    // gallery is already in the list.
    const auto before = fyrnel::FaceItem::enumFaces(0);
    AverageFaceMaker* maker = f.editor()->averageFaceMaker();
    QSignalSpy stopped(maker, &AverageFaceMaker::stopped);
    f.editor()->makeAverageFace();
    QVERIFY(maker->progress() != nullptr);
    // Clicked straight after the start, without waiting for progress, so the maker has to cope
    // with a cancel that comes very early.
    maker->progress()->cancelButton()->click();
    // The work need not end with the click; the face count and the gallery are checked once the
    // maker says it has stopped.
    QVERIFY(uitest::waitFor([&] { return !stopped.isEmpty(); }, 60000));
    // The signal's argument is true for a stop that the user asked for.
    QCOMPARE(stopped.first().at(0).toBool(), true);
    QCOMPARE(f.editor()->document().faceCount(), 2);
    QCOMPARE(fyrnel::FaceItem::enumFaces(0), before);
    // Waited for separately, because the progress display may still be closing when the signal
    // comes.
    QVERIFY(uitest::waitFor([&] { return ProgressOverlay::current(f.editor()) == nullptr; }));
  }
};

// As the class with Q_OBJECT is defined in a .cpp, its moc output has to be included at the end.
FYRNEL_UI_TEST_MAIN(MovieOutputsTest)
#include "MovieOutputsTest.moc"
