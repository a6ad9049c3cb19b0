/*
 * Lets the user choose a start and an end in a media source and whether that range is kept or cut.
 * The asset and the stored range must be set before the screen first appears, because the controls
 * are built from them once. The overview strip then holds the current times and mode, which the
 * labels, buttons and final result are read from, and the magnified strip is kept in step with it.
 * The player moves both play heads while it runs, and its first ready report starts a worker that
 * makes the strips' pictures. Confirming reports the range and closes, while cancelling closes
 * without reporting.
 */
#include "music/MusicTrimScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/Waveform.h"
#include "platform/Dispatch.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/VideoFrames.h"
#include "widgets/SegmentedControl.h"
#include "widgets/Texts.h"

namespace {

constexpr int kSimpleHeight = 44;
constexpr int kRubHeight = 84;
// The waveform is read at a low rate: enough for peaks drawn a pixel wide.
constexpr int kWaveformRate = 11025;

QLabel* timeLabel(QWidget* parent, int px = 12) {
  auto* l = new QLabel(parent);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QString("color: white; font-size: %1px;").arg(px));
  return l;
}

QPushButton* hereButton(const QString& title, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setFixedSize(90, 30);
  // Without this a click would take the key focus from the screen, and Space would press the
  // button instead of toggling play.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

void paintHereButton(QPushButton* b, bool enabled) {
  b->setEnabled(enabled);
  b->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
                           " font-size: 13px; }")
                       .arg(enabled ? ScrubberBase::sccolor().name() : QColor(64, 64, 64).name()));
}

QImage toImage(const std::optional<fyrnel::media::RgbaPicture>& pic) {
  if (!pic) return {};
  // The QImage built here only points into pic's pixels, so the copy is what lets the picture
  // outlive them.
  return QImage(pic->pixels.data(), pic->width, pic->height, pic->width * 4, QImage::Format_RGBA8888).copy();
}

// All the worker needs, copied on the main thread so that it reads no widget or asset while it
// runs.
struct PreviewJob {
  bool video = false;
  std::filesystem::path file;
  int stream = -1;
  std::vector<double> scTimes, rubTimes;
  QSize scSize, rubSize;  // waveform sizes
  int frameSide = 88;
};

struct PreviewResult {
  std::vector<QImage> scFrames, rubFrames;
  QImage scWave, rubWave;
};

// Runs on the worker. Video gives frames and audio gives waveforms, and sound that can't be
// decoded gives an empty result, which leaves the strips as they are.
PreviewResult makePreviews(const PreviewJob& job, const std::atomic<bool>& cancel) {
  PreviewResult out;
  if (job.video) {
    // One grab serves both strips: the overview times come first, so with 8 of them pictures 0 to
    // 7 go to the overview strip and the rest to the magnified one.
    std::vector<double> all = job.scTimes;
    all.insert(all.end(), job.rubTimes.begin(), job.rubTimes.end());
    auto pics = fyrnel::media::grabVideoFrames(job.file, job.stream, all, job.frameSide, job.frameSide, &cancel);
    for (std::size_t i = 0; i < pics.size(); ++i) {
      (i < job.scTimes.size() ? out.scFrames : out.rubFrames).push_back(toImage(pics[i]));
    }
    return out;
  }
  auto pcm = fyrnel::media::decodeAudioStream(job.file, job.stream, kWaveformRate, 1, &cancel);
  if (!pcm) return out;
  const QColor colour(255, 255, 255, 190);
  out.scWave = drawWaveformImage(fyrnel::waveformLevels(*pcm, job.scSize.width()), job.scSize, colour);
  out.rubWave = drawWaveformImage(fyrnel::waveformLevels(*pcm, job.rubSize.width()), job.rubSize, colour);
  return out;
}

}  // namespace

MusicTrimScreen::MusicTrimScreen(QWidget* parent) : Screen(parent) {
  setTakesPlainKeys(true);
  setRightButton({QString(), "ok2.png", [this] { done(); }});
  setLeftButton({QString(), "cancel.png", [this] { cancel(); }});
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setFocusPolicy(Qt::StrongFocus);
}

MusicTrimScreen::~MusicTrimScreen() { stopAll(); }

void MusicTrimScreen::setAsset(std::shared_ptr<const fyrnel::media::Asset> asset) { asset_ = std::move(asset); }

// Any mode other than 0 is stored as 1. Both times at 0 mean that no range was stored, and setup()
// then takes the whole source.
void MusicTrimScreen::setRange(float st, float et, int mode) {
  st_ = st;
  et_ = et;
  mode_ = mode == 0 ? 0 : 1;
}

void MusicTrimScreen::viewWillAppear() { setup(); }

