/*
 * Records one take from a microphone into a fixed temporary file, plays it back and hands its path
 * on. onrecord switches between beginrecord and endrecord, with isrecbegin_ as the state: 1 while
 * a take runs, 0 otherwise. During a take the timer drives checkState, the bar is disabled, and
 * done and cancel do nothing. Each new take replaces the file of the one before, so a player is
 * stopped before recording starts.
 */
#include "music/VoiceRecorderScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>

#include <filesystem>

#include "music/MusicPreviewPlayer.h"
#include "music/MediaDevices.h"
#include "music/MicRecorder.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

namespace {

const QColor kStopRed(139, 0, 0);

QString buttonStyle(int radius, const QColor& text) {
  return QString("QPushButton { background: transparent; border: 1px solid white; border-radius: %1px;"
                 " color: %2; font-size: 15px; }"
                 "QPushButton:pressed { background: rgba(255,255,255,40); }")
      .arg(radius)
      .arg(text.name());
}

}  // namespace

VoiceRecorderScreen::VoiceRecorderScreen(QWidget* parent) : Screen(parent) {
  setTakesPlainKeys(true);
  music::ensureMediaBackend();
  setTitle(ui::L("Record"));
  setRightButton({QString(), "ok2.png", [this] { done(); }});
  setLeftButton({QString(), "cancel.png", [this] { cancel(); }});
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setFocusPolicy(Qt::StrongFocus);

  btn_ = new QPushButton(this);
  // The buttons take no focus, so the space key reaches keyPressEvent instead of pressing
  // whichever button was clicked last.
  btn_->setFocusPolicy(Qt::NoFocus);
  setRecordTitle(ui::L("Start record"), Qt::white);
  connect(btn_, &QPushButton::clicked, this, [this] { onrecord(); });

  playButton_ = new QPushButton(ui::L("Play"), this);
  playButton_->setFocusPolicy(Qt::NoFocus);
  playButton_->setStyleSheet(buttonStyle(5, Qt::white));
  playButton_->hide();
  connect(playButton_, &QPushButton::clicked, this, [this] { onplay(); });

  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setStyleSheet("color: white; font-size: 12px;");

  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] { checkState(); });
  layoutParts();
}

// The recorder is deleted here, while this class's members still exist; left to Qt's clean-up of
// children it would go only after them.
VoiceRecorderScreen::~VoiceRecorderScreen() {
  timer_.stop();
  delete audioRecorder_;
}

void VoiceRecorderScreen::layoutParts() {
  const int cx = width() / 2, cy = height() / 2;
  btn_->setGeometry(cx - 50, cy - 82, 100, 100);
  playButton_->setGeometry(cx - 50, cy + 48, 100, 30);
  label_->setGeometry(0, 80, width(), 30);
}

void VoiceRecorderScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  layoutParts();
}

void VoiceRecorderScreen::keyPressEvent(QKeyEvent* event) {
  // Space records / stops, as the big button does.
  if (event->key() == Qt::Key_Space) {
    onrecord();
    return;
  }
  Screen::keyPressEvent(event);
}

QString VoiceRecorderScreen::oaname(int index) {
  if (index != 0) return {};
  return QString::fromStdString((fyrnel::paths::tempDir() / "ao0.m4a").string());
}

QAudioDevice VoiceRecorderScreen::inputDevice() const {
  // A device that was set counts even when it is null, so a null one means no microphone and does
  // not fall back to the default input.
  if (device_) return *device_;
  return music::hasAudioInput() ? QMediaDevices::defaultAudioInput() : QAudioDevice();
}

void VoiceRecorderScreen::setRecordTitle(const QString& title, const QColor& colour) {
  titleColour_ = colour;
  btn_->setText(title);
  btn_->setStyleSheet(buttonStyle(20, colour));
}

QColor VoiceRecorderScreen::recordTitleColor() const { return titleColour_; }

// Reads each button, changes only its enabled flag and sets it again, so icon and action stay as
// the constructor gave them.
void VoiceRecorderScreen::setBarEnabled(bool enabled) {
  BarButton right = rightButton();
  right.enabled = enabled;
  setRightButton(right);
  BarButton left = leftButton();
  left.enabled = enabled;
  setLeftButton(left);
}

