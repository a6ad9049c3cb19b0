/*
 * Plays one source at a time on a clock of its own, with Qt's media player following that clock.
 * load() drops the old source, then passes a plain file straight to loaded() or has a worker
 * render a WAV first; loaded() builds the Qt objects and starts play if it was already asked for.
 * While the clock runs, tick() reports the position and detects the end. Each render has its own
 * cancel flag, shared with the worker, so a late result is discarded instead of replacing a newer
 * source.
 */
#include "music/MusicPreviewPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "music/MediaDevices.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/media/AudioRender.h"
#include "platform/media/WavFile.h"
#include "widgets/UiImages.h"

namespace {

constexpr int kReportMs = 50;

// The process id and a counter keep names apart between running programs and between renders, for
// example music-player-4321-0.wav and then music-player-4321-1.wav.
std::filesystem::path renderPath() {
  static std::atomic<int> counter{0};
  return fyrnel::paths::tempDir() /
         ("music-player-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".wav");
}

void removeFile(const QString& file) {
  // With an error code a file that is already gone is passed over without an exception.
  std::error_code ec;
  if (!file.isEmpty()) std::filesystem::remove(file.toStdString(), ec);
}

}  // namespace

MusicPreviewPlayer::MusicPreviewPlayer(QWidget* parent) : QWidget(parent) {
  music::ensureMediaBackend();
  setAutoFillBackground(false);
  // Promises Qt that every pixel gets painted; the black fill at the start of paintEvent keeps
  // that promise.
  setAttribute(Qt::WA_OpaquePaintEvent);
  reportTimer_.setInterval(kReportMs);
  connect(&reportTimer_, &QTimer::timeout, this, &MusicPreviewPlayer::tick);
  animTimer_.setInterval(120);
  connect(&animTimer_, &QTimer::timeout, this, [this] {
    ++animPhase_;
    update();
  });
}

MusicPreviewPlayer::~MusicPreviewPlayer() {
  // A worker may still be rendering; it holds its own reference to the flag, so it can read it
  // after this object is gone.
  if (cancel_) cancel_->store(true);
  releasePlayer();
}

MusicPreviewPlayer* MusicPreviewPlayer::createForItem(const QRect& frame, std::shared_ptr<const fyrnel::VideoItem> item,
                                             QWidget* parent) {
  auto* view = new MusicPreviewPlayer(parent);
  view->setGeometry(frame);
  view->switchToItem(std::move(item));
  return view;
}

MusicPreviewPlayer* MusicPreviewPlayer::createForAsset(const QRect& frame, std::shared_ptr<const fyrnel::media::Asset> asset,
                                             QWidget* parent) {
  auto* view = new MusicPreviewPlayer(parent);
  view->setGeometry(frame);
  view->switchAsset(std::move(asset));
  return view;
}

// A null item leads to a null asset, which leaves the player empty.
void MusicPreviewPlayer::switchToItem(std::shared_ptr<const fyrnel::VideoItem> item) {
  std::shared_ptr<const fyrnel::media::Asset> asset;
  std::shared_ptr<const fyrnel::media::AudioMix> mix;
  if (item) {
    asset = item->ass;
    mix = item->audioMix;
  }
  load(std::move(asset), std::move(mix), false);
}

void MusicPreviewPlayer::switchAsset(std::shared_ptr<const fyrnel::media::Asset> asset, bool audioOnly) {
  load(std::move(asset), nullptr, audioOnly);
}

void MusicPreviewPlayer::load(std::shared_ptr<const fyrnel::media::Asset> asset,
                         std::shared_ptr<const fyrnel::media::AudioMix> mix, bool audioOnly) {
  if (cancel_) cancel_->store(true);
  // The clock stops before its base is zeroed, because stopClock() writes the reached position
  // into the base, and before the Qt player it pauses is released.
  stopClock();
  playing_ = false;
  clockBase_ = 0;
  releasePlayer();
  ready_ = false;
  videoFrame_ = QImage();
  asset_ = std::move(asset);
  duration_ = asset_ ? std::max(0.0, asset_->duration()) : 0.0;
  hasVideo_ = !audioOnly && asset_ && asset_->firstTrack(fyrnel::media::MediaKind::Video) != nullptr;
  update();
  if (!asset_) return;

  // A file played as it is needs no rendering.
  const auto* file = dynamic_cast<const fyrnel::media::FileAsset*>(asset_.get());
  // A mix forces rendering even for a plain file, since playing the file directly would leave the
  // mix out.
  if (file != nullptr && !mix) {
    loaded(QString::fromStdString(file->file().string()), false);
    return;
  }
  // Without a sound track the player stays not ready and readyToPlay is not emitted.
  if (!asset_->firstTrack(fyrnel::media::MediaKind::Audio)) {
    fyrnel::logLine("player: nothing to play");
    return;
  }
  // A fresh flag for each render: the previous one stays set for good, so the older worker still
  // sees its cancellation.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  QPointer<MusicPreviewPlayer> self(this);
  auto cancel = cancel_;
  auto source = asset_;
  // The captured copies keep the source, the mix and the flag alive while the worker runs,
  // whatever happens to the widget; the render options hold only a raw pointer to the flag.
  fyrnel::dispatch::postGlobal([self, cancel, source, mix] {
    fyrnel::media::RenderOptions options;
    options.cancel = cancel.get();
    auto pcm = fyrnel::media::renderAudio(*source, mix.get(), options);
    QString path;
    if (pcm && !cancel->load()) {
      const auto out = renderPath();
      if (fyrnel::media::writeWavFile(out, *pcm)) path = QString::fromStdString(out.string());
    }
    // The widget is looked at only back on the main thread, where it is also destroyed, so it
    // cannot vanish between the check and the use.
    fyrnel::dispatch::postMain([self, cancel, path] {
      if (cancel->load() || !self) {
        // Nobody has taken over this WAV yet, so it is deleted here; once loaded() takes it,
        // releasePlayer() does that.
        removeFile(path);
        return;
      }
      if (path.isEmpty()) {
        fyrnel::logLine("player: the music could not be rendered");
        return;
      }
      self->loaded(path, true);
    });
  });
}

void MusicPreviewPlayer::loaded(const QString& file, bool ownFile) {
  file_ = file;
  ownFile_ = ownFile;
  const bool output = music::hasAudioOutput();
  // With neither a sound device nor video no Qt player is made, and the clock alone drives
  // positions and the end of play.
  if (output || hasVideo_) {
    player_ = new QMediaPlayer(this);
    connect(player_, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString& text) {
      fyrnel::logLine("player: %s", text.toUtf8().constData());
    });
    // Qt's player must not get an audio output when there is no device.
    if (output) {
      output_ = new QAudioOutput(this);
      player_->setAudioOutput(output_);
    }
    if (hasVideo_) {
      sink_ = new QVideoSink(this);
      player_->setVideoSink(sink_);
      connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        videoFrame_ = frame.toImage();
        update();
      });
    }
    player_->setSource(QUrl::fromLocalFile(file));
    // A seek made during rendering only moved the clock base; it is applied here, so 2.5 s becomes
    // 2500 ms.
    player_->setPosition(static_cast<qint64>(std::llround(clockBase_ * 1000)));
  }
  ready_ = true;
  emit readyToPlay();
  emit lengthKnown(duration_);
  // play() before the source was ready only set the flag, so the clock starts now. If a
  // readyToPlay receiver has already started it, this does nothing.
  if (playing_) startClock();
  update();
}

