/*
 * Holds the open project as a record of faces and music together with the settings its faces are
 * cropped with, and makes every recorded edit undoable. An edit changes the record first, then
 * pushes two closures that put back the state before and after, and then announces the change by
 * signals. Modes, eye alignment and edge fill stand both in settings_ and in the record, and the
 * apply functions write the two together. Faces are shared objects changed in place, so undo
 * restores their contents and not other objects. Saving goes through writeNow, directly or on a
 * background queue, and ends in finishSave.
 */
#include "document/ProjectDocument.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUndoCommand>

#include <algorithm>

#include "export/ShareExporter.h"
#include "face/SeriesExposure.h"
#include "face/SeriesZoom.h"
#include "platform/Dispatch.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PhotoDate.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"

using fyrnel::FaceItem;
using fyrnel::FaceRef;

namespace {

// Crop ratio that cuts the whole picture (the whole-photo mode).
constexpr float kWholePictureRatio = 10.0f;
// New work places its faces by their eyes.
constexpr bool kNewWorkAlignsEyes = true;
// Edits kept for undo.
constexpr int kUndoLimit = 100;

// One recorded edit: `undo` and `redo` restore the states before and after.
// The edit itself was applied before the command was pushed, so the first
// redo (QUndoStack::push calls it) does nothing.
//
// A slider reports every step of a drag: consecutive commands with the same
// merge id and target become one, undone to the state before the first.
class DocumentCommand : public QUndoCommand {
 public:
  DocumentCommand(const QString& text, std::function<void()> undo, std::function<void()> redo, int mergeId,
                  const void* target)
      : QUndoCommand(text), undo_(std::move(undo)), redo_(std::move(redo)), mergeId_(mergeId), target_(target) {}
  void undo() override { undo_(); }
  void redo() override {
    if (pushed_) redo_();
    pushed_ = true;
  }
  int id() const override { return mergeId_; }
  // Only redo_ is taken over and undo_ stays that of the first step: a drag from 1.0 over 1.2 to
  // 1.5 is undone to 1.0 and redone to 1.5. QUndoStack asks this only for commands with equal ids
  // other than -1.
  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = dynamic_cast<const DocumentCommand*>(other);
    if (next == nullptr || next->target_ != target_) return false;
    redo_ = next->redo_;
    return true;
  }

 private:
  std::function<void()> undo_;
  std::function<void()> redo_;
  bool pushed_ = false;
  int mergeId_;
  // Only compared, never followed. For a single face the closures hold the face too, so its
  // address cannot pass to another face while the command exists.
  const void* target_;
};

// Merge ids of the slider edits.
enum MergeId { kNoMerge = -1, kMergeCrop = 1, kMergeKeep, kMergeTransform, kMergeAllKeep, kMergeAllTransform };

// A face's editable state, with its identity in the documents folder left
// as it is now (a face stored since keeps its name).
void restoreLook(FaceItem& face, const FaceItem& look) {
  // The look may have been copied before a save gave the face its name. Without these four values
  // an undo would take the name away again, and writeNow, which skips named faces, would store the
  // face a second time.
  const std::optional<std::string> galleryName = face.galleryName;
  const std::optional<std::string> photoFile = face.photoFile;
  const bool stored = face.isStored;
  const bool system = face.isBuiltIn;
  face = look;
  face.galleryName = galleryName;
  face.photoFile = photoFile;
  face.isStored = stored;
  face.isBuiltIn = system;
}

bool hasMusic(const std::optional<fyrnel::MusicSetting>& music) {
  return music && music->musicurl && !music->musicurl->empty();
}

}  // namespace

ProjectDocument::ProjectDocument(const fyrnel::MorphSettings& settings, QObject* parent)
    : QObject(parent), record_(std::make_shared<fyrnel::Project>()), settings_(settings) {
  // Lets a FaceRef travel in a QVariant or through a queued signal.
  qRegisterMetaType<fyrnel::FaceRef>();
  undo_.setUndoLimit(kUndoLimit);
  // Every change of mode or eye alignment is a change of the settings.
  connect(this, &ProjectDocument::modesChanged, this, [this] { emit settingsChanged(settings_); });
  connect(this, &ProjectDocument::alignEyesChanged, this, [this] { emit settingsChanged(settings_); });
  connect(this, &ProjectDocument::edgeChanged, this, [this] { emit settingsChanged(settings_); });
  record_->music = fyrnel::MusicSetting::noMusic();
  // The apply functions bring the record in line with the settings from the start. The eye
  // alignment and edge fill of the settings passed in are replaced by those for new work.
  applyModes(settings_.screenMode, settings_.faceMode());
  applyAlignEyes(kNewWorkAlignsEyes);
  applyEdge(fyrnel::EdgeFill{});
}

