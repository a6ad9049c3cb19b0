#include "face/SeriesZoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fyrnel {

double zoomToStayInside(const cv::Matx23d& fromImage, cv::Size crop, cv::Size photo) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const cv::Matx33d m(fromImage(0, 0), fromImage(0, 1), fromImage(0, 2), fromImage(1, 0), fromImage(1, 1),
                      fromImage(1, 2), 0, 0, 1);
  if (std::abs(cv::determinant(m)) < 1e-12) return kNever;
  const cv::Matx33d back = m.inv();
  auto toPhoto = [&](double x, double y) {
    const cv::Vec3d p = back * cv::Vec3d(x, y, 1);
    return cv::Point2d(p[0], p[1]);
  };
  // The photo's pixels reach half a pixel beyond their centres.
  const double x0 = -0.5, y0 = -0.5, x1 = photo.width - 0.5, y1 = photo.height - 0.5;
  const cv::Point2d centre = toPhoto(crop.width / 2.0, crop.height / 2.0);
  if (!(centre.x > x0 && centre.x < x1 && centre.y > y0 && centre.y < y1)) return kNever;
  double zoom = 0;
  // Zoomed by z about the centre, a corner at centre + v shows photo point centre + v / z.
  auto need = [&](double v, double low, double high, double at) {
    if (v > 0) zoom = std::max(zoom, v / (high - at));
    if (v < 0) zoom = std::max(zoom, -v / (at - low));
  };
  for (const cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(crop.width, 0), cv::Point2d(0, crop.height),
                                   cv::Point2d(crop.width, crop.height)}) {
    const cv::Point2d v = toPhoto(corner.x, corner.y) - centre;
    need(v.x, x0, x1, centre.x);
    need(v.y, y0, y1, centre.y);
  }
  return zoom;
}

bool fitSeriesInside(const std::vector<FaceRef>& faces, MorphSettings& settings) {
  double zoom = 1.0;
  if (settings.face.edge.kind == EdgeFillKind::Inside) {
    for (const FaceRef& face : faces) {
      if (!face || face->width <= 0 || face->height <= 0 || !face->sourcePicture) continue;
      // Zooms about one centre multiply: the face's crop was made with its own.
      const double own = zoomToStayInside(face->cropFromImage, {face->width, face->height},
                                          {face->sourcePicture.width(), face->sourcePicture.height()});
      zoom = std::max(zoom, std::min(kMaxInsideZoom, static_cast<double>(face->cropZoom) * own));
    }
    zoom = std::min(zoom, kMaxInsideZoom);
  }
  // Kept when it hardly changes (crop windows are whole pixels, so a fitted
  // crop may still seem to need a little more), so that a series fitted
  // once is not cropped again.
  constexpr double kSameZoom = 0.01;
  if (std::abs(zoom - settings.face.zoom) >= kSameZoom * zoom) settings.face.zoom = static_cast<float>(zoom);
  bool recropped = false;
  for (const FaceRef& face : faces) {
    if (face && face->cropZoom != settings.face.zoom) {
      face->adjustRatio(face->cropRatio, settings.screenMode, settings.face);
      recropped = true;
    }
  }
  return recropped;
}

}  // namespace fyrnel
