/*
 * Brings new faces into the project from picked or dropped files, the camera and the face gallery.
 * Files and stills become images that detectface() hands to a worker; detectionDone() then adds
 * the faces on the main thread, closes the progress screen, saves and reports photos without a
 * face. A gallery face needs no detection and is added directly. From the report the user can
 * place a face by hand, which goes through tryImage() to the point editor. New faces take the keep
 * and transform times of the project's first face, and detecting_ holds off drops while a pass
 * runs.
 */
#include "faces/FaceAdder.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

#include <cstdint>
#include <ctime>
#include <utility>

#include "document/ProjectDocument.h"
#include "face/FaceBatch.h"
#include "faces/CameraScreen.h"
#include "faces/FaceGalleryScreen.h"
#include "faces/PhotoPicker.h"
#include "faces/PickedPhotos.h"
#include "faces/DetectionProgressScreen.h"
#include "platform/Log.h"
#include "points/PointEditorScreen.h"
#include "settings/Settings.h"
#include "widgets/IconGridSheet.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/Overlay.h"
#include "widgets/Screen.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

using fyrnel::FaceItem;
using fyrnel::FaceRef;
using fyrnel::Image;

namespace {

// "These photos could not be added" and one "name: reason" line each.
QString refusedTitle(const QStringList& refused) {
  return refused.size() == 1 ? ui::L("Photo not added") : ui::L("Photos not added");
}
QString refusedMessage(const QStringList& refused) {
  return (refused.size() == 1 ? ui::L("This photo could not be added:") : ui::L("These photos could not be added:")) +
         "\n" + refused.join("\n");
}

// Keep and transform time a new face takes over.
struct FaceTimes {
  float still;
  float translate;
};

void applyTimes(FaceItem& face, const FaceTimes& times) {
  face.keepTime = times.still;
  face.transformTime = times.translate;
}

}  // namespace

FaceAdder::FaceAdder(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

// Asks a running detection pass to stop early. Its result, if it still arrives, is dropped because
// the pass holds only a QPointer to the adder.
FaceAdder::~FaceAdder() { stop_.request_stop(); }

QWidget* FaceAdder::alertHost() const {
  if (host_.editor) return host_.editor;
  return WindowMetrics::window();
}

// --- The sheet and its sources ---

void FaceAdder::loadFacePop() {
  if (host_.pause) host_.pause();
  IconGridSheet* sheet = IconGridSheet::show(
      alertHost(), ui::L("Add face photos"),
      {IconGridItem{ui::L("Album"), "album.png"}, IconGridItem{ui::L("Camera"), "camera.png"},
       IconGridItem{ui::L("Gallery"), "gallery.png"}},
      ui::L("Cancel"),
      [this](int index) {
        // The sheet also reports its Cancel button here, and that must not reach load().
        if (index != IconGridSheet::kCancelled) load(index);
      },
      3);
  if (sheet) sheet->setProperty("tag", kSheetTag);
}

// The index is the position of the item in loadFacePop's list, so the two must be kept in the same
// order: 0 album, 1 camera, 2 gallery.
void FaceAdder::load(int index) {
  switch (index) {
    case 0:
      loadFace();
      break;
    case 1:
      if (host_.pause) host_.pause();
      openCamera();
      break;
    case 2:
      if (host_.pause) host_.pause();
      openGallery();
      break;
    default:
      break;
  }
}

// kFromEditor marks photos for the open project; with any other value pickerResult() starts new
// work first.
void FaceAdder::loadFace() { pickPhotos(kFromEditor, nullptr); }

// The project is left alone until files come back: ind travels with the callback, and
// pickerResult() decides there whether to start new work.
void FaceAdder::pickPhotos(int ind, QWidget* presenter) {
  QWidget* over = presenter ? presenter : alertHost();
  PhotoPicker::open(over, *host_.prefs, [this, ind](const QStringList& files) { pickerResult(files, ind); });
}

// Without a document the defaults apply, so detection and the gallery still get usable settings.
fyrnel::MorphSettings FaceAdder::settings() const {
  return host_.document != nullptr ? host_.document->settings() : fyrnel::MorphSettings{};
}

// Both modes are changed on a copy and handed over in one call, so the document does not see one
// without the other.
void FaceAdder::setModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode) {
  if (host_.document == nullptr) return;
  fyrnel::MorphSettings settings = host_.document->settings();
  settings.screenMode = screenMode;
  settings.setFaceMode(faceMode);
  // New work follows (startNew): there is nothing to re-crop yet.
  host_.document->setSettings(settings);
}