ProjectDocument::~ProjectDocument() = default;

// ---- reading ------------------------------------------------------------------

int ProjectDocument::indexOf(const FaceRef& face) const {
  // Faces are compared by identity, not by content. The edits of a single face use the -1 for a
  // null or foreign face to refuse it.
  if (!face) return -1;
  auto it = std::find(record_->faces.begin(), record_->faces.end(), face);
  return it == record_->faces.end() ? -1 : static_cast<int>(it - record_->faces.begin());
}

bool ProjectDocument::usesGalleryFace(const std::string& galleryName) const {
  return std::any_of(record_->faces.begin(), record_->faces.end(),
                     [&](const FaceRef& f) { return f && f->galleryName && *f->galleryName == galleryName; });
}

std::string ProjectDocument::savedText() const { return fyrnel::KeyedArchiver::archivedText(*record_); }

// ---- whole projects -------------------------------------------------------------

void ProjectDocument::reset() {
  // The old commands hold the old faces and would bring them back into the new project.
  undo_.clear();
  record_->faces.clear();
  record_->matchexposure = false;
  // New work never inherits the music of the work before it.
  record_->music = fyrnel::MusicSetting::noMusic();
  // The modes in use carry over to the new work; eye alignment and edge fill go back to their
  // defaults.
  applyModes(settings_.screenMode, settings_.faceMode());
  applyAlignEyes(kNewWorkAlignsEyes);
  applyEdge(fyrnel::EdgeFill{});
  const bool renamed = name_.has_value();
  name_.reset();
  selected_.reset();
  musicReady_ = false;
  if (export_.exporter) export_.exporter->setCurrent(false);
  // The document's own signals begin here, after all of its fields are set, so a slot that reads
  // the document back sees the new project complete.
  setModified(false);
  if (renamed) emit nameChanged(displayName());
  // The selection is cleared first: views select anew when they show the faces.
  emit projectReplaced();
  emit selectionChanged(nullptr);
  emit facesChanged();
  emit modesChanged();
  emit musicChanged();
}

void ProjectDocument::load(const std::optional<std::string>& name, const fyrnel::Project& stored, bool recrop) {
  undo_.clear();
  // Modes, alignment and edge fill come before the faces are cropped, because adjustRatio below
  // reads them from settings_.
  applyModes(stored.screenmode, stored.faceMode());
  applyAlignEyes(stored.aligneyes);
  applyEdge(stored.edge);
  // Copies the references, not the faces: re-cropping below also changes the faces that `stored`
  // refers to.
  record_->faces = stored.faces;
  record_->music = stored.music;
  // The faces were decoded under the modes before; re-crop them under the
  // project's modes and eye alignment with the crop ratios the project stored.
  for (const FaceRef& face : record_->faces) {
    if (face && recrop) face->adjustRatio(face->cropRatio, settings_.screenMode, settings_.face);
  }
  // The series' zoom (of the Inside fill) and exposure, as its faces are cropped with them.
  fyrnel::fitSeriesInside(record_->faces, settings_);
  record_->matchexposure = stored.matchexposure;
  fyrnel::evenSeriesExposure(record_->faces, record_->matchexposure, settings_);
  // Compared before name_ is overwritten; loading under the same name sends no nameChanged.
  const bool renamed = name_ != name;
  name_ = name;
  selected_.reset();
  musicReady_ = false;
  if (export_.exporter) export_.exporter->setCurrent(false);
  setModified(false);
  if (renamed) emit nameChanged(displayName());
  // The selection is cleared first: views select anew when they show the faces.
  emit projectReplaced();
  emit selectionChanged(nullptr);
  emit facesChanged();
  emit modesChanged();
  emit musicChanged();
}

void ProjectDocument::setName(const std::optional<std::string>& name) {
  if (name == name_) return;
  name_ = name;
  emit nameChanged(displayName());
}

QString ProjectDocument::displayName() const {
  if (!name_) return QCoreApplication::translate("Fyrnel", "Untitled");
  return QString::fromStdString(fyrnel::ProjectStore::displayName(*name_));
}

