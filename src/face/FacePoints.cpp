#include "face/FacePoints.h"

#include <cmath>

namespace fyrnel {

bool copyDetectedPoints(const std::optional<Landmarks>& result, mm& points, int ox, int oy) {
  if (!result || result->count != 66) return false;
  for (int i = 0; i < 66; ++i) {
    points.x[i] = result->x[i] + static_cast<float>(ox);
    points.y[i] = result->y[i] + static_cast<float>(oy);
  }
  setEyeCentres(points);
  return true;
}

void setEyeCentres(mm& p) {
  p.x[landmark::kLeftEyeCentre] = (p.x[37] + p.x[38] + p.x[40] + p.x[41]) * 0.25f;
  p.y[landmark::kLeftEyeCentre] = (p.y[37] + p.y[38] + p.y[40] + p.y[41]) * 0.25f;
  p.x[landmark::kRightEyeCentre] = (p.x[43] + p.x[44] + p.x[46] + p.x[47]) * 0.25f;
  p.y[landmark::kRightEyeCentre] = (p.y[43] + p.y[44] + p.y[46] + p.y[47]) * 0.25f;
}

void addForeheadPoints(mm& p) {
  // A true reflection across the line through the jaw's ends: the forehead
  // turns, scales and moves with the face, at any tilt and also for a face
  // lying on its side or upside down (a photo found turned). For a face whose
  // jaw ends lie level it is the jaw mirrored upwards.
  const double x0 = p.x[0], y0 = p.y[0];
  double ux = static_cast<double>(p.x[16]) - x0, uy = static_cast<double>(p.y[16]) - y0;
  const double length = std::hypot(ux, uy);
  // Jaw ends at one place have no line; take it as level.
  if (!(length > 1e-9) || !std::isfinite(length)) {
    ux = 1;
    uy = 0;
  } else {
    ux /= length;
    uy /= length;
  }
  for (int i = 0; i < 7; ++i) {
    const int s = 2 + 2 * i;
    const int t = landmark::kForeheadFirst + i;
    const double dx = p.x[s] - x0, dy = p.y[s] - y0;
    const double along = dx * ux + dy * uy;
    p.x[t] = static_cast<float>(x0 + 2 * along * ux - dx);
    p.y[t] = static_cast<float>(y0 + 2 * along * uy - dy);
  }
  for (int t = landmark::kForeheadFirst; t <= landmark::kForeheadLast; ++t) {
    if (p.y[t] < 0.0f) p.y[t] = 1.0f;
  }
}

bool landmarksAreFinite(const mm& p) {
  auto finite = [&](int i) { return std::isfinite(p.x[i]) && std::isfinite(p.y[i]); };
  for (int i = 0; i <= landmark::kRightEyeCentre; ++i) {
    if (!finite(i)) return false;
  }
  for (int i = landmark::kForeheadFirst; i <= landmark::kForeheadLast; ++i) {
    if (!finite(i)) return false;
  }
  return true;
}

}  // namespace fyrnel