void VoiceRecorderScreen::stopPlayer() {
  if (player_ == nullptr) return;
  player_->stop();
  // Deleted later, from the event loop, while the pointer is cleared at once: a second call finds
  // nothing to stop.
  player_->deleteLater();
  player_ = nullptr;
}

void VoiceRecorderScreen::showMicAlert() {
  Alert::show(this, ui::L("Microphone unavailable"),
              ui::L("No microphone is available: connect one, or check that the system's sound settings do "
                    "not mute the input, then try again."),
              {ui::L("OK")});
}

int VoiceRecorderScreen::canrec() {
  if (inputDevice().isNull()) {
    showMicAlert();
    return 0;
  }
  return 1;
}

void VoiceRecorderScreen::onrecord() {
  stopPlayer();
  if (isrecbegin_ == 1) {
    endrecord();
    return;
  }
  if (canrec() != 1) return;
  // Set before beginrecord, which puts it back to 0 and enables the bar again when the recorder
  // does not start.
  isrecbegin_ = 1;
  setBarEnabled(false);
  playButton_->hide();
  beginrecord();
}

void VoiceRecorderScreen::beginrecord() {
  const std::filesystem::path file = oaname(0).toStdString();
  std::error_code ec;
  // The old take goes first, so a start that fails does not leave it to be played or reported as
  // the new one. With the error code a missing file or a failed removal does not throw.
  std::filesystem::remove(file, ec);
  delete audioRecorder_;
  audioRecorder_ = new MicRecorder(this);
  connect(audioRecorder_, &MicRecorder::failed, this, [this](bool inputLost) {
    // What was recorded is dropped.
    endrecord();
    playButton_->hide();
    if (inputLost) showMicAlert();
    else Alert::show(this, QString(), ui::L("The recording could not be written."), {ui::L("OK")});
  });
  if (!audioRecorder_->start(inputDevice(), file)) {
    delete audioRecorder_;
    audioRecorder_ = nullptr;
    isrecbegin_ = 0;
    setBarEnabled(true);
    setRecordTitle(ui::L("Start record"), Qt::white);
    showMicAlert();
    return;
  }
  toggle_ = 0;
  // Called once directly, so that the time and the \"Stop record\" title show at once and not only
  // after the first 100 ms.
  checkState();
  timer_.start();
}

void VoiceRecorderScreen::checkState() {
  const double t = audioRecorder_ != nullptr ? audioRecorder_->currentTime() : 0.0;
  label_->setText(QString::asprintf("%.1f", t));
  // The title changes colour every 6 ticks: white at 1, red at 7, white again at 13, which is 0.6
  // s each. In between the style sheet is left alone.
  toggle_ += 1;
  if (toggle_ % 12 == 1) setRecordTitle(ui::L("Stop record"), Qt::white);
  else if (toggle_ % 12 == 7) setRecordTitle(ui::L("Stop record"), kStopRed);
}

void VoiceRecorderScreen::endrecord() {
  if (isrecbegin_ != 1) return;
  // The timer stops before the title changes, or a later tick could bring \"Stop record\" back.
  timer_.stop();
  setRecordTitle(ui::L("Re-record"), Qt::white);
  setBarEnabled(true);
  isrecbegin_ = 0;
  if (audioRecorder_ != nullptr) {
    audioRecorder_->stop();
    // Not deleted directly, since this also runs from the recorder's own failed signal, when the
    // recorder is still on the call stack.
    audioRecorder_->deleteLater();
    audioRecorder_ = nullptr;
  }
  playButton_->show();
}

void VoiceRecorderScreen::onplay() {
  stopPlayer();
  auto asset = fyrnel::media::FileAsset::open(oaname(0).toStdString());
  // Without a take that can be opened, no player is made and the button has no effect.
  if (!asset) return;
  player_ = new MusicPreviewPlayer(this);
  player_->hide();
  player_->switchAsset(asset, true);
  player_->play();
}

void VoiceRecorderScreen::done() {
  if (isrecbegin_ == 1) return;
  stopPlayer();
  const QString path = oaname(0);
  // Closed with deleteLater: the signal still reaches its receivers.
  dismissModal();
  emit recorded(path);
}

void VoiceRecorderScreen::cancel() {
  if (isrecbegin_ == 1) return;
  stopPlayer();
  dismissModal();
}