// The modes are set before startNew runs. An ind outside 0 to 2 keeps the present modes but still
// starts new work.
void FaceAdder::startNewWork(int ind) {
  switch (ind) {
    case 0:
      setModes(fyrnel::ScreenMode::Portrait, fyrnel::FaceMode::WholePhoto);
      break;
    case 1:
      setModes(fyrnel::ScreenMode::Landscape, fyrnel::FaceMode::WholePhoto);
      break;
    case 2:
      // The home screen's "Headshot" entry makes square crops of the face alone.
      setModes(fyrnel::ScreenMode::Square, fyrnel::FaceMode::Face);
      break;
    default:
      break;
  }
  if (host_.startNew) host_.startNew();
}

// Appends to images only on success, which lets the caller keep its names and origins in step with
// them. On failure the reason is left in problem for the refusal message.
bool FaceAdder::addAss(const QString& file, std::vector<Image>& images, QString* problem,
                       fyrnel::PhotoOrigin* origin) const {
  Image image = facesui::readPickedPhoto(file, problem, decoded_, origin);
  if (!image) {
    fyrnel::logLine("picked photo %s cannot be read", file.toLocal8Bit().constData());
    return false;
  }
  images.push_back(std::move(image));
  return true;
}

void FaceAdder::pickerResult(const QStringList& files, int ind) {
  if (ind != kFromEditor) startNewWork(ind);

  std::vector<Image> images;
  std::vector<fyrnel::PhotoOrigin> origins;
  QStringList names;
  QStringList refused;
  {
    // The files are read on the main thread, so the window does not respond until the loop is
    // done.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& file : files) {
      QString problem;
      fyrnel::PhotoOrigin origin;
      if (addAss(file, images, &problem, &origin)) {
        // images, names and origins share one index from here to the report. With files a, b and c
        // where b cannot be read, images and names hold a and c, and index 1 means c.
        names << QFileInfo(file).fileName();
        origins.push_back(origin);
      } else {
        refused << QString("%1: %2").arg(QFileInfo(file).fileName(), problem);
      }
    }
    QApplication::restoreOverrideCursor();
  }

  if (images.empty() && !refused.isEmpty()) {
    // Nothing to add; the picker comes back for another choice.
    Alert::show(alertHost(), refusedTitle(refused), refusedMessage(refused), {ui::L("OK")},
                [this, ind](int) { pickPhotos(ind, nullptr); });
    return;
  }
  // Kept until detection is over, when reportDetection() shows these files before its own
  // findings.
  refused_ = refused;
  // No images and no refusals means that the list of files was itself empty.
  if (images.empty()) {
    if (host_.editor) host_.editor->dismissModal();
    return;
  }

  auto* progress = new DetectionProgressScreen(images.front());
  progress_ = progress;
  if (host_.editor) host_.editor->presentModal(progress);
  else NavigationStack::presentOver(WindowMetrics::window(), progress);

  // Detection ends later, when the user may have closed either screen, so both are held by
  // pointers that turn null.
  QPointer<DetectionProgressScreen> shown = progress;
  QPointer<Screen> editor = host_.editor;
  detectface(
      images, std::nullopt,
      [this, shown, editor] {
        // detectionDone() has added the faces before this runs, so the save includes them.
        if (shown) shown->finish();
        if (host_.saveProject) host_.saveProject();
        if (editor) editor->dismissModal();
        else if (shown && shown->navigationStack()) shown->navigationStack()->dismiss();
      },
      names, origins);
}

void FaceAdder::openCamera() {
  if (!CameraScreen::isAvailable()) {
    Alert::show(alertHost(), ui::L("Camera"), ui::L("No camera is available."), {ui::L("OK")});
    return;
  }
  auto* camera = new CameraScreen;
  camera->onPicked = [this](const Image& still) { cameraResult(still); };
  if (host_.editor) host_.editor->presentModal(camera);
  else NavigationStack::presentOver(WindowMetrics::window(), camera);
}

