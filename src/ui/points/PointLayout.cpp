/*
 * Holds the fixed index tables for the 70-point list: the lines to draw, the key points and the
 * neighbours each key point carries. Each table is a function-local static, built on the first
 * call and returned by reference, so callers may keep the reference but not change the table.
 * moveSelectedPoint() reads the follower rules to turn one drag into several moves.
 */
#include "points/PointLayout.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace pointedit {
namespace {

// Both ends are included: range(0, 16) gives 17 indexes. last must not be less than first - 1.
std::vector<int> range(int first, int last) {
  std::vector<int> v(static_cast<std::size_t>(last - first + 1));
  std::iota(v.begin(), v.end(), first);
  return v;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

const std::vector<ContourGroup>& contourGroups() {
  // The order inside a group is the path of the line, not numeric order, so sorting a group would
  // change the drawing.
  static const std::vector<ContourGroup> groups = {
      {range(0, 16), false},                                // jaw
      {range(17, 21), false},                               // image-left eyebrow
      {range(22, 26), false},                               // image-right eyebrow
      {range(36, 41), true},                                // image-left eye
      {range(42, 47), true},                                // image-right eye
      {{31, 33, 35}, false},                                // lower nose
      {{48, 49, 50, 51, 52, 53, 54, 62, 61, 60}, true},     // upper lip
      {{59, 48, 29, 28, 27, 54, 55, 56, 57, 58}, true},     // lower lip
      {range(63, 69), false},                               // forehead
  };
  return groups;
}

const std::vector<int>& keyPoints() {
  static const std::vector<int> keys = {0,  4,  8,  12, 16, 17, 21, 22, 26, 28, 30, 32, 34,
                                        36, 39, 42, 45, 48, 51, 54, 57, 61, 63, 66, 69};
  return keys;
}

bool isKeyPoint(int index) {
  // The binary search needs keyPoints() in ascending order; a new key must be inserted at its
  // sorted place.
  const auto& keys = keyPoints();
  return std::binary_search(keys.begin(), keys.end(), index);
}

const std::vector<FollowerGroup>& followersOf(int index) {
  // A key point may split its neighbours between two pivots: dragging 4 turns 1 to 3 about 0 and 5
  // to 7 about 8, so both ends of the stretch stay put. No follower is listed twice under one key,
  // so the groups do not overwrite each other.
  static const std::map<int, std::vector<FollowerGroup>> rules = {
      {0, {{8, range(1, 7)}}},
      {4, {{0, {1, 2, 3}}, {8, {5, 6, 7}}}},
      {8, {{-1, join(range(0, 7), range(9, 16))}}},
      {12, {{8, {9, 10, 11}}, {16, {13, 14, 15}}}},
      {16, {{8, range(9, 15)}}},
      {17, {{21, {18, 19, 20}}}},
      {21, {{17, {18, 19, 20}}}},
      {22, {{26, {23, 24, 25}}}},
      {26, {{22, {23, 24, 25}}}},
      {28, {{48, {29}}, {54, {27}}}},
      {30, {{-1, {31, 33, 35}}}},
      {36, {{-1, join(range(37, 41), {32})}}},
      {39, {{36, {37, 38, 40, 41}}}},
      {42, {{45, {43, 44, 46, 47}}}},
      {45, {{-1, {42, 43, 44, 46, 47, 34}}}},
      {48, {{-1, join(range(49, 62), {27, 28, 29})}}},
      {51, {{48, {49, 50}}, {54, {52, 53}}}},
      {54, {{48, join(join(range(49, 53), range(55, 62)), {27, 28, 29})}}},
      {57, {{48, {58, 59}}, {54, {55, 56}}}},
      {61, {{48, {60}}, {54, {62}}}},
      {63, {{66, {64, 65}}}},
      {66, {{63, {64, 65}}, {69, {67, 68}}}},
      {69, {{66, {67, 68}}}},
  };
  // A shared empty list, so that an index without rules also gets a reference that stays valid.
  static const std::vector<FollowerGroup> none;
  auto it = rules.find(index);
  return it == rules.end() ? none : it->second;
}

}  // namespace pointedit
