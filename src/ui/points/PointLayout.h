#pragma once
// The point editor's fixed knowledge of the 70-point list: the contour lines
// drawn through it, the key points, and which points follow a key point when
// it is dragged.
#include <array>
#include <vector>

namespace pointedit {

// Number of entries in the list the editor works on.
inline constexpr int kPointCount = 70;
// Squared screen distance below which a press takes a point (20 points).
inline constexpr double kPickRadiusSquared = 400.0;

// One contour line: point indexes in drawing order.
struct ContourGroup {
  std::vector<int> points;
  bool closed = false;
};
// The contour lines, in the order they are drawn.
const std::vector<ContourGroup>& contourGroups();

// True for the 25 key points (drawn yellow in key-point mode).
bool isKeyPoint(int index);
const std::vector<int>& keyPoints();

// Points that follow a dragged key point. A group with a pivot turns and
// scales about that point so that the key point lands under the finger; a
// group without one (pivot -1) shifts by the key point's own offset.
struct FollowerGroup {
  int pivot = -1;
  std::vector<int> points;
};
// The follower groups of a key point; empty when it carries no neighbours
// (32, 34 and every other point move alone).
const std::vector<FollowerGroup>& followersOf(int index);

}  // namespace pointedit