void MusicTrimScreen::setup() {
  // The screen can appear more than once, and a second pass would build a second set of controls
  // and lose the user's range.
  if (built_) return;
  built_ = true;
  duration_ = 10;
  const bool hasAudio = asset_ && asset_->firstTrack(fyrnel::media::MediaKind::Audio) != nullptr;
  const bool hasVideo = asset_ && asset_->firstTrack(fyrnel::media::MediaKind::Video) != nullptr;
  baudio_ = hasAudio && !hasVideo ? 1 : 0;

  sc_ = new TrimOverviewStrip(this);
  connect(sc_, &TrimOverviewStrip::startMoved, this, [this](float t) { ontm(t, 1); });
  connect(sc_, &TrimOverviewStrip::playHeadMoved, this, [this](float t) { ontm(t, 2); });
  connect(sc_, &TrimOverviewStrip::endMoved, this, [this](float t) { ontm(t, 3); });
  connect(sc_, &TrimOverviewStrip::rangeMoved, this, &MusicTrimScreen::onRangeMoved);
  rub_ = new TrimZoomStrip(this);
  connect(rub_, &TrimZoomStrip::draggingBegan, this, [this] {
    if (vview_ != nullptr) vview_->pause();
  });
  connect(rub_, &TrimZoomStrip::scrollEnded, this, [this](float t) {
    if (vview_ != nullptr) vview_->seekToTime(t);
    sc_->setPlayTime(t);
    updateUI();
  });

  btnl_ = hereButton(ui::L("Start here"), this);
  btnr_ = hereButton(ui::L("End here"), this);
  connect(btnl_, &QPushButton::clicked, this, [this] { onstart(); });
  connect(btnr_, &QPushButton::clicked, this, [this] { onend(); });
  textk_ = timeLabel(this, 15);
  textl_ = timeLabel(this);
  textc_ = timeLabel(this);
  textr_ = timeLabel(this);

  // Times: the asset's length (1 below 0.1 s) and the stored range.
  const float length = asset_ ? static_cast<float>(asset_->duration()) : 0.0f;
  sc_->setDuration(length);
  rub_->setDuration(length);
  // Read back from the strip, not from the asset, so that key steps and the kept time use the
  // length the strip settled on.
  duration_ = sc_->duration();
  float start = 0, end = length;
  // Times outside the source fall back one by one: with a length of 30, a stored 5 to 40 becomes 5
  // to 30, and 35 to 20 becomes 0 to 20.
  if (st_ != 0 || et_ != 0) {
    start = st_ >= 0 && st_ <= length ? st_ : 0;
    // A stored end of 0 means the end of the source.
    end = et_ != 0 && et_ <= length ? et_ : length;
  }
  sc_->setTimes(start, end);
  rub_->setTimes(start, end);
  sc_->setMode(mode_);
  rub_->setMode(mode_);

  if (trimtype_ == 0) {
    seg_ = new SegmentedControl({ui::L("Keep"), ui::L("Cut")});
    seg_->setFixedSize(110, 25);
    seg_->setFontPixelSize(12);
    seg_->setSelectedIndex(mode_ == 1 ? 1 : 0);
    seg_->setToolTip(ui::L("Keep the range, or cut it out"));
    // Connected after the first index is set, so that showing the stored mode doesn't count as a
    // user's choice.
    connect(seg_, &SegmentedControl::selectedIndexChanged, this, [this](int i) { setSegment(i); });
    setTitleView(seg_);
  } else {
    setTitle(ui::L("Trim"));
  }

  vview_ = MusicPreviewPlayer::createForAsset(QRect(), nullptr, this);
  vview_->setShowcontrol(2);
  vview_->setArt(img_);
  connect(vview_, &MusicPreviewPlayer::readyToPlay, this, &MusicTrimScreen::playerReady);
  connect(vview_, &MusicPreviewPlayer::positionChanged, this, &MusicTrimScreen::playerPositionChanged);
  connect(vview_, &MusicPreviewPlayer::playbackFinished, this, &MusicTrimScreen::playerFinished);
  layoutParts();
  // Loaded only now because readyToPlay comes once per source: its handler has to be connected,
  // and the strips laid out, before the previews are requested.
  vview_->switchAsset(asset_);
  updateUI();
}

void MusicTrimScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  layoutParts();
}

