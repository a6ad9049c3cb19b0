// The editor's playback: the morph view's callbacks, play and pause with the
// music, the slider_ and the time labels.
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "editor/CaptureViewController.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "widgets/TimeTexts.h"
#include "platform/Log.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

// Ties the morph player, the music player and the position display together, with the morph's
// clock in the lead: the music is moved to the morph's current time before it plays and stays
// silent when it is too short for that. Taps and slider moves come from the user, while
// notifyPosition and notifyEnd bring the player's reports to the widgets and the music. reAudio
// replaces the music player, whose rendering ends later, so its handler joins the music to a morph
// that is already running.
void CaptureViewController::tapped() {
  if (isPlaying()) {
    pause();
    return;
  }
  if (doc_->faceCount() >= 2) {
    play();
    return;
  }
  QPointer<CaptureViewController> self(this);
  Alert::show(this, QString(), ui::L("Load at leat 2 faces to make fyrnel."), {ui::L("Cancel"), ui::L("Load now")},
              [self](int button) {
                if (self && button == 1) self->loadFacePop();
              });
}

bool CaptureViewController::isPlaying() const { return glView_->player().isPlaying(); }

void CaptureViewController::play() {
  imagePlay_->hide();
  glView_->player().play();
  // Both checks are needed: after a failed rendering the music player still exists, but the ready
  // flag is off.
  if (doc_->musicReady() && audioplayer_ != nullptr) {
    const double at = glView_->player().curtime();
    // Music that ends before the current position is not started: with a 10 second track and the
    // morph at 12 seconds, the morph runs on in silence.
    if (audioplayer_->duration() > at) {
      audioplayer_->seek(at);
      audioplayer_->play();
    }
  }
}

void CaptureViewController::pause() {
  imagePlay_->show();
  glView_->player().pause();
  if (audioplayer_ != nullptr) audioplayer_->pause();
}

void CaptureViewController::notifyPosition(float fraction) { setPositionUI(fraction, glView_->player().duration()); }

void CaptureViewController::setPositionUI(float fraction, float duration) {
  // std::clamp passes NaN through and lround has no defined result for it, so a fraction that is
  // not finite counts as the start.
  const float f = std::isfinite(fraction) ? fraction : 0.0f;
  {
    // A position the player reports is no seek by the user.
    const QSignalBlocker block(slider_);
    slider_->setValue(static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 1000.0f)));
  }
  textLeft_->setText(ui::clockText(f * duration));
  textRight_->setText(ui::clockText(duration));
}

void CaptureViewController::notifyEnd() {
  imagePlay_->show();
  if (audioplayer_ != nullptr) {
    audioplayer_->pause();
    audioplayer_->seek(0);
  }
}

void CaptureViewController::sliderValue(float value) {
  // Pausing first keeps the running morph from moving the slider away from where the user puts it.
  pause();
  const float dur = glView_->player().duration();
  const float seconds = std::clamp(value, 0.0f, 1.0f) * dur;
  glView_->player().seek(seconds);
  textLeft_->setText(ui::clockText(seconds));
  textRight_->setText(ui::clockText(dur));
}

void CaptureViewController::playInit() { glView_->player().playInit(faceList()); }

void CaptureViewController::reAudio() {
  if (audioplayer_ != nullptr) {
    audioplayer_->pause();
    // The old player goes when the event loop gets to it. Clearing the member at once makes any
    // late signal of it fail the comparison in the handlers below.
    audioplayer_->deleteLater();
    audioplayer_ = nullptr;
  }
  // Cleared before the early returns, so a project without playable music leaves the flag off.
  doc_->setMusicReady(false);
  const std::optional<fyrnel::MusicObj>& music = doc_->record().muobj;
  if (!music || !music->musicurl || music->musicurl->empty()) return;
  std::shared_ptr<fyrnel::VideoItem> item = music->fullass(doc_->record().totalLen(doc_->settings().repeatMode));
  if (!item || !item->ass) {
    fyrnel::logLine("the project's music cannot be played");
    return;
  }
  audioplayer_ = new ProcessedMusicPlayer(item, this);
  // Set before the rendering has finished; renderFailed takes it back.
  doc_->setMusicReady(true);
  // Rendering the music takes a moment; when playing has started meanwhile,
  // the music joins at the morph's position.
  QPointer<CaptureViewController> self(this);
  ProcessedMusicPlayer* player = audioplayer_;
  connect(audioplayer_, &ProcessedMusicPlayer::ready, this, [self, player] {
    if (!self || self->audioplayer_ != player || !self->isPlaying()) return;
    const double at = self->glView_->player().curtime();
    if (player->duration() > at) {
      player->seek(at);
      player->play();
    } else {
      player->pause();
    }
  });
  connect(audioplayer_, &ProcessedMusicPlayer::renderFailed, this, [self, player] {
    if (self && self->audioplayer_ == player) self->doc_->setMusicReady(false);
  });
}
