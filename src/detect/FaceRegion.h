#pragma once
// The face finder's box rules, apart from the cascade so they can be checked
// on their own.
#include <vector>

#include <opencv2/core.hpp>

namespace fyrnel {

// Index of the face with the largest width x height; of equal faces the
// first wins. -1 when there is none.
int selectLargestFace(const std::vector<cv::Rect>& faces);

// The detector's box made generous (a quarter of the width to the left, an
// eighth of the height above, 1.5 x the width and 1.625 x the height, whole
// numbers, divisions truncating), its top-left corner moved into the picture
// and its size limited to the picture's. The box may still reach beyond the
// right or bottom edge; the sub-picture is cut there.
cv::Rect enlargeFaceBox(const cv::Rect& face, int pictureWidth, int pictureHeight);

}  // namespace fyrnel
