#include "detect/FaceFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <dlib/opencv.h>
#include <opencv2/imgproc.hpp>

#include "detect/FaceRegion.h"
#include "detect/LandmarkModel.h"
#include "platform/Log.h"

namespace fyrnel {

namespace {

// The detector's boxes on a copy scaled by `factor`, back in picture pixels.
std::vector<cv::Rect> scaledBack(const std::vector<dlib::rectangle>& found, double factor) {
  std::vector<cv::Rect> out;
  out.reserve(found.size());
  for (const dlib::rectangle& r : found) {
    const double x0 = static_cast<double>(r.left()) / factor;
    const double y0 = static_cast<double>(r.top()) / factor;
    const double x1 = static_cast<double>(r.right() + 1) / factor;
    const double y1 = static_cast<double>(r.bottom() + 1) / factor;
    const int x = static_cast<int>(std::lround(x0));
    const int y = static_cast<int>(std::lround(y0));
    out.emplace_back(x, y, static_cast<int>(std::lround(x1)) - x, static_cast<int>(std::lround(y1)) - y);
  }
  return out;
}

// The reduced copy searched first, and the factor it really has.
struct FirstCopy {
  cv::Mat pixels;
  double factor = 1.0;
};

FirstCopy reducedCopy(const cv::Mat& grey, int side) {
  const int longSide = std::max(grey.cols, grey.rows);
  FirstCopy copy{grey, std::min(1.0, static_cast<double>(side) / longSide)};
  if (copy.factor < 1.0) {
    const int w = std::max(1, static_cast<int>(std::lround(grey.cols * copy.factor)));
    const int h = std::max(1, static_cast<int>(std::lround(grey.rows * copy.factor)));
    cv::resize(grey, copy.pixels, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    // The factor the copy really has, so boxes map back exactly.
    copy.factor = static_cast<double>(w) / grey.cols;
  }
  return copy;
}

FirstCopy firstCopy(const cv::Mat& grey) { return reducedCopy(grey, kFaceSearchSide); }

// The quick look's faces in picture pixels: none when the picture is no
// larger than the quick copy would be (the first copy is then searched
// anyway) or the copy shows no face scoring above kQuickThreshold.
// The quick look takes only faces the detector is sure of (its score above
// this rather than above 0): at that size it also scores upside-down and
// steeply turned heads as weak faces, which the first copy rightly does not
// see upright, so that its turned searches find them properly.
constexpr double kQuickThreshold = 1.0;

std::vector<cv::Rect> quickLook(const cv::Mat& grey, dlib::frontal_face_detector& detector) {
  if (std::max(grey.cols, grey.rows) <= kQuickSearchSide) return {};
  const FirstCopy quick = reducedCopy(grey, kQuickSearchSide);
  const std::vector<dlib::rectangle> found = detector(dlib::cv_image<unsigned char>(quick.pixels), kQuickThreshold);
  return found.empty() ? std::vector<cv::Rect>{} : scaledBack(found, quick.factor);
}

// The upright search after the first copy: larger copies, twice the size
// each time up to the picture's own, then a small picture at twice its size.
std::vector<cv::Rect> searchLarger(const cv::Mat& grey, double firstFactor, dlib::frontal_face_detector& detector) {
  const int longSide = std::max(grey.cols, grey.rows);
  double factor = firstFactor;
  while (factor < 1.0) {
    factor = std::min(1.0, factor * 2.0);
    cv::Mat copy = grey;
    if (factor < 1.0) {
      const int w = std::max(1, static_cast<int>(std::lround(grey.cols * factor)));
      const int h = std::max(1, static_cast<int>(std::lround(grey.rows * factor)));
      cv::resize(grey, copy, cv::Size(w, h), 0, 0, cv::INTER_AREA);
      factor = static_cast<double>(w) / grey.cols;
    }
    std::vector<dlib::rectangle> found = detector(dlib::cv_image<unsigned char>(copy));
    if (!found.empty()) return scaledBack(found, factor);
  }
  // A small picture is searched once more at twice its size: the detector
  // does not see faces much smaller than 80 pixels.
  if (longSide <= kFaceSearchSide) {
    dlib::array2d<unsigned char> up;
    dlib::pyramid_up(dlib::cv_image<unsigned char>(grey), up, dlib::pyramid_down<2>());
    std::vector<dlib::rectangle> found = detector(up);
    if (!found.empty()) return scaledBack(found, static_cast<double>(up.nc()) / grey.cols);
  }
  return {};
}

std::vector<cv::Rect> search(const cv::Mat& grey, dlib::frontal_face_detector& detector) {
  if (std::vector<cv::Rect> quick = quickLook(grey, detector); !quick.empty()) return quick;
  const FirstCopy first = firstCopy(grey);
  std::vector<dlib::rectangle> found = detector(dlib::cv_image<unsigned char>(first.pixels));
  if (!found.empty()) return scaledBack(found, first.factor);
  return searchLarger(grey, first.factor, detector);
}

// The first copy turned by `degrees`; faces are mapped back to the picture.
// A copy turned by other than a quarter turn is shrunk to the first copy's
// area, so each turned search costs about what the upright one does.
std::vector<cv::RotatedRect> searchTurned(const FirstCopy& first, double degrees,
                                          dlib::frontal_face_detector& detector) {
  PictureTurn turn = pictureTurn(first.pixels.size(), degrees);
  const double area = static_cast<double>(first.pixels.total());
  const double turnedArea = static_cast<double>(turn.turnedSize.area());
  if (turnedArea > area * 1.01) turn = pictureTurn(first.pixels.size(), degrees, std::sqrt(area / turnedArea));
  const cv::Mat turned = turnPicture(first.pixels, turn);
  const double scale = std::hypot(turn.toTurned(0, 0), turn.toTurned(0, 1));
  std::vector<cv::RotatedRect> out;
  for (const dlib::rectangle& r : detector(dlib::cv_image<unsigned char>(turned))) {
    // The box's centre and sides in pixel-centre terms, as the upright boxes are taken.
    const cv::Point2d centre((r.left() + r.right()) / 2.0, (r.top() + r.bottom()) / 2.0);
    const cv::Point2d inCopy = turn.pictureOf(centre);
    const double toPicture = 1.0 / (first.factor * scale);
    out.emplace_back(cv::Point2f(static_cast<float>((inCopy.x + 0.5) / first.factor - 0.5),
                                 static_cast<float>((inCopy.y + 0.5) / first.factor - 0.5)),
                     cv::Size2f(static_cast<float>(r.width() * toPicture), static_cast<float>(r.height() * toPicture)),
                     static_cast<float>(degrees));
  }
  return out;
}

bool usableGrey(const cv::Mat& grey) {
  if (grey.empty() || grey.type() != CV_8UC1) {
    logLine("face finder: the picture has no 8-bit grey pixels");
    return false;
  }
  return true;
}

}  // namespace

int selectLargestFace(const std::vector<cv::Rect>& faces) {
  int best = -1;
  long long bestArea = -1;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    long long area = static_cast<long long>(faces[i].width) * faces[i].height;
    // Strictly larger only: of equal faces the first one reported wins.
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<cv::Rect> findFaces(const cv::Mat& grey) {
  if (!usableGrey(grey)) return {};
  const LandmarkModel* model = landmarkModel();
  if (model == nullptr) {
    logLine("face finder: no landmark model loaded");
    return {};
  }
  // The detector keeps its scan state in itself: each search has its own copy.
  dlib::frontal_face_detector detector = model->faceDetector;
  std::vector<cv::Rect> found;
  try {
    found = search(grey, detector);
  } catch (const std::exception& e) {
    logLine("face finder: detection failed: %s", e.what());
    found.clear();
  }
  debugLine("%d face detected\n", static_cast<int>(found.size()));
  for (const cv::Rect& r : found) debugLine("%d %d %d %d\n", r.x, r.y, r.width, r.height);
  return found;
}

std::vector<TurnedFaces> findFacesAtTurns(const cv::Mat& grey, const std::vector<double>& turns) {
  std::vector<TurnedFaces> out;
  if (!usableGrey(grey) || turns.empty()) return out;
  const LandmarkModel* model = landmarkModel();
  if (model == nullptr) {
    logLine("face finder: no landmark model loaded");
    return out;
  }
  dlib::frontal_face_detector detector = model->faceDetector;
  try {
    const FirstCopy first = firstCopy(grey);
    for (double degrees : turns) {
      TurnedFaces found{degrees, searchTurned(first, degrees, detector)};
      if (!found.faces.empty()) out.push_back(std::move(found));
    }
  } catch (const std::exception& e) {
    logLine("face finder: detection failed: %s", e.what());
    out.clear();
  }
  return out;
}

namespace {

// The levelled copy uprightFaceScore looks at: the eyes this far apart, their
// middle at the centre across and kScoreEyeLine of the way down. The
// detector's box of a frontal face is about twice the eye distance wide, so
// the face is seen a little above the detector's smallest window (80 pixels),
// with just room around it, and the look costs about a tenth of a search.
constexpr double kScoreEyes = 46.0;
constexpr int kScoreSide = 160;
constexpr double kScoreEyeLine = 0.4;
// The detector's scores down to this are taken (its own threshold is 0).
constexpr double kScoreFloor = -1.5;

}  // namespace

double uprightFaceScore(const cv::Mat& grey, cv::Point2d leftEye, cv::Point2d rightEye) {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  if (!usableGrey(grey)) return kNone;
  const LandmarkModel* model = landmarkModel();
  if (model == nullptr) return kNone;
  const cv::Point2d span = rightEye - leftEye;
  const double eyes = std::hypot(span.x, span.y);
  if (!std::isfinite(eyes) || eyes < 1.0) return kNone;
  // Picture -> levelled copy: turned by the eye line, scaled, the eyes' middle put in place.
  const double k = kScoreEyes / eyes;
  const double c = k * span.x / eyes, s = k * span.y / eyes;
  const cv::Point2d middle = (leftEye + rightEye) * 0.5;
  const cv::Point2d target(kScoreSide / 2.0, kScoreSide * kScoreEyeLine);
  const cv::Matx23d toCopy(c, s, target.x - c * middle.x - s * middle.y,  //
                           -s, c, target.y + s * middle.x - c * middle.y);
  cv::Mat copy;
  const int interpolation = k < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR;
  cv::warpAffine(grey, copy, cv::Mat(toCopy), cv::Size(kScoreSide, kScoreSide), interpolation, cv::BORDER_REPLICATE);
  dlib::frontal_face_detector detector = model->faceDetector;
  std::vector<dlib::rect_detection> found;
  try {
    detector(dlib::cv_image<unsigned char>(copy), found, kScoreFloor);
  } catch (const std::exception& e) {
    logLine("face finder: detection failed: %s", e.what());
    return kNone;
  }
  // The detector's box of an upright face has its centre about half an eye
  // distance below the eyes' middle; a box far from there, or of another
  // size, is another face.
  const cv::Point2d expected(target.x, target.y + 0.5 * kScoreEyes);
  double best = kNone;
  for (const dlib::rect_detection& d : found) {
    const dlib::rectangle& r = d.rect;
    const cv::Point2d centre((r.left() + r.right()) / 2.0, (r.top() + r.bottom()) / 2.0);
    const double size = static_cast<double>(r.width());
    if (cv::norm(centre - expected) > 0.6 * kScoreEyes) continue;
    if (size < 1.2 * kScoreEyes || size > 3.5 * kScoreEyes) continue;
    best = std::max(best, d.detection_confidence);
  }
  debugLine("upright score %.3f\n", best);
  return best;
}

cv::Rect uprightBox(const cv::RotatedRect& face) {
  const int w = static_cast<int>(std::lround(face.size.width));
  const int h = static_cast<int>(std::lround(face.size.height));
  return {static_cast<int>(std::lround(face.center.x - (w - 1) / 2.0)),
          static_cast<int>(std::lround(face.center.y - (h - 1) / 2.0)), w, h};
}

TurnedFaces findFacesAtAnyAngle(const cv::Mat& grey) {
  TurnedFaces result;
  if (!usableGrey(grey)) return result;
  const LandmarkModel* model = landmarkModel();
  if (model == nullptr) {
    logLine("face finder: no landmark model loaded");
    return result;
  }
  dlib::frontal_face_detector detector = model->faceDetector;
  auto upright = [&](const std::vector<cv::Rect>& boxes) {
    for (const cv::Rect& r : boxes) {
      result.faces.emplace_back(cv::Point2f(static_cast<float>(r.x + (r.width - 1) / 2.0),
                                            static_cast<float>(r.y + (r.height - 1) / 2.0)),
                                cv::Size2f(static_cast<float>(r.width), static_cast<float>(r.height)), 0.0f);
    }
  };
  try {
    if (std::vector<cv::Rect> quick = quickLook(grey, detector); !quick.empty()) {
      upright(quick);
    } else {
      const FirstCopy first = firstCopy(grey);
      const std::vector<dlib::rectangle> found = detector(dlib::cv_image<unsigned char>(first.pixels));
      if (!found.empty()) {
        upright(scaledBack(found, first.factor));
      } else {
        for (double degrees : kSearchTurns) {
          result.faces = searchTurned(first, degrees, detector);
          if (!result.faces.empty()) {
            result.degrees = degrees;
            break;
          }
        }
        if (result.faces.empty()) upright(searchLarger(grey, first.factor, detector));
      }
    }
  } catch (const std::exception& e) {
    logLine("face finder: detection failed: %s", e.what());
    result = {};
  }
  debugLine("%d face detected (turned %g degrees)\n", static_cast<int>(result.faces.size()), result.degrees);
  for (const cv::RotatedRect& r : result.faces) {
    const cv::Rect box = uprightBox(r);
    debugLine("%d %d %d %d\n", box.x, box.y, box.width, box.height);
  }
  return result;
}

}  // namespace fyrnel
