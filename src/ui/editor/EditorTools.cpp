// The editor's face strip and tool bar callbacks, the tool screens' results,
// the screen and face modes, and the operations on single faces.
#include <QAbstractSlider>
#include <QLabel>
#include <QPointer>
#include <QVariant>

#include <algorithm>

#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "export/ShareExporter.h"
#include "points/PointEditorScreen.h"
#include "settings/Settings.h"
#include "strip/FacePixmap.h"
#include "strip/FaceStripItem.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"

namespace {


}  // namespace

// ---- face strip ---------------------------------------------------------------

void EditorScreen::faceTapped(const fyrnel::FaceRef& face) {
  if (!face) return;
  doc_->select(face);
  // Stopped before the seek, so that running playback does not carry the view away from the tapped
  // face.
  pause();
  glView_->player().seekIndex(face);
}

void EditorScreen::dragAndDrop(int from, int drop) {
  const int n = doc_->faceCount();
  // Both indexes must name existing faces, 0 to 4 for five faces. A drop on the face's own place
  // is no edit and causes no save.
  if (from < 0 || from >= n || drop < 0 || drop >= n || from == drop) return;
  doc_->moveFace(from, drop);
  saveProject();
}

// ---- tool bar -----------------------------------------------------------------

void EditorScreen::useTool(Tool tool) {
  // May be null when nothing is selected. Edit and Flip check it here, while Delete leaves the
  // check to askDeleteFace.
  const fyrnel::FaceRef face = selectedFace();
  switch (tool) {
    case Tool::Crop:
      pause();
      if (doc_->settings().faceMode() == fyrnel::FaceMode::WholePhoto) {
        Alert::show(this, QString(), ui::L("No crop in full body mode"), {ui::L("OK")});
      } else {
        openCropTool();
      }
      break;
    case Tool::Slow:
      pause();
      openTimeTool();
      break;
    case Tool::Capture:
      // The one tool that is not preceded by a pause here; captureFrame is called with playback as
      // it stands.
      captureFrame();
      break;
    case Tool::Music:
      pause();
      showMusicMenu();
      break;
    case Tool::Edit:
      pause();
      if (face) {
        // Held weakly, so remembering the face being edited does not keep it alive after it has
        // left the project.
        pointitem_ = face;
        showPointView(1);
      }
      break;
    case Tool::Flip:
      if (face) {
        pause();
        flipFace();
      }
      break;
    case Tool::Delete:
      pause();
      askDeleteFace();
      break;
    case Tool::Setting:
      pause();
      openSettings();
      break;
  }
}

// ---- modes ----------------------------------------------------------------------

void EditorScreen::chooseHeadshotMode() { changeModes(fyrnel::ScreenMode::Square, fyrnel::FaceMode::Headshot, false); }

void EditorScreen::chooseFaceMode() { changeModes(fyrnel::ScreenMode::Square, fyrnel::FaceMode::Face, false); }

void EditorScreen::portrait() { changeModes(fyrnel::ScreenMode::Portrait, fyrnel::FaceMode::WholePhoto, false); }

void EditorScreen::landscape() { changeModes(fyrnel::ScreenMode::Landscape, fyrnel::FaceMode::WholePhoto, false); }

// The face mode decides first. For whole photos only the screen mode is left to tell them apart,
// and anything that is not Portrait gets the landscape picture.
QString EditorScreen::modePictureName() const {
  const fyrnel::FaceMode face = doc_->settings().faceMode();
  if (face == fyrnel::FaceMode::Headshot) return "face1.png";
  if (face == fyrnel::FaceMode::Face) return "face2.png";
  return doc_->settings().screenMode == fyrnel::ScreenMode::Portrait ? "portrait.png" : "landscape.png";
}

// Edits and saves only; the views are brought up to date by modesChanged, which answers the
// document's signal. An undo that changes the modes can thus use the same path.
void EditorScreen::changeModes(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios) {
  pause();
  doc_->setModes(screenMode, faceMode, keepCropRatios);
  saveProject();
}

