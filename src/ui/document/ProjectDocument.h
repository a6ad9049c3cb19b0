#pragma once
// The project being edited, as one document: the project record (faces in
// playing order, music setting, screen and face mode, eye alignment), its name in the project
// store, whether it has changes not yet written, the selected face, whether its
// music is ready to play, and the state of its last export.
//
// Every change goes through a method of this class, is recorded on the undo
// stack and announced by a typed signal; screens only call these methods and
// listen. Nothing here draws or knows a widget.
//
// Threads: every method and every signal on the main (GUI) thread. Only
// saveInBackground touches the record on a worker, while the caller keeps the
// window blocked (nothing may edit the document until its completion runs).
//
// Ownership: the document owns the record for its whole life (record() is the
// same object from construction to destruction, so the morph player and the
// exporter may keep the shared pointer); faces are shared with the strip and
// the player through FaceRef.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "audio/MusicSetting.h"
#include "face/FaceItem.h"
#include "project/Project.h"
#include "settings/Settings.h"

namespace fyrnel {
class ShareExporter;
}

// The last export of the document and the temporary files it writes.
struct LastExport {
  std::shared_ptr<fyrnel::ShareExporter> exporter;  // set once the share side made its pipeline
  std::string video;                        // the rendered movie without music
  std::string gif;
  std::string png;
  std::string mp4;                          // the last movie handed to a target
};

class ProjectDocument : public QObject {
  Q_OBJECT
 public:
  // A blank, unnamed, unmodified project in the screen and face mode of the
  // settings (which the owner reads from the preferences), its faces placed
  // by their eyes as new work's are.
  explicit ProjectDocument(const fyrnel::MorphSettings& settings = {}, QObject* parent = nullptr);
  ~ProjectDocument() override;

  // --- Reading -------------------------------------------------------------
  const fyrnel::Project& record() const { return *record_; }
  // The record itself, for the morph player and the exporter (read only).
  std::shared_ptr<fyrnel::Project> recordPtr() const { return record_; }
  const std::vector<fyrnel::FaceRef>& faces() const { return record_->faces; }
  int faceCount() const { return static_cast<int>(record_->faces.size()); }
  // Index of the face in playing order, -1 when it is not in the project.
  int indexOf(const fyrnel::FaceRef& face) const;
  // True when a face of the project has that gallery name.
  bool usesGalleryFace(const std::string& galleryName) const;
  // The project's text as it would be written (the keyed archive).
  std::string savedText() const;

  const std::optional<std::string>& name() const { return name_; }
  // The name the project has in the store from now on (after a rename); not
  // an edit. Announced by nameChanged.
  void setName(const std::optional<std::string>& name);
  // The name as the user sees it (ProjectStore::displayName), "Untitled"
  // before the project was first written.
  QString displayName() const;
  bool isModified() const { return modified_; }
  fyrnel::FaceRef selected() const { return selected_.lock(); }
  bool musicReady() const { return musicReady_; }
  void setMusicReady(bool ready) { musicReady_ = ready; }
  LastExport& lastExport() { return export_; }
  const LastExport& lastExport() const { return export_; }

  // The morph settings the project is edited under: its screen and face mode
  // and eye alignment, the times new faces get, the repeat mode. Faces are
  // made, cropped, played and saved under them. Whoever owns the document
  // writes them back to the preferences (the eye alignment is the project's
  // own and is not among them).
  const fyrnel::MorphSettings& settings() const { return settings_; }
  // Takes new settings without re-cropping (not an edit); a change of screen
  // or face mode goes through setModes. The eye alignment stays the project's
  // (setAlignEyes changes it). Announced by settingsChanged.
  void setSettings(const fyrnel::MorphSettings& settings);

  // The undo history of the edits below (cleared by reset and load).
  QUndoStack& undoStack() { return undo_; }

  // --- Whole projects (not undoable; the history starts again) --------------
  // New work: no faces, no music, no name, not modified, in the current modes,
  // with the eyes aligned.
  void reset();
  // The stored project `stored` under `name` (none for a sample): its faces
  // (re-cropped under its modes and eye alignment with their stored crop
  // ratios unless they were made under them), its music; not modified. The
  // modes and the eye alignment become the current ones.
  void load(const std::optional<std::string>& name, const fyrnel::Project& stored, bool recrop = true);
  // The project `name` was deleted from the store: when it is this document,
  // the document becomes new, empty work that is not written until changed.
  void forgetDeleted(const std::string& name);

  // --- Selection (not an edit) -------------------------------------------------
  void select(const fyrnel::FaceRef& face);