// Does nothing unless the deleted project is the open one. The reset also clears the undo stack,
// so the faces cannot be brought back by undo.
void ProjectDocument::forgetDeleted(const std::string& name) {
  if (!name_ || *name_ != name) return;
  fyrnel::logLine("the open project %s was deleted: new work", name.c_str());
  reset();
}

void ProjectDocument::select(const FaceRef& face) {
  // The selection is held weakly and does not keep a face alive. Once its face is gone lock()
  // gives null, so selecting null is then no change.
  if (face == selected_.lock()) return;
  selected_ = face;
  emit selectionChanged(face);
}

// ---- edits ------------------------------------------------------------------------

void ProjectDocument::setSettings(const fyrnel::MorphSettings& settings) {
  const bool modesChange = settings.screenMode != settings_.screenMode || settings.faceMode() != settings_.faceMode();
  // These two stay as the document has them, whatever the caller passes: changing them means
  // re-cropping every face, which setAlignEyes and setEdge do as undoable edits. This function
  // itself crops nothing and records no undo step.
  const bool alignEyes = settings_.face.alignEyes;
  const fyrnel::EdgeFill edge = settings_.face.edge;
  settings_ = settings;
  settings_.face.alignEyes = alignEyes;
  settings_.face.edge = edge;
  record_->screenmode = settings_.screenMode;
  record_->setFaceMode(settings_.faceMode());
  if (modesChange) {
    emit modesChanged();  // announces the settings too
  } else {
    emit settingsChanged(settings_);
  }
}

void ProjectDocument::setModified(bool modified) {
  // Stands before the early return because each further edit outdates the export, even when the
  // project is marked modified already.
  if (modified && export_.exporter) export_.exporter->setCurrent(false);
  if (modified == modified_) return;
  modified_ = modified;
  emit modifiedChanged(modified);
}

// Sends no signal: the callers announce the modes once the faces have been brought in line with
// them.
void ProjectDocument::applyModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode) {
  settings_.setFaceMode(faceMode);
  settings_.screenMode = screenMode;
  record_->screenmode = settings_.screenMode;
  record_->setFaceMode(settings_.faceMode());
}

void ProjectDocument::applyAlignEyes(bool alignEyes) {
  settings_.face.alignEyes = alignEyes;
  record_->aligneyes = alignEyes;
}

void ProjectDocument::applyEdge(const fyrnel::EdgeFill& edge) {
  settings_.face.edge = edge;
  record_->edge = edge;
}

// The caller must have applied the edit already, since the first redo does nothing. Both closures
// have to restore their state in full and send their own signals.
void ProjectDocument::push(const QString& text, std::function<void()> undo, std::function<void()> redo,
                           int mergeId, const void* target) {
  // Undoing or redoing is a change of its own: the project is written again.
  auto undoAndMark = [this, undo = std::move(undo)] {
    undo();
    setModified(true);
  };
  auto redoAndMark = [this, redo = std::move(redo)] {
    redo();
    setModified(true);
  };
  // The stack owns the command and deletes it at once when it merges into the one before, so no
  // pointer to it may be kept.
  undo_.push(new DocumentCommand(text, std::move(undoAndMark), std::move(redoAndMark), mergeId, target));
  setModified(true);
}

// Call it after the face list has been replaced, with the index the selected face had before. A
// selected face that is still in the list stays selected.
void ProjectDocument::keepSelectionValid(int formerIndex) {
  const FaceRef current = selected_.lock();
  if (!current || indexOf(current) >= 0) return;
  // As the strip does: the face now at the removed one's place, or the new last.
  const int n = faceCount();
  FaceRef next;
  // Removing index 3 of four faces leaves n = 3 and selects index 2; removing index 1 selects the
  // face that moved up to 1. With no faces left `next` stays null and the selection is cleared.
  if (n > 0) next = record_->faces[static_cast<std::size_t>(std::clamp(formerIndex, 0, n - 1))];
  selected_ = next;
  emit selectionChanged(next);
}

void ProjectDocument::restoreFaces(const std::vector<FaceRef>& faces) {
  // Looked up before the list is replaced; afterwards a removed face has no index any more.
  const int former = indexOf(selected_.lock());
  record_->faces = faces;
  keepSelectionValid(former);
  emit facesChanged();
}

