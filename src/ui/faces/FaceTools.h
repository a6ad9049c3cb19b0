#pragma once
// How the face tools talk to the editor: each tool is given the editor's
// subevent(sender, index) as its hardlink and reports every result through it.
//
//   index  sender                         meaning
//   0      the crop tool's ValueSlider    re-crop the selected face with value()
//   1      the crop tool's Done button    close the panel
//   2      the time tool's Done button    close the panel
//   3      the keep-time ValueSlider      every face takes value() as keep time
//   4      the transform-time ValueSlider every face takes value() as transform time
//   5      the point editor               take the edited points
//   6      the face gallery               a face was picked (curFaceItem)
#include <QObject>

#include <functional>

namespace facetools {

using SubEventHandler = std::function<void(QObject* sender, int index)>;

enum SubEvent : int {
  kCropChanged = 0,
  kCropDone = 1,
  kTimeDone = 2,
  kKeepTimeChanged = 3,
  kTransformTimeChanged = 4,
  kPointsEdited = 5,
  kGalleryPicked = 6,
};

// Height of the bottom pop-up panel the crop and time tools are shown in.
inline constexpr int kToolPanelHeight = 160;

}  // namespace facetools
