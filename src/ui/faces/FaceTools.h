#pragma once
// What the face tools' panels share.
namespace facetools {

// Height of the bottom pop-up panel the crop and time tools are shown in.
inline constexpr int kToolPanelHeight = 160;

}  // namespace facetools
