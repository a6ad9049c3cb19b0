/*
 * Moves samples from a Qt audio source into a RecordingWriter. start opens both, readAvailable
 * then runs on each readyRead, and stop finishes the file, while abortTake drops it. A take is in
 * progress as long as writer_ is set. pending_ holds bytes that do not yet make up a whole frame.
 */
#include "music/MicRecorder.h"

#include <QAudioSource>
#include <QIODevice>

#include <optional>

#include "music/MediaDevices.h"
#include "platform/Log.h"

namespace {

std::optional<fyrnel::RecordingWriter::SampleFormat> engineFormat(QAudioFormat::SampleFormat f) {
  switch (f) {
    case QAudioFormat::Int16: return fyrnel::RecordingWriter::SampleFormat::Int16;
    case QAudioFormat::Int32: return fyrnel::RecordingWriter::SampleFormat::Int32;
    case QAudioFormat::Float: return fyrnel::RecordingWriter::SampleFormat::Float;
    // Formats without a match, such as UInt8, make start refuse the device.
    default: return std::nullopt;
  }
}

}  // namespace

MicRecorder::MicRecorder(QObject* parent) : QObject(parent) { music::ensureMediaBackend(); }

MicRecorder::~MicRecorder() { abortTake(); }

double MicRecorder::currentTime() const { return writer_ ? writer_->seconds() : 0.0; }

bool MicRecorder::start(const QAudioDevice& device, const std::filesystem::path& file) {
  // A take still running is dropped before anything is checked, even if the new one then fails to
  // start.
  abortTake();
  if (device.isNull()) return false;
  QAudioFormat format;
  format.setSampleRate(fyrnel::kRecordingSampleRate);
  format.setChannelCount(fyrnel::kRecordingChannels);
  format.setSampleFormat(QAudioFormat::Int16);
  // 16 bit samples at the engine's rate are tried first; otherwise the device's own format is
  // used, and the writer is opened with that.
  if (!device.isFormatSupported(format)) format = device.preferredFormat();
  auto engine = engineFormat(format.sampleFormat());
  if (!format.isValid() || !engine) {
    fyrnel::logLine("Recording not started: the input offers no usable format");
    return false;
  }
  std::string error;
  writer_ = fyrnel::RecordingWriter::open(file, format.sampleRate(), format.channelCount(), *engine, &error);
  if (!writer_) return false;
  bytesPerFrame_ = format.bytesPerFrame();
  source_ = new QAudioSource(device, format, this);
  io_ = source_->start();
  if (io_ == nullptr || source_->error() != QAudio::NoError) {
    fyrnel::logLine("Recording not started: the input could not be opened");
    abortTake();
    return false;
  }
  connect(io_, &QIODevice::readyRead, this, &MicRecorder::readAvailable);
  connect(source_, &QAudioSource::stateChanged, this, [this](QAudio::State) {
    if (source_ != nullptr && source_->error() != QAudio::NoError && source_->error() != QAudio::UnderrunError) {
      fyrnel::logLine("rec error");
      abortTake();
      emit failed(true);
    }
  });
  return true;
}

void MicRecorder::readAvailable() {
  if (!io_ || !writer_) return;
  pending_.append(io_->readAll());
  // Only whole frames are written. With 4 bytes per frame, 10 bytes give 2 frames, and the last 2
  // bytes wait for the next read.
  const qsizetype frames = bytesPerFrame_ > 0 ? pending_.size() / bytesPerFrame_ : 0;
  if (frames <= 0) return;
  if (!writer_->write(pending_.constData(), static_cast<std::size_t>(frames))) {
    abortTake();
    emit failed(false);
    return;
  }
  pending_.remove(0, frames * bytesPerFrame_);
}

bool MicRecorder::stop() {
  if (!writer_) return false;
  // Fetches what the source still holds before it is stopped.
  readAvailable();
  if (source_ != nullptr) {
    source_->stop();
    source_->deleteLater();
    source_ = nullptr;
  }
  // The read above may have failed and dropped the take; writer_ is then null and the result
  // false.
  bool ok = writer_ && writer_->finish();
  writer_.reset();
  pending_.clear();
  return ok;
}

void MicRecorder::abortTake() {
  if (source_ != nullptr) {
    source_->stop();
    source_->deleteLater();
    source_ = nullptr;
  }
  if (writer_) writer_->abort();
  writer_.reset();
  pending_.clear();
}