// The player goes before the output and sink it uses, and lets go of the file before that is
// deleted. Only a rendered WAV is removed, never the user's source.
void MusicPreviewPlayer::releasePlayer() {
  if (player_ != nullptr) {
    player_->stop();
    player_->setSource(QUrl());
    delete player_;
    player_ = nullptr;
  }
  delete output_;
  output_ = nullptr;
  delete sink_;
  sink_ = nullptr;
  if (ownFile_) removeFile(file_);
  file_.clear();
  ownFile_ = false;
}

double MusicPreviewPlayer::clockTime() const {
  double t = clockBase_;
  if (clockRunning_) t += static_cast<double>(clock_.nsecsElapsed()) / 1e9;
  // Time past the end reads as the duration, and an empty source always reads 0.
  return std::clamp(t, 0.0, std::max(0.0, duration_));
}

float MusicPreviewPlayer::nowplaytime() const { return static_cast<float>(clockTime()); }

void MusicPreviewPlayer::startClock() {
  if (clockRunning_ || !ready_) return;
  // Play at the end starts over from 0.
  if (clockBase_ >= duration_) clockBase_ = 0;
  clock_.start();
  clockRunning_ = true;
  if (player_ != nullptr) {
    player_->setPosition(static_cast<qint64>(std::llround(clockBase_ * 1000)));
    player_->play();
  }
  reportTimer_.start();
}

void MusicPreviewPlayer::stopClock() {
  if (!clockRunning_) return;
  // Read while the clock still counts as running; after the flag is cleared the elapsed part would
  // be lost.
  clockBase_ = clockTime();
  clockRunning_ = false;
  reportTimer_.stop();
  if (player_ != nullptr) player_->pause();
}

void MusicPreviewPlayer::play() {
  if (!asset_) return;
  // Set even when the source is not ready, so loaded() knows to start.
  playing_ = true;
  startClock();
  update();
}

void MusicPreviewPlayer::pause() {
  playing_ = false;
  stopClock();
  update();
}

