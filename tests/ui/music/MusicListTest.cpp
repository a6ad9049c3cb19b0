// The music list, the voice recorder and the multiple-audio screen, driven
// through their real widgets on the offscreen platform.
#include <QAudioDevice>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "MusicTestSupport.h"
#include "audio/MusicLists.h"
#include "music/VoiceRecorderScreen.h"
#include "music/MusicPreviewPlayer.h"
#include "music/MediaDevices.h"
#include "music/AudioJoinScreen.h"
#include "music/MusicCell.h"
#include "music/MusicListScreen.h"
#include "music/MusicScreens.h"
#include "music/MusicTableView.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/NavigationBar.h"

namespace fs = std::filesystem;
using namespace musictest;

namespace {

// Only type and url are filled in. The type picks the tab the list opens on (type 3 opens tab 3),
// and a url that matches no row leaves that choice intact.
fyrnel::MusicSetting musicOf(int type, const std::string& url) {
  fyrnel::MusicSource item;
  item.type = type;
  item.url = url;
  return fyrnel::MusicSetting::defaultsFor(item);
}

// Urls are compared as whole strings: a built-in track is found by its bare file name, a song or
// video by its full path. Gives -1 when no row matches, so callers check the result before they
// index with it.
int rowOf(const MusicListScreen* list, const std::string& url) {
  for (std::size_t i = 0; i < list->ar().size(); ++i) {
    if (list->ar()[i].url == url) return static_cast<int>(i);
  }
  return -1;
}

// Removing a folder that does not exist is no error for remove_all, so this also works before
// anything has been created.
void clearUserFolders() {
  for (const char* sub : {"record", "create"}) fs::remove_all(fyrnel::paths::documentsDir() / sub);
  fs::remove_all(fyrnel::songsFolder());
  fs::remove_all(fyrnel::videosFolder());
}

}  // namespace

// Each private slot below is one test, run by Qt Test between init() and cleanup(). Tests that
// need screens build a Stage and a Recorder of their own; the Recorder closes a list once it
// reports, which is why they can then expect the root screen on top. Media files are made on the
// spot, so names, lengths and row counts are known exactly.
class MusicListTest : public QObject {
  Q_OBJECT

 private slots:
  // The tests compare exact row counts, and some need an empty tab, so nothing may remain from the
  // test before.
  void init() { clearUserFolders(); }
  // Runs after the test's own Stage is gone and clears deletions that are still queued, so they do
  // not run inside the next test.
  void cleanup() { flushDeletes(); }

