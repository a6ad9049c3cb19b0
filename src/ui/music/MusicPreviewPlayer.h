#pragma once
// The music screens' player: plays processed music (a composition with its
// audio mix) or a whole source, shows the source's video or a picture for
// audio, an animated play indicator, and reports with its signals. GUI thread
// only (the render worker hands its result back on the GUI thread).
//
// Processed music is rendered on a worker into a WAV file in the private
// temporary folder and played with Qt's media player; a plain file is played
// as it is. The player keeps its own clock, so positions, the 0.05 s time
// reports and the end of play work the same with or without an audio output
// device (without one nothing is heard and nothing fails).
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

#include "audio/VideoItem.h"
#include "platform/media/Asset.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

class MusicPreviewPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit MusicPreviewPlayer(QWidget* parent = nullptr);
  ~MusicPreviewPlayer() override;

  // A player for processed music (`ass` played through `audioMix`).
  static MusicPreviewPlayer* createForItem(const QRect& frame, std::shared_ptr<const fyrnel::VideoItem> item,
                                       QWidget* parent = nullptr);
  // A player for a source as it is.
  static MusicPreviewPlayer* createForAsset(const QRect& frame, std::shared_ptr<const fyrnel::media::Asset> asset,
                                       QWidget* parent = nullptr);

  // Replaces what is played (paused, at 0).
  void switchToItem(std::shared_ptr<const fyrnel::VideoItem> item);
  // Replaces what is played by a source as it is; `audioOnly` plays only
  // its sound (list previews of videos).
  void switchAsset(std::shared_ptr<const fyrnel::media::Asset> asset, bool audioOnly = false);

  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  void seekToTime(float seconds);
  float nowplaytime() const;
  // From the start again, playing.
  void repeatPlaying();
  // The play indicator.
  void anim();
  void stopAnim();
  bool isAnimating() const { return animTimer_.isActive(); }
  // Stops and lets go of the source.
  void stop();

  std::shared_ptr<const fyrnel::media::Asset> myass() const { return asset_; }
  // Length of what is played, seconds.
  double duration() const { return duration_; }
  // The source is loaded (rendered where needed).
  bool isReady() const { return ready_; }
  bool hasVideo() const { return hasVideo_; }
  // The file Qt's player plays (the WAV of processed music or the source).
  QString playingFile() const { return file_; }

  // 0: no controls; otherwise a tap toggles play and a paused player shows
  // a play sign.
  void setShowcontrol(int mode);
  int showcontrol() const { return showcontrol_; }
  // The picture shown for audio.
  void setArt(const QPixmap& art);
  QPixmap art() const { return art_; }
  // A line of text under the picture shown for audio (the music's name).
  void setCaption(const QString& caption);
  QString caption() const { return caption_; }
  // The video picture shown now (null for audio).
  QImage videoFrame() const { return videoFrame_; }

 signals:
  // The source is loaded and can play (once per source), then its length in
  // seconds (the whole length once a local file is loaded).
  void readyToPlay();
  void lengthKnown(double seconds);
  // The play position, every 0.05 s of playing.
  void positionChanged(double seconds);
  // Play reached the end.
  void playbackFinished();
  // A tap on the player started or paused play.
  void playTapped();
  void pauseTapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void load(std::shared_ptr<const fyrnel::media::Asset> asset, std::shared_ptr<const fyrnel::media::AudioMix> mix,
            bool audioOnly);
  void loaded(const QString& file, bool ownFile);
  void releasePlayer();
  void tick();
  void startClock();
  void stopClock();
  double clockTime() const;

  std::shared_ptr<const fyrnel::media::Asset> asset_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  double duration_ = 0;
  bool ready_ = false;
  bool hasVideo_ = false;
  bool playing_ = false;
  bool clockRunning_ = false;
  double clockBase_ = 0;
  QElapsedTimer clock_;
  QTimer reportTimer_;
  QTimer animTimer_;
  int animPhase_ = 0;
  QString file_;
  bool ownFile_ = false;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  QVideoSink* sink_ = nullptr;
  QImage videoFrame_;
  QPixmap art_;
  QString caption_;
  int showcontrol_ = 0;
};
