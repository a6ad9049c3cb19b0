// The editor's face strip and tool bar callbacks, the tool screens' results,
// the screen and face modes, and the operations on single faces.
#include <QAbstractSlider>
#include <QLabel>
#include <QPointer>
#include <QVariant>

#include <algorithm>

#include "editor/CaptureViewController.h"
#include "editor/MorphPlayerView.h"
#include "export/VShare.h"
#include "points/PointEditorViewController.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "strip/FacePixmap.h"
#include "strip/TabAddItemInfo.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"

namespace {

// The value of the tool screen's control that reported: a value slider, a
// plain slider, or any object with a "value" property.
float senderValue(QObject* sender) {
  if (sender == nullptr) return 0;
  if (auto* s = qobject_cast<ValueSlider*>(sender)) return static_cast<float>(s->value());
  if (auto* s = qobject_cast<QAbstractSlider*>(sender)) return static_cast<float>(s->value());
  // An unknown property gives an invalid QVariant, and toFloat() gives 0 for a value it cannot
  // convert. The caller therefore cannot tell a missing value from a real 0.
  const QVariant v = sender->property("value");
  return v.isValid() ? v.toFloat() : 0.0f;
}

}  // namespace

// ---- face strip ---------------------------------------------------------------

int CaptureViewController::barButtonClickedUp(TabAddBar*, qint64, qint64 index, const std::shared_ptr<void>& obj) {
  if (index == TabAddItemInfo::kAddButtonTag) {
    loadFacePop();
    return 1;
  }
  // The cast is unchecked: whatever is put into the strip must carry a FaceItem, as the items made
  // in appendFace and refillStrip do.
  auto face = std::static_pointer_cast<fyrnel::FaceItem>(obj);
  if (!face) return 1;
  // curitem is a weak pointer, so this holds when no face was selected or the selected one is
  // gone. The hint then gives way to the tool bar.
  if (!curitem.lock()) showTip(0);
  curitem = face;
  pause();
  glView->player().seekIndex(face);
  return 1;
}

void CaptureViewController::clearSelection() {
  curitem.reset();
  showTip(1);
}

// Moves a face so that it ends up at index drop. With faces A B C D, from 0 and drop 2, erasing
// leaves B C D and inserting at 2 gives B C A D. Because drop is below the old count, the insert
// position is at most the end of the shortened list.
void CaptureViewController::dragAndDrop(int from, int drop) {
  auto& ar = prj->ar;
  const int n = static_cast<int>(ar.size());
  if (from < 0 || from >= n || drop < 0 || drop >= n || from == drop) return;
  fyrnel::FaceRef moved = ar[static_cast<std::size_t>(from)];
  ar.erase(ar.begin() + from);
  ar.insert(ar.begin() + drop, moved);
  markChanged();
  playInit();
  saveProject();
}

// ---- tool bar -----------------------------------------------------------------

int CaptureViewController::barButtonClicked(SLDTabBar*, qint64 ptr, int) {
  // Fetched once for the tools that work on one face; without a selection, edit and flip do
  // nothing.
  const fyrnel::FaceRef face = selectedFace();
  switch (ptr) {
    case kToolCrop:
      pause();
      // In face mode 2 the whole picture is used, so there is no crop ratio to choose.
      if (settings_.faceMode() == 2) {
        Alert::show(this, QString(), ui::L("No crop in full body mode"), {ui::L("OK")});
      } else {
        openCropTool();
      }
      break;
    case kToolSlow:
      pause();
      openTimeTool();
      break;
    case kToolCapture:
      captureFrame();
      break;
    case kToolMusic:
      pause();
      showMusicMenu();
      break;
    case kToolEdit:
      pause();
      if (face) {
        // Remembered so that takeEditedPoints still finds the face when its sender is not the
        // point editor.
        pointitem = face;
        showPointView(1);
      }
      break;
    case kToolFlip:
      if (face) {
        pause();
        flipFace();
      }
      break;
    case kToolDelete:
      pause();
      askDeleteFace();
      break;
    case kToolSetting:
      pause();
      openSettings();
      break;
    default:
      break;
  }
  return 1;
}

// ---- results of the tool screens ------------------------------------------------

void CaptureViewController::subevent(QObject* sender, int index) {
  switch (index) {
    case 0:
      recropSelected(senderValue(sender));
      break;
    case 3:
      setAllTimes(senderValue(sender), true);
      break;
    case 4:
      setAllTimes(senderValue(sender), false);
      break;
    case 5:
      takeEditedPoints(sender);
      break;
    case 6:
      takeGalleryFace(sender);
      break;
    case 7:
    case 8:
    case 9:
      shareGif(sender, index);
      break;
    default:  // 1, 2 and anything else: the panel's "Done"
      closePanel();
      break;
  }
}

