#pragma once
// A face's point list (the point editor's, FaceItem::readPointArray) as the
// 68-point markup of the photo the face was made from, and back. The markup
// is in the space `fyrnel-cli detect --pts` writes: the upright photo's own
// pixels, not mirrored, at the photo's size as it was picked when the face
// knows it (a photo larger than kPickedPhotoLimit was reduced for the face).
//
// Pure functions and file access of the caller's thread; the face is only read.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "face/FaceItem.h"
#include "face/PtsFile.h"

namespace fyrnel {

// Photo pixels per pixel of the face's picture, along x and y: the photo's
// size over the picture's when the face knows the photo's size and both
// have the same shape (within a pixel of rounding), else (1, 1).
cv::Point2d photoScale(const FaceItem& face);

// The markup of the photo for the list (63 or 70 entries, in the face's
// picture). The nose points the list does not carry follow from the points
// around them, as when the list is written into the face.
Markup68 photoMarkupOfList(const FaceItem& face, const std::vector<cv::Point2d>& list);

// The list from a markup of the photo, in place of `held` (the list as it is
// now, 63 or 70 entries). The eye centres and the forehead, which the markup
// does not hold, follow from its points as for a detected face, each moved
// by as much as the held one lies off where the held points would put it:
// what was placed by hand stays so, and a list exported and imported again
// comes back as it was.
std::vector<cv::Point2d> listOfPhotoMarkup(const FaceItem& face, const Markup68& markup,
                                           const std::vector<cv::Point2d>& held);

// How far beyond the photo's edges a point may lie, as a share of its width
// (x) or height (y): a face may reach a little outside its photo.
inline constexpr double kMarkupMargin = 0.25;

// The list from a .pts file of the face's photo in place of `held`
// (listOfPhotoMarkup). None, with `error` saying why (in words for the
// user), when the file cannot be read, is not a 68-point .pts file, or holds
// a point further outside the photo than kMarkupMargin allows.
std::optional<std::vector<cv::Point2d>> readPtsForFace(const std::filesystem::path& file, const FaceItem& face,
                                                       const std::vector<cv::Point2d>& held, std::string& error);

}  // namespace fyrnel
