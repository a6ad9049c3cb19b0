/*
 * Translates a face's editable point list into 68-point markup in photo pixels and back. Export
 * mirrors a flipped face's points first and scales them afterwards; import undoes the two steps in
 * reverse order, because mirroring uses the picture's width, not the photo's. Both directions take
 * their factors from photoScale, so they stay inverse to each other. Reading a file adds a range
 * check before the import, and the new list is returned for the caller to store.
 */
#include "face/FaceMarkup.h"

#include <cmath>
#include <cstdio>

#include "face/FacePoints.h"

namespace fyrnel {

cv::Point2d photoScale(const FaceItem& face) {
  const int w = face.sourcePicture.width();
  const int h = face.sourcePicture.height();
  const PhotoOrigin& o = face.origin;
  if (w <= 0 || h <= 0 || o.width <= 0 || o.height <= 0) return {1, 1};
  const double sx = static_cast<double>(o.width) / w;
  const double sy = static_cast<double>(o.height) / h;
  // The picture is the photo reduced with its shape kept, each side rounded
  // to whole pixels; any other pair of sizes is not this photo's.
  if (std::abs(w * sy - o.width) > sy + 0.5 || std::abs(h * sx - o.height) > sx + 0.5) return {1, 1};
  return {sx, sy};
}

Markup68 photoMarkupOfList(const FaceItem& face, const std::vector<cv::Point2d>& list) {
  mm points = FaceItem::pointsOfList(list, face.sourcePoints);
  if (face.flipped) points = FaceItem::mirroredPoints(points, static_cast<float>(face.sourcePicture.width()));
  Markup68 markup = markupOfFace(points);
  const cv::Point2d scale = photoScale(face);
  for (cv::Point2d& p : markup) p = {p.x * scale.x, p.y * scale.y};
  return markup;
}

std::vector<cv::Point2d> listOfPhotoMarkup(const FaceItem& face, const Markup68& markup,
                                           const std::vector<cv::Point2d>& held) {
  const float width = static_cast<float>(face.sourcePicture.width());
  const cv::Point2d scale = photoScale(face);
  Markup68 inPicture = markup;
  // photoScale returns only positive factors, so the division is defined.
  for (cv::Point2d& p : inPicture) p = {p.x / scale.x, p.y / scale.y};
  mm points = faceOfMarkup(inPicture);
  // The derived points are found on the photo as it is, not mirrored (a
  // mirrored face's were found before it was mirrored).
  mm before = FaceItem::pointsOfList(held, face.sourcePoints);
  if (face.flipped) before = FaceItem::mirroredPoints(before, width);
  // Recomputes the derived points from the held landmarks in a copy, leaving before with the
  // positions as they were placed.
  mm derived = before;
  setEyeCentres(derived);
  addForeheadPoints(derived);
  auto keepOffset = [&](int i) {
    // If the held eye centre is at x = 103 where its landmarks give 100, and the new landmarks
    // give 110, the result is 113.
    points.x[i] += before.x[i] - derived.x[i];
    points.y[i] += before.y[i] - derived.y[i];
  };
  keepOffset(landmark::kLeftEyeCentre);
  keepOffset(landmark::kRightEyeCentre);
  for (int i = landmark::kForeheadFirst; i <= landmark::kForeheadLast; ++i) keepOffset(i);
  if (face.flipped) points = FaceItem::mirroredPoints(points, width);
  return FaceItem::pointList(points, static_cast<int>(held.size()));
}

std::optional<std::vector<cv::Point2d>> readPtsForFace(const std::filesystem::path& file, const FaceItem& face,
                                                       const std::vector<cv::Point2d>& held, std::string& error) {
  const std::optional<Markup68> markup = readPtsFile(file, error);
  if (!markup) return std::nullopt;
  const cv::Point2d scale = photoScale(face);
  const double w = face.sourcePicture.width() * scale.x;
  const double h = face.sourcePicture.height() * scale.y;
  // Without a picture size there is no range to test against, and the check is skipped.
  if (w > 0 && h > 0) {
    for (std::size_t i = 0; i < markup->size(); ++i) {
      const cv::Point2d p = (*markup)[i];
      // For a photo 4000 pixels wide, x may run from -1000 to 5000.
      if (p.x < -kMarkupMargin * w || p.x > (1 + kMarkupMargin) * w || p.y < -kMarkupMargin * h ||
          p.y > (1 + kMarkupMargin) * h) {
        char why[160];
        // As the file counts: from 1.
        std::snprintf(why, sizeof why, "point %zu (%.1f, %.1f) lies far outside the %.0f x %.0f photo", i + 1,
                      p.x + 1, p.y + 1, w, h);
        error = why;
        return std::nullopt;
      }
    }
  }
  return listOfPhotoMarkup(face, *markup, held);
}

}  // namespace fyrnel
