#pragma once
// "Face Gallery": the stored faces in two sets, "Sample" (the built-in
// faces) and "Recent" (the user's own), as a grid of thumbnails. A tap picks
// the face for the project (facePicked, none when it cannot be loaded);
// a long press or right-click offers to delete it, which is refused for
// sample faces and for faces the project uses.
#include <QModelIndex>

#include <functional>
#include <string>
#include <vector>

#include "face/FaceItem.h"
#include "widgets/Screen.h"

class GalleryGrid;
class QLabel;
class GalleryThumbnail;
class SegmentedControl;

class FaceGalleryScreen : public Screen {
  Q_OBJECT
 public:
  explicit FaceGalleryScreen(QWidget* parent = nullptr);

  // The editor's isUsed: true when the project has a face of that gallery name.
  void setUsedCheck(std::function<bool(const std::string&)> check) { isUsed_ = std::move(check); }
  // The settings a picked face is loaded under (default: a first launch's).
  void setMorphSettings(const fyrnel::MorphSettings& settings) { settings_ = settings; }

  // 1 the sample set, 0 the recent set.
  int seltype() const { return seltype_; }
  int curindex() const { return curindex_; }
  const std::vector<std::string>& recentFaces() const { return recentFaces_; }
  const std::vector<std::string>& sampleFaces() const { return sampleFaces_; }
  GalleryGrid* collectionView() const { return collectionView_; }
  SegmentedControl* segFB() const { return segFB_; }

  // Segment 0 "Sample", 1 "Recent"; the grid reloads.
  void sourceSegmentChanged(int segment);
  // The face last tapped, loaded from its set; none when it cannot be loaded.
  fyrnel::FaceRef curFaceItem(const fyrnel::MorphSettings& settings) const;

  // What a tap and a long press on the cell at the row do.
  void tapRow(int row);
  void longPressRow(int row);
  // The deletion sheet's answer for the chosen cell: true "Delete", false "Cancel".
  void deleteChosen(bool remove);

 signals:
  void facePicked(const fyrnel::FaceRef& face);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reloadData();
  const std::vector<std::string>& currentList() const { return seltype_ == 1 ? sampleFaces_ : recentFaces_; }
  void endDeletion();

  int seltype_ = 1;
  int curindex_ = -1;
  int spath_ = -1;  // the row chosen for deletion
  std::vector<std::string> recentFaces_;
  std::vector<std::string> sampleFaces_;
  GalleryGrid* collectionView_;
  SegmentedControl* segFB_;
  QLabel* empty_;  // shown over an empty set
  std::function<bool(const std::string&)> isUsed_;
  fyrnel::MorphSettings settings_;
};
