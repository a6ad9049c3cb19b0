/*
 * Translates 68-point markup to and from annotation text, and to and from a face's own point
 * layout. markupOfFace yields the form that writePtsFile takes, and faceOfMarkup takes the form
 * that readPtsFile gives. The shift between counting from 1 and from 0 is made only in ptsText and
 * parsePts, so the markup in memory counts from 0 throughout.
 */
#include "face/PtsFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "detect/LandmarkDetector.h"
#include "face/FacePoints.h"
#include "platform/AtomicFile.h"

namespace fyrnel {

namespace {

constexpr int kMarkupPoints = 68;
constexpr std::size_t kMaxPtsFileBytes = 64 * 1024;

std::string trimmed(const std::string& line) {
  std::size_t a = 0, b = line.size();
  while (a < b && std::isspace(static_cast<unsigned char>(line[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(line[b - 1]))) --b;
  return line.substr(a, b - a);
}

}  // namespace

std::string ptsText(const Markup68& points) {
  std::string text = "version: 1\nn_points: 68\n{\n";
  char line[96];
  for (const cv::Point2d& p : points) {
    // 17 significant digits are enough to restore any double. Each number takes at most 24
    // characters, so the line fits the buffer easily.
    std::snprintf(line, sizeof line, "%.17g %.17g\n", p.x + 1.0, p.y + 1.0);
    text += line;
  }
  text += "}\n";
  return text;
}

// Works through the lines in their fixed order, skipping blank ones, and stops at the first that
// does not fit. Text after the closing brace is not looked at.
std::optional<Markup68> parsePts(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // The next line that is not empty.
  auto next = [&]() -> bool {
    while (std::getline(in, line)) {
      ++lineNo;
      line = trimmed(line);
      if (!line.empty()) return true;
    }
    return false;
  };
  // Blank lines are counted as well, so the number matches what a text editor shows.
  auto fail = [&](const std::string& why) -> std::optional<Markup68> {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  // rfind from position 0 is a prefix test; the version number itself is not checked.
  if (!next() || line.rfind("version:", 0) != 0) return fail("no \"version:\" line: not a .pts file");
  if (!next() || line.rfind("n_points:", 0) != 0) return fail("no \"n_points:\" line");
  {
    std::istringstream count(line.substr(std::strlen("n_points:")));
    int n = 0;
    if (!(count >> n) || n != kMarkupPoints) return fail("the file has " + trimmed(line.substr(9)) + " points, not 68");
  }
  if (!next() || line != "{") return fail("no \"{\" before the points");
  Markup68 points;
  for (int i = 0; i < kMarkupPoints; ++i) {
    if (!next()) return fail("the file ends after " + std::to_string(i) + " points");
    if (line == "}") return fail("only " + std::to_string(i) + " points");
    const char* text = line.c_str();
    char* end = nullptr;
    // strtod leaves end at its start when it finds no number, which tells a missing value from a
    // real 0. For "12.5" x is read, but y finds nothing and the line is refused.
    const double x = std::strtod(text, &end);
    const bool hasX = end != text;
    const char* afterX = end;
    const double y = hasX ? std::strtod(afterX, &end) : 0.0;
    const bool hasY = hasX && end != afterX;
    while (hasY && *end != 0 && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (!hasY || *end != 0) return fail("not a pair of numbers: \"" + line + "\"");
    // strtod also accepts words such as "nan" and "inf", so they have to be refused separately.
    if (!std::isfinite(x) || !std::isfinite(y)) return fail("a coordinate that is not a finite number");
    points[static_cast<std::size_t>(i)] = {x - 1.0, y - 1.0};
  }
  if (!next() || line != "}") return fail("no \"}\" after the 68 points");
  return points;
}

bool writePtsFile(const std::filesystem::path& file, const Markup68& points) {
  const std::string text = ptsText(points);
  return writeFileAtomic(file, std::string_view(text));
}

std::optional<Markup68> readPtsFile(const std::filesystem::path& file, std::string& error) {
  auto bytes = readWholeFile(file, kMaxPtsFileBytes);
  if (!bytes) {
    // The read gives no reason for its failure, so it is looked up afterwards, with the error_code
    // overloads so that a failed query does not throw.
    std::error_code ec;
    error = !std::filesystem::exists(file, ec) ? "no such file"
            : std::filesystem::file_size(file, ec) > kMaxPtsFileBytes ? "too large for a .pts file"
                                                                      : "cannot be read";
    return std::nullopt;
  }
  return parsePts(std::string(bytes->begin(), bytes->end()), error);
}

Markup68 markupOfFace(const mm& p) {
  Markup68 m;
  auto at = [&](int i) { return cv::Point2d(p.x[i], p.y[i]); };
  // Face points 0..59 are markup 0..59; 60..62 are 61..63; 63..65 are 65..67.
  for (int i = 0; i < 60; ++i) m[static_cast<std::size_t>(i)] = at(i);
  for (int i = 0; i < 3; ++i) {
    m[static_cast<std::size_t>(61 + i)] = at(60 + i);
    m[static_cast<std::size_t>(65 + i)] = at(63 + i);
  }
  // Kept at a float's precision like every other point, so that the file
  // gives them back exactly.
  auto asFloat = [](cv::Point2d p) { return cv::Point2d(static_cast<float>(p.x), static_cast<float>(p.y)); };
  // Needs the lips filled in above. With the outer corner at x = 100 and the middle of points 61
  // and 67 at 150, the inner corner lands at 110.
  m[60] = asFloat(0.8 * m[48] + 0.2 * (0.5 * (m[61] + m[67])));
  m[64] = asFloat(0.8 * m[54] + 0.2 * (0.5 * (m[63] + m[65])));
  return m;
}

mm faceOfMarkup(const Markup68& markup) {
  Landmarks detected{};
  for (int i = 0; i < kMarkupPoints; ++i) {
    detected.x[i] = static_cast<float>(markup[static_cast<std::size_t>(i)].x);
    detected.y[i] = static_cast<float>(markup[static_cast<std::size_t>(i)].y);
  }
  detected.count = kMarkupPoints;
  // The order matters: copyDetectedPoints accepts only a result of exactly 66 points, and the
  // forehead is mirrored from the jaw points it copies.
  convert68To66(detected);
  mm points;
  std::memset(&points, 0, sizeof points);
  copyDetectedPoints(detected, points, 0, 0);
  addForeheadPoints(points);
  return points;
}

}  // namespace fyrnel