void CaptureViewController::recropSelected(float ratio) {
  const fyrnel::FaceRef face = selectedFace();
  if (!face) return;
  face->cropratio = ratio;
  // Face mode 2 crops with the fixed ratio 10, while the chosen ratio stays on the face for the
  // other modes.
  face->adjustRatio(settings_.faceMode() == 2 ? 10.0f : ratio, settings_.screenMode, settings_.face);
  // The cached picture still shows the old crop, so it has to go before the player seeks to the
  // face.
  glView->player().clearCache(face);
  glView->player().seekIndex(face);
  tabbar->updateItem(ui::pixmapFromImage(face->cropImage), face);
  markChanged();
  saveProject();
}

// The selection only decides whether anything happens; the value then goes to every face of the
// project. The player is set up again afterwards because these times make up the length of the
// morph.
void CaptureViewController::setAllTimes(float value, bool keep) {
  if (!selectedFace()) return;
  for (const fyrnel::FaceRef& face : prj->ar) {
    if (!face) continue;
    if (keep) face->stillTime = value;
    else face->translateTime = value;
  }
  markChanged();
  playInit();
  showSelected();
  saveProject();
}

void CaptureViewController::takeEditedPoints(QObject* sender) {
  // The point editor knows its face (the selected one, or one just placed by
  // hand); it writes the points into it and re-crops it over the whole
  // picture in face mode 2.
  auto* editor = qobject_cast<PointEditorViewController*>(sender);
  const fyrnel::FaceRef face = editor != nullptr ? editor->face() : pointitem.lock();
  if (!face) return;
  // The points must be applied first, since the strip picture below is made from the re-cropped
  // image.
  if (editor != nullptr) editor->applyPoints();
  glView->player().clearCache(face);
  showSelected();
  tabbar->updateItem(ui::pixmapFromImage(face->cropImage), face);
  glView->player().updateMesh();
  markChanged();
  saveProject();
}

// ---- modes ----------------------------------------------------------------------

void CaptureViewController::setModes(int faceMode, int screenMode) {
  fyrnel::MorphSettings s = settings_;
  s.setFaceMode(faceMode);
  s.screenMode = screenMode;
  setMorphSettings(s);
}

// Settings changes go through here so that the editor, the preferences and the player hold the
// same values. The view is checked because the settings can exist before it does.
void CaptureViewController::setMorphSettings(const fyrnel::MorphSettings& settings) {
  settings_ = settings;
  fyrnel::writeMorphSettings(settings_, fyrnel::Preferences::standard());
  if (glView != nullptr) glView->player().setSettings(settings_);
}

// This and the next three methods set the mode pairs: face modes 0 and 1 use screen mode 0, a
// square view, while face mode 2 uses screen mode 2 for 9:16 or 1 for 16:9. Each then re-crops the
// faces, reframes the view and saves.
void CaptureViewController::face1() {
  setModes(0, 0);
  notifySetting(1, 1, 1);
}

void CaptureViewController::face2() {
  setModes(1, 0);
  notifySetting(1, 1, 1);
}

void CaptureViewController::portrait() {
  setModes(2, 2);
  notifySetting(1, 1, 1);
}

void CaptureViewController::landscape() {
  setModes(2, 1);
  notifySetting(1, 1, 1);
}

QString CaptureViewController::modePictureName() const {
  const int face = settings_.faceMode();
  if (face == 0) return "face1.png";
  if (face == 1) return "face2.png";
  return settings_.screenMode == 2 ? "portrait.png" : "landscape.png";
}

void CaptureViewController::notifySetting(int n1, int n2, int bsave) { notifyMode(n1, n2, bsave, false); }

void CaptureViewController::syncProjectModes() {
  prj->screenmode = settings_.screenMode;
  // The record keeps the face mode in its stored form; loadItem converts it back with
  // faceModeFromStored.
  prj->facemode = fyrnel::storedFaceModeFromFaceMode(settings_.face.facemode);
}

// Brings the faces and the view in line with the current settings. If n1 or n2 is set, the faces
// are cropped again; n2 also resets their crop ratios to the default and reframes the view, and
// bsave marks and saves the project. keepCropRatios overrides the reset, so a loaded project keeps
// the ratio of each face. With n1 and n2 both 0, only the record's modes and the duration are
// updated, and bsave has no effect.
void CaptureViewController::notifyMode(int n1, int n2, int bsave, bool keepCropRatios) {
  pause();
  syncProjectModes();
  if (n1 != 0 || n2 != 0) {
    const float defaultRatio = settings_.face.cropratio;
    for (const fyrnel::FaceRef& face : prj->ar) {
      if (!face) continue;
      if (keepCropRatios) {
        face->adjustRatio(face->cropratio, settings_.screenMode, settings_.face);
      } else {
        if (n2 != 0) face->cropratio = defaultRatio;
        face->reCreate(settings_);
      }
    }
    glView->player().clearCache(nullptr);
    showSelected();
    imagePlay->hide();
    if (n2 != 0) reframeGL();
    imagePlay->show();
    glView->player().clearCache(nullptr);
    showSelected();
    updateBar();
    updateModeBtn();
    if (bsave != 0) {
      markChanged();
      saveProject();
    }
  }
  glView->player().updateDuration();
}

