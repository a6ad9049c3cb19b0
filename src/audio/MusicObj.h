#pragma once
// A project's music setting: which source and how it plays (speed, range,
// range mode, volume, fades, pitch). Stored in the project archive.
//
// Threads: a setting and the music mix it makes (fullass: the composition,
// its audio mix and the pitch tap) are built on the main thread. Once handed
// to a player or an export the mix is only read, by the player's audio
// thread or the export's worker; building a new mix never changes one in use.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/DVObj.h"
#include "audio/MusicItem.h"
#include "audio/VideoItem.h"
#include "platform/KeyedArchive.h"
#include "platform/StoredNames.h"
#include "platform/media/Asset.h"
#include "platform/media/AudioMix.h"

namespace fyrnel {

// The longest time a stored music setting names (range ends, fades), seconds.
inline constexpr float kMaxMusicSeconds = 24 * 3600;

class MusicObj : public Archivable {
 public:
  MusicObj() = default;  // every number 0, `musicurl` none

  std::optional<std::string> musicurl;  // "" means no music
  std::int32_t musictype = 0;
  float musiclen = 0;
  float rate = 0;
  float st = 0;
  float et = 0;
  std::int32_t mode = 0;
  float vol = 0;
  float fadein = 0;
  float fadeout = 0;
  float pitch = 0;

  // The no-music setting, or the defaults for a newly chosen item.
  static MusicObj noMusic();
  static MusicObj defaultsFor(const MusicItem& item);

  // Keyed archive ("music", "musictype", "musiclen", "rate", "st", "et",
  // "mode", "vol", "fadein", "fadeout", "pitch"); a missing key reads as 0
  // or none, and numbers outside what the music screens give are pinned.
  std::string archiveClassName() const override { return stored::kMusicClass; }
  void encodeWithCoder(KeyedArchiver& coder) const override;
  static MusicObj initWithCoder(const KeyedUnarchiver& coder);

  // The source opened as an asset; none when it cannot be located or read.
  std::shared_ptr<media::Asset> fullvideoass() const;
  // The working form: the source audio (none without an audio track) and
  // the numbers of this setting.
  std::shared_ptr<DVObj> dvobj() const;
  // recreateAss of a fresh working form.
  std::shared_ptr<VideoItem> fullass(float maxLength) const;
  // recreateMix of a fresh working form.
  std::shared_ptr<media::AudioMix> recreateMix(std::int32_t trackID, float dur) const;
};

}  // namespace fyrnel
