/*
 * Builds the path in one pass: index helpers give points and tangents, and the loop adds one cubic
 * per segment, n when closed and n - 1 when open.
 */
#include "points/ContourPath.h"

namespace pointedit {

QPainterPath smoothCurve(const std::vector<QPointF>& points, bool closed) {
  QPainterPath path;
  const int n = static_cast<int>(points.size());
  if (n < 2) return path;
  // Wraps both ways: with n = 4, -1 gives 3 and 4 gives 0.
  auto at = [&](int i) { return points[static_cast<std::size_t>(((i % n) + n) % n)]; };
  auto tangent = [&](int i) {
    if (!closed) {
      if (i == 0) return (at(1) - at(0)) / 2.0;
      if (i == n - 1) return (at(n - 1) - at(n - 2)) / 2.0;
    }
    return (at(i + 1) - at(i - 1)) / 2.0;
  };
  path.moveTo(at(0));
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    path.cubicTo(at(i) + tangent(i) / 3.0, at(i + 1) - tangent(i + 1) / 3.0, at(i + 1));
  }
  if (closed) path.closeSubpath();
  return path;
}

}  // namespace pointedit