// ---- faces ----------------------------------------------------------------------

void CaptureViewController::markChanged() {
  upVsaved(0);
  psaved = 0;
}

void CaptureViewController::upVsaved(int value) {
  if (vshare) vshare->setVsaved(value);
}

// Compares pointers, not contents, so two faces made from the same photo are different entries. A
// null or unknown face gives -1.
int CaptureViewController::faceIndex(const fyrnel::FaceRef& face) const {
  if (!face) return -1;
  auto it = std::find(prj->ar.begin(), prj->ar.end(), face);
  return it == prj->ar.end() ? -1 : static_cast<int>(it - prj->ar.begin());
}

// Neither marks the project as changed nor saves it; that is left to the caller.
void CaptureViewController::appendFace(const fyrnel::FaceRef& face) {
  if (!face) return;
  prj->ar.push_back(face);
  playInit();
  tabbar->addItem(TabAddItemInfo::createWith(face));
}

void CaptureViewController::showSelected() {
  const fyrnel::FaceRef face = selectedFace();
  // A selected face can already be out of the project, as during a deletion, and then the view is
  // only repainted.
  if (face && faceIndex(face) >= 0) glView->player().seekIndex(face);
  else glView->update();
}

void CaptureViewController::updateBar() {
  for (const fyrnel::FaceRef& face : prj->ar) {
    if (face) tabbar->updateItem(ui::pixmapFromImage(face->cropImage), face);
  }
}

void CaptureViewController::refillStrip() {
  curitem.reset();
  tabbar->removeAllItem();
  for (const fyrnel::FaceRef& face : prj->ar) {
    if (face) tabbar->addItem(TabAddItemInfo::createWith(face));
  }
  if (prj->ar.empty()) showTip(1);
  // Adding scrolled to the add button; the selected first face goes back in view.
  tabbar->setContentOffset(0, false);
}

// Stops at both ends instead of wrapping: with 5 faces and index 4 selected, a step of 1 stays at
// 4. Without a selection the first face is taken, whatever the step.
void CaptureViewController::selectNeighbour(int step) {
  const int n = static_cast<int>(prj->ar.size());
  if (n == 0) return;
  int index = faceIndex(selectedFace());
  index = index < 0 ? 0 : std::clamp(index + step, 0, n - 1);
  if (TabAddButtonItem* item = tabbar->itemAt(index)) tabbar->selectItem(item->tag());
}

void CaptureViewController::askDeleteFace() {
  const fyrnel::FaceRef face = selectedFace();
  if (!face) return;
  QPointer<CaptureViewController> self(this);
  // Holds on to the face that was asked about, even if the selection changes while the alert is
  // open, without keeping it alive. If it is gone by then, deleteFace gets null and does nothing.
  std::weak_ptr<fyrnel::FaceItem> weak = face;
  Alert::show(this, QString(), ui::L("Are you sure to delete this face photo?"), {ui::L("No"), ui::L("Yes")},
              [self, weak](int button) {
                if (self && button == 1) self->deleteFace(weak.lock());
              });
}

// The caller must pass a pointer of its own, not a reference to an entry of prj->ar, because face
// is still used after that entry has been erased.
void CaptureViewController::deleteFace(const fyrnel::FaceRef& face) {
  const int index = faceIndex(face);
  if (index < 0) return;
  pause();
  prj->ar.erase(prj->ar.begin() + index);
  glView->player().clearCache(face);
  // The player learns the shortened list before the strip moves its selection, which makes the
  // player seek.
  playInit();
  // The strip selects the neighbour (or clears the selection).
  tabbar->removeItem(face);
  markChanged();
  saveProject();
  showSelected();
  glView->player().updateDuration();
}

void CaptureViewController::flipFace() {
  const fyrnel::FaceRef face = selectedFace();
  if (!face) return;
  face->flip(settings_);
  glView->player().clearCache(face);
  glView->player().seekIndex(face);
  tabbar->updateItem(ui::pixmapFromImage(face->cropImage), face);
  // Saved later (on the next save or on leaving), not here.
  markChanged();
}

bool CaptureViewController::isUsed(const std::string& gurl) const {
  // Faces without a gurl never match.
  return std::any_of(prj->ar.begin(), prj->ar.end(),
                     [&](const fyrnel::FaceRef& f) { return f && f->gurl && *f->gurl == gurl; });
}

// New faces in a project that already has faces take the first face's times.
void CaptureViewController::fixItem(const fyrnel::FaceRef& face) {
  // In an empty project the new face keeps its own times, and those then serve as the pattern for
  // later ones.
  if (!face || prj->ar.empty() || !prj->ar.front()) return;
  face->translateTime = prj->ar.front()->translateTime;
  face->stillTime = prj->ar.front()->stillTime;
}