void ProjectDocument::addFaces(const std::vector<FaceRef>& faces) {
  std::vector<FaceRef> after = record_->faces;
  bool added = false;
  for (const FaceRef& face : faces) {
    // Searches the growing list, so a face given twice is added once: adding B, C, C to A, B gives
    // A, B, C.
    if (!face || std::find(after.begin(), after.end(), face) != after.end()) continue;
    after.push_back(face);
    added = true;
  }
  if (!added) return;
  const std::vector<FaceRef> before = record_->faces;
  record_->faces = after;
  // The lists hold references only. They keep a face alive that is out of the project, so undo and
  // redo bring back the same object, with which later commands also work.
  push(faces.size() == 1 ? tr("Add face") : tr("Add faces"), [this, before] { restoreFaces(before); },
       [this, after] { restoreFaces(after); });
  emit facesChanged();
}

void ProjectDocument::removeFace(const FaceRef& face) {
  const int index = indexOf(face);
  if (index < 0) return;
  const std::vector<FaceRef> before = record_->faces;
  std::vector<FaceRef> after = before;
  after.erase(after.begin() + index);
  record_->faces = after;
  // The record must hold the shorter list by now, or the removed face would still count as
  // present.
  keepSelectionValid(index);
  push(tr("Delete face"), [this, before] { restoreFaces(before); }, [this, after] { restoreFaces(after); });
  emit facesChanged();
}

void ProjectDocument::moveFace(int from, int to) {
  const int n = faceCount();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  const std::vector<FaceRef> before = record_->faces;
  std::vector<FaceRef> after = before;
  FaceRef moved = after[static_cast<std::size_t>(from)];
  after.erase(after.begin() + from);
  // `to` is the place in the finished list. Moving 0 to 2 in A, B, C, D leaves B, C, D after the
  // erase and B, C, A, D after the insert.
  after.insert(after.begin() + to, moved);
  reorderFaces(tr("Move face"), after);
}

bool ProjectDocument::sortByDate() {
  std::vector<std::optional<std::int64_t>> dates;
  dates.reserve(record_->faces.size());
  // One entry for each face, empty where no date is known, so that the indexes from dateOrder fit
  // the face list.
  for (const FaceRef& face : record_->faces) dates.push_back(face ? face->origin.taken : std::nullopt);
  std::vector<FaceRef> after;
  after.reserve(record_->faces.size());
  for (std::size_t i : fyrnel::dateOrder(dates)) after.push_back(record_->faces[i]);
  // An order that is right already leaves no undo step and does not mark the project modified.
  if (after == record_->faces) return false;
  reorderFaces(tr("Sort by date"), after);
  return true;
}

void ProjectDocument::reorderFaces(const QString& text, const std::vector<FaceRef>& after) {
  // The same faces in another order: the selected one is still there, so the selection needs no
  // care here.
  const std::vector<FaceRef> before = record_->faces;
  record_->faces = after;
  push(text, [this, before] { restoreFaces(before); }, [this, after] { restoreFaces(after); });
  emit facesChanged();
}

// Runs `change` on each face at once and keeps a full copy from before and after it. Undo and redo
// put these copies back and never call `change` again, so it may refer to the caller's locals.
void ProjectDocument::editFaces(const QString& text, const std::vector<FaceRef>& faces,
                                const std::function<void(FaceItem&)>& change, bool rewriteFiles, int mergeId) {
  struct Looks {
    FaceRef face;
    FaceItem before;
    FaceItem after;
  };
  // Shared, because the undo and the redo closure each hold a copy of `restore` and the face
  // copies are large.
  auto looks = std::make_shared<std::vector<Looks>>();
  for (const FaceRef& face : faces) {
    if (!face) continue;
    FaceItem before = *face;
    change(*face);
    looks->push_back({face, std::move(before), *face});
  }
  if (looks->empty()) return;
  auto restore = [this, looks, rewriteFiles](bool after) {
    for (Looks& look : *looks) {
      restoreLook(*look.face, after ? look.after : look.before);
      // For edits whose result stands in the face's files: these must follow an undo or redo too.
      // Built-in faces are left out.
      if (rewriteFiles && !look.face->isBuiltIn) look.face->saveToFile(settings_.face);
      emit faceChanged(look.face);
    }
  };
  // The face's address as target keeps a drag on one face from merging with a drag on the next,
  // though both have the same merge id.
  push(text, [restore] { restore(false); }, [restore] { restore(true); }, mergeId,
       looks->size() == 1 ? looks->front().face.get() : nullptr);
  for (const Looks& look : *looks) emit faceChanged(look.face);
}

