#pragma once
// The morph's timeline: which pair of faces a moment of the movie shows, and
// how far the first has turned into the second. Each face is held for its
// keep time, then morphs into the next over its transform time; in a loop
// the last face morphs back into the first, otherwise the movie ends on the
// last face's keep.
//
// A plain value without GL: copy it freely. The face list is held weakly and
// read at every call, so a face's keep or transform time changed in place
// counts at once; the caller keeps the list alive and calls from the thread
// that changes the faces (the renderers take the GL lock around it).
#include <memory>
#include <optional>
#include <vector>

#include "face/FaceItem.h"
#include "render/Ease.h"
#include "settings/Settings.h"

namespace fyrnel {

using FaceList = std::vector<FaceRef>;

// What one moment shows: the pair (places in the list) and the ratio of the
// second face (0 shows only the first). While a face is held, `held` is set
// and the pair is that face and the one after it (itself for the last) at
// ratio 0.
struct TimelinePlace {
  int from = 0;
  int to = 0;
  float ratio = 0;
  bool held = false;
  bool operator==(const TimelinePlace&) const = default;
};

class MorphTimeline {
 public:
  MorphTimeline() = default;
  explicit MorphTimeline(std::weak_ptr<const FaceList> faces, RepeatMode repeat = RepeatMode::Loop,
                         Ease ease = Ease::Linear)
      : faces_(std::move(faces)), repeat_(repeat), ease_(ease) {}

  void setFaces(std::weak_ptr<const FaceList> faces) { faces_ = std::move(faces); }
  void setRepeatMode(RepeatMode repeat) { repeat_ = repeat; }
  void setEase(Ease ease) { ease_ = ease; }
  RepeatMode repeatMode() const { return repeat_; }
  Ease ease() const { return ease_; }
  // The list, or none when it is gone.
  std::shared_ptr<const FaceList> faces() const { return faces_.lock(); }

  // Length in seconds: every keep and transform, but the last face's
  // transform only in a loop; 0 without faces.
  float duration() const;
  // The moment at `seconds`; none past the end or without faces.
  std::optional<TimelinePlace> placeAt(float seconds) const;
  // Frame `frame` of a movie at `fps` frames per second: the moment at
  // frame / fps seconds.
  std::optional<TimelinePlace> placeAtFrame(int frame, int fps) const;
  // The held moment of the face at `index`.
  std::optional<TimelinePlace> heldPlace(int index) const;
  // Where the face's keep begins, in seconds, and its place in the list;
  // none when it is not in the list.
  struct Start {
    int index = 0;
    float seconds = 0;
  };
  std::optional<Start> startOf(const FaceRef& face) const;
  // The place of the face the morph turns to after the face at `index`: the
  // next one, the first after the last in a loop; -1 at the end of a movie
  // that ends on the last face.
  int nextAfter(int index) const;

 private:
  std::weak_ptr<const FaceList> faces_;
  RepeatMode repeat_ = RepeatMode::Loop;
  Ease ease_ = Ease::Linear;
};

}  // namespace fyrnel
