/*
 * Cuts a crop out of a picture, either close around the face or as large as the picture allows. A
 * window in picture pixels is computed from the landmark box and the screen shape, resized about
 * its centre by the zoom, and composed into a new canvas. The window may reach past the picture:
 * composeCrop copies the part that overlaps and fills the rest. The result carries the window's
 * left and top, which added to a crop coordinate give the picture coordinate.
 */
#include "face/FaceCrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>

#include "face/CropFill.h"
#include "platform/Log.h"

namespace fyrnel {
namespace {

// Converts to a whole number toward zero. Values beyond any picture (and NaN,
// which only broken points can produce) are pinned so the conversion stays defined.
int truncate(double v) {
  constexpr double kLimit = 1e9;
  // Tested apart because clamp passes NaN through, and converting NaN to int is undefined.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// Comparisons with NaN are false, so add ignores a NaN coordinate; one in the point the box starts
// from stays.
struct Bounds {
  float minX, maxX, minY, maxY;
  void add(float x, float y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
};

// The eye centres, points 66 and 67, are left out of the box.
Bounds landmarkBounds(const mm& p, bool withForehead) {
  Bounds b{p.x[0], p.x[0], p.y[0], p.y[0]};
  for (int i = 1; i < 66; ++i) b.add(p.x[i], p.y[i]);
  if (withForehead) {
    for (int i = landmark::kForeheadFirst; i < landmark::kForeheadLast; ++i) b.add(p.x[i], p.y[i]);  // 120..125
  }
  return b;
}

CropWindow window(int left, int top, int right, int bottom) {
  return CropWindow{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                    static_cast<float>(bottom)};
}

}  // namespace

ScreenShape screenShape(ScreenMode screenMode) {
  if (screenMode == ScreenMode::Landscape) return {16.0f, 9.0f};
  if (screenMode == ScreenMode::Portrait) return {9.0f, 16.0f};
  return {1.0f, 1.0f};
}

// The box height, enlarged by the headroom and divided by the ratio, sets the window's first side,
// and the centre moves up by half the headroom's share. For a box from y 400 to 600 in a 1000 x
// 1000 picture, with headroom 0.5 and ratio 0.5, half is 150, S is 300 and raisedCy 450, so top is
// 150, bottom 750 and a square window 600 wide.
CropWindow cropAroundFaceWindow(int W, int H, const mm& points, ScreenMode screenMode, float ratio, float headroom) {
  const Bounds b = landmarkBounds(points, false);
  const float cx = (b.minX + b.maxX) * 0.5f;
  const float cy = (b.minY + b.maxY) * 0.5f;
  const float h = b.maxY - b.minY;
  const float g = headroom;
  const float half = static_cast<float>(static_cast<double>(g + 1.0f) * static_cast<double>(h) * 0.5);
  const float S = half / ratio;
  const float raisedCy = cy - (h * g) * 0.5f;
  const ScreenShape shape = screenShape(screenMode);

  if (screenMode != ScreenMode::Portrait) {
    // Height first, inside the picture; the width follows from the screen shape.
    const int top = std::max(truncate(raisedCy - S), 0);
    const int bottom = std::min(truncate(raisedCy + S), H - 1);
    // Taken from the clamped height, so the shape holds when the picture cuts the window. The
    // width is not clamped: left may be negative and right beyond W.
    const float w = static_cast<float>(bottom - top) * shape.aw / shape.ah;
    const int left = truncate(static_cast<double>(cx) - static_cast<double>(w) * 0.5);
    const int right = truncate(static_cast<double>(cx) + static_cast<double>(w) * 0.5);
    return window(left, top, right, bottom);
  }
  // Portrait: width first, inside the picture; the height follows.
  const int left = std::max(truncate(cx - S), 0);
  const int right = std::min(truncate(cx + S), W - 1);
  const float v = static_cast<float>(right - left) * shape.ah / shape.aw;
  const int top = truncate(static_cast<double>(raisedCy) - static_cast<double>(v) * 0.5);
  const int bottom = truncate(static_cast<double>(raisedCy) + static_cast<double>(v) * 0.5);
  return window(left, top, right, bottom);
}

CropWindow cropWholePictureWindow(int W, int H, const mm& points, ScreenMode screenMode) {
  const Bounds b = landmarkBounds(points, true);
  const float cx = (b.minX + b.maxX) * 0.5f;
  const float cy = (b.minY + b.maxY) * 0.5f;
  const ScreenShape shape = screenShape(screenMode);
  // Compared crosswise to avoid a division: 4000 x 3000 in Landscape gives 48000 against 36000, so
  // the picture is taller than 16:9.
  const double wideSide = static_cast<double>(shape.aw) * H;  // aw x H
  const double tallSide = static_cast<double>(shape.ah) * W;  // ah x W

  if (wideSide == tallSide) return window(0, 0, W, H);

  int left = 0, top = 0, right = W, bottom = H;
  if (wideSide > tallSide) {
    // Taller than the screen shape: a full-width band around the face.
    const float T = shape.ah * static_cast<float>(W) / shape.aw;
    // The band's middle goes a quarter of the box height above the box centre. For 4000 x 3000 in
    // Landscape T is 2250; a box from y 1000 to 1400 gives above 1100 and top -25, which is then
    // moved to 0 with bottom 2250.
    const float above = cy - (b.maxY - b.minY) * 0.25f;
    top = truncate(static_cast<double>(above) - static_cast<double>(T) * 0.5);
    bottom = top + truncate(T);
    if (T <= static_cast<float>(H)) {
      // Keep the band inside the picture at both ends.
      if (bottom >= H) {
        bottom = H;
        top = H - truncate(T);
      } else if (top < 0) {
        top = 0;
        bottom = truncate(T);
      }
    }
  } else {
    // Wider than the screen shape: a full-height band around the face.
    const float T = shape.aw * static_cast<float>(H) / shape.ah;
    left = truncate(static_cast<double>(cx) - static_cast<double>(T) * 0.5);
    right = left + truncate(T);
    if (T <= static_cast<float>(W)) {
      if (right >= W) {
        right = W;
        left = W - truncate(T);
      } else if (left < 0) {
        left = 0;
        right = truncate(T);
      }
    }
  }

  // The band must hold the landmark box as far as it lies inside the picture.
  const bool holdsFace = static_cast<float>(left) <= std::max(b.minX, 0.0f) &&
                         static_cast<float>(right) >= std::min(b.maxX, static_cast<float>(W)) &&
                         static_cast<float>(top) <= std::max(b.minY, 0.0f) &&
                         static_cast<float>(bottom) >= std::min(b.maxY, static_cast<float>(H));
  if (holdsFace) return window(left, top, right, bottom);

  // Otherwise the whole picture, with white bands to the screen shape.
  if (wideSide >= tallSide) {
    // The full height is kept and the window widened past both sides of the picture. For 4000 x
    // 3000 in Landscape T is 5333.3, left -666 and right 4667.
    const float T = shape.aw * static_cast<float>(H) / shape.ah;
    left = truncate((static_cast<double>(W) - static_cast<double>(T)) * 0.5);
    return window(left, 0, left + truncate(T), H);
  }
  const float T = shape.ah * static_cast<float>(W) / shape.aw;
  top = truncate((static_cast<double>(H) - static_cast<double>(T)) * 0.5);
  return window(0, top, W, top + truncate(T));
}

// limitX and limitY are where the source may end. The result is an empty Mat when the picture or
// window has no pixels or the canvas would be too large.
cv::Mat composeCrop(const Image& picture, const CropWindow& w, float limitX, float limitY, const EdgeFill& fill) {
  const int canvasW = truncate(w.width());
  const int canvasH = truncate(w.height());
  if (!picture || canvasW <= 0 || canvasH <= 0) {
    logLine("crop window %.0f,%.0f-%.0f,%.0f has no pixels", w.left, w.top, w.right, w.bottom);
    return {};
  }
  // Multiplied in 64 bits, since two sides of up to 1e9 each would overflow an int.
  if (static_cast<std::int64_t>(canvasW) * canvasH > Image::kMaxPixels) {
    logLine("crop window of %d x %d pixels is too large", canvasW, canvasH);
    return {};
  }
  cv::Mat canvas(canvasH, canvasW, CV_8UC3, cv::Scalar(255, 255, 255));
  const float sx = std::max(w.left, 0.0f);
  const float sy = std::max(w.top, 0.0f);
  const float sw = std::min(w.right, limitX) - sx;
  const float sh = std::min(w.bottom, limitY) - sy;
  // The visible source rectangle, copied pixel for pixel to (sx - left, sy - top).
  const cv::Rect source = cv::Rect(truncate(sx), truncate(sy), truncate(sw), truncate(sh)) &
                          cv::Rect(0, 0, picture.width(), picture.height());
  if (source.area() > 0) {
    // A window with left -100 puts picture column 0 at canvas column 100.
    const cv::Rect target(source.x - truncate(w.left), source.y - truncate(w.top), source.width, source.height);
    const cv::Rect visible = target & cv::Rect(0, 0, canvasW, canvasH);
    if (visible.area() > 0) {
      const cv::Rect from(source.x + (visible.x - target.x), source.y + (visible.y - target.y), visible.width,
                          visible.height);
      if (fill.kind == EdgeFillKind::Unset) {
        picture.pixels()(from).copyTo(canvas(visible));
      } else {
        // The visible part with its edge repeated out to the canvas's edges, then filled over.
        cv::copyMakeBorder(picture.pixels()(from), canvas, visible.y, canvasH - visible.y - visible.height, visible.x,
                           canvasW - visible.x - visible.width, cv::BORDER_REPLICATE);
        // The mask covers just the copied part, so the repeated edge around it is what gets
        // replaced.
        cv::Mat inside(canvasH, canvasW, CV_8UC1, cv::Scalar(0));
        inside(visible).setTo(255);
        fillBeyondPhoto(canvas, inside, fill);
      }
      return canvas;
    }
  }
  // Nothing of the picture shows: the whole canvas is fill (a blur of nothing is grey).
  if (fill.kind == EdgeFillKind::Colour) fillBeyondPhoto(canvas, cv::Mat(canvasH, canvasW, CV_8UC1, cv::Scalar(0)), fill);
  // With no photo edge to repeat, mid grey 128 is darkened by the blur's factor: 102.4, stored as
  // 102.
  if (fill.kind == EdgeFillKind::Blur || fill.kind == EdgeFillKind::Inside) {
    canvas.setTo(cv::Scalar::all(128 * kEdgeBlurBrightness));
  }
  return canvas;
}

// A zoom above 1 narrows the window about its centre and one below 1 widens it: 100 to 500 at zoom
// 2 becomes 200 to 400. A zoom that is NaN, infinite, 0 or negative leaves the window as it is.
CropWindow zoomedWindow(const CropWindow& w, double zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom) || zoom == 1.0) return w;
  const double cx = (static_cast<double>(w.left) + w.right) / 2, cy = (static_cast<double>(w.top) + w.bottom) / 2;
  const double hw = w.width() / (2 * zoom), hh = w.height() / (2 * zoom);
  const int left = truncate(cx - hw), top = truncate(cy - hh);
  // The far edges are measured from the truncated near ones and lie at least 1 pixel away, so a
  // very high zoom does not give an empty window.
  return window(left, top, left + std::max(1, truncate(2 * hw)), top + std::max(1, truncate(2 * hh)));
}

CropResult cropAroundFace(const Image& picture, const mm& points, ScreenMode screenMode, float ratio, float headroom,
                          const EdgeFill& fill, double zoom) {
  const int W = picture.width();
  const int H = picture.height();
  CropWindow w = zoomedWindow(cropAroundFaceWindow(W, H, points, screenMode, ratio, headroom), zoom);
  // The limits match the W - 1 and H - 1 that cropAroundFaceWindow clamps to, so the picture's
  // last column and row do not enter this crop.
  return CropResult{composeCrop(picture, w, static_cast<float>(W - 1), static_cast<float>(H - 1), fill), w.left, w.top};
}

CropResult cropWholePicture(const Image& picture, const mm& points, ScreenMode screenMode, const EdgeFill& fill,
                            double zoom) {
  const int W = picture.width();
  const int H = picture.height();
  CropWindow w = zoomedWindow(cropWholePictureWindow(W, H, points, screenMode), zoom);
  return CropResult{composeCrop(picture, w, static_cast<float>(W), static_cast<float>(H), fill), w.left, w.top};
}

}  // namespace fyrnel
