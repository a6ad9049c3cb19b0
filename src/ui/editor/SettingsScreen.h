#pragma once
// The settings screen: face mode, eye alignment and edge fill, resolution (screen mode),
// repeat switch and the default keep and transform times, kept on the screen
// until "Save" (only the "Repeatable" switch is stored at once); then the
// rating page, sharing the application, feedback mail, the privacy notice and
// the credits. New modes and the eye alignment go to the project
// (placementSaved), which applies them as one edit, and so does the edge
// fill (edgeSaved); the default times and the
// repeat mode are stored here.
#include <QString>

#include "settings/Settings.h"
#include "widgets/Screen.h"

class GroupedTable;
class ToggleSwitch;

class SettingsScreen : public Screen {
  Q_OBJECT
 public:
  // Section indices.
  enum Section { kFaceModeSection = 0, kAlignEyesSection = 1, kResolutionSection = 2, kTimingSection = 3,
                 kShareSection = 4, kOtherSection = 5 };

  // Shows and edits `settings` (the owner's; they are not read from or
  // written to the preferences here).
  explicit SettingsScreen(const fyrnel::MorphSettings& settings, QWidget* parent = nullptr);

  // The settings as shown, with every change reported so far.
  const fyrnel::MorphSettings& settings() const { return settings_; }

  fyrnel::FaceMode facemode_ = fyrnel::FaceMode::Face;
  // "Align eyes" as switched (the project's own setting until Save).
  bool aligneyes_ = false;
  // What crops show beyond their photos, as switched (the project's own until Save).
  fyrnel::EdgeFill edge_;
  fyrnel::ScreenMode screenmode_ = fyrnel::ScreenMode::Square;
  float keeptime_ = 0;
  float transtime_ = 0;
  ToggleSwitch* warnningSwitch = nullptr;
  ToggleSwitch* alignEyesSwitch = nullptr;
  ToggleSwitch* blurEdgesSwitch = nullptr;  // "Blur the edges": blurred, or white
  int nm = 0;
  int baseop = 0;

  GroupedTable* table() const { return table_; }

  // The checkmark of "Face Mode" on that row (0 headshot, 1 face, 2 full body).
  void setSel(int row);
  // The checkmark of "Resolution" on that row (the screen mode).
  void checkScreenModeRow(int row);

  void btnWarnning();
  void btncancel();
  void btnsave();
  // From the slider panel: index 0 keep time, 1 transform time.
  void takeTime(int index, float seconds);
  void openSlider(int index);

  void rate();
  void shareApp();
  void sendFeedback();
  void privacy();

  // The feedback mail's body, filled in.
  static QString feedbackBody();
  // Whether a feedback mail can be written here (xdg-email is present).
  static bool canSendMail();

 signals:
  void feedbackFinished(bool started);
  // "Save" with another face or screen mode or the "Align eyes" switch
  // turned: the project takes the modes (the crop ratios are kept when the
  // screen mode is the same) and places its faces by their eyes or not.
  void placementSaved(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios,
                      bool alignEyes);
  // "Save" with the "Blur the edges" switch turned: the project fills its
  // crops beyond their photos so. Comes after placementSaved.
  void edgeSaved(const fyrnel::EdgeFill& edge);
  // The "Repeatable" switch was turned: the morph's length changes.
  void repeatModeChanged();
  // The settings other than the modes changed: the repeat mode (at once) or
  // the default times ("Save"). Comes before placementSaved.
  void settingsChanged(const fyrnel::MorphSettings& settings);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildSections();
  void mailFinished(bool started);

  GroupedTable* table_ = nullptr;
  fyrnel::MorphSettings settings_;
};