void MusicPreviewPlayer::seekToTime(float seconds) {
  const bool running = clockRunning_;
  // Restarts the elapsed count so time before the seek is not added: at base 2 s with 3 s elapsed,
  // a seek to 10 would otherwise read 13.
  if (running) clock_.start();
  clockBase_ = std::clamp(static_cast<double>(seconds), 0.0, std::max(0.0, duration_));
  if (player_ != nullptr) player_->setPosition(static_cast<qint64>(std::llround(clockBase_ * 1000)));
}

void MusicPreviewPlayer::repeatPlaying() {
  seekToTime(0);
  play();
}

void MusicPreviewPlayer::anim() {
  if (!animTimer_.isActive()) animTimer_.start();
}

void MusicPreviewPlayer::stopAnim() {
  animTimer_.stop();
  update();
}

// The asset and its duration are kept, but with the ready flag off startClock() refuses to run
// until another load.
void MusicPreviewPlayer::stop() {
  if (cancel_) cancel_->store(true);
  pause();
  stopAnim();
  releasePlayer();
  ready_ = false;
}

void MusicPreviewPlayer::tick() {
  const double t = clockTime();
  // A millisecond of tolerance: a 3 s source ends from 2.999 s on. A zero duration never counts as
  // an end.
  const bool ended = duration_ > 0 && t >= duration_ - 1e-3;
  if (ended) {
    stopClock();
    playing_ = false;
    // The state is settled before the signals go out, so a receiver of playbackFinished can call
    // repeatPlaying() straight away.
    clockBase_ = duration_;
  }
  emit positionChanged(t);
  if (ended) emit playbackFinished();
  update();
}

void MusicPreviewPlayer::setShowcontrol(int mode) {
  showcontrol_ = mode;
  update();
}

void MusicPreviewPlayer::setArt(const QPixmap& art) {
  art_ = art;
  update();
}

void MusicPreviewPlayer::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void MusicPreviewPlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  if (!videoFrame_.isNull()) {
    QSize s = videoFrame_.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), videoFrame_);
  } else {
    QPixmap pic = art_.isNull() ? ui::uiImage("music.png", 96) : art_;
    if (!pic.isNull()) {
      // In a 400 by 300 view a 500 pixel wide picture gets min(240, 180, 500) = 180; one of 50
      // pixels gets 96.
      const int side = std::min({width() * 3 / 5, height() * 3 / 5, std::max(pic.width(), 96)});
      QSize s = pic.size().scaled(side, side, Qt::KeepAspectRatio);
      p.setOpacity(art_.isNull() ? 0.35 : 1.0);
      // In the upper part, clear of the panels that open in the middle.
      const QRect at(QPoint((width() - s.width()) / 2, static_cast<int>(height() * 0.26) - s.height() / 2), s);
      p.drawPixmap(at, pic);
      p.setOpacity(1.0);
      if (!caption_.isEmpty()) {
        QFont f = font();
        f.setPixelSize(17);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 220));
        const QRect line(16, at.bottom() + 18, width() - 32, 26);
        p.drawText(line, Qt::AlignCenter, QFontMetrics(f).elidedText(caption_, Qt::ElideMiddle, line.width()));
      }
    }
  }
  // Play indicator: bars rising and falling while it runs.
  if (animTimer_.isActive() || playing_) {
    const int n = 4, bw = 5, gap = 3, maxh = 22;
    const int x0 = width() - 16 - n * (bw + gap), base = height() - 14;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < n; ++i) {
      // Without the timer the phase is just the bar's index, so during play the bars stand still
      // at different heights.
      const double phase = animTimer_.isActive() ? animPhase_ * 0.9 + i * 1.7 : i;
      // The sine maps to heights from 4 to 22 pixels.
      const int h = 4 + static_cast<int>((maxh - 4) * (0.5 + 0.5 * std::sin(phase)));
      p.drawRoundedRect(QRectF(x0 + i * (bw + gap), base - h, bw, h), 1.5, 1.5);
    }
  }
  if (showcontrol_ != 0 && !playing_ && asset_) {
    const QPointF c = rect().center();
    p.setBrush(QColor(0, 0, 0, 120));
    p.setPen(QPen(QColor(255, 255, 255, 220), 2));
    p.drawEllipse(c, 28, 28);
    QPainterPath tri;
    tri.moveTo(c + QPointF(-9, -13));
    tri.lineTo(c + QPointF(14, 0));
    tri.lineTo(c + QPointF(-9, 13));
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tri);
  }
}

void MusicPreviewPlayer::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the view does not toggle play, so a press can be dragged off to abandon it.
  if (showcontrol_ == 0 || !rect().contains(event->position().toPoint())) return;
  if (playing_) {
    pause();
    emit pauseTapped();
  } else {
    play();
    emit playTapped();
  }
}
