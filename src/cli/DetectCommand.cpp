// fyrnel-cli detect: the landmarks of the largest face of each photo.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli/ArgParser.h"
#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/Commands.h"
#include "cli/PhotoInput.h"
#include "cli/Progress.h"
#include "detect/FaceLandmarks.h"
#include "face/FaceItem.h"
#include "face/PtsFile.h"
#include "platform/ImageCache.h"
#include "platform/JsonText.h"

namespace fyrnel::cli {
namespace {


// Indices of the face record that carry landmarks, in output order.
std::vector<int> landmarkIndices() {
  // Gives 75 entries: 0-67 at positions 0-67, then 120-126 at positions 68-74. The drawing, the
  // JSON and the printed table all walk this order, so the JSON pair at position 68 is record
  // index 120.
  std::vector<int> idx;
  for (int i = 0; i <= 67; ++i) idx.push_back(i);
  for (int i = 120; i <= 126; ++i) idx.push_back(i);
  return idx;
}

// The picture's name for the photo at zero-based position n: with out.jpg, n = 0 gives out.jpg and
// n = 2 gives out-3.jpg. Photos without a face count too, so the numbers can have gaps but still
// tell which photo a drawing belongs to.
std::filesystem::path drawPath(const std::string& out, std::size_t n) {
  if (n == 0) return out;
  std::filesystem::path p(out);
  return p.parent_path() / (p.stem().string() + "-" + std::to_string(n + 1) + p.extension().string());
}

// DIR/NAME.pts for the photo NAME.ext; NAME-2.pts, NAME-3.pts, ... for a
// name this run has written already.
std::filesystem::path ptsPath(const std::string& dir, const std::string& photo, std::set<std::string>& used) {
  const std::string stem = std::filesystem::path(photo).stem().string();
  std::string name = stem + ".pts";
  // a/x.jpg and b/x.png both start as x.pts; the second becomes x-2.pts. Only names in `used` are
  // compared, the folder itself is not looked at.
  for (int k = 2; used.count(name) != 0; ++k) name = stem + "-" + std::to_string(k) + ".pts";
  used.insert(name);
  return std::filesystem::path(dir) / name;
}

// Draws the mesh, then the landmarks, on a copy of the photo and writes it as a JPEG. False when
// encoding or writing fails.
bool drawFace(const Image& photo, const FaceItem& face, const std::filesystem::path& out) {
  cv::Mat canvas = photo.pixels().clone();
  double scale = std::max(1.0, std::max(canvas.cols, canvas.rows) / 800.0);
  int thickness = static_cast<int>(std::lround(scale));
  const trimesh& mesh = face.cropMesh;
  cv::Matx23d toImage23;
  // The stored transform leads from the photo to the crop; drawing on the photo needs the way
  // back.
  cv::invertAffineTransform(face.cropFromImage, toImage23);
  auto toImage = [&](float mx, float my) {
    // Mesh points are fractions of the crop, and the transform works in pixels, so they are
    // multiplied by the crop's size first: 0.5 in a crop 400 wide is x = 200.
    const double x = mx * face.width, y = my * face.height;
    return cv::Point2d(toImage23(0, 0) * x + toImage23(0, 1) * y + toImage23(0, 2),
                       toImage23(1, 0) * x + toImage23(1, 1) * y + toImage23(1, 2));
  };
  for (int t = 0; t < mesh.stnum; ++t) {
    const tri& s = mesh.st[t];
    cv::Point2d a = toImage(s.x1, s.y1), b = toImage(s.x2, s.y2), c = toImage(s.x3, s.y3);
    for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      cv::line(canvas, p, q, cv::Scalar(255, 200, 0), thickness, cv::LINE_AA);
    }
  }
  for (int i : landmarkIndices()) {
    // These points are in the photo's pixels already and skip toImage. Drawn after the mesh, the
    // dots lie on top of its lines. Colours are in BGR order: red for 0-67, amber for 120-126.
    cv::circle(canvas, cv::Point2d(face.sourcePoints.x[i], face.sourcePoints.y[i]), 2 * thickness + 1,
               i >= 120 ? cv::Scalar(0, 200, 255) : cv::Scalar(0, 0, 255), cv::FILLED, cv::LINE_AA);
  }
  std::vector<std::uint8_t> jpg;
  if (!cv::imencode(".jpg", canvas, jpg, {cv::IMWRITE_JPEG_QUALITY, 90})) return false;
  return writeFileAtomic(out, jpg);
}

}  // namespace

