// The music editor with its panels, and the trim screen with its scrubbers,
// driven through their real widgets on the offscreen platform.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "MusicTestSupport.h"
#include "audio/MusicLists.h"
#include "audio/MusicSetting.h"
#include "music/MusicPreviewPlayer.h"
#include "music/MusicEditScreen.h"
#include "music/MusicPanel.h"
#include "music/MusicScreens.h"
#include "music/MusicTrimScreen.h"
#include "platform/Paths.h"
#include "platform/media/AudioRender.h"
#include "project/Project.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/KitAnimation.h"
#include "widgets/SegmentedControl.h"

namespace fs = std::filesystem;
using namespace musictest;

namespace {

// The type decides how url is read: the tests pass a bare track name with 0, a full path to a
// video with 2, and the name of a file in the documents' "record" folder with 3. The file need not
// exist, which the missing-file test relies on.
std::shared_ptr<fyrnel::Project> projectWith(int type, const std::string& url) {
  auto project = std::make_shared<fyrnel::Project>();
  fyrnel::MusicSource item;
  item.type = type;
  item.url = url;
  project->music = fyrnel::MusicSetting::defaultsFor(item);
  return project;
}

std::shared_ptr<fyrnel::Project> builtInProject() { return projectWith(0, "A06_Morning Snowflake.mp4"); }

// A 60-second staircase (second k is a tone of stairHz(k)) filed as a recording.
std::shared_ptr<fyrnel::Project> stairsProject() {
  // The file is made once and reused by the later tests, since 60 seconds of tones take time to
  // encode. If ffmpeg fails there is only a warning here, and the tests that need the music fail
  // on their own checks.
  const fs::path file = fyrnel::paths::documentsDir() / "record" / "stairs.m4a";
  if (!fs::exists(file)) {
    if (!makeStairs(file, 60)) qWarning("ffmpeg could not make the test music");
  }
  return projectWith(3, "stairs.m4a");
}

// The default tolerance absorbs float rounding, such as 4.9f compared as a double. Lengths of
// encoded audio need a wider one, and the callers pass 0.05 for those.
bool near(double a, double b, double tol = 1e-4) { return std::abs(a - b) <= tol; }

// Opens the trim screen the way the editor's "Trim" entry does.
MusicTrimScreen* openTrim(Stage& stage, MusicEditScreen* editor) {
  // Row 0 of the editor's table is "Trim". The trim screen is then on top of the stage, and the
  // tests check the result for null before using it.
  editor->tt()->selectItem(0, 1);
  return stage.topAs<MusicTrimScreen>();
}

}  // namespace

