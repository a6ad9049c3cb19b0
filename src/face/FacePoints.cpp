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
  const float x0 = p.x[0];
  const float y0 = p.y[0];
  float k = (p.y[16] - y0) / (p.x[16] - x0);
  // Jaw ends one above the other have no usable slope; take the line as level.
  if (!std::isfinite(k)) k = 0.0f;
  for (int i = 0; i < 7; ++i) {
    const int s = 2 + 2 * i;
    const int t = landmark::kForeheadFirst + i;
    const float lineY = y0 + k * (p.x[s] - x0);
    const float y = 2 * lineY - p.y[s];
    const float x = p.x[s] - 2 * k * (y - y0);
    p.x[t] = x;
    p.y[t] = y < 0.0f ? 1.0f : y;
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
