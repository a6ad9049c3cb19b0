#pragma once
// What the overlap and disk-full tests share: London photos, comparing
// movies frame by frame, the projects in a documents folder, and small
// file systems mounted for a test.
#include <filesystem>
#include <string>
#include <vector>

#include "CliSupport.h"

namespace fyrnel::test {

// The paths of `count` London photos from the `first`-th on (sorted by name).
std::vector<std::string> londonPhotos(std::size_t first, std::size_t count);

// The mean PSNR in dB over the frames of two movies of the same size, as
// the ffmpeg tool's psnr filter gives it (1000 for identical frames); a
// negative number when they cannot be compared.
double moviePsnr(const std::filesystem::path& a, const std::filesystem::path& b);

// The stems of the project records (N.dat) in a documents folder.
std::vector<std::string> projectNames(const std::filesystem::path& documents);
// The face names ("gurl") a project record lists, in order.
std::vector<std::string> projectFaces(const std::filesystem::path& record);

// Every file below the folder with its content's size and hash.
using Listing = std::vector<std::pair<std::string, std::string>>;
Listing listing(const std::filesystem::path& folder);

// A tmpfs of the given size mounted on the folder for the object's life
// (root only). mounted() is false, with why(), when it could not be mounted.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, const std::string& size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace fyrnel::test