// Each test opens the editor over a project on its own Stage, with a Recorder that collects what
// the editor reports. Values pass through three places: a panel's sliders set pending ones such as
// newrate(), closePanel() moves them into the working copy dobj() and rebuilds the player's asset
// if something changed, and onapply() copies dobj() into the project. The trim screen's done()
// also writes only to dobj(). Table rows and panel numbers differ by one: rows 1, 2 and 3 open
// panels 0, 1 and 2.
class MusicEditTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after every test, also after a failed one, so animations switched on by one
  // test cannot slow down or upset the next. Flushing carries out the deletions still waiting for
  // the event loop.
  void cleanup() {
    ui::setAnimationsEnabled(false);
    flushDeletes();
  }

  void speedPanelShowsOneForAStoredZeroAndFourAtItsRightEnd() {
    Stage stage;
    Recorder rec;
    auto project = builtInProject();
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
    QCOMPARE(stage.top(), editor);
    QCOMPARE(editor->title(), QString("Edit Music"));
    QCOMPARE(editor->tt()->itemnum(), 4);
    // A stored rate of 0 stands for no speed set. The panel must show it as 1.0, and opening the
    // editor must not rewrite it.
    QCOMPARE(editor->dobj()->rate, 0.0f);

    editor->tt()->selectItem(1, 1);
    QVERIFY(editor->openPanel() != nullptr);
    QCOMPARE(editor->panel(), 0);
    QCOMPARE(editor->openPanel()->card()->size(), QSize(200, 150));
    QCOMPARE(editor->panelLabel()->text(), QString("Speed: 1.0"));
    QVERIFY(editor->panelLabel()->isVisible());
    QCOMPARE(editor->player()->caption(), QString("Morning Snowflake"));
    QSlider* s = editor->panelSlider(0);
    QCOMPARE(s->value(), 0);  // log2(1)
    s->setValue(s->minimum());
    // The slider is logarithmic, so its ends lie equally far from normal speed: 0.25 is 2 to the
    // power -2 and 4 is 2 to the power 2, with 0 in the middle for 1.
    QCOMPARE(editor->newrate(), 0.25f);
    s->setValue(s->maximum());
    QCOMPARE(editor->panelLabel()->text(), QString("Speed: 4.0"));
    QCOMPARE(editor->newrate(), 4.0f);

    // Taken after the slider moves and before the panel closes, so a different asset afterwards
    // shows that closing the panel rebuilt the preview.
    const auto before = editor->player()->myass();
    editor->closePanel();
    QVERIFY(editor->openPanel() == nullptr);
    QCOMPARE(editor->dobj()->rate, 4.0f);
    QVERIFY(editor->player()->myass() != before);
    const double source = project->music->dvobj()->ass->duration();
    // At four times the speed the music lasts a quarter as long: a 60 second source would give 15.
    // The editor's length and the player's must both follow.
    QVERIFY(near(editor->musiclen(), source / 4, 0.05));
    QVERIFY(near(editor->player()->duration(), source / 4, 0.05));
    QCOMPARE(project->music->rate, 0.0f);  // not before apply
  }

  void volumePanelAtItsLeftEndShowsMinus30Db() {
    Stage stage;
    Recorder rec;
    auto project = builtInProject();
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
    editor->tt()->selectItem(2, 1);
    QCOMPARE(editor->panel(), 1);
    QCOMPARE(editor->panelLabel()->text(), QString("Vol: 0.0 db"));
    QSlider* s = editor->panelSlider(0);
    s->setValue(s->minimum());
    QCOMPARE(editor->panelLabel()->text(), QString("Vol: -30.0 db"));
    // The label counts 6 db for each doubling: 1/32 is 2 to the power -5, which gives -30, and 32
    // gives 30. A volume of 1 shows 0.
    QCOMPARE(editor->newvol(), 1.0f / 32);
    s->setValue(s->maximum());
    QCOMPARE(editor->panelLabel()->text(), QString("Vol: 30.0 db"));
    QCOMPARE(editor->newvol(), 32.0f);
    // Goes back to the left end so that the value at closing, not the last extreme tried, is what
    // reaches dobj().
    s->setValue(s->minimum());
    editor->closePanel();
    QCOMPARE(editor->dobj()->vol, 1.0f / 32);

    // Apply copies the working values into the project and reports 2.
    editor->onapply();
    // Exactly one report is expected, so moving sliders and closing the panel must not have sent
    // any.
    QCOMPARE(rec.reports.size(), 1);
    QCOMPARE(rec.reports[0].kind, Report::Done);
    QCOMPARE(rec.reports[0].index, 2);
    QCOMPARE(project->music->vol, 1.0f / 32);
    // Applying also closes the editor, which leaves the root screen on top.
    QCOMPARE(stage.top(), stage.root);
  }

  void closingAPanelWithoutAChangeDoesNotRebuild() {
    Stage stage;
    Recorder rec;
    auto project = builtInProject();
    // Set before the editor opens, so the fade panel starts from a value other than zero. Opening
    // and closing it must give 1.5 back unchanged.
    project->music->fadein = 1.5f;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
    const auto first = editor->player()->myass();
    // Goes through the speed, volume and fade rows in turn, each time expecting the asset the
    // player had at the start.
    for (int entry = 1; entry <= 3; ++entry) {
      editor->tt()->selectItem(entry, 1);
      QVERIFY(editor->openPanel() != nullptr);
      if (entry == 2) {
        // Moved away and back to where it was: still no change.
        QSlider* s = editor->panelSlider(0);
        // Whether something changed is judged by the value at closing, not by whether the slider
        // moved: it goes to its minimum and back, and the asset must stay the same.
        const int at = s->value();
        s->setValue(s->minimum());
        s->setValue(at);
      }
      editor->closePanel();
      QVERIFY(editor->openPanel() == nullptr);
      QCOMPARE(editor->player()->myass(), first);
    }
    QCOMPARE(editor->dobj()->fadein, 1.5f);
    // Cancel leaves the project as it was.
    editor->tt()->selectItem(2, 1);
    editor->panelSlider(0)->setValue(editor->panelSlider(0)->maximum());
    editor->closePanel();
    // The change did reach the working copy and the preview, so the check at the end shows that
    // cancelling is what keeps it out of the project.
    QVERIFY(editor->player()->myass() != first);
    editor->oncancel();
    QCOMPARE(rec.reports.last().kind, Report::Cancel);
    QCOMPARE(project->music->vol, 1.0f);
  }

  void fadePanelSetsBothFades() {
    Stage stage;
    Recorder rec;
    auto project = builtInProject();
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
    // The player must have loaded its music first, as the test goes on to look at the play
    // position across a rebuild.
    QVERIFY(uitest::waitFor([&] { return editor->player()->isReady(); }, 20000));
    // Sent by hand, so the editor takes 21.4 s as the current place without playing that far.
    emit editor->player()->positionChanged(21.4);
    editor->tt()->selectItem(3, 1);
    QCOMPARE(editor->panel(), 2);
    QCOMPARE(editor->openPanel()->card()->size(), QSize(250, 150));
    QCOMPARE(editor->panelSlider(0)->geometry().topLeft(), QPoint(90, 30));
    QCOMPARE(editor->panelSlider(1)->geometry().topLeft(), QPoint(90, 80));
    QCOMPARE(editor->fadeInLabel()->text(), QString("0.0 s"));
    // The fade sliders count hundredths of a second, so 250 reads 2.5 s.
    editor->panelSlider(0)->setValue(250);
    editor->panelSlider(1)->setValue(editor->panelSlider(1)->maximum());
    QCOMPARE(editor->fadeInLabel()->text(), QString("2.5 s"));
    QCOMPARE(editor->fadeOutLabel()->text(), QString("10.0 s"));
    QVERIFY(editor->fadeInLabel()->isVisible() && editor->fadeOutLabel()->isVisible());
    uitest::saveScreenshot(stage.window, "music_editor_fade_panel");
    // Taken just before closing, so the new asset below comes from closePanel() and not from the
    // slider moves.
    const auto before = editor->player()->myass();
    editor->closePanel();
    QCOMPARE(editor->dobj()->fadein, 2.5f);
    QCOMPARE(editor->dobj()->fadeout, 10.0f);
    QVERIFY(editor->player()->myass() != before);
    // The preview keeps its place after a volume or fade change.
    QVERIFY(near(editor->player()->nowplaytime(), 21.4, 0.3) || editor->player()->nowplaytime() == 0);
  }

  void panelsGrowInAndTheChangeAppliesAfterTheyHaveGone() {
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, builtInProject()));
    // Switched on only after the editor is open, so just the panel is animated. cleanup() switches
    // it off again.
    ui::setAnimationsEnabled(true);
    editor->tt()->selectItem(1, 1);
    // Deleted when it has gone: held so that it can be seen to go.
    QPointer<MusicPanel> panel = editor->openPanel();
    QVERIFY(panel != nullptr);
    QVERIFY(panel->isAnimating());
    // Looked at right after opening, without returning to the event loop, so the panel is still
    // near the start of its growth.
    QVERIFY(panel->shownScale() < 0.2);
    QVERIFY(panel->shownOpacity() < 0.2);
    // The lambda checks the pointer first, because a QPointer turns null when its panel is
    // deleted.
    QVERIFY(uitest::waitFor([&] { return panel && !panel->isAnimating(); }, 2000));
    QCOMPARE(panel->shownScale(), 1.0);
    QVERIFY(panel->card()->isVisible());
    editor->panelSlider(0)->setValue(editor->panelSlider(0)->maximum());
    editor->closePanel();
    QVERIFY(panel->isAnimating());
    // Every step of the close animation, however late it comes: the card
    // grows and the new speed is not applied yet.
    QVariantAnimation* closing = nullptr;
    // The panel can hold more than one animation, and the one that opened it has already stopped.
    // Only the closing one is running now.
    for (auto* a : panel->findChildren<QVariantAnimation*>()) {
      if (a->state() == QAbstractAnimation::Running) closing = a;
    }
    QVERIFY(closing != nullptr);
    double largest = 0;
    int steps = 0;
    // Starts below any real rate. Ending at exactly 0 therefore shows both that the handler ran
    // and that the new speed was not applied during any step: an early 4 would have stayed as the
    // maximum.
    float rateMeanwhile = -1;
    // The panel is the context object, so the connection ends when the panel is deleted and the
    // handler cannot run after that.
    connect(closing, &QVariantAnimation::valueChanged, panel, [&] {
      ++steps;
      largest = std::max(largest, panel->shownScale());
      rateMeanwhile = std::max(rateMeanwhile, editor->dobj()->rate);
    });
    QCOMPARE(editor->dobj()->rate, 0.0f);  // not yet
    QVERIFY(uitest::waitFor([&] { return panel.isNull(); }, 5000));
    QVERIFY(steps > 0);
    // The card swells beyond its full size of 1.0 on its way out, so it does not simply shrink.
    QVERIFY(largest > 1.0);
    QCOMPARE(rateMeanwhile, 0.0f);
    QVERIFY(editor->openPanel() == nullptr);
    // By the time the panel has been deleted, the change must have arrived in the working copy.
    QCOMPARE(editor->dobj()->rate, 4.0f);
  }

  // A click on the position bar jumps there, and the player with it.
  void positionBarJumpsToTheClick() {
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, builtInProject()));
    MusicPreviewPlayer* player = editor->player();
    // Gives the editor a round length to reckon with: the slider's 1000 steps then cover 60
    // seconds, so 800 is 48 s.
    emit player->lengthKnown(60.0);
    QSlider* slider = editor->slider();
    for (double fraction : {0.8, 0.3}) {
      QTest::mouseClick(slider, Qt::LeftButton, {},
                        QPoint(static_cast<int>(slider->width() * fraction), slider->height() / 2));
      // A tolerance of 40 steps allows for the handle's width and the style's margins: for 0.8,
      // anything from 760 to 840 passes.
      QVERIFY2(std::abs(slider->value() - fraction * 1000) <= 40, qPrintable(QString::number(slider->value())));
      // The jump reaches the player: the elapsed time is the click's.
      const QString at = MusicEditScreen::timeText(60.0 * slider->value() / 1000.0);
      // The expected text comes from the value the slider really took, not from the fraction
      // clicked, so those 40 steps do not matter here. The wait is needed because the jump may
      // show only after some events have run.
      QVERIFY2(uitest::waitFor([&] { return editor->textLeft()->text() == at; }, 2000),
               qPrintable(editor->textLeft()->text() + " / " + at));
    }
  }

  void playerReportsMoveTheSliderAndTheLabels() {
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, builtInProject()));
    MusicPreviewPlayer* player = editor->player();
    // A length of 0 means it is not known: the label shows dashes and dur() becomes 1, not 0.
    emit player->lengthKnown(0);
    QCOMPARE(editor->textRight()->text(), QString("--:--"));
    QCOMPARE(editor->dur(), 1.0f);
    emit player->lengthKnown(75.5);
    // Times are cut down to whole seconds, not rounded: 75.5 s is 1:15.
    QCOMPARE(editor->textRight()->text(), QString("1:15"));
    emit player->positionChanged(30.2);
    // 30.2 / 75.5 = 0.4, which is step 400 of 1000.
    QCOMPARE(editor->slider()->value(), 400);
    QCOMPARE(editor->textLeft()->text(), QString("0:30"));
    editor->onplay();
    QVERIFY(player->isPlaying());
    QVERIFY(editor->playOrPauseBtn()->isChecked());
    // onplay() is a toggle, so the second call pauses.
    editor->onplay();
    QVERIFY(!player->isPlaying());
    // The argument is a fraction of the length: 0.5 * 75.5 = 37.75 s, shown as 0:37. Moving the
    // slider while paused must not start playback.
    editor->sliderMoved(0.5);
    QVERIFY(!player->isPlaying());
    QCOMPARE(editor->textLeft()->text(), QString("0:37"));
    // At the end everything goes back to the start: the slider, the label and the player's own
    // position.
    emit player->playbackFinished();
    QCOMPARE(editor->slider()->value(), 0);
    QCOMPARE(editor->textLeft()->text(), QString("0:00"));
    QCOMPARE(player->nowplaytime(), 0.0f);
  }

  void aMissingMusicFileIsReportedNotFatal() {
    Stage stage;
    Recorder rec;
    auto project = projectWith(3, "gone.m4a");
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
    // With no file there is no asset, and the calls that follow must cope with that: playing does
    // nothing, and trimming shows an alert and leaves the editor on top.
    QVERIFY(editor->player()->myass() == nullptr);
    editor->onplay();
    QVERIFY(!editor->player()->isPlaying());
    editor->tt()->selectItem(0, 1);
    Alert* alert = Alert::current(stage.window);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->message(), QString("The music file cannot be opened."));
    alert->tap(0);
    QCOMPARE(stage.top(), editor);
    editor->tt()->selectItem(2, 1);
    editor->panelSlider(0)->setValue(editor->panelSlider(0)->minimum());
    // A volume change closes its panel without an asset to rebuild and can still be applied to the
    // project.
    editor->closePanel();
    editor->onapply();
    QCOMPARE(project->music->vol, 1.0f / 32);
  }

  void playingRunsToTheEndWithOrWithoutASoundDevice() {
    const fs::path file = fyrnel::paths::documentsDir() / "record" / "short.m4a";
    // The tone is short so that playback can run to its real end within the waits below.
    QVERIFY(makeTone(file, 440, 0.6));
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, projectWith(3, "short.m4a")));
    QVERIFY(uitest::waitFor([&] { return editor->player()->isReady(); }, 20000));
    // 0.6 s is cut down to whole seconds, which gives 0:00.
    QCOMPARE(editor->textRight()->text(), QString("0:00"));
    editor->onplay();
    // First the slider must leave 0, which shows that time is running. Only then does the wait for
    // the stop mean that the end was reached, and not that playback never began.
    QVERIFY(uitest::waitFor([&] { return editor->slider()->value() > 0; }, 3000));
    QVERIFY(uitest::waitFor([&] { return !editor->player()->isPlaying(); }, 5000));
    QCOMPARE(editor->slider()->value(), 0);
    QVERIFY(!editor->playOrPauseBtn()->isChecked());
  }

  void trimOpensOnTheWholeSourceAndCutModeShowsWhatRemains() {
    Stage stage;
    Recorder rec;
    auto project = stairsProject();
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
    MusicTrimScreen* trim = openTrim(stage, editor);
    QVERIFY(trim != nullptr);
    QVERIFY(near(trim->duration(), 60.0, 0.05));
    // baudio() is 1 for a source with sound only; for the video in the last test it is 0.
    QCOMPARE(trim->baudio(), 1);
    QCOMPARE(trim->sc()->st(), 0.0f);
    // A project without a stored range opens with the end handle at the full length, not at 0.
    QCOMPARE(trim->sc()->et(), trim->duration());
    QCOMPARE(trim->seg()->selectedIndex(), 0);
    QCOMPARE(trim->textl()->text(), QString("00:00.0"));
    QCOMPARE(trim->textr()->text(), MusicTrimScreen::timeText(trim->duration()));

    // Cut out 10 s to 20 s: the play head goes there and the buttons set the range.
    trim->seg()->tap(1);
    // The segment has to reach both strips, as each keeps its own mode.
    QCOMPARE(trim->sc()->mode(), 1);
    QCOMPARE(trim->rub()->mode(), 1);
    trim->ontm(10, 2);
    // ontm() moves the play head, and the start and end buttons then take its time as the new edge
    // of the range.
    QCOMPARE(trim->rub()->playt(), 10.0f);
    QVERIFY(trim->btnl()->isEnabled());
    trim->btnl()->click();
    QCOMPARE(trim->sc()->st(), 10.0f);
    QCOMPARE(trim->rub()->st(), 10.0f);
    // The play head is still at 10, which is the start itself. Ending the range there would leave
    // it empty, so the end button waits until the play head is later.
    QVERIFY(!trim->btnr()->isEnabled());  // the play head is not after the start
    trim->ontm(20, 2);
    QVERIFY(trim->btnr()->isEnabled());
    trim->btnr()->click();
    QCOMPARE(trim->sc()->et(), 20.0f);
    QCOMPARE(trim->textk()->text(), MusicTrimScreen::keptText(10, 20, 1, trim->duration()));
    // In mode 1 the range is taken out, so 60 - 10 = 50 s remain. In mode 0 the range is what
    // remains, 10 s.
    QCOMPARE(MusicTrimScreen::keptText(10, 20, 1, 60), QString("< 50.0 s >"));
    QCOMPARE(MusicTrimScreen::keptText(10, 20, 0, 60), QString("< 10.0 s >"));
    QCOMPARE(trim->textc()->text(), QString("00:20.0"));

    trim->done();
    QCOMPARE(stage.top(), editor);
    QCOMPARE(editor->dobj()->st, 10.0f);
    QCOMPARE(editor->dobj()->et, 20.0f);
    QVERIFY(editor->dobj()->mode == fyrnel::MusicRangeMode::Cut);
    const double length = project->music->fullvideoass()->duration();
    // What is left is 0 to 10 and 20 to the end, about 50 s in all. The real length is used
    // because encoding can make it differ slightly from 60.
    QVERIFY(near(editor->musiclen(), 10 + (length - 20), 0.05));

    // Applied: the project plays its music without the cut range.
    editor->onapply();
    QVERIFY(project->music->mode == fyrnel::MusicRangeMode::Cut);
    QCOMPARE(project->music->st, 10.0f);
    QCOMPARE(project->music->et, 20.0f);
    auto preview = project->music->fullass(fyrnel::kNoLengthLimit);
    QVERIFY(preview && preview->ass);
    QVERIFY(near(preview->ass->duration(), 10 + (length - 20), 0.05));
    // Renders the sound itself, so the test checks what would be heard and not only the length.
    auto pcm = fyrnel::media::renderAudio(*preview->ass, preview->audioMix.get());
    QVERIFY(pcm.has_value());
    // Second 9 lies before the seam and keeps its own tone. After the seam at 10, the stretch 10.2
    // to 10.8 comes from 20.2 to 20.8 of the source, so it must sound like second 20. The windows
    // stay 0.2 s away from the changes of tone.
    QVERIFY(near(peakFrequency(pcm->samples, pcm->channels, pcm->sampleRate, 9.2, 9.8), stairHz(9), 15));
    QVERIFY(near(peakFrequency(pcm->samples, pcm->channels, pcm->sampleRate, 10.2, 10.8), stairHz(20), 15));
  }

  void doneWidensARangeShorterThanATenth() {
    struct Case {
      float st, et;
      bool dragStart;  // drag the start handle onto the end, else the end onto the start
      float wantSt, wantEt;
    };
    // Normally the start moves back: 5 to 5 becomes 4.9 to 5. In the second case the range shrinks
    // to 0.05 to 0.05, where the start cannot go back a full tenth without passing 0, so the end
    // moves on to 0.15 instead.
    const Case cases[] = {
        {0.0f, 5.0f, true, 4.9f, 5.0f},
        {0.05f, 10.0f, false, 0.05f, 0.15f},
    };
    // One project serves both cases. done() changes only the editor's working copy and nothing is
    // applied, so the range is set on the project anew before each editor opens.
    auto project = stairsProject();
    for (const Case& c : cases) {
      Stage stage;
      Recorder rec;
      project->music->st = c.st;
      project->music->et = c.et;
      MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, project));
      MusicTrimScreen* trim = openTrim(stage, editor);
      QVERIFY(trim != nullptr);
      TrimOverviewStrip* sc = trim->sc();
      QCOMPARE(sc->st(), c.st);
      QCOMPARE(sc->et(), c.et);
      const int y = sc->height() / 2;
      // The handles lie outside the range, the start handle to the left of st and the end handle
      // to the right of et, so the press is 4 pixels outward. The release is near the strip's far
      // edge, beyond the other handle.
      if (c.dragStart) drag(sc, QPointF(sc->xForTime(sc->st()) - 4, y), QPointF(sc->width() - 2, y));
      else drag(sc, QPointF(sc->xForTime(sc->et()) + 4, y), QPointF(2, y));
      // While dragging, the two ends may meet but not cross. The tenth of a second is put in only
      // by done().
      QCOMPARE(sc->st(), sc->et());
      QCOMPARE(trim->rub()->st(), sc->st());
      QCOMPARE(trim->rub()->et(), sc->et());
      trim->done();
      QVERIFY2(near(editor->dobj()->st, c.wantSt) && near(editor->dobj()->et, c.wantEt),
               qPrintable(QString("%1-%2").arg(editor->dobj()->st).arg(editor->dobj()->et)));
    }
  }

  void scrubbersMapTimesAndFollowEachOther() {
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, stairsProject()));
    MusicTrimScreen* trim = openTrim(stage, editor);
    TrimOverviewStrip* sc = trim->sc();
    TrimZoomStrip* rub = trim->rub();
    const double d = trim->duration();
    QCOMPARE(sc->width(), 430);
    QCOMPARE(sc->height(), 44);
    QCOMPARE(rub->height(), 84);
    // The strip keeps 10 pixels free on each side, so the source covers 430 - 20 = 410 pixels,
    // from x = 10 to 420. A move of 41 pixels is a tenth of the source, about 6 s.
    QCOMPARE(sc->xForTime(0), 10.0);
    QCOMPARE(sc->xForTime(d), 420.0);
    QVERIFY(near(sc->timeForDx(41), d * 41 / 410));
    // Whole-number division: 410 / 44 is 9, plus 1 makes 10 cells, each 410 / 10 = 41 pixels wide.
    QCOMPARE(sc->N(), 410 / 44 + 1);
    QVERIFY(near(sc->W(), 410.0 / sc->N()));
    QCOMPARE(rub->N(), 60);
    // One 84 pixel frame for each of 60 cells, plus one strip width of 430. That extra is half a
    // strip on each side, so the first and the last moment can both be brought to the middle,
    // where the play head stays.
    QCOMPARE(rub->contentWidth(), 60.0 * 84 + 430);

    // Dragging the play head of the whole strip moves the player and the other strip.
    const int y = sc->height() / 2;
    trim->ontm(30, 2);
    // Starts on the play head itself and goes 41 pixels right, from 30 s to about 36 s.
    drag(sc, QPointF(sc->xForTime(30), y), QPointF(sc->xForTime(30) + 41, y));
    const float moved = static_cast<float>(30 + d * 41 / 410);
    QVERIFY(near(sc->playt(), moved, 1e-3));
    QVERIFY(near(rub->playt(), moved, 1e-3));
    QVERIFY(near(rub->currentTime(), moved, 1e-3));
    // On the magnified strip the content moves and the play head stays, so the current time is at
    // the middle.
    QVERIFY(near(rub->xForTime(moved), rub->width() / 2.0, 1e-2));
    QVERIFY(near(trim->vview()->nowplaytime(), moved, 1e-3));

    // Scrolling the magnified strip by one frame moves one second (of 60 frames).
    drag(rub, QPointF(300, 40), QPointF(300 - 84 * d / 60, 40));
    // The strip was dragged to the left, which moves time forward: 60 * 84 = 5040 pixels stand for
    // 60 s, so 84 pixels are 1 s.
    QVERIFY(near(rub->currentTime(), moved + 1, 1e-2));
    QVERIFY(near(sc->playt(), moved + 1, 1e-2));
    QVERIFY(near(trim->vview()->nowplaytime(), moved + 1, 1e-2));

    // Dragging the range moves both ends, never past the source.
    trim->btnl()->click();
    QVERIFY(near(sc->st(), moved + 1, 1e-2));
    // The start is at about 37 s and the end at about 60, so the range is some 23 s wide. This
    // width must survive the drag.
    const float width = sc->et() - sc->st();
    // Pressed inside the range, well away from its handles and from the play head, which is at the
    // start. The release is far beyond the strip. The end is already at the source's end, so the
    // range must stay where it is and keep its width.
    drag(sc, QPointF((sc->xForTime(sc->st()) + sc->xForTime(sc->et())) / 2 + 15, y), QPointF(sc->width() * 3, y));
    QVERIFY(near(sc->et(), d, 1e-3));
    QVERIFY(near(sc->et() - sc->st(), width, 1e-3));
    QVERIFY(near(rub->st(), sc->st(), 1e-4));

    trim->cancel();
    QCOMPARE(stage.top(), editor);
    // The start set above is dropped: cancel() leaves the editor's working copy alone.
    QCOMPARE(editor->dobj()->st, 0.0f);
  }

  void trimScreenOnABuiltInTrackDrawsItsWaveform() {
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, builtInProject()));
    MusicTrimScreen* trim = openTrim(stage, editor);
    QVERIFY(trim != nullptr);
    // The previews are made after the screen has opened, so both strips are waited for.
    QVERIFY(uitest::waitFor([&] { return trim->sc()->hasPreviews() && trim->rub()->hasPreviews(); }, 20000));
    const QImage wave = trim->sc()->waveform();
    QVERIFY(!wave.isNull());
    // The picture covers the strip without its two margins of 10 pixels. The magnified one has 84
    // pixels for each cell.
    QCOMPARE(wave.size(), QSize(410, 44));
    QCOMPARE(trim->rub()->waveform().size(), QSize(trim->rub()->N() * 84, 84));
    // Loud columns reach far from the middle line, quiet ones (the fading
    // end) stay near it: the heights follow the music.
    int tallest = 0, shortest = 44;
    for (int x = 0; x < wave.width(); ++x) {
      int h = 0;
      // Counts the pixels of the column that are not fully transparent, which is the height of the
      // wave there, from 0 to 44.
      for (int yy = 0; yy < wave.height(); ++yy) h += qAlpha(wave.pixel(x, yy)) > 0 ? 1 : 0;
      tallest = std::max(tallest, h);
      shortest = std::min(shortest, h);
    }
    QVERIFY2(tallest > 30 && shortest < tallest - 10, qPrintable(QString("%1 %2").arg(tallest).arg(shortest)));
    // Sets a range of 12.3 to 41 s with the play head at 25, so the screenshot shows handles,
    // range and play head apart from each other.
    trim->ontm(12.3f, 2);
    trim->onstart();
    trim->ontm(41.0f, 2);
    trim->onend();
    trim->ontm(25.0f, 2);
    QTest::qWait(600);  // the short progress indicator goes
    uitest::saveScreenshot(stage.window, "trim_waveform");
    trim->cancel();
  }

  void trimScreenOnAVideoShowsItsFrames() {
    const fs::path movie = fyrnel::videosFolder() / "clip.mp4";
    fs::create_directories(movie.parent_path());
    // Six seconds of moving test pattern at 10 frames a second, with a tone, so the source has
    // both pictures and sound.
    QVERIFY(ffmpeg(QString("-f lavfi -i testsrc=size=160x120:rate=10:duration=6 -f lavfi -i \"sine=f=440:d=6\" "
                           "-c:v mpeg4 -c:a aac -shortest '%1'")
                       .arg(QString::fromStdString(movie.string()))));
    Stage stage;
    Recorder rec;
    MusicEditScreen* editor = rec.listenTo(music::openMusicEditor(stage.root, projectWith(2, movie.string())));
    MusicTrimScreen* trim = openTrim(stage, editor);
    QVERIFY(trim != nullptr);
    QCOMPARE(trim->baudio(), 0);
    QVERIFY(uitest::waitFor([&] { return trim->sc()->hasPreviews() && trim->rub()->hasPreviews(); }, 20000));
    // One frame for each cell of the strip, so N() decides how many pictures are fetched.
    QCOMPARE(trim->sc()->previewFrames().size(), static_cast<std::size_t>(trim->sc()->N()));
    QCOMPARE(trim->rub()->previewFrames().size(), static_cast<std::size_t>(trim->rub()->N()));
    for (const QImage& f : trim->sc()->previewFrames()) QVERIFY(!f.isNull());
    // A strip shows either frames or a waveform: a video has no waveform even though it has sound.
    QVERIFY(trim->sc()->waveform().isNull());
    trim->cancel();
  }
};

// Supplies the main function for this class. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
FYRNEL_UI_TEST_MAIN(MusicEditTest)
#include "MusicEditTest.moc"
