#pragma once
// The trim screen: picks the part of the source that plays (keep mode) or
// the part that is cut out (cut mode).
//
// At the top the whole source (TrimOverviewStrip), in the middle the player,
// near the bottom the magnified strip (TrimZoomStrip) with "Start here" and
// "End here" above it, the remaining length "< %.1f s >" between them, and
// the start, play-head and end times below it. The title area holds the
// keep / cut control (trimtype 0) or the title "Trim".
//
// "Done" stops the player, takes start, end and mode from the strip, widens
// a range shorter than 0.1 s to 0.1 s, reports rangeChanged(start, end, mode)
// and closes; cancel only closes.
#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <memory>

#include "music/MusicPreviewPlayer.h"
#include "music/TrimZoomStrip.h"
#include "music/TrimOverviewStrip.h"
#include "platform/media/Asset.h"
#include "widgets/Screen.h"

class QLabel;
class QPushButton;
#include "widgets/SegmentedControl.h"

class MusicTrimScreen : public Screen {
  Q_OBJECT
 public:
  explicit MusicTrimScreen(QWidget* parent = nullptr);
  ~MusicTrimScreen() override;

  // Set before the screen shows.
  void setAsset(std::shared_ptr<const fyrnel::media::Asset> asset);
  void setRange(float st, float et, int mode);
  void setTrimtype(int trimtype) { trimtype_ = trimtype; }
  // The picture the player shows for audio.
  void setImg(const QPixmap& img) { img_ = img; }

  // Builds the screen from the asset (once; the first appearance does it
  // otherwise).
  void setup();

  // --- State ---
  float st() const { return st_; }
  float et() const { return et_; }
  int mode() const { return mode_; }
  int trimtype() const { return trimtype_; }
  int scsetup() const { return scsetup_; }
  float duration() const { return duration_; }
  int baudio() const { return baudio_; }
  TrimOverviewStrip* sc() const { return sc_; }
  TrimZoomStrip* rub() const { return rub_; }
  MusicPreviewPlayer* vview() const { return vview_; }
  QPushButton* btnl() const { return btnl_; }
  QPushButton* btnr() const { return btnr_; }
  QLabel* textl() const { return textl_; }
  QLabel* textc() const { return textc_; }
  QLabel* textr() const { return textr_; }
  QLabel* textk() const { return textk_; }
  SegmentedControl* seg() const { return seg_; }

  // --- Actions ---
  void onstart();  // "Start here"
  void onend();    // "End here"
  void setSegment(int index);
  void done();
  void cancel();
  void updateUI();

  // "%02d:%02d.%d": minutes of the time modulo an hour, seconds, tenths.
  static QString timeText(double seconds);
  // "< %.1f s >" with what remains in the mode.
  static QString keptText(float st, float et, int mode, float length);

  // A handle of the whole-source strip was dropped: ind 1 start, 2 play
  // head, 3 end; or the whole range was moved.
  void ontm(float tm, int ind);
  void onRangeMoved(float st, float et);
  // What the player reports.
  void playerReady();
  void playerPositionChanged(double seconds);
  void playerFinished();

  void viewWillAppear() override;
  void viewWillDisappear() override;

 signals:
  // "Done": the part chosen (seconds) and the mode (0 keep, 1 cut).
  void rangeChanged(float start, float end, int mode);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layoutParts();
  void loadPreviews();
  void stopAll();
  void playheadMoved(float t);

  std::shared_ptr<const fyrnel::media::Asset> asset_;
  float st_ = 0, et_ = 0;
  int mode_ = 0;
  int trimtype_ = 0;
  int scsetup_ = 0;
  float duration_ = 10;
  int baudio_ = 0;
  bool built_ = false;
  QPixmap img_;
  TrimOverviewStrip* sc_ = nullptr;
  TrimZoomStrip* rub_ = nullptr;
  MusicPreviewPlayer* vview_ = nullptr;
  QPushButton* btnl_ = nullptr;
  QPushButton* btnr_ = nullptr;
  QLabel* textl_ = nullptr;
  QLabel* textc_ = nullptr;
  QLabel* textr_ = nullptr;
  QLabel* textk_ = nullptr;
  QPointer<SegmentedControl> seg_;
  std::shared_ptr<std::atomic<bool>> previewCancel_;
};
