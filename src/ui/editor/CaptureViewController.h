#pragma once
// The editor: the application's main screen and the root of its navigation
// stack. It owns the project being edited, shows the morph (MorphPlayerView),
// the face strip (TabAddBar), the tool bar (SLDTabBar) and the playing
// position, opens the tool screens and takes their results (subevent), plays
// the morph with its music, and keeps the project saved.
//
// Other screens reach the one editor through mainCapture().
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "face/FaceItem.h"
#include "faces/FaceTools.h"
#include "music/MusicDelegates.h"
#include "project/FaceProj.h"
#include "settings/Settings.h"
#include "render/GLDelegate.h"
#include "shell/CoverViewControllerDelegate.h"
#include "strip/SLDTabBar.h"
#include "strip/TabAddBar.h"
#include "widgets/Screen.h"

class FaceAdder;
class MorphPlayerView;
class ProcessedMusicPlayer;
class QLabel;
class QShortcut;
class QSlider;
class QTimer;

namespace fyrnel {
class VShare;
}

class CaptureViewController : public Screen,
                              public fyrnel::GLDelegate,
                              public TabAddBarDelegate,
                              public SLDBarDelegate,
                              public BarEvent,
                              public CoverViewControllerDelegate {
  Q_OBJECT
 public:
  // Tool-bar entry tags.
  enum ToolTag { kToolCrop = 0, kToolSlow = 1, kToolDelete = 2, kToolCapture = 3, kToolMusic = 4,
                 kToolEdit = 5, kToolSetting = 6, kToolFlip = 7 };
  // Heights of the bars under the morph.
  static constexpr int kToolBarHeight = 60;
  static constexpr int kSliderBarHeight = 30;
  // The album captured frames go to.
  static constexpr const char* kAlbumTitle = "Fyrnel";
  // The sample project of "Sample 2".
  static constexpr const char* kSampleProjectName = "2023-11-21_14_23_46";

  // Makes the whole screen (the view set-up) and publishes it as mainCapture.
  explicit CaptureViewController(QWidget* parent = nullptr);
  ~CaptureViewController() override;

  // The one editor (none before it is made and after it is gone).
  static CaptureViewController* mainCapture();

  // The morph settings the editor works with, read from the preferences when
  // it is made. setMorphSettings writes them back and hands them to the player.
  const fyrnel::MorphSettings& morphSettings() const { return settings_; }
  void setMorphSettings(const fyrnel::MorphSettings& settings);

  // --- State -------------------------------------------------------------
  // How the current work was started: the home entry (0 portrait, 1
  // landscape, 2 headshot, 3 projects, 4 and 5 the samples), or 4 for photos
  // added from inside the editor.
  int ind = 0;
  // 1 when the project on disk matches the editor.
  int psaved = 1;
  // 1 when the project has music and its player is prepared.
  int hasaudio = 0;
  std::shared_ptr<fyrnel::FaceProj> prj;
  std::optional<std::string> projname;
  std::weak_ptr<fyrnel::FaceItem> curitem;
  std::weak_ptr<fyrnel::FaceItem> pointitem;
  std::string outvideo, outgif, outpng, outmp4;
  std::shared_ptr<fyrnel::VShare> vshare;  // set by the share screens' hook

  MorphPlayerView* glView = nullptr;
  TabAddBar* tabbar = nullptr;
  SLDTabBar* toolbar = nullptr;
  QWidget* dv = nullptr;  // the slider bar
  QSlider* slider = nullptr;
  QLabel* textLeft = nullptr;
  QLabel* textRight = nullptr;
  QLabel* imagePlay = nullptr;
  QLabel* tipview = nullptr;
  ProcessedMusicPlayer* audioplayer = nullptr;

  fyrnel::FaceRef selectedFace() const { return curitem.lock(); }
  // The face list as the morph player holds it (shares the project's lifetime).
  std::shared_ptr<const std::vector<fyrnel::FaceRef>> faceList() const;

  // --- Layout --------------------------------------------------------------
  // Height of the face strip: 60 on a small window (devType 1), else 100.
  static int stripHeight();
  // The morph view's frame for a screen mode in a W x H window with the given
  // status-bar height s, navigation-bar height n, bottom inset b and strip.
  static QRect glRectFor(int screenmode, int W, int H, int s, int n, int b, int strip);
  // The frame for the current screen mode and window.
  QRect GetGLRect() const;
  // Frames of the bars, stacked from the bottom of the editor's own area.
  QRect stripFrame() const;
  QRect toolBarFrame() const;
  QRect sliderBarFrame() const;

  // --- Face strip (TabAddBarDelegate) --------------------------------------
  int barButtonClickedUp(TabAddBar* bar, qint64 ptr, qint64 index, const std::shared_ptr<void>& obj) override;
  void clearSelection() override;
  void dragAndDrop(int from, int drop) override;

  // --- Tool bar (SLDBarDelegate) -------------------------------------------
  int barButtonClicked(SLDTabBar* bar, qint64 ptr, int index) override;
  // Results of tool screens (crop 0/1, time 2/3/4, point editor 5, gallery
  // 6, GIF screen 7/8/9, anything else closes the pop-up panel). A slider
  // sender gives its value through its "value" property.
  void subevent(QObject* sender, int index);

  // --- Modes ---------------------------------------------------------------
  void facemode();  // the mode menu under the mode button
  void portrait();
  void landscape();
  void face1();
  void face2();
  void updateModeBtn();
  // The mode button's picture for the current modes.
  QString modePictureName() const;
  // After a change of face mode (n1) or screen mode (n2): re-crop every face
  // (a changed screen mode resets the crop ratios to the mode's default),
  // reframe the morph, refresh the strip, save when bsave.
  void notifySetting(int n1, int n2, int bsave);

  // --- Playback (GLDelegate and controls) ----------------------------------
  void tapped() override;
  void doubleTapped() override {}
  void leftSwipe() override {}
  void rightSwipe() override {}
  void upSwipe() override {}
  void downSwipe() override {}
  void notifyPosition(float fraction) override;
  void notifyEnd() override;
  void play();
  void pause();
  bool isPlaying() const;
  void setPositionUI(float fraction, float duration);
  // The slider was moved by the user (value 0 to 1).
  void sliderValue(float value);
  void playInit();
  // Prepares the music player for the project's music (none without).
  void reAudio();

  // --- Faces -----------------------------------------------------------------
  // Shows / hides the hint (and hides / shows the tool bar).
  void showTip(int show);
  // Marks the project changed: the last export is out of date, psaved 0.
  void markChanged();
  void upVsaved(int value);
  // Appends a face to the project and its strip item (the faces' flow).
  void appendFace(const fyrnel::FaceRef& face);
  // Shows the selected face in the morph view.
  void showSelected();
  // Every strip picture from its face's crop picture.
  void updateBar();
  // Fills the strip with one item per face; selects the first.
  void refillStrip();
  // Selects the face before (-1) or after (+1) the selected one.
  void selectNeighbour(int step);
  // Asks "Are you sure to delete this face photo?" and deletes on "Yes".
  void askDeleteFace();
  void deleteFace(const fyrnel::FaceRef& face);
  void flipFace();
  // Takes the current frame and saves it into the "Fyrnel" album.
  void captureFrame();
  // True when the face of that gallery name is in the project.
  bool isUsed(const std::string& gurl) const;
  // A new face in a project with faces takes the first face's times.
  void fixItem(const fyrnel::FaceRef& face);

  // --- Projects --------------------------------------------------------------
  void blankProj();
  // Writes the project when it has changes; false when writing failed.
  bool saveProject();
  // From the project browser: none starts a blank project; an item loads
  // (asking first whether to save unsaved named work).
  void loadProject(const std::optional<std::string>& item);
  // The stored project `item` under its name.
  void loadItem(const std::string& name, const std::shared_ptr<fyrnel::FaceProj>& item);
  // The stored project of that name (nothing when it does not load), or a
  // new blank one for none.
  void openProjectOrBlank(const std::optional<std::string>& item);
  // 0: the built-in sample faces; 1: the sample project.
  void loadsample(int flag) override;
  void setInd(int value) override { ind = value; }
  // Saves on a worker behind the progress overlay ("Saving"), then runs
  // `then` on the main loop.
  void saveInBackground(std::function<void()> then);
  // Pause, then the home screen over the editor.
  void loadcover();
  void loadback();
  // Pause, then the project browser, presented by `presenter` (doproj) or
  // by the editor (loadproj).
  void doproj(Screen* presenter) override;
  void loadproj();

  // --- Lifecycle ---------------------------------------------------------------
  // Going to the background (window minimised or closed): pause, stop a
  // running export, save unsaved work.
  void enterBackground();
  void enterForeground() {}
  static void removeTmpFile();
  static void scanDir();

  // --- The screens of other areas (CaptureHooks.cpp) ------------------------------
  void openCropTool();
  void openTimeTool();
  void openMusicScreens(int which);  // 0 choose music, 1 edit music
  void showPointView(int flag);
  void loadFacePop();
  void share();
  void openSettings();
  // The Music tool: the music menu with music, the music screen without.
  void showMusicMenu();
  void removeMusic();
  // Index 6: the face the gallery screen picked.
  void takeGalleryFace(QObject* gallery);
  // Indices 7 to 9: the GIF by mail, by message, to other applications.
  void shareGif(QObject* sender, int index);
  // The home screen's photo entries (ind 0 portrait, 1 landscape, 2 headshot).
  void pickPhotos(int entry, Screen* presenter) override;

  // The music screens' results (BarEvent).
  void bardone(QObject* sender, int kind) override;
  void barcancel(QObject* sender) override;
  // The adding-faces flow (sheet, picker, camera, gallery, detection).
  FaceAdder* faceAdder() const { return adder_; }
  // The editor's subevent as the tool screens take it.
  facetools::SubEventHandler hardlink();

  // The About box with the credits.
  void showAbout();

 signals:
  void projectSaved(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void viewWillDisappear() override;

 private:
  void viewDidLoad();
  void makeFaceAdder();
  // Face and screen mode into the settings (written back, as every change).
  void setModes(int faceMode, int screenMode);
  // The project record takes the current screen mode and face mode.
  void syncProjectModes();
  void buildToolBar();
  void buildSliderBar();
  void buildShortcuts();
  void relayout();
  void reframeGL();
  bool shortcutsLive() const;
  void notifyMode(int n1, int n2, int bsave, bool keepCropRatios);
  void openSample(int flag);
  void takeEditedPoints(QObject* sender);
  void recropSelected(float ratio);
  void setAllTimes(float value, bool keep);
  void loadFaces(std::vector<fyrnel::FaceRef> faces);
  void applySample(std::vector<fyrnel::FaceRef> faces, const char* music);
  void closePanel();
  int faceIndex(const fyrnel::FaceRef& face) const;

  FaceAdder* adder_ = nullptr;
  QTimer* reframeTimer_ = nullptr;
  QRect lastGLRect_;
  bool saving_ = false;
  fyrnel::MorphSettings settings_;
};
