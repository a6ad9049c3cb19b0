#pragma once
// Adding faces to the project being edited: the add-faces sheet with its three
// sources (photo picker, camera, face gallery), the picked pictures, the
// detection pass on one worker, the messages about photos without a face, the
// fallback of marking points by hand, and the point editor.
//
// The editor owns one FaceAdder and gives it a Host: the project document the
// faces go into, the screen the flow shows over, and a few callbacks. Faces
// are added, and edited points taken, through the document; the editor
// follows its signals. Main thread only (detection runs on the adder's own
// worker and comes back to the main thread).
//
// Typical wiring in the editor:
//   FaceAdder::Host host;
//   host.editor = this;
//   host.document = &document();
//   host.prefs = &prefs;  // where the photo picker keeps its last folder
//   host.pause = [this] { pause(); };
//   host.startNew = [this] { blankProj(); ... };
//   host.saveProject = [this] { saveProject(); };
//   adder = new FaceAdder(host, this);
// then: strip add button / "Load now" -> adder->loadFacePop(); home entries ->
// adder->pickPhotos(ind, homeScreen); "Edit" -> adder->setPointitem(face),
// adder->showPointView(1).
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "face/FaceItem.h"
#include "faces/FaceGalleryScreen.h"
#include "faces/DetectionProgressScreen.h"
#include "platform/Dispatch.h"
#include "platform/Image.h"
#include "platform/ImageCache.h"
#include "settings/Settings.h"

class Screen;
class QWidget;
class PointEditorScreen;
class ProjectDocument;
namespace fyrnel {
class Preferences;
}

class FaceAdder : public QObject {
  Q_OBJECT
 public:
  // How the work was started: the home entries 0 (Portrait), 1 (Landscape),
  // 2 (Headshot) start new work in their modes; kFromEditor adds to the
  // current project and keeps its modes.
  static constexpr int kFromEditor = 4;
  // Tag of the add-faces sheet.
  static constexpr int kSheetTag = 10;

  struct Host {
    // The editor screen: alerts show over its window, modal screens are
    // presented over it, the point editor is pushed onto its stack.
    Screen* editor = nullptr;
    // The project being edited (required).
    ProjectDocument* document = nullptr;
    // The user's preferences (required; the photo picker keeps the folder
    // photos were last picked from there). Not owned; outlives the adder.
    fyrnel::Preferences* prefs = nullptr;
    // Pauses playback.
    std::function<void()> pause;
    // New work from a home entry, after the modes were set: not saved, no
    // name, blank project, morph view reframed, textures dropped, length and
    // mode button updated.
    std::function<void()> startNew;
    // Saves the project (a project without a name gets a new time-stamp name).
    std::function<void()> saveProject;
  };

  explicit FaceAdder(Host host, QObject* parent = nullptr);
  ~FaceAdder() override;  // stops a running detection pass and waits for it

  // The add-faces sheet: "Album", "Camera", "Gallery", "Cancel" (tag 10);
  // a choice calls load(index).
  void loadFacePop();
  // 0 the photo picker, 1 the camera, 2 the face gallery.
  void load(int index);
  // The photo picker from inside the editor (adds to the current project).
  void loadFace();
  // The photo picker for a home entry (ind 0, 1, 2) or the editor (4), over
  // the screen `presenter` (the home screen; the editor when null).
  void pickPhotos(int ind, QWidget* presenter = nullptr);

  // The picker's result: the chosen files, for the work started by `ind`.
  // The pictures that can be read go on to detection; the others are named,
  // with the reason, once it is over (when none can be read, at once, and
  // the picker comes back).
  void pickerResult(const QStringList& files, int ind);
  // Reads one picked file and appends its prepared picture to `images`;
  // false (nothing appended) when the file cannot be read as a picture, with
  // the reason in `problem` when given. `origin`, when given, receives what
  // the face keeps of the photo (when it was taken, its size).
  bool addAss(const QString& file, std::vector<fyrnel::Image>& images, QString* problem = nullptr,
              fyrnel::PhotoOrigin* origin = nullptr) const;
  // A still from the camera: detection with its progress screen pushed onto
  // the camera's stack; the camera closes when done.
  void cameraResult(const fyrnel::Image& still);