void MusicTrimScreen::layoutParts() {
  // A resize can arrive before setup() has made the parts.
  if (!built_) return;
  const int w = width(), h = height();
  // Compared before the strip is moved below. Only the width counts, since both strips have fixed
  // heights.
  const bool sizeChanged = sc_->width() != w;
  sc_->setGeometry(0, 10, w, kSimpleHeight);
  // Stacked upwards from the bottom edge, with the player taking what is left: at a height of 600
  // the labels start at 570, the magnified strip at 482 and the buttons at 440, and the player
  // spans 66 to 428.
  const int labelsY = h - 30;
  const int rubY = labelsY - 4 - kRubHeight;
  const int buttonsY = rubY - 12 - 30;
  rub_->setGeometry(0, rubY, w, kRubHeight);
  btnl_->move(12, buttonsY);
  btnr_->move(w - 12 - 90, buttonsY);
  textk_->setGeometry(110, buttonsY, std::max(0, w - 220), 30);
  const int third = w / 3;
  textl_->setGeometry(0, labelsY, third, 24);
  // The middle label takes the rounding remainder: a width of 320 gives 106, 108 and 106.
  textc_->setGeometry(third, labelsY, w - 2 * third, 24);
  textr_->setGeometry(w - third, labelsY, third, 24);
  const int playerTop = 10 + kSimpleHeight + 12;
  vview_->setGeometry(0, playerTop, w, std::max(0, buttonsY - 12 - playerTop));
  rub_->setPlayTime(rub_->playt());
  // Previews are made for the strips' sizes.
  if (sizeChanged && scsetup_ != 0) loadPreviews();
}

QString MusicTrimScreen::timeText(double t) {
  // Written as a negation so that a NaN also becomes 0.
  if (!(t > 0)) t = 0;
  // Whole hours are dropped and tenths are cut, not rounded: 3725.48 s shows as 02:05.4.
  const int inHour = static_cast<int>(std::fmod(t, 3600.0));
  const int tenths = static_cast<int>(t * 10) % 10;
  return QString::asprintf("%02d:%02d.%d", inHour / 60, inHour % 60, tenths);
}

QString MusicTrimScreen::keptText(float st, float et, int mode, float length) {
  // For 5 to 12 in a source of 30 s, keeping the range leaves 7.0 s and cutting it out leaves 5 +
  // 18 = 23.0 s.
  const float kept = mode == 0 ? et - st : st + (length - et);
  return QString::asprintf("< %.1f s >", kept);
}

// Reads everything from the overview strip, so callers change that strip first. Each button is
// enabled only while the play head is on the proper side of the opposite mark.
void MusicTrimScreen::updateUI() {
  if (!built_) return;
  const float play = sc_->playt(), start = sc_->st(), end = sc_->et();
  textc_->setText(timeText(play));
  textl_->setText(timeText(start));
  textr_->setText(timeText(end));
  textk_->setText(keptText(start, end, sc_->mode(), duration_));
  paintHereButton(btnr_, play > start);
  paintHereButton(btnl_, play < end);
}

void MusicTrimScreen::onstart() {
  if (vview_ != nullptr) vview_->pause();
  const float t = sc_->playt();
  sc_->setStartTime(t);
  rub_->setStartTime(t);
  updateUI();
}

void MusicTrimScreen::onend() {
  if (vview_ != nullptr) vview_->pause();
  const float t = sc_->playt();
  sc_->setEndTime(t);
  rub_->setEndTime(t);
  updateUI();
}

void MusicTrimScreen::setSegment(int index) {
  const int mode = index == 1 ? 1 : 0;
  // The comparison ends the round trip: if the control reports the new index back to this method,
  // the second call finds it already selected.
  if (seg_ && seg_->selectedIndex() != index) seg_->setSelectedIndex(index);
  sc_->setMode(mode);
  rub_->setMode(mode);
  updateUI();
}

// ind is 1 for the start, 2 for the play head and 3 for the end. A start or end dragged on the
// overview strip is only passed on to the magnified one, while the play head also moves the
// player.
void MusicTrimScreen::ontm(float tm, int ind) {
  if (ind == 1) {
    rub_->setStartTime(tm);
  } else if (ind == 3) {
    rub_->setEndTime(tm);
  } else if (ind == 2) {
    if (vview_ != nullptr) vview_->seekToTime(tm);
    sc_->setPlayTime(tm);
    rub_->setPlayTime(tm);
  }
  updateUI();
}

void MusicTrimScreen::onRangeMoved(float st, float et) {
  rub_->setTimes(st, et);
  updateUI();
}

// Moves the drawn play heads but doesn't seek, so the player's own position reports can come
// through here. Callers that jump to a new time seek the player themselves.
void MusicTrimScreen::playheadMoved(float t) {
  sc_->setPlayTime(t);
  rub_->setPlayTime(t);
  updateUI();
}

void MusicTrimScreen::playerReady() {
  // Only the first ready report starts the previews. Later requests come from layoutParts() when
  // the width changes.
  if (scsetup_ != 0) return;
  scsetup_ = 1;
  loadPreviews();
}

void MusicTrimScreen::playerPositionChanged(double seconds) {
  // Reports are ignored during a drag, as they would pull the magnified strip away from the user's
  // hand.
  if (vview_ != nullptr && vview_->isPlaying() && !rub_->isDragging()) playheadMoved(static_cast<float>(seconds));
}

