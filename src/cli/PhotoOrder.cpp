/*
 * Reorders a command's photo paths in place by the word given to --order, and leaves them
 * untouched when the word is unknown.
 */
#include "cli/PhotoOrder.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cli/PhotoInput.h"
#include "cli/Progress.h"
#include "platform/PhotoDate.h"

namespace fyrnel::cli {

bool orderPhotos(const std::string& order, std::vector<std::string>& photos) {
  if (order == "given") return true;
  if (order == "name") {
    std::stable_sort(photos.begin(), photos.end(), [](const std::string& a, const std::string& b) {
      // b/img2.jpg, a/img10.jpg and a/img2.jpg become a/img2.jpg, b/img2.jpg, a/img10.jpg: the
      // folder counts only between equal file names.
      const std::string fa = std::filesystem::path(a).filename().string();
      const std::string fb = std::filesystem::path(b).filename().string();
      return fa != fb ? naturalLess(fa, fb) : a < b;
    });
    return true;
  }
  if (order == "date") {
    std::vector<std::optional<std::int64_t>> dates;
    dates.reserve(photos.size());
    // One entry per photo, dated or not, keeps the indexes from dateOrder valid for photos.
    for (const std::string& photo : photos) dates.push_back(photoDateSeconds(photo));
    std::vector<std::string> sorted;
    sorted.reserve(photos.size());
    for (std::size_t i : dateOrder(dates)) sorted.push_back(photos[i]);
    photos = std::move(sorted);
    return true;
  }
  sayError("--order must be given, name or date, not '" + order + "'");
  return false;
}

}  // namespace fyrnel::cli
