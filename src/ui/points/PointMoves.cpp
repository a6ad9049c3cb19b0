/*
 * Finds the point under a press and works out where a drag takes it and its followers. Positions
 * are read from the drag's snapshot and written to the live list, so both must have the same size
 * and the snapshot must stay unchanged during the drag. moveSelectedPoint() places the dragged
 * point, then lets domoveline() handle groups with a pivot and shifts the others itself.
 */
#include "points/PointMoves.h"

#include <cmath>

#include "points/PointLayout.h"

namespace pointedit {
namespace {

bool inList(const PointList& points, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < points.size();
}

}  // namespace

double screenDistanceSquared(const ViewTransform& t, const cv::Point2d& real, const cv::Point2d& screen) {
  const cv::Point2d p = t.realtoscreen(real);
  const double dx = p.x - screen.x;
  const double dy = p.y - screen.y;
  return dx * dx + dy * dy;
}

int pickPoint(const PointList& points, const ViewTransform& t, const cv::Point2d& screen, double* distanceSquared) {
  int best = -1;
  // Starting at the limit makes the radius strict too: a point 12 across and 16 down is at 144 +
  // 256 = 400 and is not taken.
  double bestDistance = kPickRadiusSquared;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double d = screenDistanceSquared(t, points[i], screen);
    if (d < bestDistance) {  // strictly nearer: the lower index keeps a tie
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  if (distanceSquared != nullptr) *distanceSquared = bestDistance;
  return best;
}

void domoveline(PointList& points, const PointList& snapshot, int a, int b, float offx, float offy, float scale,
                const std::vector<int>& followers) {
  if (!inList(snapshot, a) || !inList(snapshot, b) || points.size() != snapshot.size()) return;
  const cv::Point2d A = snapshot[static_cast<std::size_t>(a)];
  const cv::Point2d B = snapshot[static_cast<std::size_t>(b)];
  // The offset is in screen units, so it is divided by the scale, which must not be zero: 30 at
  // scale 2 moves the point 15 photo pixels.
  const cv::Point2d A2(A.x + static_cast<double>(offx / scale), A.y + static_cast<double>(offy / scale));

  const float before = static_cast<float>(std::atan2(A.y - B.y, A.x - B.x));
  const float after = static_cast<float>(std::atan2(A2.y - B.y, A2.x - B.x));
  const double theta = static_cast<double>(after - before);
  const float reach = static_cast<float>(std::hypot(A2.x - B.x, A2.y - B.y));
  // The small addition keeps the division below from being by zero when the key point lies on its
  // pivot.
  const float length = static_cast<float>(std::hypot(A.x - B.x, A.y - B.y) + 0.000001);
  const double k = static_cast<double>(reach / length);
  const double c = std::cos(theta);
  const double s = std::sin(theta);

  for (int i : followers) {
    if (!inList(snapshot, i)) continue;
    const cv::Point2d d = snapshot[static_cast<std::size_t>(i)] - B;
    // Rotation by theta and scaling by k about B. With B (0, 0) and A dragged from (10, 0) to (0,
    // 20), theta is 90 degrees and k is 2, so a follower at (5, 0) lands on (0, 10), still halfway
    // to A.
    points[static_cast<std::size_t>(i)] = {B.x + k * (c * d.x - s * d.y), B.y + k * (s * d.x + c * d.y)};
  }
  points[static_cast<std::size_t>(a)] = A2;
}

void moveSelectedPoint(PointList& points, const PointList& snapshot, int index, float offx, float offy, float scale,
                       int mode) {
  if (!inList(snapshot, index) || points.size() != snapshot.size()) return;
  const double dx = static_cast<double>(offx / scale);
  const double dy = static_cast<double>(offy / scale);
  const cv::Point2d start = snapshot[static_cast<std::size_t>(index)];
  points[static_cast<std::size_t>(index)] = {start.x + dx, start.y + dy};
  // Outside key-point mode the point moves alone.
  if (mode != 1) return;
  for (const FollowerGroup& group : followersOf(index)) {
    if (group.pivot >= 0) {
      domoveline(points, snapshot, index, group.pivot, offx, offy, scale, group.points);
      continue;
    }
    for (int i : group.points) {
      if (!inList(snapshot, i)) continue;
      const cv::Point2d p = snapshot[static_cast<std::size_t>(i)];
      points[static_cast<std::size_t>(i)] = {p.x + dx, p.y + dy};
    }
  }
}

}  // namespace pointedit