  void builtInTracksShowTheirNamesLengthsAndTheChosenOne() {
    Stage stage;
    Recorder rec;
    MusicListScreen* list = rec.listenTo(music::openMusicList(stage.root, musicOf(0, "A06_Morning Snowflake.mp4")));
    QCOMPARE(stage.top(), list);
    QCOMPARE(list->nsel(), 0);
    QCOMPARE(list->toolbar()->itemnum(), 5);
    QCOMPARE(list->toolbar()->curItem(), 0);
    QVERIFY(list->titleView() == nullptr);
    const int row = rowOf(list, "A06_Morning Snowflake.mp4");
    QVERIFY(row >= 0);
    QCOMPARE(QString::fromStdString(list->ar()[row].name), QString("Morning Snowflake"));
    // The chosen track is scrolled into view, named, measured and checked.
    MusicCell* cell = list->tableView()->cellForRow(row);
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->nameText(), QString("Morning Snowflake"));
    // The expected length is read from the media file itself, so the test holds no fixed duration
    // for the track.
    auto asset = fyrnel::media::FileAsset::open(*list->ar()[row].fullurl());
    QVERIFY(asset != nullptr);
    QCOMPARE(cell->lengthText(), MusicCell::lengthLabel(static_cast<float>(asset->duration())));
    QCOMPARE(list->ar()[row].dur, static_cast<float>(asset->duration()));
    QVERIFY(cell->isSel());
    // Rows without a cell at the moment give null and are skipped; only rows that have one can be
    // tested for a stray check mark.
    for (int r = 0; r < static_cast<int>(list->ar().size()); ++r) {
      if (r != row && list->tableView()->cellForRow(r) != nullptr) QVERIFY(!list->tableView()->cellForRow(r)->isSel());
    }
    uitest::saveScreenshot(stage.window, "music_list");
    // The cancel signal reaches the Recorder, which notes it and dismisses the list, so the root
    // screen is on top again.
    list->oncancel();
    QCOMPARE(rec.reports.size(), 1);
    QCOMPARE(rec.reports[0].kind, Report::Cancel);
    QCOMPARE(stage.top(), stage.root);
  }

  void lengthsAndBadges() {
    struct Case {
      float seconds;
      const char* text;
    };
    // Fractions are cut, not rounded: 59.9 stays 00:59, and 61.5 is one minute and one second.
    // 3661 s, an hour more than 61 s, gives the same 01:01, and a negative length reads as zero.
    for (const Case& c : {Case{0, "00:00"}, Case{59.9f, "00:59"}, Case{61.5f, "01:01"}, Case{3599, "59:59"},
                          Case{3661, "01:01"}, Case{-1, "00:00"}}) {
      QCOMPARE(MusicCell::lengthLabel(c.seconds), QString(c.text));
    }
    MusicCell cell;
    cell.resize(430, MusicCell::kRowHeight);
    // The leading values are the type, the length in seconds and the credit. With the length
    // already given as 42, the label reads 00:42 although no x.mp3 is ever made.
    fyrnel::MusicSource item{0, 42, 1, "Song", "x.mp3", std::string("music.png"), std::string("https://example.com/cc")};
    cell.configure(item, 0, QPixmap());
    QVERIFY(cell.badgeVisible());
    QCOMPARE(cell.lengthText(), QString("00:42"));
    QCOMPARE(cell.badge()->geometry(), QRect(170, 50, 50, 25));
    // A tap on the badge reports the credit's address.
    QStringList credits;
    connect(&cell, &MusicCell::badgeTapped, this, [&](const QString& cc) { credits << cc; });
    cell.badge()->click();
    QCOMPARE(credits, QStringList{"https://example.com/cc"});
    // Credits 1 and 2 both show the badge and 0 hides it. The same cell is configured again each
    // time, so an earlier state must not stick.
    item.credit = 2;
    cell.configure(item, 0, QPixmap());
    QVERIFY(cell.badgeVisible());
    item.credit = 0;
    cell.configure(item, 0, QPixmap());
    QVERIFY(!cell.badgeVisible());
    // An unmeasured file that cannot be read counts as 0 and is not measured again.
    fyrnel::MusicSource missing{3, -1, 0, "gone", "gone.m4a", {}, {}};
    cell.configure(missing, 1, QPixmap());
    // configure() writes the length back into the item it is given: -1 goes in as "not measured"
    // and 0 comes out.
    QCOMPARE(missing.dur, 0.0f);
    QCOMPARE(cell.lengthText(), QString("00:00"));
  }

  void songsAndVideosComeFromTheUserFolders() {
    QVERIFY(makeTone(fyrnel::songsFolder() / "abc.mp3", 440, 2.0));
    // The raw ffmpeg call below does not create folders, unlike makeTone() and makeSilentVideo(),
    // which do it themselves.
    fs::create_directories(fyrnel::videosFolder());
    QVERIFY(ffmpeg(QString("-f lavfi -i testsrc=size=160x120:rate=10:duration=1.5 -f lavfi -i sine=f=330:d=1.5 "
                           "-c:v mpeg4 -c:a aac -shortest '%1'")
                       .arg(QString::fromStdString((fyrnel::videosFolder() / "clip.mp4").string()))));
    QVERIFY(makeSilentVideo(fyrnel::videosFolder() / "silent.mp4", 1.0));
    Stage stage;
    Recorder rec;
    MusicListScreen* list = rec.listenTo(music::openMusicList(stage.root, fyrnel::MusicSetting::noMusic()));
    list->toolbar()->selectItem(1, 1);
    QCOMPARE(list->nsel(), 1);
    QCOMPARE(list->ar().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(list->ar()[0].name), QString("abc"));
    QCOMPARE(list->tableView()->cellForRow(0)->lengthText(), QString("00:02"));
    QVERIFY(Alert::current(stage.window) == nullptr);

    list->toolbar()->selectItem(2, 1);
    QCOMPARE(list->nsel(), 2);
    // The video without sound is listed too; its lack of sound matters only once it is chosen.
    QCOMPARE(list->ar().size(), std::size_t(2));
    // Video rows get a picture of the video once it has been taken.
    const int clip = rowOf(list, (fyrnel::videosFolder() / "clip.mp4").string());
    QVERIFY(clip >= 0);
    // The picture arrives later, from the event loop, so the test polls. The cell is looked up
    // afresh in each round because the table may have none for the row yet.
    QVERIFY(uitest::waitFor([&] {
      MusicCell* c = list->tableView()->cellForRow(clip);
      return c != nullptr && c->showsPicture();
    }));
    QCOMPARE(list->tableView()->cellForRow(clip)->lengthText(), QString("00:01"));
    uitest::saveScreenshot(stage.window, "music_list_videos");
    // Choosing a video without sound gives the no-music setting.
    const int silent = rowOf(list, (fyrnel::videosFolder() / "silent.mp4").string());
    QVERIFY(silent >= 0);
    list->doev(silent);
    QVERIFY(list->audioplayer() == nullptr);  // nothing to preview
    list->onapply();
    QCOMPARE(rec.reports.size(), 1);
    QCOMPARE(rec.reports[0].index, 1);
    QVERIFY(list->music().has_value());
    // The fallback "?" tells a url that is set but empty, which passes, from one that is absent,
    // which would fail.
    QCOMPARE(QString::fromStdString(list->music()->musicurl.value_or("?")), QString());
  }

  void choosingARowPreviewsItAndApplyGivesItsDefaults() {
    QVERIFY(makeTone(fyrnel::songsFolder() / "abc.mp3", 440, 2.0));
    Stage stage;
    Recorder rec;
    std::optional<fyrnel::MusicSetting> chosen;
    // The setting is copied inside the callback, which the Recorder runs before it dismisses the
    // list.
    rec.onDone = [&](QObject* s, int) { chosen = qobject_cast<MusicListScreen*>(s)->music(); };
    // No row has this url, so the list opens on the songs tab through the type alone and the test
    // has to choose a row itself.
    MusicListScreen* list = rec.listenTo(music::openMusicList(stage.root, musicOf(1, "/nowhere/x.mp3")));
    QCOMPARE(list->nsel(), 1);
    list->doev(0);
    QVERIFY(list->audioplayer() != nullptr);
    QVERIFY(list->audioplayer()->isPlaying());
    QVERIFY(list->tableView()->cellForRow(0)->isSel());
    // Another tab stops the preview.
    list->toolbar()->selectItem(0, 1);
    QVERIFY(list->audioplayer() == nullptr);
    list->toolbar()->selectItem(1, 1);
    list->doev(0);
    list->onapply();
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->musicurl.value_or(""), list->ar()[0].url);
    QCOMPARE(chosen->musictype, 1);
    // Encoding to mp3 can lengthen the sound slightly, so the length is compared within 0.1 s.
    // Volume 1 and rate 0 below are the defaults a fresh choice gets.
    QVERIFY(std::abs(chosen->musiclen - 2.0f) < 0.1f);
    QCOMPARE(chosen->vol, 1.0f);
    QCOMPARE(chosen->rate, 0.0f);
    QCOMPARE(stage.top(), stage.root);
  }

  void recordingsTabOpensTheRecorderWhenEmptyAndTheMicAlertShowsWithoutAnInput() {
    Stage stage;
    Recorder rec;
    // init() removed the record folder, so this name matches nothing and the tab starts empty.
    MusicListScreen* list = rec.listenTo(music::openMusicList(stage.root, musicOf(3, "2020-01-01-00-00-00.m4a")));
    QCOMPARE(list->nsel(), 3);
    QCOMPARE(list->toolbar()->curItem(), 3);
    QVERIFY(list->titleView() != nullptr);
    QVERIFY(list->addButton() != nullptr && list->deleteButton() != nullptr);
    auto* recorder = stage.topAs<VoiceRecorderScreen>();
    QVERIFY2(recorder != nullptr, "an empty recordings tab opens the recorder at once");
    QCOMPARE(recorder->title(), QString("Record"));
    QCOMPARE(recorder->btn()->text(), QString("Start record"));
    QVERIFY(recorder->playButton()->isHidden());
    uitest::saveScreenshot(stage.window, "music_recorder");

    // No microphone at all: the alert, nothing recorded.
    recorder->setInputDevice(QAudioDevice());
    recorder->onrecord();
    Alert* alert = Alert::current(stage.window);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->title(), QString("Microphone unavailable"));
    QVERIFY2(alert->message().startsWith("No microphone is available"), qPrintable(alert->message()));
    QCOMPARE(alert->buttons(), QStringList({"OK"}));
    alert->tap(0);
    QCOMPARE(recorder->isrecbegin(), 0);
    QCOMPARE(recorder->btn()->text(), QString("Start record"));
    // oaname(0) is the path a take is written to; a refused recording must not leave even an empty
    // file there.
    QVERIFY(!fs::exists(VoiceRecorderScreen::oaname(0).toStdString()));
    QVERIFY(recorder->rightButton().enabled);

    // The system's own inputs: this machine has none, so the same happens.
    if (!music::hasAudioInput()) {
      // Reached only when the system reports no input; with one present, onrecord() could start a
      // real recording. No device is set here, so the screen has to find out by itself.
      auto* fresh = new VoiceRecorderScreen;
      stage.root->presentModal(fresh);
      fresh->onrecord();
      QVERIFY(Alert::current(stage.window) != nullptr);
      Alert::current(stage.window)->tap(0);
      QCOMPARE(fresh->isrecbegin(), 0);
      fresh->cancel();
    }

    // The record button blinks while recording: white at tick 1, dark red
    // at tick 7, every 12 ticks of 0.1 s.
    for (int tick = 1; tick <= 13; ++tick) {
      // The ticks are made by hand, so no real time has to pass. Tick 13 gives 13 % 12 == 1, white
      // again, which shows that the cycle repeats.
      recorder->checkState();
      if (tick % 12 == 1) QCOMPARE(recorder->recordTitleColor(), QColor(Qt::white));
      if (tick % 12 == 7) QCOMPARE(recorder->recordTitleColor(), QColor(139, 0, 0));
      if (tick % 12 == 1 || tick % 12 == 7) QCOMPARE(recorder->btn()->text(), QString("Stop record"));
    }
    QCOMPARE(recorder->toggle(), 13);
    // No take is running, so the time shown stays at 0.0 although all 13 ticks were counted.
    QCOMPARE(recorder->label()->text(), QString("0.0"));

    // Done without a take hands over a path with no file; the list files nothing.
    recorder->done();
    QCOMPARE(stage.top(), list);
    QVERIFY(list->ar().empty());
    // The folder may be absent or empty. Its existence is tested first because is_empty throws on
    // a path that does not exist.
    QVERIFY(!fs::exists(fyrnel::paths::documentsDir() / "record") ||
            fs::is_empty(fyrnel::paths::documentsDir() / "record"));
    QCOMPARE(VoiceRecorderScreen::oaname(1), QString());
  }

  void newRecordingsAreFiledSelectedAndDeletedOnlyWhenConfirmed() {
    fs::create_directories(fyrnel::paths::documentsDir() / "record");
    // A name from 2001 cannot collide with the time name given to a take filed during the test, so
    // the two rows stay distinguishable.
    QVERIFY(makeTone(fyrnel::paths::documentsDir() / "record" / "2001-01-01-00-00-00.m4a", 500, 1.0));
    Stage stage;
    Recorder rec;
    MusicListScreen* list = rec.listenTo(music::openMusicList(stage.root, musicOf(3, "2001-01-01-00-00-00.m4a")));
    QCOMPARE(stage.top(), list);  // not empty: no recorder
    QCOMPARE(list->ar().size(), std::size_t(1));

    // What the recorder hands over is moved under a time name and selected.
    const fs::path take = VoiceRecorderScreen::oaname(0).toStdString();
    QVERIFY(makeTone(take, 700, 1.0));
    // Index 1 files the take as a recording, type 3. The file is moved, not copied, so its old
    // path must be gone afterwards.
    list->fileSource(QString::fromStdString(take.string()), 1);
    QVERIFY(!fs::exists(take));
    QCOMPARE(list->ar().size(), std::size_t(2));
    QVERIFY(list->cursel().has_value());
    QCOMPARE(list->cursel()->type, 3);
    QVERIFY(fs::exists(*list->cursel()->fullurl()));
    const std::string filed = list->cursel()->url;
    QVERIFY(filed != "2001-01-01-00-00-00.m4a");

    // Delete asks first; "Cancel" keeps the file.
    list->ondelete();
    Alert* ask = Alert::current(stage.window);
    QVERIFY(ask != nullptr);
    QCOMPARE(ask->buttons(), QStringList({"Cancel", "Delete"}));
    ask->tap(0);
    QCOMPARE(list->ar().size(), std::size_t(2));
    list->ondelete();
    // The confirmed delete removes the row, the file and the selection together; the older
    // recording stays, so the count goes from 2 to 1.
    Alert::current(stage.window)->tap(1);
    QCOMPARE(list->ar().size(), std::size_t(1));
    QVERIFY(!list->cursel().has_value());
    QVERIFY(!fs::exists(fyrnel::paths::documentsDir() / "record" / filed));

    // A built-in track selected elsewhere is never deleted from this tab.
    list->toolbar()->selectItem(0, 1);
    // The selection survives a change of tab, so on return to the recordings the chosen item is
    // still a built-in track, and ondelete() must not even ask.
    list->doev(0);
    list->toolbar()->selectItem(3, 1);
    list->ondelete();
    QVERIFY(Alert::current(stage.window) == nullptr);
    // An index other than 1 or 2 is ignored.
    QVERIFY(makeTone(take, 700, 0.5));
    list->fileSource(QString::fromStdString(take.string()), 7);
    QVERIFY(fs::exists(take));
    QCOMPARE(list->ar().size(), std::size_t(1));
  }

  void multipleAudioJoinsTheChosenSourcesInOrder() {
    QVERIFY(makeTone(fyrnel::songsFolder() / "one.m4a", 440, 1.0));
    QVERIFY(makeTone(fyrnel::songsFolder() / "two.m4a", 880, 2.0));
    Stage stage;
    Recorder rec;
    MusicListScreen* list = rec.listenTo(music::openMusicList(stage.root, musicOf(4, "none.m4a")));
    QCOMPARE(list->nsel(), 4);
    auto* multi = stage.topAs<AudioJoinScreen>();
    QVERIFY2(multi != nullptr, "an empty joined-audio tab opens the join screen at once");
    QCOMPARE(multi->title(), QString("Add Multiple Audio"));

    for (const char* name : {"two.m4a", "one.m4a"}) {
      // Each onadd() presents a second music list with nomulti set, which has four tabs instead of
      // five. The Recorder does not listen to this picker, so the join screen itself must take the
      // choice and close it.
      multi->onadd();
      auto* pick = stage.topAs<MusicListScreen>();
      QVERIFY(pick != nullptr && pick != list);
      QCOMPARE(pick->nomulti(), 1);
      QCOMPARE(pick->toolbar()->itemnum(), 4);
      pick->toolbar()->selectItem(1, 1);
      pick->doev(rowOf(pick, (fyrnel::songsFolder() / name).string()));
      pick->onapply();
      QCOMPARE(stage.top(), multi);
    }
    // Cancel in the picker adds nothing.
    multi->onadd();
    stage.topAs<MusicListScreen>()->oncancel();
    QCOMPARE(multi->ar().size(), std::size_t(2));

    multi->onapply();
    // Joining takes time, so the test waits up to 20 s for the join screen to close and the list
    // to come back on top.
    QVERIFY(uitest::waitFor([&] { return stage.top() == list; }, 20000));
    QCOMPARE(list->nsel(), 4);
    QCOMPARE(list->ar().size(), std::size_t(1));
    auto joined = fyrnel::media::FileAsset::open(*list->ar()[0].fullurl());
    QVERIFY(joined != nullptr);
    // The sources last 1 s and 2 s, so a join that lost one would be far from 3 s; the tolerance
    // allows for encoder padding.
    QVERIFY(std::abs(joined->duration() - 3.0) < 0.15);
    QVERIFY(list->cursel() && list->cursel()->type == 4);
  }
};

FYRNEL_UI_TEST_MAIN(MusicListTest)
#include "MusicListTest.moc"
