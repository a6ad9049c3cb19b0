/*
 * Edits tracks by cutting their segment lists at given times and then moving or stretching whole
 * segments. Inserting and scaling both cut at the edges of the range first, so afterwards each
 * segment lies fully inside or outside it. No media is read or changed: only the mapping from
 * source time to track time is. Segments must stay sorted, because a track's duration is taken
 * from its last one.
 */
#include "platform/media/Composition.h"

#include <algorithm>
#include <cmath>

namespace fyrnel::media {
namespace {

// Times closer than this count as equal, so rounding errors do not leave sliver segments at a cut.
constexpr double kEpsilon = 1e-9;

// Splits the segment that spans track time t so that t falls on a boundary.
void splitAt(std::vector<TrackSegment>& segs, double t) {
  for (std::size_t i = 0; i < segs.size(); ++i) {
    TrackSegment& s = segs[i];
    if (t > s.dstStart + kEpsilon && t < s.dstEnd() - kEpsilon) {
      double speed = s.speed();
      TrackSegment tail = s;
      double head = t - s.dstStart;
      tail.dstStart = t;
      tail.dstDuration = s.dstDuration - head;
      // The cut moves through the source at the segment's speed: at speed 2, cutting 3 s into a
      // segment puts the tail 6 s further on in the source. Both halves keep the speed.
      tail.srcStart = s.srcStart + head * speed;
      tail.srcDuration = s.srcDuration - head * speed;
      s.dstDuration = head;
      s.srcDuration = head * speed;
      // The insert may move the elements and leave s dangling, so nothing touches s after it.
      segs.insert(segs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return;
    }
  }
}

void sortSegments(std::vector<TrackSegment>& segs) {
  std::stable_sort(segs.begin(), segs.end(),
                   [](const TrackSegment& a, const TrackSegment& b) { return a.dstStart < b.dstStart; });
}

}  // namespace

double Composition::duration() const {
  double d = 0;
  for (const auto& t : tracks_) d = std::max(d, t.duration());
  return d;
}

std::int32_t Composition::addMutableTrack(MediaKind kind) {
  AssetTrack t;
  // IDs start at 1, which leaves 0 free to mean no track.
  t.trackID = static_cast<std::int32_t>(tracks_.size()) + 1;
  t.kind = kind;
  tracks_.push_back(std::move(t));
  return tracks_.back().trackID;
}

// The pointer holds only until a track is added, since that may move the tracks in memory.
AssetTrack* Composition::mutableTrack(std::int32_t trackID) {
  for (auto& t : tracks_) {
    if (t.trackID == trackID) return &t;
  }
  return nullptr;
}

bool Composition::insertTimeRange(std::int32_t trackID, const TimeRange& range, const AssetTrack& source,
                                  const MediaTime& at) {
  AssetTrack* dst = mutableTrack(trackID);
  double a = range.startSeconds();
  double len = range.durationSeconds();
  double p = at.seconds();
  // Writing !(len > 0) also turns away NaN. All checks come before the first change, so a refused
  // call leaves the track as it was.
  if (dst == nullptr || dst->kind != source.kind || !(len > 0) || a < 0 || p < 0 ||
      !std::isfinite(a + len + p)) {
    return false;
  }
  // Pieces of the source that fall into [a, a + len), moved to start at p.
  std::vector<TrackSegment> pieces = source.segments;
  // The cuts are made in a copy, so the source stays untouched and may even be the track being
  // edited.
  splitAt(pieces, a);
  splitAt(pieces, a + len);
  std::vector<TrackSegment> inserted;
  for (const auto& s : pieces) {
    if (s.dstStart >= a - kEpsilon && s.dstEnd() <= a + len + kEpsilon && s.dstDuration > kEpsilon) {
      TrackSegment moved = s;
      // Taking 2 to 5 s of a source and inserting at 7 s moves the piece at 2 to 7. Gaps inside
      // the range keep their length.
      moved.dstStart = s.dstStart - a + p;
      inserted.push_back(moved);
    }
  }
  // Make room: everything at or after p moves later by len.
  splitAt(dst->segments, p);
  for (auto& s : dst->segments) {
    if (s.dstStart >= p - kEpsilon) s.dstStart += len;
  }
  dst->segments.insert(dst->segments.end(), inserted.begin(), inserted.end());
  // The new pieces were appended at the end and must be sorted into the room made for them.
  sortSegments(dst->segments);
  return true;
}

bool Composition::scaleTimeRange(std::int32_t trackID, const TimeRange& range, const MediaTime& newDuration) {
  AssetTrack* dst = mutableTrack(trackID);
  double a = range.startSeconds();
  double len = range.durationSeconds();
  double nd = newDuration.seconds();
  if (dst == nullptr || !(len > 0) || !(nd > 0) || a < 0) return false;
  double factor = nd / len;
  splitAt(dst->segments, a);
  splitAt(dst->segments, a + len);
  for (auto& s : dst->segments) {
    if (s.dstStart >= a + len - kEpsilon) {
      // Later segments close up or make way by the change in length: scaling 4 to 8 s down to 2 s
      // moves them 2 s earlier.
      s.dstStart += nd - len;
    } else if (s.dstStart >= a - kEpsilon) {
      s.dstStart = a + (s.dstStart - a) * factor;
      // Only the track duration changes, not the source duration, so the speed changes. With the
      // factor 0.5 of that example, a segment at 6 to 8 s lands at 5 to 6 s and plays twice as
      // fast.
      s.dstDuration *= factor;
    }
  }
  return true;
}

std::shared_ptr<Composition> Composition::plainCopy(const Asset& asset, bool audio, bool video) {
  auto comp = std::make_shared<Composition>();
  for (MediaKind kind : {MediaKind::Audio, MediaKind::Video}) {
    if ((kind == MediaKind::Audio && !audio) || (kind == MediaKind::Video && !video)) continue;
    // Only the first track of each kind is copied, and a kind the asset lacks gets no track.
    if (const AssetTrack* src = asset.firstTrack(kind)) {
      std::int32_t id = comp->addMutableTrack(kind);
      comp->insertTimeRange(id, TimeRange::fromSeconds(0, src->duration(), 1000000000), *src,
                            MediaTime{0, 1000000000});
    }
  }
  return comp;
}

}  // namespace fyrnel::media