void FaceAdder::cameraResult(const Image& shot) {
  // The prepared image is used for detection, while the origin below takes its width and height
  // from the shot as it came from the camera.
  Image still = facesui::preparePickedImage(shot);
  if (!still) return;
  auto* progress = new DetectionProgressScreen(still);
  progress_ = progress;
  // Pushed onto the camera's stack (or shown over the editor without one).
  NavigationStack* top = host_.editor ? NavigationStack::topmostIn(host_.editor) : nullptr;
  // Pushing keeps the camera and the progress screen in one modal stack, so a single
  // dismissModal() at the end closes both.
  if (top && top->isModal()) top->push(progress, false);
  else if (host_.editor) host_.editor->presentModal(progress);
  else NavigationStack::presentOver(WindowMetrics::window(), progress);

  QPointer<DetectionProgressScreen> shown = progress;
  QPointer<Screen> editor = host_.editor;
  // A still is taken the moment it comes in.
  fyrnel::PhotoOrigin origin;
  origin.taken = static_cast<std::int64_t>(std::time(nullptr));
  origin.width = shot.width();
  origin.height = shot.height();
  detectface({still}, std::nullopt, [this, shown, editor] {
    if (shown) shown->finish();
    if (host_.saveProject) host_.saveProject();
    if (editor) editor->dismissModal();
    else if (shown && shown->navigationStack()) shown->navigationStack()->dismiss();
  }, {}, {origin});
}

void FaceAdder::openGallery() {
  auto* gallery = new FaceGalleryScreen;
  gallery->setMorphSettings(settings());
  gallery_ = gallery;
  connect(gallery, &FaceGalleryScreen::facePicked, this,
          [this, gallery](const FaceRef& face) { galleryPicked(gallery, face); });
  // Lets the gallery ask whether a stored face is in use by the project.
  gallery->setUsedCheck([this](const std::string& name) { return isUsed(name); });
  if (host_.editor) host_.editor->presentModal(gallery);
  else NavigationStack::presentOver(WindowMetrics::window(), gallery);
}

void FaceAdder::galleryPicked(FaceGalleryScreen* gallery, const FaceRef& face) {
  // Holds its own reference to the face, since it runs after the gallery has been dismissed.
  auto added = [this, face] {
    if (!face) return;  // a face that cannot be loaded adds nothing
    // Done before the face is added, while the front of the list is still the project's earlier
    // first face. In an empty project the face keeps its own times.
    fixItem(face);
    addToProject({face});
    if (host_.saveProject) host_.saveProject();
  };
  // The addition is posted to the main loop instead of being run inside the gallery's dismiss
  // callback.
  gallery->dismissModal([added] { fyrnel::dispatch::postMain(added); });
}

// --- The detection pass ---

void FaceAdder::detectface(const std::vector<Image>& images, const std::optional<std::string>& up,
                           std::function<void()> complete, const QStringList& names,
                           const std::vector<fyrnel::PhotoOrigin>& origins) {
  // Cleared only in detectionDone(); until then dropped files are refused.
  detecting_ = true;
  std::optional<FaceTimes> first;
  // The document is read here on the main thread; the worker gets only the copied times and never
  // touches the project.
  if (host_.document && !host_.document->faces().empty() && host_.document->faces().front()) {
    const FaceRef& front = host_.document->faces().front();
    first = FaceTimes{front->keepTime, front->transformTime};
  }
  QPointer<FaceAdder> self(this);
  const fyrnel::MorphSettings settings = this->settings();
  // The task owns copies of all it needs, because the caller's images, names and origins may be
  // gone before it runs.
  worker_.post([self, images, names, up, first, settings, origins, stop = stop_.get_token(),
                complete = std::move(complete)]() mutable {
    std::vector<FaceRef> made;
    std::vector<std::size_t> missed;
    std::optional<FaceTimes> times = first;
    auto makeFace = [&](std::size_t i) { return fyrnel::PhotoFace{FaceItem::createFromImage(images[i], up, settings), {}}; };
    // Changes made, missed and times without a lock, so it must be called for one photo at a time.
    // Photo order matters too, since the first face found may set the times for the rest.
    auto takeFace = [&](std::size_t i, fyrnel::PhotoFace result) {
      FaceRef& face = result.face;
      if (!face) {
        // Keeps the photo's index, not its name, so that the report can look up the image, name
        // and origin.
        missed.push_back(i);
        return;
      }
      // The list of origins may be shorter than the images; a face past its end keeps the origin
      // it has.
      if (i < origins.size()) face->origin = origins[i];
      // As fixItem: the first face of the project (or of this batch) sets the times.
      if (times) applyTimes(*face, *times);
      else times = FaceTimes{face->keepTime, face->transformTime};
      made.push_back(std::move(face));
    };
    fyrnel::makeFacesInOrder(images.size(), makeFace, takeFace, {.stop = stop});
    fyrnel::debugLine("%d face detected\n", static_cast<int>(made.size()));
    std::size_t count = images.size();
    fyrnel::dispatch::postMain([self, made = std::move(made), count, missed = std::move(missed), images, names, up,
                                complete = std::move(complete), origins = std::move(origins)]() mutable {
      // With the adder gone, the faces are not added and complete is not called either.
      if (!self) return;
      self->detectionDone(std::move(made), count, std::move(missed), std::move(images), std::move(names),
                          std::move(up), std::move(complete), std::move(origins));
    });
  });
}