  // --- Edits (each undoable, each marks the document modified) ---------------
  // Appends the faces in order; a face that is already in the project or none
  // is skipped.
  void addFaces(const std::vector<fyrnel::FaceRef>& faces);
  void removeFace(const fyrnel::FaceRef& face);
  void moveFace(int from, int to);
  // Puts the faces in the order their photos were taken (FaceItem::origin),
  // earliest first: equal dates keep their order, and faces without a date
  // follow the dated ones in their order. One edit, announced by
  // facesChanged; false, with no edit, when the order would not change.
  bool sortByDate();
  void mirrorFace(const fyrnel::FaceRef& face);
  // Re-crops the face for that crop ratio (the whole picture in the whole-photo mode).
  void setCropRatio(const fyrnel::FaceRef& face, float ratio);
  void setKeepTime(const fyrnel::FaceRef& face, float seconds);
  void setTransformTime(const fyrnel::FaceRef& face, float seconds);
  void setAllKeepTimes(float seconds);
  void setAllTransformTimes(float seconds);
  // Every face is re-cropped; its crop ratio goes back to the face mode's
  // default unless keepCropRatios. The modes become the current ones.
  void setModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios = false);
  // Whether each face is placed by its eyes (turned and scaled so that they
  // sit level on the same two points of the frame). Every face is re-cropped
  // with its own crop ratio. Announced by alignEyesChanged and settingsChanged.
  void setAlignEyes(bool alignEyes);
  // What the crops show beyond their photos (EdgeFill.h). Every face is
  // re-cropped with its own crop ratio. Announced by edgeChanged and
  // settingsChanged.
  void setEdge(const fyrnel::EdgeFill& edge);
  // setModes and setAlignEyes together, each only where it changes anything,
  // as one edit (undone at once).
  void setPlacement(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios, bool alignEyes);
  // The music setting; none or MusicSetting::noMusic() removes the music.
  void setMusic(const std::optional<fyrnel::MusicSetting>& music);
  // The point editor's list (63 or 70 points, image space) for the face; in
  // the whole-photo mode the face is re-cropped over the whole picture. The face's
  // files are written again.
  void editPoints(const fyrnel::FaceRef& face, const std::vector<cv::Point2d>& points);

  // --- Saving ------------------------------------------------------------------
  // Writes the project when it is modified and has faces (under a new
  // time-stamp name when it has none); a face with no files of its own (one
  // marked by hand) is written to the documents folder first. False when
  // writing failed (the document stays modified).
  bool save();
  // The same on a worker (also when not modified with `evenUnmodified`);
  // `done(ok)` runs on the main thread afterwards.
  void saveInBackground(std::function<void(bool ok)> done, bool evenUnmodified = false);

 signals:
  // The list of faces changed (added, removed, reordered, whole project).
  void facesChanged();
  // One face's picture, points, crop, times or mirroring changed.
  void faceChanged(const fyrnel::FaceRef& face);
  void selectionChanged(const fyrnel::FaceRef& face);
  void modesChanged();
  // The faces are placed by their eyes or no longer (setAlignEyes, its undo
  // and redo); every face has a new crop.
  void alignEyesChanged(bool alignEyes);
  // The crops show something else beyond their photos (setEdge, its undo and
  // redo); every face has a new crop.
  void edgeChanged();
  // The settings changed (setSettings, setModes, setAlignEyes, load, undo of
  // a mode or alignment change).
  void settingsChanged(const fyrnel::MorphSettings& settings);
  void musicChanged();
  void modifiedChanged(bool modified);
  // The project's name changed (first save, load, new work, rename).
  void nameChanged(const QString& displayName);
  void saved(const QString& name);
  // A whole project was loaded or new work started.
  void projectReplaced();

 private:
  void setModified(bool modified);
  void applyModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode);
  void applyAlignEyes(bool alignEyes);
  // The project's edge fill (new work: the blurred edge; a loaded project: its own).
  void applyEdge(const fyrnel::EdgeFill& edge);
  // Re-crops every face after apply(true) as one edit; undo calls
  // apply(false) and restores the crops, redo apply(true). announce(done)
  // follows each, once the crops are in place.
  void recropEveryFace(const QString& text, const std::function<void(bool done)>& apply,
                       const std::function<void(bool done)>& announce);
  void keepSelectionValid(int formerIndex);
  void restoreFaces(const std::vector<fyrnel::FaceRef>& faces);
  // The faces in a new order, as one edit named `text`.
  void reorderFaces(const QString& text, const std::vector<fyrnel::FaceRef>& after);
  void push(const QString& text, std::function<void()> undo, std::function<void()> redo, int mergeId = -1,
            const void* target = nullptr);
  static bool writeNow(const std::shared_ptr<fyrnel::Project>& record, const fyrnel::MorphSettings& settings,
                       std::optional<std::string>& name);
  void finishSave(const std::optional<std::string>& written);
  void editFaces(const QString& text, const std::vector<fyrnel::FaceRef>& faces,
                 const std::function<void(fyrnel::FaceItem&)>& change, bool rewriteFiles, int mergeId);

  std::shared_ptr<fyrnel::Project> record_;
  std::optional<std::string> name_;
  fyrnel::MorphSettings settings_;
  bool modified_ = false;
  std::weak_ptr<fyrnel::FaceItem> selected_;
  bool musicReady_ = false;
  LastExport export_;
  QUndoStack undo_;
};

Q_DECLARE_METATYPE(fyrnel::FaceRef)
