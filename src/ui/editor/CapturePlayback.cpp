// The editor's playback: the morph view's callbacks, play and pause with the
// music, the slider and the time labels.
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "editor/CaptureViewController.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "editor/TimeTexts.h"
#include "platform/Log.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

void CaptureViewController::tapped() {
  if (isPlaying()) {
    pause();
    return;
  }
  if (prj->ar.size() >= 2) {
    play();
    return;
  }
  QPointer<CaptureViewController> self(this);
  Alert::show(this, QString(), ui::L("Load at leat 2 faces to make fyrnel."), {ui::L("Cancel"), ui::L("Load now")},
              [self](int button) {
                if (self && button == 1) self->loadFacePop();
              });
}

bool CaptureViewController::isPlaying() const { return glView->player().isPlaying(); }

void CaptureViewController::play() {
  imagePlay->hide();
  glView->player().play();
  if (hasaudio != 0 && audioplayer != nullptr) {
    const double at = glView->player().curtime();
    if (audioplayer->duration() > at) {
      audioplayer->seek(at);
      audioplayer->play();
    }
  }
}

void CaptureViewController::pause() {
  imagePlay->show();
  glView->player().pause();
  if (audioplayer != nullptr) audioplayer->pause();
}

void CaptureViewController::notifyPosition(float fraction) { setPositionUI(fraction, glView->player().duration()); }

void CaptureViewController::setPositionUI(float fraction, float duration) {
  const float f = std::isfinite(fraction) ? fraction : 0.0f;
  {
    // A position the player reports is no seek by the user.
    const QSignalBlocker block(slider);
    slider->setValue(static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 1000.0f)));
  }
  textLeft->setText(editor::clockText(f * duration));
  textRight->setText(editor::clockText(duration));
}

void CaptureViewController::notifyEnd() {
  imagePlay->show();
  if (audioplayer != nullptr) {
    audioplayer->pause();
    audioplayer->seek(0);
  }
}

void CaptureViewController::sliderValue(float value) {
  pause();
  const float dur = glView->player().duration();
  const float seconds = std::clamp(value, 0.0f, 1.0f) * dur;
  glView->player().seek(seconds);
  textLeft->setText(editor::clockText(seconds));
  textRight->setText(editor::clockText(dur));
}

void CaptureViewController::playInit() { glView->player().playInit(faceList()); }

void CaptureViewController::reAudio() {
  if (audioplayer != nullptr) {
    audioplayer->pause();
    audioplayer->deleteLater();
    audioplayer = nullptr;
  }
  hasaudio = 0;
  if (!prj->muobj || !prj->muobj->musicurl || prj->muobj->musicurl->empty()) return;
  std::shared_ptr<fyrnel::VideoItem> item = prj->muobj->fullass(prj->totalLen(settings_.repeatMode));
  if (!item || !item->ass) {
    fyrnel::logLine("the project's music cannot be played");
    return;
  }
  audioplayer = new ProcessedMusicPlayer(item, this);
  hasaudio = 1;
  // Rendering the music takes a moment; when playing has started meanwhile,
  // the music joins at the morph's position.
  QPointer<CaptureViewController> self(this);
  ProcessedMusicPlayer* player = audioplayer;
  connect(audioplayer, &ProcessedMusicPlayer::ready, this, [self, player] {
    if (!self || self->audioplayer != player || !self->isPlaying()) return;
    const double at = self->glView->player().curtime();
    if (player->duration() > at) {
      player->seek(at);
      player->play();
    } else {
      player->pause();
    }
  });
  connect(audioplayer, &ProcessedMusicPlayer::renderFailed, this, [self, player] {
    if (self && self->audioplayer == player) self->hasaudio = 0;
  });
}
