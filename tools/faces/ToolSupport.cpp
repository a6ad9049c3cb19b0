/*
 * Turns a folder of photographs into landmark records for the face tools. Paths are listed in
 * sorted order, thinned by even index steps, then each picture is decoded and searched for a face,
 * and the resulting record can be flattened to bytes. Failures come back as empty results, so
 * callers can skip a photo and carry on.
 */
#include "ToolSupport.h"

#include <algorithm>
#include <bit>
#include <string>
#include <cstdio>

#include "detect/FaceLandmarks.h"
#include "platform/Image.h"
#include "platform/Log.h"

namespace fyrnel::tools {
namespace fs = std::filesystem;

void quietDetectionLog() {
  setLogSink([](std::string_view line) {
    int a, b, c, d;
    char end;
    std::string text(line);
    // The trailing %c counts only when the whole phrase matched and a character such as the
    // newline follows, since a mismatch after the number would still return 1.
    bool routine = std::sscanf(text.c_str(), "%d face detected%c", &a, &end) == 2 ||
                   std::sscanf(text.c_str(), "%d %d %d %d%c", &a, &b, &c, &d, &end) == 5 ||
                   text.starts_with("model_location = ");
    if (!routine) std::fwrite(text.data(), 1, text.size(), stderr);
  });
}

std::vector<fs::path> photosIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.is_regular_file(ec) && e.path().extension() == ".jpg") out.push_back(e.path());
  }
  // Directory order is unspecified, and spread picks by index, so sorting keeps the selection
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<fs::path> spread(const std::vector<fs::path>& all, std::size_t n) {
  if (all.size() <= n) return all;
  std::vector<fs::path> out;
  // Multiplying before dividing keeps the steps even: 12 photos with n = 5 give indexes 0, 2, 4,
  // 7, 9.
  for (std::size_t i = 0; i < n; ++i) out.push_back(all[i * all.size() / n]);
  return out;
}

std::vector<fs::path> galleryPhotos(const std::vector<fs::path>& all) {
  constexpr std::size_t kGalleryFaces = 12;
  return spread(all, kGalleryFaces);
}

std::optional<Landmarks> detect68(const fs::path& photo) {
  Image picture = Image::fromFile(photo);
  if (!picture) {
    std::printf("%s: not a readable picture\n", photo.c_str());
    return std::nullopt;
  }
  auto points = locateFaceLandmarks(picture);
  if (!points) std::printf("%s: no face found\n", photo.c_str());
  return points;
}

std::vector<std::uint8_t> transferFileBytes(const Landmarks& points) {
  std::vector<std::uint8_t> out;
  out.reserve(sizeof(Landmarks));
  auto put = [&](std::uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  };
  for (float v : points.x) put(std::bit_cast<std::uint32_t>(v));
  for (float v : points.y) put(std::bit_cast<std::uint32_t>(v));
  put(std::bit_cast<std::uint32_t>(points.count));
  return out;
}

}  // namespace fyrnel::tools
