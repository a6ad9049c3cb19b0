#pragma once
// The arithmetic of the point editor: the view transform between photo and
// screen, picking a point under the finger, and moving a dragged point with
// the points that follow it. Every move is computed from the snapshot taken
// when the drag began, so repeated moves within one drag never accumulate.
#include <vector>

#include <opencv2/core/types.hpp>

namespace pointedit {

using PointList = std::vector<cv::Point2d>;

// screen = real x scale + (offx, offy)
struct ViewTransform {
  float offx = 0;
  float offy = 0;
  float scale = 1;

  double realxtoscreen(double x) const { return x * scale + offx; }
  double realytoscreen(double y) const { return y * scale + offy; }
  double screenxtoreal(double x) const { return (x - offx) / scale; }
  double screenytoreal(double y) const { return (y - offy) / scale; }
  cv::Point2d realtoscreen(const cv::Point2d& p) const { return {realxtoscreen(p.x), realytoscreen(p.y)}; }
  cv::Point2d screentoreal(const cv::Point2d& p) const { return {screenxtoreal(p.x), screenytoreal(p.y)}; }
};

// Squared screen distance between a photo point and a screen position.
double screenDistanceSquared(const ViewTransform& t, const cv::Point2d& real, const cv::Point2d& screen);

// The point whose screen position is nearest to `screen` with a squared
// distance strictly below the pick radius; on equal distances the lower
// index wins. -1 when none is that close. *distanceSquared receives the
// winner's squared distance (the pick radius when none).
int pickPoint(const PointList& points, const ViewTransform& t, const cv::Point2d& screen,
              double* distanceSquared = nullptr);

// Moves key point a to its snapshot position plus offset / scale and turns
// and scales the followers about pivot b so that they keep their place
// relative to the line from b to a. offset is in screen points.
void domoveline(PointList& points, const PointList& snapshot, int a, int b, float offx, float offy, float scale,
                const std::vector<int>& followers);

// A drag of point `index` by the screen offset (offx, offy): the point moves
// by offset / scale from its snapshot position; in key-point mode (mode 1)
// its followers move by the key-point rules. Indexes outside the list are
// left alone.
void moveSelectedPoint(PointList& points, const PointList& snapshot, int index, float offx, float offy, float scale,
                       int mode);

}  // namespace pointedit
