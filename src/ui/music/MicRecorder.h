#pragma once
// Records a microphone into an AAC file (44.1 kHz, 2 channels) through the
// recorder engine of the core: Qt's audio source delivers the samples, the
// engine converts and encodes them and puts the file in place when stopped.
#include <QAudioDevice>
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>

#include "audio/RecordingWriter.h"

class QAudioSource;
class QIODevice;

class MicRecorder : public QObject {
  Q_OBJECT
 public:
  explicit MicRecorder(QObject* parent = nullptr);
  ~MicRecorder() override;

  // Starts recording; false (nothing recorded, no file) when the device is
  // missing or cannot be opened.
  bool start(const QAudioDevice& device, const std::filesystem::path& file);
  // Stops and finishes the file; false when the take could not be written.
  bool stop();
  bool isRecording() const { return writer_ != nullptr; }
  // Seconds recorded so far.
  double currentTime() const;

 signals:
  // Recording failed (the take is dropped): the input went away
  // (inputLost) or the file could not be written.
  void failed(bool inputLost);

 private:
  void readAvailable();
  void abortTake();

  QAudioSource* source_ = nullptr;
  QPointer<QIODevice> io_;
  std::unique_ptr<fyrnel::RecordingWriter> writer_;
  QByteArray pending_;
  int bytesPerFrame_ = 0;
};