// The order matters: the faces are added first so that complete and the save see them, and
// complete closes the progress screen before the report opens an alert. detectionFinished comes
// last and does not wait for the user to answer that alert.
void FaceAdder::detectionDone(std::vector<FaceRef> faces, std::size_t count, std::vector<std::size_t> missed,
                              std::vector<Image> images, QStringList names, std::optional<std::string> up,
                              std::function<void()> complete, std::vector<fyrnel::PhotoOrigin> origins) {
  detecting_ = false;
  addToProject(faces);
  if (complete) complete();
  if (host_.saveProject) host_.saveProject();

  const int n = static_cast<int>(faces.size());
  const int photos = static_cast<int>(count);
  reportDetection(n, photos, missed, images, names, up, origins);
  emit detectionFinished(n, photos);
}

void FaceAdder::reportDetection(int n, int photos, const std::vector<std::size_t>& missed,
                                const std::vector<Image>& images, const QStringList& names,
                                const std::optional<std::string>& up,
                                const std::vector<fyrnel::PhotoOrigin>& origins) {
  // The files that could not be read come first, then what detection found.
  if (!refused_.isEmpty()) {
    // Emptying refused_ here is what ends the repetition: the alert's button calls this method
    // again with the same arguments, and that second call goes on to the detection result.
    const QStringList refused = std::exchange(refused_, {});
    QPointer<FaceAdder> self(this);
    Alert::show(alertHost(), refusedTitle(refused), refusedMessage(refused), {ui::L("OK")},
                [self, n, photos, missed, images, names, up, origins](int) {
                  if (self) self->reportDetection(n, photos, missed, images, names, up, origins);
                });
    return;
  }
  // The code below takes the front and back of missed, so it must not be empty past this point.
  if (n == photos || missed.empty()) return;
  // Copied, because the button is pressed after detectionDone() has returned and its lists are
  // gone.
  const Image first = images[missed.front()];
  auto originOf = [&origins](std::size_t i) { return i < origins.size() ? origins[i] : fyrnel::PhotoOrigin{}; };
  const fyrnel::PhotoOrigin firstOrigin = originOf(missed.front());
  // Some photos worked. With three photos and missed holding index 1, the text says 2 faces in 3
  // photos and names the second photo. If several were missed, all are listed but only the first
  // is offered for marking.
  if (n > 0) {
    QStringList without;
    for (std::size_t i : missed) {
      const int at = static_cast<int>(i);
      // A photo without a name is counted from one, so index 1 reads as photo 2.
      without << (at < names.size() ? names[at] : ui::L("photo %1").arg(at + 1));
    }
    // The translated text is used as a printf format, so every translation must keep two %d, faces
    // first and photos second.
    QString message = QString::asprintf(ui::L("%d faces detected in %d photos").toUtf8().constData(), n, photos);
    message += "\n\n" + ui::L("No face was found on %1.").arg(without.join(", "));
    message += " " + ui::L("\"Mark points\" places the face on %1 by hand.").arg(without.front());
    Alert::show(alertHost(), ui::L("Face detection"), message, {ui::L("OK"), ui::L("Mark points")},
                [this, first, up, firstOrigin](int button) {
                  if (button == 1) tryImage(first, up, firstOrigin);
                });
  } else {
    // When no photo gave a face, the last one missed is offered for marking, unlike the first one
    // above.
    const Image last = images[missed.back()];
    const fyrnel::PhotoOrigin lastOrigin = originOf(missed.back());
    Alert::show(alertHost(), ui::L("No face was detected"),
                ui::L("Try with more light or closer. For better results, take or choose a front side face "
                      "picture."),
                {ui::L("Cancel"), ui::L("Mark points")}, [this, last, up, lastOrigin](int button) {
                  if (button == 1) tryImage(last, up, lastOrigin);
                });
  }
}

