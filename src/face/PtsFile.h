#pragma once
// 68-point annotation files in the iBUG format (.pts), the common exchange
// form of 68-point face markup:
//
//   version: 1
//   n_points: 68
//   {
//   x y            (68 lines, the 68-point markup's order)
//   }
//
// Coordinates count from 1 at the centre of the top-left pixel, as the
// 300-W annotations do; in memory they count from 0 like every other point
// of a face. Numbers are written with all their digits, so a face's points
// come back from their file unchanged.
//
// And the way between the 68-point markup and a face's points (66 landmarks,
// the eye centres and the forehead, FacePoints.h).
//
// Pure functions and file access of the caller's thread; nothing is shared.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include <opencv2/core/types.hpp>

#include "face/FaceTypes.h"

namespace fyrnel {

using Markup68 = std::array<cv::Point2d, 68>;

// The file's text.
std::string ptsText(const Markup68& points);
// Parses a file's text; none with `error` set (which line, and why) when it
// is not a 68-point .pts file or holds a number that is not finite.
std::optional<Markup68> parsePts(const std::string& text, std::string& error);

// Writes the file whole (under a temporary name, then renamed); false when it
// cannot be written.
bool writePtsFile(const std::filesystem::path& file, const Markup68& points);
// Reads a file; none with `error` naming the reason.
std::optional<Markup68> readPtsFile(const std::filesystem::path& file, std::string& error);

// The 68-point markup of a face's points. The face keeps no inner mouth
// corners (markup points 60 and 64): they are placed a fifth of the way from
// the outer corners (48, 54) towards the middle of the inner lips beside them.
Markup68 markupOfFace(const mm& points);
// A face's points from the markup: the 66 landmarks, the eye centres and the
// forehead derived from them; everything else zero.
mm faceOfMarkup(const Markup68& markup);

}  // namespace fyrnel