void EditorScreen::changePlacement(fyrnel::ScreenMode screenMode, fyrnel::FaceMode faceMode, bool keepCropRatios,
                                   bool alignEyes) {
  pause();
  doc_->setPlacement(screenMode, faceMode, keepCropRatios, alignEyes);
  saveProject();
}

// Also the slot for a change of the edge setting. Every crop is new in both cases, so the whole
// cache is dropped and every strip picture is made again, not just those of one face.
void EditorScreen::alignEyesChanged() {
  pause();
  glView_->player().clearCache(nullptr);
  updateBar();
  showSelected();
}

void EditorScreen::modesChanged() {
  pause();
  glView_->player().clearCache(nullptr);
  showSelected();
  // The sign is out of sight while the view beneath it changes its frame, and returns once
  // reframeGL has given it the new place.
  imagePlay_->hide();
  // Called directly and not through the timer: the mode alone can change the frame, without any
  // resize to start the timer.
  reframeGL();
  imagePlay_->show();
  glView_->player().clearCache(nullptr);
  showSelected();
  updateBar();
  updateModeBtn();
  glView_->player().updateDuration();
}

// ---- faces ----------------------------------------------------------------------

void EditorScreen::showSelected() {
  const fyrnel::FaceRef face = selectedFace();
  // A selected face that is not in the list is not sought; the view is merely repainted, as it is
  // with no selection.
  if (face && doc_->indexOf(face) >= 0) glView_->player().seekIndex(face);
  else glView_->update();
}

void EditorScreen::updateBar() {
  for (const fyrnel::FaceRef& face : doc_->faces()) {
    if (face) tabbar_->updateItem(ui::iconFromImage(face->cropImage), face);
  }
}

// Finds how many leading items already show the right faces, then picks the smallest change:
// nothing, adding at the end, removing one item, or building the strip anew. The small changes
// keep the existing items, with their pictures, in place.
void EditorScreen::syncStrip() {
  const std::vector<fyrnel::FaceRef>& faces = doc_->faces();
  const QList<FaceStripButton*>& items = tabbar_->items();
  auto faceOf = [](const FaceStripButton* item) {
    return item->info() ? std::static_pointer_cast<fyrnel::FaceItem>(item->info()->obj) : nullptr;
  };
  const int shown = static_cast<int>(items.size());
  const int n = static_cast<int>(faces.size());
  int same = 0;
  while (same < shown && same < n && faceOf(items[same]) == faces[static_cast<std::size_t>(same)]) ++same;
  if (same == shown && same == n) return;
  if (same == shown) {
    // Faces were appended: their items follow (the strip selects the first
    // when nothing is selected and scrolls to the add button).
    for (int i = same; i < n; ++i) tabbar_->addItem(FaceStripItem::createWith(faces[static_cast<std::size_t>(i)]));
    return;
  }
  // Strip A B C D and faces A C D: same is 1, and items 2 and 3 match faces 1 and 2, so item 1 (B)
  // is the one removed. The index same is valid because the case same == shown has already
  // returned, and i + 1 stays below shown because n is shown - 1.
  if (n == shown - 1) {
    // One face was removed: the strip selects its neighbour.
    bool restMatches = true;
    for (int i = same; i < n; ++i) {
      if (faceOf(items[i + 1]) != faces[static_cast<std::size_t>(i)]) restMatches = false;
    }
    if (restMatches) {
      tabbar_->removeItem(faceOf(items[same]));
      return;
    }
  }
  // Anything else (a project loaded, a move, an undo): the strip anew.
  const fyrnel::FaceRef keep = doc_->selected();
  tabbar_->removeAllItem();
  for (const fyrnel::FaceRef& face : faces) {
    if (face) tabbar_->addItem(FaceStripItem::createWith(face));
  }
  if (keep && doc_->indexOf(keep) >= 0) {
    if (FaceStripButton* item = tabbar_->itemForObject(keep)) tabbar_->selectItem(item->tag());
  } else {
    // Adding scrolled to the add button; the selected first face goes back in view.
    tabbar_->setContentOffset(0, false);
  }
}

