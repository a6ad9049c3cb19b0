/*
 * Helpers that the tests use to prepare input and judge results from outside the program. Movies
 * are compared by running ffmpeg and reading its printed score, projects by reading their records
 * from disk, and folders by hashing file contents. Directory walks are sorted before they are
 * returned, because the file system gives entries in no fixed order. The functions keep no state
 * between calls; only SmallDisk holds something, a mount that its destructor releases.
 */
#include "OverlapSupport.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"

namespace fyrnel::test {
namespace fs = std::filesystem;

std::vector<std::string> londonPhotos(std::size_t first, std::size_t count) {
  std::vector<std::string> all;
  for (const auto& e : fs::directory_iterator(fs::path(FYRNEL_DATA_DIR) / "faces/london")) {
    if (e.path().extension() == ".jpg") all.push_back(e.path().string());
  }
  std::sort(all.begin(), all.end());
  std::vector<std::string> out;
  // Stops early when the folder runs out: first 3 and count 3 give indexes 3, 4 and 5, but with
  // five photos only 3 and 4.
  for (std::size_t i = first; i < first + count && i < all.size(); ++i) out.push_back(all[i]);
  return out;
}

double moviePsnr(const fs::path& a, const fs::path& b) {
  ProcessOptions options;
  options.maxOutput = 1 << 20;
  ProcessResult r = runProcess({"ffmpeg", "-hide_banner", "-nostats", "-i", a.string(), "-i", b.string(), "-lavfi",
                                "[0:v][1:v]psnr", "-f", "null", "-"},
                               options);
  if (!r.succeeded()) return -1;
  std::smatch m;
  static const std::regex average("average:(inf|[0-9.]+)");
  if (!std::regex_search(r.output, m, average)) return -1;
  // Identical movies have infinite PSNR, printed as "inf"; 1000 keeps the result finite and above
  // any threshold in dB.
  return m[1] == "inf" ? 1000.0 : std::stod(m[1]);
}

std::vector<std::string> projectNames(const fs::path& documents) {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty list instead of an exception.
  for (const auto& e : fs::directory_iterator(documents, ec)) {
    if (e.path().extension() == ".dat" && e.is_regular_file()) names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> projectFaces(const fs::path& record) {
  std::vector<std::string> faces;
  auto bytes = readWholeFile(record);
  if (!bytes) return faces;
  // The false turns parse exceptions off, so a damaged record comes back discarded and yields no
  // faces.
  auto doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (doc.is_discarded() || !doc.contains("$top") || !doc["$top"].contains("photo")) return faces;
  for (const auto& face : doc["$top"]["photo"]) {
    // A face without a string name still adds an empty entry, so the list's size stays the number
    // of faces.
    faces.push_back(face.contains("gurl") && face["gurl"].is_string() ? face["gurl"].get<std::string>() : "");
  }
  return faces;
}

Listing listing(const fs::path& folder) {
  Listing out;
  std::error_code ec;
  // An error ends the walk quietly, leaving the entries gathered so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    auto bytes = readWholeFile(it->path());
    std::size_t hash = bytes ? std::hash<std::string_view>()(std::string_view(
                                   reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                             : 0;
    out.emplace_back(fs::relative(it->path(), folder).string(),
                     std::to_string(bytes ? bytes->size() : 0) + ":" + std::to_string(hash));
  }
  std::sort(out.begin(), out.end());
  return out;
}

SmallDisk::SmallDisk(const fs::path& folder, const std::string& size) : folder_(folder) {
  if (::geteuid() != 0) {
    why_ = "not running as root, so no small file system can be mounted";
    return;
  }
  fs::create_directories(folder_);
  ProcessResult r = runProcess({"mount", "-t", "tmpfs", "-o", "size=" + size + ",mode=0700", "tmpfs", folder_.string()});
  mounted_ = r.succeeded();
  if (!mounted_) why_ = "mount failed: " + r.output;
}

SmallDisk::~SmallDisk() {
  // Only a mount made here is undone; -l detaches it even while files on it are still open.
  if (mounted_) runProcess({"umount", "-l", folder_.string()});
}

}  // namespace fyrnel::test
