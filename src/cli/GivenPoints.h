#pragma once
// Landmarks given for photos on the command line (make --points FILE.json),
// in the form `detect --json` writes: an array of objects with "photo" and
// "points" (75 [x, y] pairs: landmarks 0-67 and forehead points 120-126, in
// pixels of the upright photo; null for a photo without points).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "face/FaceTypes.h"

namespace fyrnel::cli {

class GivenPoints {
 public:
  // Reads the file; none after a message naming the file, the entry and the
  // reason when it cannot be read or an entry is malformed.
  static std::optional<GivenPoints> read(const std::filesystem::path& file);

  // The points given for a photo (the path as given, or one naming the same
  // file), in the photo's pixels as a face keeps them; none when there are none.
  std::optional<mm> forPhoto(const std::string& photo) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string photo;
    std::filesystem::path canonical;  // empty when the file is not there
    mm points;
  };
  std::vector<Entry> entries_;
};

// The face record's indices that carry the 75 points, in their order.
std::vector<int> givenPointIndices();

}  // namespace fyrnel::cli