  // The detection pass: makes a face of every picture on the detection worker,
  // one after another, then (main thread) appends them, runs `complete`,
  // saves, refreshes the editor and reports photos without a face, by their
  // `names` (file names, in the order of `images`; may be empty), offering
  // "Mark points" for the first of them. Each face made from images[i] keeps
  // origins[i] (when given) as its PhotoOrigin.
  void detectface(const std::vector<fyrnel::Image>& images, const std::optional<std::string>& up,
                  std::function<void()> complete, const QStringList& names = {},
                  const std::vector<fyrnel::PhotoOrigin>& origins = {});
  bool isDetecting() const { return detecting_; }

  // A new face of a project that has faces takes the first face's times.
  void fixItem(const fyrnel::FaceRef& face) const;
  // A face placed from the reference face, keeping `origin`, added to the
  // project, and the point editor opened on it. False when no face could be made.
  bool tryImage(const fyrnel::Image& image, const std::optional<std::string>& url,
                const fyrnel::PhotoOrigin& origin = {});
  // Pushes the point editor for pointitem() onto the editor's stack.
  PointEditorScreen* showPointView(int flag);
  fyrnel::FaceRef pointitem() const { return pointitem_.lock(); }
  void setPointitem(const fyrnel::FaceRef& face) { pointitem_ = face; }

  // True when a face of the project has that gallery name.
  bool isUsed(const std::string& name) const;

  // Pictures dropped on the widget are added as if picked in the editor.
  void installDropTarget(QWidget* target);
  void dropFiles(const QStringList& files);

  // The screens of the flow while they show (for the editor and tests).
  DetectionProgressScreen* progressScreen() const { return progress_; }
  FaceGalleryScreen* gallery() const { return gallery_; }

 signals:
  // The detection pass is over: faces made and pictures tried.
  void detectionFinished(int faces, int photos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startNewWork(int ind);
  void openCamera();
  void openGallery();
  void galleryPicked(FaceGalleryScreen* gallery, const fyrnel::FaceRef& face);
  void detectionDone(std::vector<fyrnel::FaceRef> faces, std::size_t count, std::vector<std::size_t> missed,
                     std::vector<fyrnel::Image> images, QStringList names, std::optional<std::string> up,
                     std::function<void()> complete, std::vector<fyrnel::PhotoOrigin> origins);
  // Tells about the faces found (and then `refused`, the pictures that
  // could not be read, when there were any).
  void reportDetection(int faces, int photos, const std::vector<std::size_t>& missed,
                       const std::vector<fyrnel::Image>& images, const QStringList& names,
                       const std::optional<std::string>& up, const std::vector<fyrnel::PhotoOrigin>& origins);
  void addToProject(const std::vector<fyrnel::FaceRef>& faces);
  QWidget* alertHost() const;
  // The document's settings, which new faces are made under.
  fyrnel::MorphSettings settings() const;
  // Screen and face mode of new work from a home entry.
  void setModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode);

  Host host_;
  std::weak_ptr<fyrnel::FaceItem> pointitem_;
  QPointer<DetectionProgressScreen> progress_;
  QPointer<FaceGalleryScreen> gallery_;
  bool detecting_ = false;
  // Picked files that could not be read, told about after their batch's
  // detection: "name: reason" lines.
  QStringList refused_;
  // Pictures decoded while faces are made from them (read on the main
  // thread, detected and cropped on the worker): a bounded working set, so
  // that a long batch of photos does not stay decoded.
  std::shared_ptr<fyrnel::ImageCache> decoded_ = fyrnel::ImageCache::create(fyrnel::kAppImageCacheBytes);
  // Stops the detection passes when the adder goes (before worker_ waits).
  std::stop_source stop_;
  fyrnel::dispatch::SerialQueue worker_;
};