void ProjectDocument::mirrorFace(const FaceRef& face) {
  if (indexOf(face) < 0) return;
  // No files are rewritten: they hold the face unmirrored, and the project's flip mirrors it on
  // reading.
  editFaces(tr("Mirror face"), {face}, [this](FaceItem& f) { f.flip(settings_); }, false, kNoMerge);
}

void ProjectDocument::setCropRatio(const FaceRef& face, float ratio) {
  if (indexOf(face) < 0) return;
  editFaces(tr("Crop"), {face}, [this, ratio](FaceItem& f) {
    f.cropRatio = ratio;
    // In the whole-photo mode the cut ignores the ratio asked for and takes the whole picture.
    f.adjustRatio(settings_.faceMode() == fyrnel::FaceMode::WholePhoto ? kWholePictureRatio : ratio,
                  settings_.screenMode, settings_.face);
  }, false, kMergeCrop);
}

namespace {

// Both times are kept although an edit sets only one, so the two edits of all faces can use the
// same record.
struct Times {
  FaceRef face;
  float keep = 0;
  float transform = 0;
};

std::vector<Times> timesOf(const std::vector<FaceRef>& faces) {
  std::vector<Times> times;
  for (const FaceRef& face : faces) {
    if (face) times.push_back({face, face->keepTime, face->transformTime});
  }
  return times;
}

}  // namespace

void ProjectDocument::setKeepTime(const FaceRef& face, float seconds) {
  if (indexOf(face) < 0) return;
  editFaces(tr("Keep time"), {face}, [seconds](FaceItem& f) { f.keepTime = seconds; }, false, kMergeKeep);
}

void ProjectDocument::setTransformTime(const FaceRef& face, float seconds) {
  if (indexOf(face) < 0) return;
  editFaces(tr("Transform time"), {face}, [seconds](FaceItem& f) { f.transformTime = seconds; }, false,
            kMergeTransform);
}

// Sets the time on every face as a single undo step. The record serves as merge target, so the
// steps of one drag merge; a change of the face list in between is a command of its own and ends
// the merging.
void ProjectDocument::setAllKeepTimes(float seconds) {
  // Only the times are kept for undo: a whole face is large.
  const std::vector<Times> before = timesOf(record_->faces);
  if (before.empty()) return;
  for (const Times& t : before) t.face->keepTime = seconds;
  const std::vector<Times> after = timesOf(record_->faces);
  auto restore = [this](const std::vector<Times>& times) {
    for (const Times& t : times) {
      t.face->keepTime = t.keep;
      t.face->transformTime = t.transform;
      emit faceChanged(t.face);
    }
  };
  push(tr("Keep time"), [restore, before] { restore(before); }, [restore, after] { restore(after); }, kMergeAllKeep,
       record_.get());
  for (const Times& t : after) emit faceChanged(t.face);
}

void ProjectDocument::setAllTransformTimes(float seconds) {
  const std::vector<Times> before = timesOf(record_->faces);
  if (before.empty()) return;
  for (const Times& t : before) t.face->transformTime = seconds;
  const std::vector<Times> after = timesOf(record_->faces);
  auto restore = [this](const std::vector<Times>& times) {
    for (const Times& t : times) {
      // Undo runs strictly backwards, so this writes the keep time the face has at that point
      // anyway.
      t.face->keepTime = t.keep;
      t.face->transformTime = t.transform;
      emit faceChanged(t.face);
    }
  };
  push(tr("Transform time"), [restore, before] { restore(before); }, [restore, after] { restore(after); },
       kMergeAllTransform, record_.get());
  for (const Times& t : after) emit faceChanged(t.face);
}

