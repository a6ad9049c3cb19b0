#pragma once
// Plays a project's processed music in step with the morph.
//
// The music (a composition with its audio mix) is rendered on a worker into
// 16-bit PCM held in memory and played through the default audio output.
// Until the samples are ready, play / pause / seek are remembered and applied
// when they are. Without an audio output device nothing is heard, but the
// player keeps its position and state as if it played, and nothing fails.
#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "audio/VideoItem.h"

class QAudioSink;

class ProcessedMusicPlayer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  // `item` should have an asset (the processed music); without one the
  // player fails at once.
  explicit ProcessedMusicPlayer(std::shared_ptr<const fyrnel::VideoItem> item, QObject* parent = nullptr);
  ~ProcessedMusicPlayer() override;

  // Length of the processed music in seconds.
  double duration() const { return duration_; }
  bool isReady() const { return ready_; }
  bool failed() const { return failed_; }
  // True when the samples go to an audio device.
  bool hasDevice() const { return sink_ != nullptr; }
  // Whether the player has been told to play (and not paused since).
  bool isPlaying() const { return playing_; }
  // Seconds into the music.
  double position() const;

  void play();
  void pause();
  void seek(double seconds);

 signals:
  void ready();
  void renderFailed(const QString& reason);

 private:
  void rendered(QByteArray samples);
  void startOutput();
  double bytesToSeconds(qint64 bytes) const;
  qint64 secondsToBytes(double seconds) const;

  std::shared_ptr<const fyrnel::VideoItem> item_;
  double duration_ = 0;
  std::shared_ptr<std::atomic<bool>> cancel_;
  QByteArray samples_;
  QBuffer buffer_;
  QAudioSink* sink_ = nullptr;
  bool ready_ = false;
  bool failed_ = false;
  bool playing_ = false;
  // Position bookkeeping: where the current run started and its clock.
  double base_ = 0;
  QElapsedTimer runClock_;
};
