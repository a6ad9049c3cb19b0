// The timeline without GL: which pair and ratio a moment shows, in both
// repeat modes, both paces and at the movie's own frame rate.
#include <gtest/gtest.h>

#include <optional>

#include "render/MorphTimeline.h"

namespace fyrnel {
namespace {

FaceRef timedFace(float keep, float transform) {
  auto f = std::make_shared<FaceItem>();
  f->keepTime = keep;
  f->transformTime = transform;
  return f;
}

// Keep 1 s then morph 3 s, keep 2 s then morph 4 s (back into the first in a loop).
std::shared_ptr<FaceList> exampleFaces() {
  return std::make_shared<FaceList>(FaceList{timedFace(1, 3), timedFace(2, 4)});
}

TEST(MorphTimelineTest, FramesMapToPairAndRatio) {
  auto list = exampleFaces();
  constexpr RepeatMode kLoop = RepeatMode::Loop, kEnd = RepeatMode::EndOnLast;
  constexpr Ease kLinear = Ease::Linear, kSmooth = Ease::Smooth;
  const std::optional<TimelinePlace> kPast;
  struct Case {
    RepeatMode repeat;
    Ease ease;
    int fps;
    int frame;
    std::optional<TimelinePlace> place;
  };
  const Case cases[] = {
      {kLoop, kLinear, 30, 0, TimelinePlace{0, 1, 0, true}},
      {kLoop, kLinear, 30, 29, TimelinePlace{0, 1, 0, true}},
      {kLoop, kLinear, 30, 30, TimelinePlace{0, 1, 0, false}},     // the morph's first frame
      {kLoop, kLinear, 30, 75, TimelinePlace{0, 1, 0.5f, false}},  // halfway
      {kLoop, kLinear, 30, 120, TimelinePlace{1, 1, 0, true}},     // the last face held
      {kLoop, kLinear, 30, 180, TimelinePlace{1, 0, 0, false}},    // back into the first
      {kLoop, kLinear, 30, 240, TimelinePlace{1, 0, 0.5f, false}},
      {kLoop, kLinear, 30, 299, TimelinePlace{1, 0, 119.0f / 120.0f, false}},
      {kLoop, kLinear, 30, 300, kPast},
      {kEnd, kLinear, 30, 75, TimelinePlace{0, 1, 0.5f, false}},
      {kEnd, kLinear, 30, 179, TimelinePlace{1, 1, 0, true}},
      {kEnd, kLinear, 30, 180, kPast},  // no morph after the last face
      // The smooth pace: 3t^2 - 2t^3 of the morph's fraction.
      {kLoop, kSmooth, 30, 60, TimelinePlace{0, 1, 7.0f / 27.0f, false}},
      {kLoop, kSmooth, 30, 75, TimelinePlace{0, 1, 0.5f, false}},
      {kLoop, kSmooth, 30, 210, TimelinePlace{1, 0, 5.0f / 32.0f, false}},
      // At 60 frames per second frame k is the moment k / 60 s.
      {kLoop, kLinear, 60, 59, TimelinePlace{0, 1, 0, true}},
      {kLoop, kLinear, 60, 60, TimelinePlace{0, 1, 0, false}},
      {kLoop, kLinear, 60, 61, TimelinePlace{0, 1, 1.0f / 180.0f, false}},
      {kLoop, kLinear, 60, 150, TimelinePlace{0, 1, 0.5f, false}},
      {kLoop, kLinear, 60, 151, TimelinePlace{0, 1, 91.0f / 180.0f, false}},
      {kLoop, kLinear, 60, 599, TimelinePlace{1, 0, 239.0f / 240.0f, false}},
      {kLoop, kLinear, 60, 600, kPast},
      {kEnd, kSmooth, 60, 359, TimelinePlace{1, 1, 0, true}},
      {kEnd, kSmooth, 60, 360, kPast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.repeat == kLoop ? "loop" : "end on last") << " "
                                      << (c.ease == kLinear ? "linear" : "smooth") << " " << c.fps << " fps frame "
                                      << c.frame);
    const MorphTimeline timeline(list, c.repeat, c.ease);
    const std::optional<TimelinePlace> got = timeline.placeAtFrame(c.frame, c.fps);
    ASSERT_EQ(got.has_value(), c.place.has_value());
    if (!got) continue;
    EXPECT_EQ(got->from, c.place->from);
    EXPECT_EQ(got->to, c.place->to);
    EXPECT_EQ(got->held, c.place->held);
    EXPECT_NEAR(got->ratio, c.place->ratio, 1e-5);
  }
}

// Every frame of a morph at 60 fps is a moment of its own: the ratio grows
// from frame to frame instead of repeating 30-fps moments.
TEST(MorphTimelineTest, EveryFrameOfAFasterMovieMovesOn) {
  auto list = exampleFaces();
  const MorphTimeline timeline(list);
  for (int fps : {30, 60}) {
    float before = -1;
    for (int frame = fps; frame < 4 * fps; ++frame) {  // face 0's morph
      const auto place = timeline.placeAtFrame(frame, fps);
      ASSERT_TRUE(place.has_value());
      EXPECT_GT(place->ratio, before) << fps << " fps frame " << frame;
      before = place->ratio;
    }
  }
}

TEST(MorphTimelineTest, LengthStartsAndNextFace) {
  auto list = exampleFaces();
  const MorphTimeline loop(list, RepeatMode::Loop), ends(list, RepeatMode::EndOnLast);
  EXPECT_FLOAT_EQ(loop.duration(), 10.0f);
  EXPECT_FLOAT_EQ(ends.duration(), 6.0f);
  // A keep or transform time changed in place counts at once.
  (*list)[1]->transformTime = 14;
  EXPECT_FLOAT_EQ(loop.duration(), 20.0f);

  const auto start = loop.startOf((*list)[1]);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->index, 1);
  EXPECT_FLOAT_EQ(start->seconds, 4.0f);
  EXPECT_FALSE(loop.startOf(timedFace(1, 3)).has_value()) << "a face not in the list";

  EXPECT_EQ(loop.nextAfter(0), 1);
  EXPECT_EQ(loop.nextAfter(1), 0);
  EXPECT_EQ(ends.nextAfter(1), -1);
  EXPECT_EQ(loop.heldPlace(5), (TimelinePlace{1, 1, 0, true})) << "past the list: the last face";
}

TEST(MorphTimelineTest, EmptyOrVanishedListHasNoMoments) {
  MorphTimeline timeline;
  EXPECT_FALSE(timeline.placeAt(0).has_value());
  EXPECT_FLOAT_EQ(timeline.duration(), 0.0f);
  {
    auto list = exampleFaces();
    timeline.setFaces(list);
    EXPECT_TRUE(timeline.placeAt(0).has_value());
  }
  EXPECT_FALSE(timeline.placeAt(0).has_value());
  EXPECT_FALSE(timeline.heldPlace(0).has_value());
  EXPECT_FLOAT_EQ(timeline.duration(), 0.0f);
  EXPECT_EQ(timeline.nextAfter(0), -1);
}

}  // namespace
}  // namespace fyrnel