void EditorScreen::selectNeighbour(int step) {
  const int n = doc_->faceCount();
  if (n == 0) return;
  int index = doc_->indexOf(selectedFace());
  // With no selected face the first is chosen, whatever the step. Otherwise the ends hold: with
  // five faces, +1 from index 4 stays at 4 and does not wrap round to 0.
  index = index < 0 ? 0 : std::clamp(index + step, 0, n - 1);
  if (FaceStripButton* item = tabbar_->itemAt(index)) tabbar_->selectItem(item->tag());
}

void EditorScreen::askDeleteFace() {
  const fyrnel::FaceRef face = selectedFace();
  if (!face) return;
  QPointer<EditorScreen> self(this);
  // The open question holds the face weakly. If the face is gone by the time of the answer, lock
  // gives null and there is nothing left to delete.
  std::weak_ptr<fyrnel::FaceItem> weak = face;
  Alert::show(this, QString(), ui::L("Are you sure to delete this face photo?"), {ui::L("No"), ui::L("Yes")},
              [self, weak](int button) {
                // Here Yes is the second button, index 1, unlike the question before loading,
                // where YES is index 0.
                if (self && button == 1) self->deleteFace(weak.lock());
              });
}

void EditorScreen::deleteFace(const fyrnel::FaceRef& face) {
  // The face may have left the project while the question was open, so its place is looked up
  // again before anything is paused, cleared or saved.
  if (doc_->indexOf(face) < 0) return;
  pause();
  glView_->player().clearCache(face);
  doc_->removeFace(face);
  saveProject();
}

void EditorScreen::flipFace() {
  const fyrnel::FaceRef face = selectedFace();
  if (!face) return;
  // Saved later (on the next save or on leaving), not here.
  doc_->mirrorFace(face);
}

// New faces in a project that already has faces take the first face's times.
void EditorScreen::fixItem(const fyrnel::FaceRef& face) {
  const std::vector<fyrnel::FaceRef>& faces = doc_->faces();
  // In a project without faces there is nothing to copy from, and the new face keeps the times it
  // came with.
  if (!face || faces.empty() || !faces.front()) return;
  face->transformTime = faces.front()->transformTime;
  face->keepTime = faces.front()->keepTime;
}

// ---- the document's signals ------------------------------------------------------

void EditorScreen::watchDocument() {
  connect(doc_, &ProjectDocument::facesChanged, this, &EditorScreen::facesChanged);
  connect(doc_, &ProjectDocument::faceChanged, this, &EditorScreen::faceChanged);
  connect(doc_, &ProjectDocument::modesChanged, this, &EditorScreen::modesChanged);
  connect(doc_, &ProjectDocument::alignEyesChanged, this, &EditorScreen::alignEyesChanged);
  connect(doc_, &ProjectDocument::edgeChanged, this, &EditorScreen::alignEyesChanged);
  connect(doc_, &ProjectDocument::musicChanged, this, [this] { reAudio(); });
  connect(doc_, &ProjectDocument::selectionChanged, this, [this](const fyrnel::FaceRef& face) {
    // A cleared selection brings the hint back and hides the tool bar, so the tools are on show
    // only while a face is selected.
    showTip(face ? 0 : 1);
  });
  connect(doc_, &ProjectDocument::saved, this, &EditorScreen::projectSaved);
  connect(doc_, &ProjectDocument::projectReplaced, this, [this] { pause(); });
  connect(doc_, &ProjectDocument::nameChanged, this, [this] { updateWindowTitle(); });
  connect(doc_, &ProjectDocument::modifiedChanged, this, [this] { updateWindowTitle(); });
}

void EditorScreen::facesChanged() {
  playInit();
  // The strip is matched before the selected face is shown, because adding or removing items can
  // move the selection. The duration comes last, when list and selection have settled.
  syncStrip();
  if (doc_->faces().empty()) showTip(1);
  showSelected();
  glView_->player().updateDuration();
}

void EditorScreen::faceChanged(const fyrnel::FaceRef& face) {
  // Only this face's entry is cleared, before anything is shown again, so its old picture is not
  // used. The face must not be null: its crop picture is read on the next line.
  glView_->player().clearCache(face);
  tabbar_->updateItem(ui::iconFromImage(face->cropImage), face);
  playInit();
  glView_->player().updateMesh();
  showSelected();
}