void MusicTrimScreen::playerFinished() {
  vview_->pause();
  // Goes back to the beginning of the source, not to the start of the chosen range.
  vview_->seekToTime(0);
  playheadMoved(0);
}

void MusicTrimScreen::loadPreviews() {
  if (!asset_ || width() <= 20) return;
  const fyrnel::media::AssetTrack* video = asset_->firstTrack(fyrnel::media::MediaKind::Video);
  // A source with both kinds of track is shown by its video frames, and the waveform is used only
  // when there is no video.
  const fyrnel::media::AssetTrack* track = video ? video : asset_->firstTrack(fyrnel::media::MediaKind::Audio);
  if (track == nullptr || track->segments.empty()) return;
  // Every request has its own flag, so raising the old one stops that job without touching the new
  // one.
  if (previewCancel_) previewCancel_->store(true);
  previewCancel_ = std::make_shared<std::atomic<bool>>(false);
  PreviewJob job;
  job.video = video != nullptr;
  job.file = track->segments.front().file;
  job.stream = track->segments.front().stream;
  job.scTimes = sc_->previewTimes();
  job.rubTimes = rub_->previewTimes();
  job.scSize = sc_->waveformSize();
  job.rubSize = rub_->waveformSize();
  job.frameSide = kRubHeight * 2;
  // The worker may outlast the screen, so it carries a guarded pointer, used only back on the main
  // thread, and its own share of the cancel flag.
  QPointer<MusicTrimScreen> self(this);
  auto cancel = previewCancel_;
  fyrnel::dispatch::postGlobal([self, cancel, job] {
    PreviewResult result = makePreviews(job, *cancel);
    fyrnel::dispatch::postMain([self, cancel, result] {
      // Checked again here because a job can finish just before it is replaced, and its pictures
      // would then have the old strip size.
      if (!self || cancel->load()) return;
      // The whole strip first, then the magnified one.
      if (!result.scWave.isNull()) {
        self->sc_->setWaveform(result.scWave);
        self->rub_->setWaveform(result.rubWave);
      } else if (!result.scFrames.empty()) {
        self->sc_->setPreviewFrames(result.scFrames);
        self->rub_->setPreviewFrames(result.rubFrames);
      }
    });
  });
}

// Reached from done(), cancel() and the destructor, so it may run twice; the cleared pointer makes
// the second run skip the player. The signals are disconnected first so that stopping can't call
// back into the screen.
void MusicTrimScreen::stopAll() {
  if (previewCancel_) previewCancel_->store(true);
  if (vview_ != nullptr) {
    disconnect(vview_, nullptr, this, nullptr);
    vview_->stop();
    vview_->hide();
    vview_->deleteLater();
    vview_ = nullptr;
  }
}

void MusicTrimScreen::done() {
  stopAll();
  // If the controls were never built, the range given to setRange() is reported instead.
  if (built_) {
    st_ = sc_->st();
    et_ = sc_->et();
    mode_ = sc_->mode();
  }
  // A range under 0.1 s is widened: 5.00 to 5.05 becomes 4.95 to 5.05, while near the beginning
  // the end moves instead, so 0.05 to 0.08 becomes 0.05 to 0.15.
  if (std::fabs(et_ - st_) < 0.1f) {
    if (st_ > 0.1f) st_ = et_ - 0.1f;
    else et_ = st_ + 0.1f;
  }
  emit rangeChanged(st_, et_, mode_);
  dismissModal();
}

void MusicTrimScreen::cancel() {
  stopAll();
  dismissModal();
}

void MusicTrimScreen::viewWillDisappear() {
  // Only paused, since the screen may appear again and setup() won't make another player.
  if (vview_ != nullptr) vview_->pause();
}

void MusicTrimScreen::keyPressEvent(QKeyEvent* event) {
  if (!built_) {
    Screen::keyPressEvent(event);
    return;
  }
  const float step = (event->modifiers() & Qt::ShiftModifier) ? 1.0f : 0.1f;
  switch (event->key()) {
    case Qt::Key_Space:
      if (vview_ == nullptr) break;
      if (vview_->isPlaying()) vview_->pause();
      else vview_->play();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // Arrow keys step 0.1 s, or 1 s with Shift, and stop at either end of the source.
      const float t = std::clamp(sc_->playt() + (event->key() == Qt::Key_Left ? -step : step), 0.0f, duration_);
      if (vview_ != nullptr) {
        vview_->pause();
        vview_->seekToTime(t);
      }
      playheadMoved(t);
      return;
    }
    // The bracket keys follow the buttons' enabled state, and the key is consumed even when its
    // button is disabled.
    case Qt::Key_BracketLeft: if (btnl_->isEnabled()) onstart(); return;
    case Qt::Key_BracketRight: if (btnr_->isEnabled()) onend(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: done(); return;
    case Qt::Key_Escape: cancel(); return;
    default: break;
  }
  Screen::keyPressEvent(event);
}