// Takes the photos one by one: read, locate the largest face, build a FaceItem from its points,
// write the requested files, report. A photo that fails is reported and the loop goes on; the
// flags it sets decide the exit status at the end.
int runDetect(const std::vector<std::string>& args) {
  bool json = false;
  CommonOptions common;
  std::optional<std::string> draw, ptsDir;
  ArgParser parser(*findCommand("detect"));
  parser.addCommon(common);
  parser.addSwitch("--json", &json);
  parser.addValue("--draw", &draw);
  parser.addValue("--pts", &ptsDir);
  std::vector<std::string> given;
  // A negative status means carry on; any other value is the exit status to return at once.
  if (int status = parseCommand(parser, args, given, common); status >= 0) return status;
  const bool quiet = common.quiet;
  if (given.empty()) {
    sayError("detect needs at least one photo");
    return kUsage;
  }
  auto expanded = expandPhotoArguments(given);
  if (!expanded) return kInput;
  const std::vector<std::string>& photos = *expanded;
  if (ptsDir) {
    std::error_code ec;
    // Checked before detection starts, so a mistyped folder ends the run before any photo is
    // processed. The error_code overloads report through `ec` instead of throwing.
    if (!std::filesystem::is_directory(*ptsDir, ec)) {
      sayError(*ptsDir + ": " + (std::filesystem::exists(*ptsDir, ec) ? "not a folder" : "no such folder") +
               " for the .pts files");
      return kFailure;
    }
  }
  std::set<std::string> ptsNames;
  const MorphSettings settings = startSession({common.verbose, quiet});
  if (!startDetection()) return kFailure;

  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  Progress progress("Detecting", static_cast<int>(photos.size()), "photos", quiet);
  int found = 0;
  bool failed = false, unreadable = false;  // an output not written; a photo not read
  // The photo being looked at stays decoded while it is (detection, drawing).
  const auto pictures = ImageCache::create(kJobImageCacheBytes);
  for (std::size_t n = 0; n < photos.size(); ++n) {
    const std::string& path = photos[n];
    // Starts as the result for a photo without a face and is filled in as more is known. An
    // unreadable photo keeps its entry as well, so the array matches the photo list in length and
    // order.
    nlohmann::ordered_json entry = {{"photo", path}, {"faces", 0}, {"points", nullptr}};
    std::string reason;
    Image photo = readPhoto(path, reason, pictures);
    if (!photo) {
      entry["error"] = reason;
      sayError(path + ": " + reason);
      unreadable = true;
    } else {
      // The detector's own 68 points go into the .pts file; the face is made from them.
      const LargestFace located = locateLargestFace(photo.pixels());
      const int faces = located.faces;
      std::optional<Markup68> markup;
      if (located.points) {
        markup.emplace();
        for (std::size_t k = 0; k < markup->size(); ++k) (*markup)[k] = {located.points->x[k], located.points->y[k]};
      }
      // A face exists only if `markup` does, which is what allows *markup to be used below without
      // a test. Null with faces > 0 means the points were missing or no face could be made from
      // them.
      auto face = markup ? FaceItem::prepareFromPoints(photo, faceOfMarkup(*markup), settings) : nullptr;
      entry["faces"] = faces;
      if (face) {
        ++found;
        auto points = nlohmann::ordered_json::array();
        for (int i : landmarkIndices()) points.push_back({face->sourcePoints.x[i], face->sourcePoints.y[i]});
        entry["points"] = std::move(points);
        if (ptsDir) {
          const std::filesystem::path file = ptsPath(*ptsDir, path, ptsNames);
          if (!writePtsFile(file, *markup)) {
            sayError(file.string() + ": cannot be written");
            failed = true;
          }
        }
        if (draw && !drawFace(photo, *face, drawPath(*draw, n))) {
          sayError(drawPath(*draw, n).string() + ": cannot be written");
          failed = true;
        }
      } else if (faces > 0) {
        // Found but not marked: the points are missing for a reason, not for want of a face.
        entry["error"] = "a face was found but its landmarks could not be placed";
      }
    }
    if (!json) {
      // The text is read back from `entry`, so this block has to run before the entry is moved
      // into `out`.
      std::printf("%s: %d face%s found", path.c_str(), entry["faces"].get<int>(),
                  entry["faces"].get<int>() == 1 ? "" : "s");
      if (entry["points"].is_array()) {
        std::printf(", largest face:\n");
        auto idx = landmarkIndices();
        for (std::size_t k = 0; k < idx.size(); ++k) {
          std::printf("  %3d %9.2f %9.2f\n", idx[k], entry["points"][k][0].get<double>(),
                      entry["points"][k][1].get<double>());
        }
      } else if (entry.contains("error") && entry["faces"].get<int>() > 0) {
        // Only for a face found but not marked. An unreadable photo has 0 faces and its reason was
        // already given by sayError, so it just ends the line.
        std::printf(" (%s)\n", entry["error"].get<std::string>().c_str());
      } else {
        std::printf("\n");
      }
    }
    out.push_back(std::move(entry));
    progress.update(static_cast<int>(n + 1));
  }
  progress.finish();
  if (json) printJson(jsonText(out));
  // An output that could not be written outranks the rest. Otherwise success needs at least one
  // marked face and no unreadable photo: three photos read with one face among them give kOk, two
  // faces and one unreadable photo give kInput.
  if (failed) return kFailure;
  return found > 0 && !unreadable ? kOk : kInput;
}

}  // namespace fyrnel::cli