void ProjectDocument::setModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios) {
  struct State {
    fyrnel::ScreenMode screen = fyrnel::ScreenMode::Square;
    fyrnel::FaceMode face = fyrnel::FaceMode::Face;
    std::vector<std::pair<FaceRef, FaceItem>> looks;
  };
  // Copies the modes and each face whole. Undo and redo put these copies back and do not crop
  // again.
  auto capture = [this] {
    auto state = std::make_shared<State>();
    state->screen = settings_.screenMode;
    state->face = settings_.faceMode();
    for (const FaceRef& face : record_->faces) {
      if (face) state->looks.emplace_back(face, *face);
    }
    return state;
  };
  std::shared_ptr<const State> before = capture();
  applyModes(screenMode, faceMode);
  // Read after applyModes, so that it is the ratio the settings hold under the new modes.
  const float defaultRatio = settings_.face.cropRatio;
  for (const FaceRef& face : record_->faces) {
    if (!face) continue;
    if (!keepCropRatios) face->cropRatio = defaultRatio;
    face->reCreate(settings_);
  }
  std::shared_ptr<const State> after = capture();
  auto restore = [this](const State& state) {
    applyModes(state.screen, state.face);
    for (const auto& [face, look] : state.looks) restoreLook(*face, look);
    // Sent last, when modes and faces agree again.
    emit modesChanged();
  };
  push(tr("Mode"), [restore, before] { restore(*before); }, [restore, after] { restore(*after); });
  emit modesChanged();
}

void ProjectDocument::setPlacement(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios,
                                   bool alignEyes) {
  // Both comparisons are made before either edit changes settings_.
  const bool modes = screenMode != settings_.screenMode || faceMode != settings_.faceMode();
  const bool align = alignEyes != settings_.face.alignEyes;
  const bool both = modes && align;
  // When both change, the macro makes them one step in the history. When only one changes, its
  // command stands there under its own text.
  if (both) undo_.beginMacro(tr("Settings"));
  if (modes) setModes(screenMode, faceMode, keepCropRatios);
  // Comes after the modes because it crops the faces again and has to do so for the new screen
  // mode.
  if (align) setAlignEyes(alignEyes);
  if (both) undo_.endMacro();
}

// The common course of the edits that change how all faces are placed: `apply` sets the new value
// (true) or the former one (false) in settings and record, and `announce` sends the matching
// signal. Undo and redo use both again.
void ProjectDocument::recropEveryFace(const QString& text, const std::function<void(bool done)>& apply,
                                      const std::function<void(bool done)>& announce) {
  using Looks = std::vector<std::pair<FaceRef, FaceItem>>;
  auto capture = [this] {
    auto looks = std::make_shared<Looks>();
    for (const FaceRef& face : record_->faces) {
      if (face) looks->emplace_back(face, *face);
    }
    return looks;
  };
  std::shared_ptr<const Looks> before = capture();
  apply(true);
  // Each face keeps its crop ratio; only its placement changes.
  for (const FaceRef& face : record_->faces) {
    if (face) face->adjustRatio(face->cropRatio, settings_.screenMode, settings_.face);
  }
  std::shared_ptr<const Looks> after = capture();
  // Takes its own copies of `apply` and `announce`, since the caller's end with the call and undo
  // may come much later.
  auto restore = [this, apply, announce](bool done, const Looks& looks) {
    apply(done);
    for (const auto& [face, look] : looks) restoreLook(*face, look);
    announce(done);
  };
  push(text, [restore, before] { restore(false, *before); }, [restore, after] { restore(true, *after); });
  announce(true);
}

void ProjectDocument::setAlignEyes(bool alignEyes) {
  // The undo below relies on this check: as the values differ, the former one is !alignEyes.
  if (alignEyes == settings_.face.alignEyes) return;
  recropEveryFace(
      alignEyes ? tr("Align eyes") : tr("Stop aligning eyes"),
      [this, alignEyes](bool done) { applyAlignEyes(done ? alignEyes : !alignEyes); },
      [this, alignEyes](bool done) { emit alignEyesChanged(done ? alignEyes : !alignEyes); });
}

void ProjectDocument::setEdge(const fyrnel::EdgeFill& edge) {
  // Unlike a yes or no, the former fill cannot be derived from the new one and has to be kept.
  const fyrnel::EdgeFill before = settings_.face.edge;
  if (edge == before) return;
  recropEveryFace(
      tr("Edges"), [this, edge, before](bool done) { applyEdge(done ? edge : before); },
      [this](bool) { emit edgeChanged(); });
}

void ProjectDocument::setMusic(const std::optional<fyrnel::MusicSetting>& music) {
  const std::optional<fyrnel::MusicSetting> before = record_->music;
  // A setting without a URL, or with an empty one, is replaced by noMusic(), so that taking the
  // music away has one form in the record.
  const std::optional<fyrnel::MusicSetting> after = hasMusic(music) ? music : fyrnel::MusicSetting::noMusic();
  record_->music = after;
  auto restore = [this](const std::optional<fyrnel::MusicSetting>& m) {
    record_->music = m;
    emit musicChanged();
  };
  push(hasMusic(after) ? tr("Music") : tr("Remove music"), [restore, before] { restore(before); },
       [restore, after] { restore(after); });
  emit musicChanged();
}