void FaceAdder::addToProject(const std::vector<FaceRef>& faces) {
  // An empty batch does not reach the document, so a pass without faces makes no edit.
  if (faces.empty() || !host_.document) return;
  host_.document->addFaces(faces);
}

// Must run before the face is added: the times come from the first face in the document. The face
// is left as it is when there is no document or no first face.
void FaceAdder::fixItem(const FaceRef& face) const {
  if (!face || !host_.document) return;
  const std::vector<FaceRef>& all = host_.document->faces();
  if (all.empty() || !all.front()) return;
  applyTimes(*face, FaceTimes{all.front()->keepTime, all.front()->transformTime});
}

// Places a face without detection and opens it for marking. The face joins the project before its
// points are edited, so it stays there even if the user leaves the editor without changing
// anything.
bool FaceAdder::tryImage(const Image& image, const std::optional<std::string>& url,
                         const fyrnel::PhotoOrigin& origin) {
  FaceRef face = FaceItem::createNoDetect(image, url, settings());
  if (!face) {
    fyrnel::logLine("no face can be placed on the picture");
    return false;
  }
  face->origin = origin;
  fixItem(face);
  addToProject({face});
  // Held weakly: showPointView() has to lock it and does nothing once the face is gone.
  pointitem_ = face;
  showPointView(1);
  return true;
}

PointEditorScreen* FaceAdder::showPointView(int flag) {
  FaceRef face = pointitem_.lock();
  if (!face || !face->sourcePicture) return nullptr;
  auto* editor = new PointEditorScreen;
  editor->openFace(face, flag, settings());
  editor->setPreferences(host_.prefs);
  // Edited points go through the document's editPoints and are then saved. Without a document the
  // edit is dropped.
  connect(editor, &PointEditorScreen::pointsEdited, this,
          [this](const FaceRef& edited, const pointedit::PointList& points) {
            if (!host_.document || !edited) return;
            host_.document->editPoints(edited, points);
            if (host_.saveProject) host_.saveProject();
          });
  // Pushes onto the editor's own stack if it has one, else presents modally over the editor, and
  // without an editor over the main window.
  NavigationStack* stack = host_.editor ? host_.editor->navigationStack() : nullptr;
  if (stack) {
    stack->push(editor);
  } else if (host_.editor) {
    host_.editor->presentModal(editor);
  } else {
    NavigationStack::presentOver(WindowMetrics::window(), editor);
  }
  return editor;
}

bool FaceAdder::isUsed(const std::string& name) const {
  return host_.document != nullptr && host_.document->usesGalleryFace(name);
}

// --- Dropped pictures ---

void FaceAdder::installDropTarget(QWidget* target) {
  if (!target) return;
  target->setAcceptDrops(true);
  // The target's events now pass through eventFilter() below, so the widget needs no drop code of
  // its own.
  target->installEventFilter(this);
}

void FaceAdder::dropFiles(const QStringList& files) {
  // detecting_ is tested again because this call is queued, and a pass may have started since the
  // drag was accepted.
  if (files.isEmpty() || detecting_) return;
  if (host_.pause) host_.pause();
  pickerResult(files, kFromEditor);
}

bool FaceAdder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    // Drag enter and drag move events both derive from QDropEvent in Qt, so one cast serves for
    // the two.
    auto* drag = static_cast<QDropEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // A drop is also refused while an overlay blocks the target, as its pictures would go in
    // behind it.
    const bool blocked = detecting_ || (widget && Overlay::isBlocking(widget));
    if (!blocked && drag->mimeData()->hasUrls() && !facesui::localFiles(drag->mimeData()->urls()).isEmpty()) {
      drag->acceptProposedAction();
      return true;
    }
    // Refused drags are consumed as well, so the target's own handlers do not see them.
    drag->ignore();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList files = drop->mimeData()->hasUrls() ? facesui::localFiles(drop->mimeData()->urls()) : QStringList{};
    // Without local files the drop is left to the target's own handling.
    if (files.isEmpty()) return false;
    drop->acceptProposedAction();
    // After the drop has finished, not inside the drag's own event handling.
    QMetaObject::invokeMethod(this, [this, files] { dropFiles(files); }, Qt::QueuedConnection);
    return true;
  }
  return QObject::eventFilter(watched, event);
}
