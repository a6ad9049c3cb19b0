#pragma once
// One face: the source picture with its landmarks, the crop picture cut from
// it, the triangle mesh over the crop picture, and the face's own timing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "face/FaceTypes.h"
#include "platform/AtomicFile.h"
#include "platform/Image.h"
#include "platform/KeyedArchive.h"

namespace fyrnel {

class FaceItem : public Archivable {
 public:
  // A fresh record: every number 0, no pictures or names, points and mesh zero.
  FaceItem();

  Image orgImage;           // source picture, upright
  Bytes dat;                // not used
  Image cropImage;          // width x height pixels
  float cropratio = 0;      // <= 5: crop around the face; > 5: whole picture
  float croptype = 0;       // screen mode last applied to the crop
  mm orgpos;                // landmarks in image space
  trimesh cropmesh;         // mesh in mesh space (0..1 over the crop picture)
  std::int32_t width = 0;
  std::int32_t height = 0;
  float stillTime = 0;      // keep time, seconds
  float translateTime = 0;  // transform time into the next face, seconds
  float xoff = 0;           // image-space position of the crop's top-left corner
  float yoff = 0;
  std::optional<std::string> aurl;  // identifier of the source picture
  std::optional<std::string> gurl;  // name in the gallery (file stem)
  std::int32_t issystem = 0;        // 1 for a built-in sample face
  float aratio = 0;                 // cropratio relative to the face mode's default
  std::int32_t b = 0;               // 1 once the source picture is in the gallery
  std::int32_t flip1 = 0;           // 1 while mirrored

  // Keyed archiving: "gurl", "issystem", "cropratio", "croptype", "stilltime",
  // "translatetime", "flip".
  std::string archiveClassName() const override { return "FaceItem"; }
  void encodeWithCoder(KeyedArchiver& coder) const override;

  // The point editor's list (63 or 70 points in image space).
  std::vector<cv::Point2d> readPointArray(std::int32_t flag) const;
  static std::vector<cv::Point2d> pointsArray(const float* x, const float* y, int num);

  // Writes the point file, the source picture (once) and the thumbnail into
  // the documents folder, making a time name if the face has none. Returns
  // false when nothing could be written (for example an unusable name).
  bool saveToFile();
  // The same under the given name (a single file name; others are refused).
  bool saveToFile2(const std::string& name);
  // Records aurl -> gurl in "list.json".
  void SaveURL();

  static std::filesystem::path docDir();
  // Kind 0: the documents folder; any other kind: the built-in sample faces.
  static std::filesystem::path facePath(int kind);
  // Faces of the sample project, read when a face is missing from its folder.
  static std::filesystem::path fallbackPath();

 private:
  bool writeFiles();
};

using FaceRef = std::shared_ptr<FaceItem>;

// Name of the source index in the documents folder.
inline constexpr const char* kListJsonName = "list.json";

}  // namespace fyrnel
