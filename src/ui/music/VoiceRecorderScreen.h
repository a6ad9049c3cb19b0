#pragma once
// "Record": the voice recorder. A big record button ("Start record", a
// blinking "Stop record" while recording, "Re-record" after a take), the
// elapsed time in tenths of a second, "Play" to listen to the take, and in
// the bar cancel and done. Done closes the screen and reports the take's path
// ("ao0.m4a" in the private temporary folder) with recorded(path); cancel
// only closes.
//
// Without a microphone (or when it cannot be opened) the alert "Microphone
// unavailable" says so and nothing is recorded.
#include <QAudioDevice>
#include <QPointer>
#include <QTimer>

#include <optional>

#include "widgets/Screen.h"

class MusicPreviewPlayer;
class MicRecorder;
class QLabel;
class QPushButton;

class VoiceRecorderScreen : public Screen {
  Q_OBJECT
 public:
  explicit VoiceRecorderScreen(QWidget* parent = nullptr);
  ~VoiceRecorderScreen() override;

  // The microphone to record from; without a call, the system's default
  // input. A null device stands for no microphone.
  void setInputDevice(const QAudioDevice& device) { device_ = device; }

  // Record button, play button, done (right) and cancel (left).
  void onrecord();
  void onplay();
  void done();
  void cancel();

  void beginrecord();
  void endrecord();
  // The 0.1 s tick while recording.
  void checkState();
  // 1 when a microphone can be used; otherwise shows the alert and gives 0.
  int canrec();
  // 0: the recording's path ("ao0.m4a" in the temporary folder); others none.
  static QString oaname(int index);

  int isrecbegin() const { return isrecbegin_; }
  int toggle() const { return toggle_; }
  QPushButton* btn() const { return btn_; }
  QPushButton* playButton() const { return playButton_; }
  QLabel* label() const { return label_; }
  MusicPreviewPlayer* player() const { return player_; }
  QColor recordTitleColor() const;

 signals:
  // "Done": the take's file (it may be missing when nothing was recorded).
  void recorded(const QString& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layoutParts();
  void setBarEnabled(bool enabled);
  void setRecordTitle(const QString& title, const QColor& colour);
  void stopPlayer();
  void showMicAlert();
  QAudioDevice inputDevice() const;

  std::optional<QAudioDevice> device_;
  int isrecbegin_ = 0;
  int toggle_ = 0;
  MicRecorder* audioRecorder_ = nullptr;
  MusicPreviewPlayer* player_ = nullptr;
  QPushButton* btn_;
  QPushButton* playButton_;
  QLabel* label_;
  QTimer timer_;
  QColor titleColour_;
};
