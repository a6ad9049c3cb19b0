// The editor's playback: the morph view's callbacks, play and pause with the
// music, the slider_ and the time labels.
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "widgets/TimeTexts.h"
#include "platform/Log.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

// Keeps the morph player, the optional music player and the slider with its time labels in step.
// The morph's clock leads: the music is sought to the morph's current time whenever it starts. A
// tap switches between play and pause, the player reports back through notifyPosition and
// notifyEnd, and moving the slider pauses before it seeks. reAudio replaces the music player and
// resets the music-ready flag, which play checks before it starts any sound.
void EditorScreen::tapped() {
  if (isPlaying()) {
    pause();
    return;
  }
  if (doc_->faceCount() >= 2) {
    play();
    return;
  }
  QPointer<EditorScreen> self(this);
  Alert::show(this, QString(), ui::L("Load at leat 2 faces to make fyrnel."), {ui::L("Cancel"), ui::L("Load now")},
              [self](int button) {
                if (self && button == 1) self->loadFacePop();
              });
}

bool EditorScreen::isPlaying() const { return glView_->player().isPlaying(); }

void EditorScreen::play() {
  imagePlay_->hide();
  glView_->player().play();
  if (doc_->musicReady() && audioplayer_ != nullptr) {
    const double at = glView_->player().currentTime();
    // Music shorter than the current position stays silent: with 10 seconds of music and the morph
    // at 12, only the morph plays.
    if (audioplayer_->duration() > at) {
      audioplayer_->seek(at);
      audioplayer_->play();
    }
  }
}

void EditorScreen::pause() {
  imagePlay_->show();
  glView_->player().pause();
  if (audioplayer_ != nullptr) audioplayer_->pause();
}

void EditorScreen::notifyPosition(float fraction) { setPositionUI(fraction, glView_->player().duration()); }

void EditorScreen::setPositionUI(float fraction, float duration) {
  // NaN would pass through std::clamp unchanged and has no integer value for the slider, so a
  // fraction that isn't finite counts as the start.
  const float f = std::isfinite(fraction) ? fraction : 0.0f;
  {
    // A position the player reports is no seek by the user.
    const QSignalBlocker block(slider_);
    // The slider counts in thousandths: 0.256 becomes 256, and 1.2 is held at 1000.
    slider_->setValue(static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 1000.0f)));
  }
  textLeft_->setText(ui::clockText(f * duration));
  textRight_->setText(ui::clockText(duration));
}

void EditorScreen::notifyEnd() {
  imagePlay_->show();
  if (audioplayer_ != nullptr) {
    audioplayer_->pause();
    audioplayer_->seek(0);
  }
}

void EditorScreen::sliderValue(float value) {
  pause();
  const float dur = glView_->player().duration();
  const float seconds = std::clamp(value, 0.0f, 1.0f) * dur;
  glView_->player().seek(seconds);
  textLeft_->setText(ui::clockText(seconds));
  textRight_->setText(ui::clockText(dur));
}

void EditorScreen::playInit() { glView_->player().playInit(faceList()); }

void EditorScreen::reAudio() {
  if (audioplayer_ != nullptr) {
    audioplayer_->pause();
    // Deletion waits for the event loop, while the pointer is cleared at once so that play and
    // pause no longer reach the old player.
    audioplayer_->deleteLater();
    audioplayer_ = nullptr;
  }
  // Cleared before the checks below, so each early return leaves the morph playing without music.
  doc_->setMusicReady(false);
  const std::optional<fyrnel::MusicSetting>& music = doc_->record().music;
  if (!music || !music->musicurl || music->musicurl->empty()) return;
  std::shared_ptr<fyrnel::VideoItem> item = music->fullass(doc_->record().totalLen(doc_->settings().repeatMode));
  if (!item || !item->ass) {
    fyrnel::logLine("the project's music cannot be played");
    return;
  }
  audioplayer_ = new ProcessedMusicPlayer(item, this);
  doc_->setMusicReady(true);
  // Rendering the music takes a moment; when playing has started meanwhile,
  // the music joins at the morph's position.
  QPointer<EditorScreen> self(this);
  ProcessedMusicPlayer* player = audioplayer_;
  connect(audioplayer_, &ProcessedMusicPlayer::ready, this, [self, player] {
    // A player replaced by a later reAudio may still report; the comparison ignores it.
    if (!self || self->audioplayer_ != player || !self->isPlaying()) return;
    const double at = self->glView_->player().currentTime();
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
