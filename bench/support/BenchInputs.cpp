/*
 * Gathers a folder's photos without throwing, then sorts them, because a directory is read in no
 * particular order.
 */
#include "BenchInputs.h"

#include <algorithm>
#include <system_error>

namespace bench {

std::vector<std::filesystem::path> photosIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> photos;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The match is case-sensitive, so a.JPG is left out.
    if (it->path().extension() == ".jpg") photos.push_back(it->path());
  }
  std::sort(photos.begin(), photos.end());
  return photos;
}

}  // namespace bench
