#pragma once
// One face: the source picture with its landmarks, the crop picture cut from
// it, the triangle mesh over the crop picture, and the face's own timing.
//
// Making, loading and cropping take the morph settings they use (default
// times, screen mode, face-mode crop parameters) as a value; nothing here
// reads a setting of its own. A face is not shared between threads while it
// changes: faces are made on the detection worker and handed over whole.
// Detection itself (prepareFromImage, createFromImage, createFromTransfer)
// may run on any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/matx.hpp>
#include <opencv2/core/types.hpp>
#include <cstddef>

#include "face/FaceTypes.h"
#include "platform/AtomicFile.h"
#include "platform/Image.h"
#include "platform/KeyedArchive.h"
#include "platform/StoredNames.h"
#include "settings/Settings.h"

namespace fyrnel {

// What a face keeps of the photo it was made from besides its pixels (the
// stored face picture is re-encoded and keeps neither).
struct PhotoOrigin {
  // When the photo was taken, in seconds since 1970: its EXIF date taken,
  // else its file's modification time (photoDateSeconds); none when unknown.
  std::optional<std::int64_t> taken;
  // The photo's upright size in pixels before it was reduced to the face's
  // picture (sourcePicture); 0 x 0 when unknown.
  int width = 0;
  int height = 0;

  bool operator==(const PhotoOrigin&) const = default;
};

class FaceItem : public Archivable {
 public:
  // A fresh record: every number 0, no pictures or names, points and mesh zero.
  FaceItem();

  Image sourcePicture;           // source picture, upright
  Image cropImage;          // width x height pixels
  float cropRatio = 0;      // <= 5: crop around the face; > 5: whole picture
  float cropType = 0;       // number of the screen mode last applied to the crop, as stored
  mm sourcePoints;                // landmarks in image space
  trimesh cropMesh;         // mesh in mesh space (0..1 over the crop picture)
  std::int32_t width = 0;
  std::int32_t height = 0;
  float keepTime = 0;      // keep time, seconds
  float transformTime = 0;  // transform time into the next face, seconds
  float xoff = 0;           // image-space position of the crop's top-left corner
  float yoff = 0;
  // Image space -> crop picture pixels: the shift by (-xoff, -yoff), or with
  // the eyes aligned (FaceModeCrop::alignEyes) the turn and scale as well.
  // Set by adjustRatio with the crop; not stored.
  cv::Matx23d cropFromImage = cv::Matx23d(1, 0, 0, 0, 1, 0);
  // The zoom the crop was made with (FaceModeCrop::zoom). Set by adjustRatio
  // with the crop; not stored.
  float cropZoom = 1.0f;
  // Blue, green and red gains applied to the crop picture (1: none), which
  // even the exposure of a series (SeriesExposure.h). Applied by adjustRatio
  // with the crop; not stored.
  cv::Vec3f cropGain{1.0f, 1.0f, 1.0f};
  std::optional<std::string> photoFile;  // identifier of the source picture
  std::optional<std::string> galleryName;  // name in the gallery (file stem)
  bool isBuiltIn = false;            // a built-in sample face
  float cropRatioScale = 0;                 // cropRatio relative to the face mode's default
  bool isStored = false;            // the source picture is in the gallery
  bool flipped = false;             // mirrored
  PhotoOrigin origin;               // set when the face is made from a photo file or a camera

  // Keyed archiving: "gurl", "issystem", "cropratio", "croptype", "stilltime",
  // "translatetime", "flip", and what is known of the origin: "taken",
  // "photowidth", "photoheight" (left out when unknown, so a face without
  // them is written as before they came in).
  std::string archiveClassName() const override { return stored::kFaceClass; }
  void encodeWithCoder(KeyedArchiver& coder) const override;
  // cropType as the number a file stores: truncated and pinned to the int
  // range (a stored INT32_MAX comes back as itself), NaN as 0.
  std::int32_t storedCropType() const;

  // The point editor's list (63 or 70 points in image space; 63 in
  // FaceMode::Face with a zero flag).
  std::vector<cv::Point2d> readPointArray(std::int32_t flag, const FaceModeCrop& mode) const;
  static std::vector<cv::Point2d> pointsArray(const float* x, const float* y, int num);
  // The same list of `count` (63 or 70) entries from any points.
  static std::vector<cv::Point2d> pointList(const mm& points, int count);
  // The points a list (63 or 70 entries) stands for: `base` with the list's
  // points put in and the nose points the list does not carry derived from
  // the points around them. `base` unchanged for a list of another length.
  static mm pointsOfList(const std::vector<cv::Point2d>& list, const mm& base);
  // The points mirrored left to right in a picture `width` pixels wide, the
  // left and right points of each pair changing places.
  static mm mirroredPoints(const mm& points, float width);

  // Writes the point file, the source picture (once) and the thumbnail into
  // the documents folder, making a time name if the face has none (claimed
  // exclusively, so another process never gets the same one). The point
  // file keeps the crop ratio relative to the face mode's default. Returns
  // false when any of them could not be written (for example a full disk or
  // an unusable name).
  bool saveToFile(const FaceModeCrop& mode);
  // Deletes the files saveToFile wrote for this face.
  void removeFiles() const;
  // The same under the given name (a single file name; others are refused).
  bool saveToFileNamed(const std::string& name, const FaceModeCrop& mode);
  // Records photoFile -> galleryName in "list.json".
  void recordInFaceList();

