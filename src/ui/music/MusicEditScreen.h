#pragma once
// "Edit Music": previews the project's music as set (range, speed, volume,
// fades) and changes it. The tool bar opens the trim screen ("Trim") or a
// pop-up panel for the speed ("Slow"), the volume ("Volume") or the fades
// ("Fade"); closing a panel rebuilds the preview only when a value changed.
//
// Edits go to a working copy (dobj); apply reports the edited setting with
// musicEdited and leaves the project as it is (its document takes it);
// cancel reports cancelled. The receiver closes the screen.
//
// Panel value mappings: speed slider -2..2 at log2(rate) (rate 0 counts as
// 1), rate = 2^value, "Speed: %.1f"; volume slider -5..5 at log2(vol),
// vol = 2^value, "Vol: %.1f db" with 6 x value; fades 0..10 s, "%.1f s".
#include <QPointer>

#include <memory>

#include "audio/MusicMixBuilder.h"
#include "music/MusicPreviewPlayer.h"
#include "project/Project.h"
#include "strip/ToolBar.h"
#include "widgets/Screen.h"

#include "music/MusicPanel.h"
#include <QLabel>
#include <QSlider>
class QToolButton;

class MusicEditScreen : public Screen {
  Q_OBJECT
 public:
  enum Panel { SpeedPanel = 0, VolumePanel = 1, FadePanel = 2 };

  // Edits the music of `project`.
  explicit MusicEditScreen(std::shared_ptr<fyrnel::Project> project, QWidget* parent = nullptr);
  ~MusicEditScreen() override;


  // --- State ---
  // The project whose music is edited (read only here).
  const std::shared_ptr<fyrnel::Project>& project() const { return project_; }
  const std::shared_ptr<fyrnel::MusicMixBuilder>& dobj() const { return dobj_; }
  float musiclen() const { return musiclen_; }
  float dur() const { return dur_; }
  int panel() const { return panel_; }
  float newrate() const { return newrate_; }
  float newvol() const { return newvol_; }
  float newfadein() const { return newfadein_; }
  float newfadeout() const { return newfadeout_; }
  MusicPreviewPlayer* player() const { return player_; }
  ToolBar* tt() const { return tt_; }
  QToolButton* playOrPauseBtn() const { return playOrPauseBtn_; }
  QSlider* slider() const { return slider_; }
  QLabel* textLeft() const { return textLeft_; }
  QLabel* textRight() const { return textRight_; }
  // The open panel and its parts (null when none is open).
  MusicPanel* openPanel() const { return panelView_; }
  QSlider* panelSlider(int i) const;
  QLabel* panelLabel() const { return panelLabel_; }
  QLabel* fadeInLabel() const { return fadeInLabel_; }
  QLabel* fadeOutLabel() const { return fadeOutLabel_; }

  // --- Actions ---
  void onplay();
  // The position slider moved to `value` (0..1).
  void sliderMoved(double value);
  // The tool-bar entries (the values are their tags).
  enum class Tool { Trim = 0, Speed = 1, Volume = 2, Fades = 3 };
  void useTool(Tool tool);
  void showPanel(int kind);
  // Closes the open panel (as a tap outside it does); goclose applies.
  void closePanel();
  void goclose();
  void onapply();
  void oncancel();

  // The trim screen's result.
  void takeRange(float start, float end, int mode);

  // What the player reports.
  void playerLengthKnown(double seconds);
  void playerPositionChanged(double seconds);
  void playerFinished();

  void viewWillDisappear() override;

  static QString timeText(double seconds);  // "%d:%02d"
  static QString speedText(float rate);     // "Speed: %.1f"
  static QString volumeText(float value);   // "Vol: %.1f db"

 signals:
  // "Apply": the project's music setting with the edits.
  void musicEdited(const fyrnel::MusicSetting& setting);
  void cancelled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild(bool keepPosition);
  void openTrim();
  void updatePlayButton();

  std::shared_ptr<fyrnel::Project> project_;
  std::shared_ptr<fyrnel::MusicMixBuilder> dobj_;
  float dur_ = 0;
  float newrate_ = 0, newvol_ = 0, newfadein_ = 0, newfadeout_ = 0;
  int panel_ = -1;
  float musiclen_ = 0;
  ToolBar* tt_;
  QWidget* controlBar_;
  QToolButton* playOrPauseBtn_;
  MusicPreviewPlayer* player_;
  QSlider* slider_;
  QLabel* textLeft_;
  QLabel* textRight_;
  QPointer<MusicPanel> panelView_;
  QPointer<QSlider> panelSlider_[2];
  QPointer<QLabel> panelLabel_;
  QPointer<QLabel> fadeInLabel_;
  QPointer<QLabel> fadeOutLabel_;
};
