#include "platform/media/Asset.h"

#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
}

namespace fyrnel::media {

std::vector<const AssetTrack*> Asset::tracksWithKind(MediaKind kind) const {
  std::vector<const AssetTrack*> out;
  for (const auto& t : tracks()) {
    if (t.kind == kind) out.push_back(&t);
  }
  return out;
}

const AssetTrack* Asset::firstTrack(MediaKind kind) const {
  for (const auto& t : tracks()) {
    if (t.kind == kind) return &t;
  }
  return nullptr;
}

const AssetTrack* Asset::trackWithID(std::int32_t trackID) const {
  for (const auto& t : tracks()) {
    if (t.trackID == trackID) return &t;
  }
  return nullptr;
}

std::shared_ptr<FileAsset> FileAsset::open(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0 || ec) {
    return nullptr;
  }
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return nullptr;
  std::shared_ptr<AVFormatContext> guard(fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(fmt, nullptr) < 0) return nullptr;

  std::shared_ptr<FileAsset> asset(new FileAsset());
  asset->file_ = file;
  double formatDuration = fmt->duration > 0 ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0.0;
  double longest = 0;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* st = fmt->streams[i];
    MediaKind kind;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      kind = MediaKind::Audio;
    } else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
               !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      kind = MediaKind::Video;
    } else {
      continue;
    }
    double d = st->duration > 0 ? static_cast<double>(st->duration) * av_q2d(st->time_base) : formatDuration;
    if (d <= 0) continue;  // nothing to play
    AssetTrack track;
    track.trackID = static_cast<std::int32_t>(i) + 1;
    track.kind = kind;
    track.segments.push_back(TrackSegment{file, static_cast<int>(i), 0.0, d, 0.0, d});
    asset->tracks_.push_back(std::move(track));
    if (d > longest) longest = d;
  }
  asset->duration_ = longest > 0 ? longest : formatDuration;
  return asset;
}

}  // namespace fyrnel::media
