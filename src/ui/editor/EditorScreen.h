#pragma once
// The editor: the application's main screen and the root of its navigation
// stack. It owns the project document and is a view of it: it shows the morph
// (MorphPlayerView), the face strip (FaceStrip), the tool bar (ToolBar) and
// the playing position, opens the tool screens and turns their signals into
// document edits, follows the document's signals, plays the morph with its
// music, and keeps the project saved. Ctrl+Z undoes an edit, Ctrl+Shift+Z and
// Ctrl+Y redo it.
//
// Main thread only.
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/ProjectDocument.h"
#include "face/FaceItem.h"
#include "platform/StoredNames.h"
#include "project/Project.h"
#include "settings/Settings.h"
#include "render/GLDelegate.h"
#include "strip/ToolBar.h"
#include "strip/FaceStrip.h"
#include "widgets/Screen.h"

class AverageFaceMaker;
class FaceAdder;
class ProjectDocument;
class MorphPlayerView;
class ProcessedMusicPlayer;
class ShareController;
class QLabel;
class QShortcut;
class QSlider;
class QTimer;

namespace fyrnel {
class Preferences;
class ShareExporter;
}

class EditorScreen : public Screen,
                              public fyrnel::GLDelegate {
  Q_OBJECT
 public:
  // The tools of the tool bar (the values are the entries' tags).
  enum class Tool { Crop = 0, Slow = 1, Delete = 2, Capture = 3, Music = 4, Edit = 5, Setting = 6, Flip = 7 };
  // Heights of the bars under the morph.
  static constexpr int kToolBarHeight = 60;
  static constexpr int kSliderBarHeight = 30;
  // The album captured frames go to.
  static constexpr const char* kAlbumTitle = "Fyrnel";
  // The sample project of "Sample 2".
  static constexpr const char* kSampleProjectName = fyrnel::stored::kSampleProjectName;

  // Makes the whole screen (the view set-up) with a blank project. The morph
  // settings are read from `prefs` and every change of them is written back
  // there; `prefs` is not owned and must outlive the editor (GUI thread).
  explicit EditorScreen(fyrnel::Preferences& prefs, QWidget* parent = nullptr);
  ~EditorScreen() override;

  // --- The document and the views ------------------------------------------
  // The project being edited (owned by the editor; the same object for the
  // editor's whole life).
  ProjectDocument& document() { return *doc_; }
  const ProjectDocument& document() const { return *doc_; }
  // The document's morph settings (read from the preferences when the editor
  // is made; every change is written back and handed to the player).
  const fyrnel::MorphSettings& morphSettings() const;
  void setMorphSettings(const fyrnel::MorphSettings& settings);
  // How the current work was started: the home entry (0 portrait, 1
  // landscape, 2 headshot, 3 projects, 4 and 5 the samples), or 4 for photos
  // added from inside the editor.
  int startEntry() const { return ind_; }

  MorphPlayerView* morphView() const { return glView_; }
  FaceStrip* faceStrip() const { return tabbar_; }
  ToolBar* toolBar() const { return toolbar_; }
  QWidget* sliderBar() const { return dv_; }
  QSlider* positionSlider() const { return slider_; }
  QLabel* elapsedLabel() const { return textLeft_; }
  QLabel* durationLabel() const { return textRight_; }
  QLabel* playSign() const { return imagePlay_; }
  QLabel* tipView() const { return tipview_; }
  // The music of the project, prepared for playing (none without music).
  ProcessedMusicPlayer* musicPlayer() const { return audioplayer_; }

  fyrnel::FaceRef selectedFace() const;
  // The face list as the morph player holds it (shares the project's lifetime).
  std::shared_ptr<const std::vector<fyrnel::FaceRef>> faceList() const;

  // --- Layout --------------------------------------------------------------
  // Height of the face strip: 60 on a small window (devType 1), else 100.
  static int stripHeight();
  // The morph view's frame for a screen mode in a W x H window with the given
  // status-bar height s, navigation-bar height n, bottom inset b and strip.
  static QRect glRectFor(fyrnel::ScreenMode screenmode, int W, int H, int s, int n, int b, int strip);
  // The frame for the current screen mode and window.
  QRect playerRect() const;
  // Frames of the bars, stacked from the bottom of the editor's own area.
  QRect stripFrame() const;
  QRect toolBarFrame() const;
  QRect sliderBarFrame() const;

  // --- Face strip ------------------------------------------------------------
  // A face of the strip was tapped: it is selected and shown.
  void faceTapped(const fyrnel::FaceRef& face);
  // The face at index `from` was dragged to index `drop`.
  void dragAndDrop(int from, int drop);

  // --- Tool bar ----------------------------------------------------------------
  // A tool was chosen on the tool bar: its panel or action follows.
  void useTool(Tool tool);

  // --- Modes ---------------------------------------------------------------
  void facemode();  // the mode menu under the mode button
  void portrait();
  void landscape();
  void chooseHeadshotMode();
  void chooseFaceMode();
  void updateModeBtn();
  // The mode button's picture for the current modes.
  QString modePictureName() const;
  // New modes for the project (the mode menu, the settings screen): every
  // face re-cropped, the crop ratios back to the mode's default unless kept;
  // then saved.
  void changeModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios);
  // The settings screen's modes and "Align eyes", one edit; then saved.
  void changePlacement(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios,
                       bool alignEyes);

  // --- Playback (GLDelegate and controls) ----------------------------------
  void tapped() override;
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
  // Shows the selected face in the morph view.
  void showSelected();
  // Every strip picture from its face's crop picture.
  void updateBar();
  // Selects the face before (-1) or after (+1) the selected one.
  void selectNeighbour(int step);
  // Asks "Are you sure to delete this face photo?" and deletes on "Yes".
  void askDeleteFace();
  void deleteFace(const fyrnel::FaceRef& face);
  void flipFace();
  // Takes the current frame and saves it into the "Fyrnel" album.
  void captureFrame();
  // A new face in a project with faces takes the first face's times.
  void fixItem(const fyrnel::FaceRef& face);

  // --- Projects --------------------------------------------------------------
  // New, empty work (no faces, no music, no name) in the current modes.
  void blankProj();
  // Writes the project when it has changes; false when writing failed.
  bool saveProject();
  // From the project browser: none starts a blank project; an item loads
  // (asking first whether to save unsaved named work).
  void loadProject(const std::optional<std::string>& name);
  // The stored project of that name (nothing when it does not load), or a
  // new blank one for none.
  void openProjectOrBlank(const std::optional<std::string>& name);
  // 0: the built-in sample faces; 1: the sample project.
  void loadsample(int flag);
  void setInd(int value) { ind_ = value; }
  // Saves on a worker behind the progress overlay ("Saving"), then runs
  // `then` on the main loop.
  void saveInBackground(std::function<void()> then);
  // Pause, then the home screen over the editor (homeRequested, unless a
  // screen is already presented over it).
  void loadcover();
  void loadback();
  // Pause, then the project browser, presented by `presenter` (doproj) or
  // by the editor (loadproj).
  void doproj(Screen* presenter);
  void loadproj();

  // --- Lifecycle ---------------------------------------------------------------
  // Going to the background (window minimised or closed): pause, stop a
  // running export, save unsaved work.
  void enterBackground();
  // Stops the running movie jobs (exports, GIFs); each ends with nothing handed over.
  void stopJobs();
  void enterForeground() {}
  static void removeTmpFile();
  static void scanDir();

  // --- The screens of other areas (EditorHooks.cpp) ------------------------------
  void openCropTool();
  void openTimeTool();
  void openMusicScreens(int which);  // 0 choose music, 1 edit music
  void showPointView(int flag);
  void loadFacePop();
  void share();
  // Ctrl+E: "Save movie…" straight away (with at least two faces).
  void saveMovie();
  void openSettings();
  // The Music tool: the music menu with music, the music screen without.
  void showMusicMenu();
  void removeMusic();
  // The home screen's photo entries (ind 0 portrait, 1 landscape, 2 headshot).
  void pickPhotos(int entry, Screen* presenter);

  // The adding-faces flow (sheet, picker, camera, gallery, detection).
  FaceAdder* faceAdder() const { return adder_; }
  // The share side (made on first use).
  ShareController* shareController();

  // The mode menu's "Movie options…": the export options panel; every change
  // is kept in the preferences, and the pace of the transitions goes to the
  // player at once (CaptureOutputs.cpp).
  void showExportOptions();
  // The mode menu's "Make average face": the average of the project's faces
  // added to it as a new face.
  void makeAverageFace();
  AverageFaceMaker* averageFaceMaker();
  // The mode menu's "Sort by date": the faces in the order their photos were
  // taken (one edit, then saved); when that is the order they have, a notice
  // says so and nothing changes.
  void sortByDate();

  // The About box with the credits.
  void showAbout();
  // Ctrl+Z (undo) and Ctrl+Shift+Z / Ctrl+Y (redo): the document's last
  // edit undone or redone, then saved.
  void undoOrRedo(bool undo);

 signals:
  void projectSaved(const QString& name);
  // The home screen is wanted over the editor (at start and from the
  // projects button); the application shell shows it.
  void homeRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void viewWillDisappear() override;

 private:
  // The window's title: the project's name, marked while it has changes not
  // yet written ("Name[*] — Fyrnel").
  void updateWindowTitle();
  // The alert for too few faces, whose "Load now" adds faces.
  void askForMoreFaces();
  void viewDidLoad();
  void makeFaceAdder();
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
  void closePanel();
  // The document's signals.
  void watchDocument();
  void facesChanged();
  void faceChanged(const fyrnel::FaceRef& face);
  void modesChanged();
  // Every face has a new crop: the player and the strip show the new ones.
  void alignEyesChanged();
  // The strip shows the document's faces in order (items added, removed or
  // made again as needed).
  void syncStrip();

  fyrnel::Preferences& prefs_;
  ProjectDocument* doc_ = nullptr;
  int ind_ = 0;
  std::weak_ptr<fyrnel::FaceItem> pointitem_;
  MorphPlayerView* glView_ = nullptr;
  FaceStrip* tabbar_ = nullptr;
  ToolBar* toolbar_ = nullptr;
  QWidget* dv_ = nullptr;  // the slider bar
  QSlider* slider_ = nullptr;
  QLabel* textLeft_ = nullptr;
  QLabel* textRight_ = nullptr;
  QLabel* imagePlay_ = nullptr;
  QLabel* tipview_ = nullptr;
  ProcessedMusicPlayer* audioplayer_ = nullptr;
  FaceAdder* adder_ = nullptr;
  ShareController* share_ = nullptr;
  AverageFaceMaker* average_ = nullptr;
  QTimer* reframeTimer_ = nullptr;
  QRect lastGLRect_;
  bool saving_ = false;
};
