#pragma once
// "Edit Music": previews the project's music as set (range, speed, volume,
// fades) and changes it. The tool bar opens the trim screen ("Trim") or a
// pop-up panel for the speed ("Slow"), the volume ("Volume") or the fades
// ("Fade"); closing a panel rebuilds the preview only when a value changed.
//
// Edits go to a working copy (dobj); apply copies them into the project's
// music setting and reports bardone(this, 2); cancel reports barcancel(this)
// and leaves the project untouched. The receiver closes the screen.
//
// Panel value mappings: speed slider -2..2 at log2(rate) (rate 0 counts as
// 1), rate = 2^value, "Speed: %.1f"; volume slider -5..5 at log2(vol),
// vol = 2^value, "Vol: %.1f db" with 6 x value; fades 0..10 s, "%.1f s".
#include <QPointer>

#include <memory>

#include "audio/DVObj.h"
#include "music/KivPlayerView.h"
#include "music/MusicDelegates.h"
#include "project/FaceProj.h"
#include "strip/SLDTabBar.h"
#include "widgets/Screen.h"

#include "music/MusicPanel.h"
#include <QLabel>
#include <QSlider>
class QToolButton;

class MuEditController : public Screen, public SLDBarDelegate, public KivPlayerDelegate, public SubEventDelegate {
  Q_OBJECT
 public:
  enum Panel { SpeedPanel = 0, VolumePanel = 1, FadePanel = 2 };

  // Edits the music of `project`.
  explicit MuEditController(std::shared_ptr<fyrnel::FaceProj> project = nullptr, QWidget* parent = nullptr);
  ~MuEditController() override;

  void setDelegate(BarEvent* delegate) { delegate_ = delegate; }

  // --- State ---
  const std::shared_ptr<fyrnel::DVObj>& dobj() const { return dobj_; }
  float musiclen() const { return musiclen_; }
  float dur() const { return dur_; }
  int panel() const { return panel_; }
  float newrate() const { return newrate_; }
  float newvol() const { return newvol_; }
  float newfadein() const { return newfadein_; }
  float newfadeout() const { return newfadeout_; }
  KivPlayerView* player() const { return player_; }
  SLDTabBar* tt() const { return tt_; }
  QToolButton* playOrPauseBtn() const { return playOrPauseBtn_; }
  QSlider* slider() const { return slider_; }
  QLabel* textLeft() const { return textLeft_; }
  QLabel* textRight() const { return textRight_; }
  // The open panel and its parts (null when none is open).
  MusicPanel* openPanel() const { return panelView_; }
  QSlider* panelSlider(int i) const;
  QLabel* panelLabel() const { return panelLabel_; }
  QLabel* dlab() const { return dlab_; }
  QLabel* dlab2() const { return dlab2_; }

  // --- Actions ---
  void onplay();
  // The position slider moved to `value` (0..1).
  void sliderMoved(double value);
  // Tool-bar entries: 0 trim, 1 speed, 2 volume, 3 fades.
  int barButtonClicked(SLDTabBar* bar, qint64 ptr, int index) override;
  void showPanel(int kind);
  // Closes the open panel (as a tap outside it does); goclose applies.
  void closePanel();
  void goclose();
  void onapply();
  void oncancel();

  // The trim screen's result (index 10).
  void subevent(const QVariant& obj, int index) override;

  // KivPlayerDelegate.
  void canStartPlaying(KivPlayerView* player) override;
  void bufferTimeLengh(KivPlayerView* player, double seconds) override;
  void currentPlayerTimeLengh(KivPlayerView* player, double seconds) override;
  void playEnd(KivPlayerView* player) override;

  void viewWillDisappear() override;

  static QString timeText(double seconds);  // "%d:%02d"
  static QString speedText(float rate);     // "Speed: %.1f"
  static QString volumeText(float value);   // "Vol: %.1f db"

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild(bool keepPosition);
  void openTrim();
  void updatePlayButton();

  std::shared_ptr<fyrnel::FaceProj> project_;
  BarEvent* delegate_ = nullptr;
  std::shared_ptr<fyrnel::DVObj> dobj_;
  float dur_ = 0;
  float newrate_ = 0, newvol_ = 0, newfadein_ = 0, newfadeout_ = 0;
  int panel_ = -1;
  float musiclen_ = 0;
  SLDTabBar* tt_;
  QWidget* controlBar_;
  QToolButton* playOrPauseBtn_;
  KivPlayerView* player_;
  QSlider* slider_;
  QLabel* textLeft_;
  QLabel* textRight_;
  QPointer<MusicPanel> panelView_;
  QPointer<QSlider> panelSlider_[2];
  QPointer<QLabel> panelLabel_;
  QPointer<QLabel> dlab_;
  QPointer<QLabel> dlab2_;
};
