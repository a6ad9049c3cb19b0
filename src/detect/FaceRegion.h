#pragma once
// Which of the faces found is the one a face is made from, apart from the
// detector so the rule can be checked on its own.
#include <vector>

#include <opencv2/core.hpp>

namespace fyrnel {

// Index of the face with the largest width x height; of equal faces the
// first wins. -1 when there is none.
int selectLargestFace(const std::vector<cv::Rect>& faces);

}  // namespace fyrnel