void ProjectDocument::editPoints(const FaceRef& face, const std::vector<cv::Point2d>& points) {
  if (indexOf(face) < 0) return;
  // `points` may be captured by reference, because editFaces runs this before it returns and undo
  // uses the copies of the face.
  editFaces(tr("Edit points"), {face}, [this, &points](FaceItem& f) {
    // writePointArray re-crops and writes the face's files (user faces).
    f.writePointArray(points, settings_.face);
    // The whole-photo mode needs its own cut again after that re-crop.
    if (settings_.faceMode() == fyrnel::FaceMode::WholePhoto) {
      f.adjustRatio(kWholePictureRatio, settings_.screenMode, settings_.face);
    }
  }, true, kNoMerge);
}

// ---- saving -------------------------------------------------------------------------

bool ProjectDocument::writeNow(const std::shared_ptr<fyrnel::Project>& record, const fyrnel::MorphSettings& settings,
                               std::optional<std::string>& name) {
  // A face marked by hand has no files yet: it is stored like a detected one,
  // so that the project can name it. Files hold the face unmirrored (the
  // project's "flip" mirrors it when it is read back).
  for (const FaceRef& face : record->faces) {
    if (!face || face->isBuiltIn || face->galleryName) continue;
    // A copy is turned back and written, so the face on display stays mirrored.
    FaceItem stored = *face;
    if (stored.flipped) stored.flip(settings);
    if (!stored.saveToFile(settings.face)) {
      fyrnel::logLine("a face of the project could not be written");
      // The project itself is not written then. Faces stored earlier in the loop keep their names,
      // so the next try goes on with the rest.
      return false;
    }
    // Only the identity comes back to the face. With a name set, later saves skip it.
    face->galleryName = stored.galleryName;
    face->isStored = stored.isStored;
  }
  const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
  if (name) return store.save(*record, *name, settings);
  name = store.add(*record, settings);
  return name.has_value();
}

void ProjectDocument::finishSave(const std::optional<std::string>& written) {
  if (!written) {
    // Nothing was written: the work stays marked unsaved so the next save
    // (at the latest on leaving) tries again.
    setModified(true);
    return;
  }
  // Noted before name_ is filled in; only the first save of new work announces a name.
  const bool named = !name_;
  if (!name_) name_ = written;
  setModified(false);
  if (named) emit nameChanged(displayName());
  emit saved(QString::fromStdString(*name_));
}

bool ProjectDocument::save() {
  if (!modified_) return true;
  // A project without faces is not written at all and counts as saved.
  if (record_->faces.empty()) {
    setModified(false);
    return true;
  }
  fyrnel::debugLine("Begin save project");
  // A copy, so that name_ is set in finishSave alone, and only after a successful write.
  std::optional<std::string> name = name_;
  const bool ok = writeNow(record_, settings_, name);
  finishSave(ok ? name : std::nullopt);
  fyrnel::debugLine("End save project");
  return ok;
}

void ProjectDocument::saveInBackground(std::function<void(bool ok)> done, bool evenUnmodified) {
  if ((!modified_ && !evenUnmodified) || record_->faces.empty()) {
    setModified(false);
    // Here `done` is called before the function returns; otherwise it comes later, on the main
    // thread. It is not called if the document is gone by then.
    if (done) done(true);
    return;
  }
  fyrnel::debugLine("Begin save project");
  QPointer<ProjectDocument> self(this);
  // The shared reference keeps the record alive should the document be destroyed during the write;
  // settings and name go along as copies.
  std::shared_ptr<fyrnel::Project> record = record_;
  std::optional<std::string> name = name_;
  fyrnel::dispatch::postGlobal([self, record, settings = settings_, name, done = std::move(done)]() mutable {
    const bool ok = writeNow(record, settings, name);
    fyrnel::dispatch::postMain([self, ok, name, done = std::move(done)] {
      fyrnel::debugLine("End save project");
      // The document belongs to the main thread, so whether it still exists is tested here and not
      // in the background part.
      if (!self) return;
      self->finishSave(ok ? name : std::nullopt);
      if (done) done(ok);
    });
  });
}