  // --- Making and loading faces (FaceCreation.cpp, FaceLoading.cpp) ---

  // Finds the largest face of the picture and its landmarks and stores the new
  // face in the gallery. With an identifier that already has a stored face,
  // that face is returned and nothing is detected. None when no face is found.
  static std::shared_ptr<FaceItem> createFromImage(const Image& picture, const std::optional<std::string>& url,
                                                   const MorphSettings& settings);
  // The same preparation without storing anything: the face as it would be
  // made, or none. facesFound (optional) receives the face finder's count.
  static std::shared_ptr<FaceItem> prepareFromImage(const Image& picture, int* facesFound,
                                                    const MorphSettings& settings);
  // A face from points given for the picture instead of detected ones (image
  // space; landmarks 0..67 and the forehead 120..126 as a face keeps them),
  // not stored. None, after a log line, when the picture cannot be read or a
  // point is not a finite number.
  static std::shared_ptr<FaceItem> prepareFromPoints(const Image& picture, const mm& points,
                                                     const MorphSettings& settings);
  // A face placed from the reference face "default.pt" (no detection, not
  // stored). None when the reference face cannot be read.
  static std::shared_ptr<FaceItem> createNoDetect(const Image& picture, const std::optional<std::string>& url,
                                                  const MorphSettings& settings);
  // A face from a 68-point transfer file and a picture, stored under `title`
  // (crop ratio 0.6, square).
  static std::shared_ptr<FaceItem> createFromTransfer(const std::filesystem::path& path,
                                                      const std::filesystem::path& imagepath,
                                                      const std::string& title, const MorphSettings& settings);
  // The stored face recorded for a source identifier in "list.json".
  static std::shared_ptr<FaceItem> loadForPhoto(const std::string& url, const MorphSettings& settings);
  // The stored face of that name from the face folder of the kind (falling
  // back to the sample project's folder).
  static std::shared_ptr<FaceItem> loadStored(const std::string& name, int type, const MorphSettings& settings);
  static std::shared_ptr<FaceItem> loadFromFile(const std::vector<std::string>& names, std::size_t index,
                                                int type, const MorphSettings& settings);

  // Re-crops for crop ratio `ratio` (at most 5: around the face; above: the
  // whole picture) and screen mode `screenMode`, rebuilding crop picture, offsets,
  // size and mesh under the face mode. sourcePoints is not changed. A ratio that
  // is not a positive number takes the face mode's default.
  void adjustRatio(float ratio, ScreenMode screenMode, const FaceModeCrop& mode);
  // The same for the crop type a file stores (its screen-mode number): the
  // number is kept as cropType, so the face is written back as it was read.
  void adjustRatioFromStored(float ratio, std::int32_t storedCropType, const FaceModeCrop& mode);

  // The rectangle the point editor starts from (image space).
  cv::Rect2d faceRect(std::int32_t flag, const FaceModeCrop& mode) const;

  // --- Decoding and editing (FaceEditing.cpp) ---

  // The face an archive refers to, loaded from the face folders with the
  // archived settings re-applied; a fresh record when its files are missing.
  static std::shared_ptr<FaceItem> initWithCoder(const KeyedUnarchiver& coder, const MorphSettings& settings);
  // Takes back the point editor's list (63 or 70 points), rebuilds the crop
  // and mesh and stores the face (user faces only).
  void writePointArray(const std::vector<cv::Point2d>& list, const FaceModeCrop& mode);
  // Mirrors picture and points left to right and re-crops in the screen mode.
  void flip(const MorphSettings& settings);
  // Re-crops under the settings' face mode and screen mode, keeping the crop
  // ratio relative to the face mode's default.
  void reCreate(const MorphSettings& settings);

  // --- The gallery (FaceGallery.cpp) ---

  // Face names of the folder of the kind, newest first.
  static std::vector<std::string> enumFaces(int type);
  static Image loadThumb(const std::vector<std::string>& names, std::size_t index, int type);
  // Deletes the face's three files (user faces only).
  static void removeItem(const std::vector<std::string>& names, std::size_t index, int type);
  // Imports every X.pt (68-point transfer file) with an X.jpg beside it in
  // `source` into the documents folder; returns the names made.
  static std::vector<std::string> convertFaces(const std::filesystem::path& source, const MorphSettings& settings);

  static std::filesystem::path docDir();
  // Kind 0: the documents folder; any other kind: the built-in sample faces.
  static std::filesystem::path facePath(int kind);
  // Faces of the sample project, read when a face is missing from its folder.
  static std::filesystem::path fallbackPath();

 private:
  bool writeFiles(const FaceModeCrop& mode);
};

using FaceRef = std::shared_ptr<FaceItem>;

// The longest keep or transform time a face takes from a file, seconds.
inline constexpr float kMaxFaceSeconds = 60.0f;
// A keep or transform time read from a file (project, sample set), pinned to
// 0..kMaxFaceSeconds; what is not a number reads as 0.
float storedSeconds(double seconds);

// Name of the source index in the documents folder.
inline constexpr const char* kListJsonName = stored::kFaceListFile;

}  // namespace fyrnel
