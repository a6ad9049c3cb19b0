// Makes the reference face "default.pt": the mean of the faces detected on the
// sample photographs, each turned, scaled and moved so that its eye centres
// land on fixed places of a 1024 x 1024 frame, with the forehead points
// derived from the mean jaw line as face preparation derives them.
//
//   fyrnel-default-face <photo folder> <resource folder> <output .pt>
//
// The resource folder is the one holding model.bundle (the build tree's
// resources).
#include <algorithm>
#include <complex>
#include <cstdio>
#include <cstdlib>

#include "ToolSupport.h"
#include "face/FacePoints.h"
#include "face/PointFile.h"

namespace {
namespace fs = std::filesystem;
using fyrnel::mm;
using Point = std::complex<double>;

// Eye centres in the 1024 x 1024 frame: level, 200 apart, a little above the
// middle, which leaves the forehead and the chin inside the frame.
const Point kLeftEye(412.0, 450.0);
const Point kRightEye(612.0, 450.0);
constexpr int kPoints = 68;  // 0..65 landmarks, 66/67 eye centres

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <photo folder> <resource folder> <output .pt>\n", argv[0]);
    return 2;
  }
  fyrnel::tools::quietDetectionLog();
  fs::path photos = argv[1], resources = argv[2], output = argv[3];
  ::setenv("FYRNEL_RESOURCES", resources.c_str(), 1);

  mm sum{};
  int used = 0;
  for (const fs::path& photo : fyrnel::tools::photosIn(photos)) {
    auto found = fyrnel::tools::detect68(photo);
    if (!found) continue;
    fyrnel::convert68To66(*found);
    mm face{};
    if (!fyrnel::copyDetectedPoints(&*found, face, 0, 0)) continue;
    // The similarity that takes this face's eye centres onto the frame's.
    Point l(face.x[66], face.y[66]), r(face.x[67], face.y[67]);
    if (std::abs(r - l) < 1.0) continue;
    Point scaleRotate = (kRightEye - kLeftEye) / (r - l);
    for (int i = 0; i < kPoints; ++i) {
      Point p = kLeftEye + (Point(face.x[i], face.y[i]) - l) * scaleRotate;
      sum.x[i] += static_cast<float>(p.real());
      sum.y[i] += static_cast<float>(p.imag());
    }
    ++used;
  }
  if (used == 0) {
    std::fprintf(stderr, "no face found in %s\n", photos.c_str());
    return 1;
  }

  mm mean{};
  for (int i = 0; i < kPoints; ++i) {
    mean.x[i] = sum.x[i] / static_cast<float>(used);
    mean.y[i] = sum.y[i] / static_cast<float>(used);
  }
  fyrnel::addForeheadPoints(mean);
  if (!fyrnel::landmarksAreFinite(mean) || !fyrnel::writePointFile(output, mean, 1.0f)) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s: mean of %d faces; jaw ends x %.0f..%.0f, forehead top y %.0f, chin y %.0f\n", output.c_str(), used,
              mean.x[0], mean.x[16], mean.y[123], mean.y[8]);
  return 0;
}
