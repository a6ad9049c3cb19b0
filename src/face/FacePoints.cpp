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

namespace {

// Quarter turns of point coordinates that bring a face lying as chinQuarter
// says upright (q), and back again (4 - q).
void quarterTurn(float& x, float& y, int q) {
  const float ox = x, oy = y;
  switch (q) {
    case 1: x = -oy; y = ox; break;   // chin to the image-right -> down
    case 2: x = -ox; y = -oy; break;  // upside down
    case 3: x = oy; y = -ox; break;   // chin to the image-left -> down
    default: break;
  }
}

// How the face lies, from the middle of the jaw's ends (0, 16) to the chin
// (8): 0 within 45 degrees of upright, 1 with the chin to the image-right,
// 2 upside down, 3 with the chin to the image-left.
int chinQuarter(const mm& p) {
  const float dx = p.x[8] - (p.x[0] + p.x[16]) * 0.5f;
  const float dy = p.y[8] - (p.y[0] + p.y[16]) * 0.5f;
  if (!(std::abs(dx) > std::abs(dy))) return dy < 0 ? 2 : 0;
  return dx < 0 ? 3 : 1;
}

// The forehead of an upright face: the jaw points mirrored across the line
// through the jaw's ends.
void addUprightForehead(mm& p) {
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
    p.y[t] = y;
  }
}

}  // namespace

void addForeheadPoints(mm& p) {
  // A face lying on its side or upside down (a photo found turned) is
  // brought upright by quarter turns, which change no distance, so its
  // forehead is mirrored as an upright face's is.
  const int q = chinQuarter(p);
  if (q != 0) {
    mm upright = p;
    for (int i = 0; i <= 16; ++i) quarterTurn(upright.x[i], upright.y[i], q);
    addUprightForehead(upright);
    for (int t = landmark::kForeheadFirst; t <= landmark::kForeheadLast; ++t) {
      quarterTurn(upright.x[t], upright.y[t], (4 - q) % 4);
      p.x[t] = upright.x[t];
      p.y[t] = upright.y[t];
    }
  } else {
    addUprightForehead(p);
  }
  for (int t = landmark::kForeheadFirst; t <= landmark::kForeheadLast; ++t) {
    if (p.y[t] < 0.0f) p.y[t] = 1.0f;
  }
}

bool landmarksWithin(const mm& p, int width, int height) {
  if (!landmarksAreFinite(p) || width <= 0 || height <= 0) return false;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  auto inside = [&](int i) { return p.x[i] >= -w && p.x[i] <= 2 * w && p.y[i] >= -h && p.y[i] <= 2 * h; };
  for (int i = 0; i <= landmark::kRightEyeCentre; ++i) {
    if (!inside(i)) return false;
  }
  for (int i = landmark::kForeheadFirst; i <= landmark::kForeheadLast; ++i) {
    if (!inside(i)) return false;
  }
  return true;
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
