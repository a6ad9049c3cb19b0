/*
 * Renders music to PCM on a worker and plays it from memory. The worker posts its samples to the
 * main thread, where rendered stores them, opens an output if one fits and joins in at the current
 * position. A position is base_ plus the time of the current run, so each change of state has to
 * settle base_ first. The cancel flag is shared with the worker, which may outlive the player.
 */
#include "editor/ProcessedMusicPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/media/AudioRender.h"

namespace {

// Interleaved 16-bit samples of the rendered music.
QByteArray toInt16(const fyrnel::media::PcmBuffer& pcm) {
  QByteArray out(static_cast<qsizetype>(pcm.samples.size() * 2), Qt::Uninitialized);
  auto* dst = reinterpret_cast<qint16*>(out.data());
  for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
    const float s = pcm.samples[i];
    // Samples that are not finite become silence, and the rest are clamped so that the conversion
    // cannot overflow: 1.0 gives 32767 and -1.0 gives -32767.
    const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    dst[i] = static_cast<qint16>(std::lround(c * 32767.0f));
  }
  return out;
}

}  // namespace

ProcessedMusicPlayer::ProcessedMusicPlayer(std::shared_ptr<const fyrnel::VideoItem> item, QObject* parent)
    : QObject(parent), item_(std::move(item)), cancel_(std::make_shared<std::atomic<bool>>(false)) {
  // This failure shows only in failed(); no signal is sent, as nobody can be connected yet during
  // construction.
  if (!item_ || !item_->ass) {
    failed_ = true;
    return;
  }
  duration_ = item_->ass->duration();
  // Rendering takes a while for long music: off the main thread, the result
  // comes back through the main queue.
  QPointer<ProcessedMusicPlayer> self(this);
  // The job holds its own references to the music and the flag, so both stay valid if the player
  // is destroyed during the render.
  std::shared_ptr<const fyrnel::VideoItem> music = item_;
  std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  fyrnel::dispatch::postGlobal([self, music, cancel] {
    fyrnel::media::RenderOptions options;
    options.sampleRate = kSampleRate;
    options.channels = kChannels;
    options.cancel = cancel.get();
    std::optional<fyrnel::media::PcmBuffer> pcm = fyrnel::media::renderAudio(*music->ass, music->audioMix.get(), options);
    if (cancel->load()) return;
    auto samples = std::make_shared<QByteArray>(pcm ? toInt16(*pcm) : QByteArray());
    const bool ok = pcm.has_value();
    fyrnel::dispatch::postMain([self, cancel, samples, ok] {
      // Checked again on the main thread, since the player may have gone while this call was
      // queued.
      if (cancel->load() || !self) return;
      if (!ok) {
        self->failed_ = true;
        fyrnel::logLine("music preview: the music could not be rendered");
        emit self->renderFailed(QStringLiteral("the music could not be rendered"));
        return;
      }
      self->rendered(std::move(*samples));
    });
  });
}

ProcessedMusicPlayer::~ProcessedMusicPlayer() {
  cancel_->store(true);
  // The sink is a child object and is deleted only after the members, so it must stop reading from
  // buffer_ and samples_ here.
  if (sink_ != nullptr) sink_->stop();
}

double ProcessedMusicPlayer::bytesToSeconds(qint64 bytes) const {
  return static_cast<double>(bytes) / (kSampleRate * kChannels * 2);
}

qint64 ProcessedMusicPlayer::secondsToBytes(double seconds) const {
  // Rounded down to whole frames, so that playback cannot start between the left and right sample.
  // One second is 176400 bytes, and the result never passes the end.
  const qint64 frames = static_cast<qint64>(std::max(0.0, seconds) * kSampleRate);
  return std::min<qint64>(frames * kChannels * 2, samples_.size());
}

double ProcessedMusicPlayer::position() const {
  if (!playing_ || !runClock_.isValid()) return base_;
  double elapsed = static_cast<double>(runClock_.nsecsElapsed()) / 1e9;
  // A running sink reports the time it has really processed, which keeps the position in step with
  // the sound. Otherwise the run clock stands in.
  if (sink_ != nullptr && sink_->state() != QAudio::StoppedState) {
    elapsed = static_cast<double>(sink_->processedUSecs()) / 1e6;
  }
  const double at = base_ + elapsed;
  return ready_ ? std::min(at, bytesToSeconds(samples_.size())) : at;
}

void ProcessedMusicPlayer::rendered(QByteArray samples) {
  // Read before anything changes: if play was called 3 s ago, base_ becomes 3 and the output
  // starts at byte 529200 instead of at the beginning.
  const double at = position();
  samples_ = std::move(samples);
  buffer_.setBuffer(&samples_);
  buffer_.open(QIODevice::ReadOnly);
  ready_ = true;
  base_ = at;
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device.isFormatSupported(format)) {
      sink_ = new QAudioSink(device, format, this);
    }
  }
  if (sink_ == nullptr) fyrnel::logLine("no audio output device: the music is not heard");
  if (playing_) startOutput();
  emit ready();
}

void ProcessedMusicPlayer::startOutput() {
  // Started before the early return, so the position moves on even without samples or a device.
  runClock_.start();
  if (sink_ == nullptr || !ready_) return;
  sink_->stop();
  buffer_.seek(secondsToBytes(base_));
  sink_->start(&buffer_);
  if (sink_->error() != QAudio::NoError) {
    fyrnel::logLine("music player: the audio output cannot be opened");
    // Once stopped, the sink is no longer asked for the time and position() falls back to the run
    // clock.
    sink_->stop();
  }
}

void ProcessedMusicPlayer::play() {
  if (playing_) return;
  playing_ = true;
  startOutput();
}

void ProcessedMusicPlayer::pause() {
  if (!playing_) return;
  // Must come before playing_ is cleared, because position() then returns only base_.
  base_ = position();
  playing_ = false;
  runClock_.invalidate();
  if (sink_ != nullptr) sink_->stop();
}

void ProcessedMusicPlayer::seek(double seconds) {
  base_ = std::max(0.0, seconds);
  if (playing_) startOutput();
}
