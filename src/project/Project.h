#pragma once
// The project record: the ordered faces, the music setting, and the screen
// mode and face mode the project was made in. A plain value: whoever holds
// it decides who may change it (the editor on the main thread; the export
// and the command-line tool read it on the main thread only).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/MusicSetting.h"
#include "face/FaceItem.h"
#include "platform/KeyedArchive.h"
#include "platform/StoredNames.h"
#include "settings/Settings.h"

namespace fyrnel {

// A project loads at most this many faces (far more than a morph is made
// of); the entries after them are left out, so a damaged or hand-made record
// cannot take the memory of tens of thousands of faces.
inline constexpr std::size_t kMaxProjectFaces = 1000;

class Project : public Archivable {
 public:
  ScreenMode screenmode = ScreenMode::Square;  // stored as its number
  // The face mode as the record stores it (FaceMode.h), kept as read so
  // that a record is written back as it was; code uses faceMode().
  std::int32_t facemode = 0;
  std::vector<FaceRef> faces;  // in playing order
  std::optional<MusicSetting> music;
  // The faces placed by their eyes (FaceModeCrop::alignEyes). Stored under
  // "aligneyes" only when on, so a project without the key loads as off and
  // one made before it is written again byte for byte.
  bool aligneyes = false;
  // What the crops show beyond their photos (FaceModeCrop::edge). Stored
  // under "edge" except for Unset, which a project without the key loads
  // as, so that it looks and is written again as before.
  EdgeFill edge{EdgeFillKind::Unset};
  // The faces' exposure evened over the series (SeriesExposure.h). Stored
  // under "matchexposure" only when on.
  bool matchexposure = false;
  // Face entries of the record it was loaded from; more than faces holds when
  // the record names more than kMaxProjectFaces (not stored).
  std::size_t storedFaces = 0;

  FaceMode faceMode() const { return faceModeFromStored(facemode); }
  void setFaceMode(FaceMode mode) { facemode = storedFaceMode(mode); }

  // Keys "photo", "music" (absent without music), "screenmode", "facemode",
  // "aligneyes" (absent when off), "edge" (absent when Unset),
  // "matchexposure" (absent when off).
  std::string archiveClassName() const override { return stored::kProjectClass; }
  void encodeWithCoder(KeyedArchiver& coder) const override;
  // The faces are loaded and cropped under the settings (their archived crop,
  // times and mirroring re-applied) with the project's own eye alignment: at
  // most kMaxProjectFaces of them, and repeated entries share their pictures.
  static std::shared_ptr<Project> initWithCoder(const KeyedUnarchiver& coder, const MorphSettings& settings);

  // Seconds: every face's keep and transform time, except that the last face
  // adds only its keep time when the sequence does not loop (repeat mode 1).
  float totalLen(RepeatMode repeatMode) const;
  // The first face's crop picture, or none for an empty project.
  Image coverPicture() const;
};

}  // namespace fyrnel
