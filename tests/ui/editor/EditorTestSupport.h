#pragma once
// Shared pieces of the editor tests.
#include <QColor>
#include <QImage>

#include <vector>

#include "face/FaceItem.h"

namespace edtest {

// Creates the GL context once; false when there is none.
bool startGL();

// A face whose crop picture is `top` above and `bottom` below its middle row,
// with a mesh of two triangles over the whole picture, so that a frame shows
// the picture undistorted.
fyrnel::FaceRef bandedFace(const QColor& top, const QColor& bottom, float keep, float trans, int w = 64, int h = 64);

// Mean colour of a rectangle of the picture.
QColor meanColour(const QImage& image, const QRect& rect);
// True when the colours differ by at most `tolerance` in every channel.
bool near(const QColor& a, const QColor& b, int tolerance = 12);

}  // namespace edtest
