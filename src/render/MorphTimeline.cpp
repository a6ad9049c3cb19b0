/*
 * Maps a time or frame to the pair of faces on show by walking the list and adding up keep and
 * transform times. duration, placeAt and startOf sum the same spans, so they have to change
 * together. Each call locks the weak list while it runs, and a list that is gone reads like an
 * empty one.
 */
#include "render/MorphTimeline.h"

#include <algorithm>

namespace fyrnel {

float MorphTimeline::duration() const {
  auto list = faces();
  if (!list || list->empty()) return 0;
  float sum = 0;
  const std::size_t n = list->size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const FaceItem& f = *(*list)[i];
    sum += f.keepTime + f.transformTime;
  }
  const FaceItem& last = *list->back();
  sum += last.keepTime;
  if (repeat_ == RepeatMode::Loop) sum += last.transformTime;
  return sum;
}

std::optional<TimelinePlace> MorphTimeline::heldPlace(int index) const {
  auto list = faces();
  if (!list || list->empty() || index < 0) return std::nullopt;
  const int n = static_cast<int>(list->size());
  // Too large an index clamps to the last face: index 5 of 3 faces gives the pair 2, 2.
  return TimelinePlace{std::min(index, n - 1), std::min(index + 1, n - 1), 0.0f, true};
}

std::optional<TimelinePlace> MorphTimeline::placeAt(float t) const {
  auto list = faces();
  if (!list || list->empty()) return std::nullopt;
  const bool ends = repeat_ == RepeatMode::EndOnLast;
  const int n = static_cast<int>(list->size());
  float base = 0;
  for (int i = 0; i < n; ++i) {
    const FaceItem& f = *(*list)[i];
    if (t < base + f.keepTime) return heldPlace(i);
    if (i == n - 1 && ends) return std::nullopt;
    // The keep is over here, so a transform time of 0 fails this test and is never divided by. Two
    // looping faces with keep 2 and transform 1 at t = 5.25: base 3, pair 1 to 0, linear ratio
    // 0.25.
    if (t < base + f.keepTime + f.transformTime) {
      const float ratio = easedRatio(ease_, (t - (base + f.keepTime)) / f.transformTime);
      return TimelinePlace{i, i + 1 < n ? i + 1 : 0, ratio, false};
    }
    base += f.keepTime + f.transformTime;
  }
  return std::nullopt;
}

std::optional<TimelinePlace> MorphTimeline::placeAtFrame(int frame, int fps) const {
  if (fps <= 0) return std::nullopt;
  return placeAt(static_cast<float>(static_cast<double>(frame) / static_cast<double>(fps)));
}

std::optional<MorphTimeline::Start> MorphTimeline::startOf(const FaceRef& face) const {
  auto list = faces();
  if (!list || !face) return std::nullopt;
  float sum = 0;
  const int n = static_cast<int>(list->size());
  for (int i = 0; i < n; ++i) {
    const FaceRef& f = (*list)[i];
    // A face listed twice yields its first place.
    if (f == face) return Start{i, sum};
    sum += f->keepTime;
    if (i + 1 < n) sum += f->transformTime;
  }
  return std::nullopt;
}

int MorphTimeline::nextAfter(int index) const {
  auto list = faces();
  if (!list || index < 0) return -1;
  const int n = static_cast<int>(list->size());
  if (index + 1 < n) return index + 1;
  // A single looping face is followed by itself.
  return repeat_ == RepeatMode::Loop && n > 0 ? 0 : -1;
}

}  // namespace fyrnel
