#pragma once
// The landmark model in the form detection loads fast: the shape predictor
// as a flat block (ShapeForest.h) and dlib's frontal face detector in its
// plain serialized form, together in one file made once from dlib's .dat.
// Mapped into memory, it is ready in a few milliseconds, where reading the
// .dat takes a third of a second and dlib's packed copy of the face detector
// another sixth.
//
// The file is checked whole every time it is opened: its own header and the
// hash of all that follows it, the size and hash of the .dat it was made
// from, and the dlib version that made it. A file that fails any check is
// never used; loadModelCache then makes it anew. It is written under a
// temporary name and renamed into place, so two processes making it at once
// both succeed and a reader never sees half of one.
//
// Layout: a 128-byte header (ModelCache.cpp), the flat predictor, the
// detector's bytes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <dlib/image_processing/frontal_face_detector.h>

#include "detect/ShapeForest.h"

namespace fyrnel {

// An opened model file: its mapping lasts as long as the object.
class ModelFile {
 public:
  ~ModelFile();
  ModelFile(const ModelFile&) = delete;
  ModelFile& operator=(const ModelFile&) = delete;

  const ShapeForest& predictor() const { return *predictor_; }
  const dlib::frontal_face_detector& faceDetector() const { return detector_; }
  // Gives the mapped pages back to the page cache; they are read again from
  // it when next used. Safe while other threads detect. Lowers the process's
  // resident memory after a batch of detections.
  void releasePages() const;

 private:
  friend std::shared_ptr<const ModelFile> openModelFile(const std::filesystem::path&, const std::filesystem::path&,
                                                        std::string*);
  ModelFile() = default;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::optional<ShapeForest> predictor_;
  dlib::frontal_face_detector detector_;
};

// The model file `file`, checked against the .dat `source`; none, with the
// reason, when it is missing or fails a check.
std::shared_ptr<const ModelFile> openModelFile(const std::filesystem::path& file, const std::filesystem::path& source,
                                               std::string* problem);

// Makes the model file `file` from the .dat `source` (about half a second),
// creating its folder. False, with the reason, when the .dat cannot be read
// or the file cannot be written.
bool writeModelFile(const std::filesystem::path& file, const std::filesystem::path& source, std::string* problem);

// The model file in the folder `cacheDir` for `source`: opened when it is
// there and sound, else made anew (replacing one that is stale or damaged)
// and opened. None, with the reason, when it can be neither opened nor made.
std::shared_ptr<const ModelFile> loadModelCache(const std::filesystem::path& source,
                                                const std::filesystem::path& cacheDir, std::string* problem);

// The name of the model file inside the cache folder.
inline constexpr const char* kModelCacheName = "landmarks-68.model";

}  // namespace fyrnel
