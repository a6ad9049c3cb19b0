/*
 * Opens a media file with libavformat and describes its playable audio and video streams as
 * tracks, which the Asset lookups then search by kind or ID. FileAsset::open() gives each stream a
 * duration, passes it to endIsReadable(), and keeps it only if packets can be read near its end.
 * The demuxer is closed when open() returns; the asset keeps the path, the tracks and the
 * duration.
 */
#include "platform/media/Asset.h"

#include <system_error>

#include "platform/media/MediaInit.h"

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

namespace {

// True when a packet of the stream can be read near its end: a file cut
// short (its index promising more than is there) fails here.
bool endIsReadable(AVFormatContext* fmt, int stream, double duration) {
  const AVStream* st = fmt->streams[stream];
  // Aims one second before the end, in the stream's own units: 10 s at a time base of 1/1000 gives
  // 9000, and a start_time of 500 moves that to 9500.
  double target = duration > 1.0 ? duration - 1.0 : 0.0;
  auto ts = static_cast<std::int64_t>(target / av_q2d(st->time_base));
  if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
  if (av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  AVPacket* pkt = av_packet_alloc();
  bool ok = false;
  int packets = 0;
  while (av_read_frame(fmt, pkt) >= 0) {
    bool mine = pkt->stream_index == stream;
    av_packet_unref(pkt);
    // Packets of other streams are interleaved with these and do not count.
    if (mine && ++packets >= 2) {
      ok = true;
      break;
    }
  }
  // A stream of a second or less may hold a single packet, so one is enough.
  if (!ok && packets > 0 && duration <= 1.0) ok = true;  // a very short stream
  av_packet_free(&pkt);
  return ok;
}

}  // namespace

std::shared_ptr<FileAsset> FileAsset::open(const std::filesystem::path& file) {
  initMedia();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0 || ec) {
    return nullptr;
  }
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return nullptr;
  // Closes the input on every return below.
  std::shared_ptr<AVFormatContext> guard(fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(fmt, nullptr) < 0) return nullptr;

  std::shared_ptr<FileAsset> asset(new FileAsset());
  asset->file_ = file;
  double formatDuration = fmt->duration > 0 ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0.0;
  double longest = 0;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* st = fmt->streams[i];
    MediaKind kind;
    // Cover art is stored as a video stream marked as an attached picture, and is skipped like
    // subtitles and data.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      kind = MediaKind::Audio;
    } else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
               !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      kind = MediaKind::Video;
    } else {
      continue;
    }
    // A stream without its own duration takes the container's.
    double d = st->duration > 0 ? static_cast<double>(st->duration) * av_q2d(st->time_base) : formatDuration;
    if (d <= 0) continue;  // nothing to play
    if (!endIsReadable(fmt, static_cast<int>(i), d)) continue;  // cut short
    AssetTrack track;
    // IDs are the stream index plus one and may have gaps: video, subtitles, audio gives 1 and 3.
    track.trackID = static_cast<std::int32_t>(i) + 1;
    track.kind = kind;
    track.segments.push_back(TrackSegment{file, static_cast<int>(i), 0.0, d, 0.0, d});
    asset->tracks_.push_back(std::move(track));
    if (d > longest) longest = d;
  }
  // With no track kept, the asset is still returned, with an empty track list and the container's
  // duration.
  asset->duration_ = longest > 0 ? longest : formatDuration;
  return asset;
}

}  // namespace fyrnel::media
