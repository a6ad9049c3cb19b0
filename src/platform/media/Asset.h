#pragma once
// Assets: a media file opened for its duration and tracks, or a composition
// built from pieces of other tracks (Composition.h). Every track is a list of
// segments, each mapping a span of one stream of one file onto the track's
// timeline, possibly stretched (a tempo change).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace fyrnel::media {

enum class MediaKind { Audio, Video };

// [dstStart, dstStart + dstDuration) of the track plays
// [srcStart, srcStart + srcDuration) of stream `stream` of `file`.
struct TrackSegment {
  std::filesystem::path file;
  int stream = -1;
  double srcStart = 0;
  double srcDuration = 0;
  double dstStart = 0;
  double dstDuration = 0;

  double dstEnd() const { return dstStart + dstDuration; }
  // Source seconds per track second; 1 plays at the original speed.
  double speed() const { return dstDuration > 0 ? srcDuration / dstDuration : 1.0; }
};

struct AssetTrack {
  std::int32_t trackID = 0;  // positive; 0 means no track
  MediaKind kind = MediaKind::Audio;
  std::vector<TrackSegment> segments;  // sorted, not overlapping; gaps are silent

  double duration() const { return segments.empty() ? 0.0 : segments.back().dstEnd(); }
};

class Asset {
 public:
  virtual ~Asset() = default;
  virtual double duration() const = 0;  // seconds
  virtual const std::vector<AssetTrack>& tracks() const = 0;

  std::vector<const AssetTrack*> tracksWithKind(MediaKind kind) const;
  const AssetTrack* firstTrack(MediaKind kind) const;
  const AssetTrack* trackWithID(std::int32_t trackID) const;
};

// A media file as FFmpeg reads it.
class FileAsset final : public Asset {
 public:
  // None when the file is missing, empty, or not a media file FFmpeg can read.
  static std::shared_ptr<FileAsset> open(const std::filesystem::path& file);

  double duration() const override { return duration_; }
  const std::vector<AssetTrack>& tracks() const override { return tracks_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  FileAsset() = default;
  std::filesystem::path file_;
  double duration_ = 0;
  std::vector<AssetTrack> tracks_;
};

}  // namespace fyrnel::media
