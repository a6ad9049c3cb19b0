// Pictures prepared ahead of need: on a worker of their own, waited for
// rather than prepared twice, held within a bound; and the morph player
// asking for the face after the current pair while the pair plays.
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dispatch.h"
#include "render/FrameRenderer.h"
#include "render/PreparedPictures.h"
#include "render/RenderCore.h"
#include "render/ViewTestSupport.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

Image picture(int grey) { return Image::fromPixels(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(grey))); }

// A preparation that counts its calls per picture (the value is the picture's grey).
struct CountingPrepare {
  std::mutex mutex;
  std::map<std::uint64_t, int> calls;
  int callsOf(const Image& p) {
    std::lock_guard lock(mutex);
    return calls[p.id()];
  }
  PreparedPictures<int>::Prepare function() {
    return [this](const Image& p) {
      {
        std::lock_guard lock(mutex);
        ++calls[p.id()];
      }
      return std::make_shared<const int>(p.pixels().at<cv::Vec3b>(0, 0)[0]);
    };
  }
};

TEST(PreparedPictures, APictureAskedForAheadIsPreparedOnTheWorkerOnce) {
  // The preparation waits for a go the test gives only after prefetch has
  // returned: prefetch does not wait for it, and get waits for it instead of
  // preparing the picture a second time.
  const Image p = picture(40);
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> goCameFirst{false};
  std::thread::id preparedOn;
  PreparedPictures<int> store(3, [&](const Image& q) {
    ++calls;
    preparedOn = std::this_thread::get_id();
    goCameFirst = started.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    return std::make_shared<const int>(q.pixels().at<cv::Vec3b>(0, 0)[0]);
  });
  store.prefetch(p);
  store.prefetch(p);  // already under way
  go.set_value();
  auto value = store.get(p);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 40);
  EXPECT_TRUE(goCameFirst) << "prefetch waited for the preparation";
  EXPECT_EQ(calls.load(), 1);
  EXPECT_NE(preparedOn, std::this_thread::get_id());
  EXPECT_EQ(store.get(p), value);  // held
  EXPECT_EQ(calls.load(), 1);
}

TEST(PreparedPictures, HoldsAtMostItsCapacityTheLeastRecentlyAskedForGoingFirst) {
  CountingPrepare counting;
  PreparedPictures<int> store(3, counting.function());
  const Image a = picture(1), b = picture(2), c = picture(3), d = picture(4);
  for (const Image& p : {a, b, c}) store.get(p);
  store.prefetch(a);  // a counts as asked for now: b is the oldest
  store.get(d);
  EXPECT_EQ(store.size(), 3u);
  // a, c and d are held; b went and is prepared again when asked for.
  for (const Image& p : {a, c, d}) store.get(p);
  for (const Image& p : {a, c, d}) EXPECT_EQ(counting.callsOf(p), 1);
  EXPECT_EQ(*store.get(b), 2);
  EXPECT_EQ(counting.callsOf(b), 2);
  EXPECT_EQ(store.size(), 3u);
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(*store.get(a), 1);
  EXPECT_EQ(counting.callsOf(a), 2);
}

TEST(PreparedPictures, APreparationThatFailedAheadIsMadeAgainWhereItIsNeeded) {
  // The worker's attempt throws; get prepares the picture on its own thread
  // (and would see the failure there).
  const Image p = picture(7);
  std::atomic<int> calls{0};
  PreparedPictures<int> store(2, [&](const Image&) -> std::shared_ptr<const int> {
    if (++calls == 1) throw std::runtime_error("no memory");
    return std::make_shared<const int>(7);
  });
  store.prefetch(p);
  // Until the worker's attempt has ended, get may wait for it.
  auto value = store.get(p);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  EXPECT_EQ(calls.load(), 2);
}

class PlayerPrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::requireGL();
    if (IsSkipped()) return;
    dispatch::setMainThread();
  }
};

TEST_F(PlayerPrefetchTest, TheFaceAfterThePairIsPreparedWhileThePairPlays) {
  // Four faces, each held 0.5 s (15 frames) then turning into the next over
  // 0.5 s, ending on the last. Face k (k >= 1) is first drawn in the
  // transition into it, which begins at frame 30k - 15. The preparation of a
  // face k >= 1 is held up until the test lets it go, which it does on the
  // last frame before that transition, once the preparation has begun: it
  // must have been asked for by then (else the wait runs out), on another
  // thread than the one drawing, and only once; never more than three
  // sources are held.
  MorphSettings settings;
  settings.repeatMode = RepeatMode::EndOnLast;
  constexpr int kFaces = 4;
  auto list = std::make_shared<FaceList>();
  for (int k = 0; k < kFaces; ++k) {
    list->push_back(test::makeFace(cv::Mat(24, 24, CV_8UC3, cv::Scalar::all(40 + 50 * k)), 0.5f, 0.5f));
  }
  FrameRenderer view(list, settings, FrameSize{64, 64});
  struct Face {
    std::promise<void> release;
    std::shared_future<void> released;
    std::promise<void> begun, done;
    int calls = 0;
    std::thread::id thread;
  };
  Face faces[kFaces];
  for (Face& f : faces) f.released = f.release.get_future().share();
  faces[0].release.set_value();
  std::mutex mutex;
  std::vector<std::weak_ptr<const MorphSource>> made;
  view.setSourcePreparer([&](const Image& p) {
    int k = 0;
    while (k < kFaces && (*list)[k]->cropImage.id() != p.id()) ++k;
    Face* face = k < kFaces ? &faces[k] : nullptr;
    if (face != nullptr) {
      std::lock_guard lock(mutex);
      if (++face->calls == 1) face->begun.set_value();
      face->thread = std::this_thread::get_id();
    }
    if (face != nullptr) face->released.wait_for(std::chrono::seconds(10));
    auto source = MorphSource::fromPixels(p.pixels(), MorphSourceForm::Yuv);
    std::lock_guard lock(mutex);
    made.push_back(source);
    if (face != nullptr && face->calls == 1) face->done.set_value();
    return source;
  });
  YuvFrame out;
  int frame = 0;
  std::size_t mostHeld = 0;
  for (;; ++frame) {
    for (int k = 1; k < kFaces; ++k) {
      if (frame != 30 * k - 16) continue;
      SCOPED_TRACE("face " + std::to_string(k) + ", frame " + std::to_string(frame));
      ASSERT_EQ(faces[k].begun.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
          << "not asked for before the transition into it";
      faces[k].release.set_value();
      ASSERT_EQ(faces[k].done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    const int r = view.drawMovieFrame(out, frame, frame > 0);
    if (r == 0) break;
    std::lock_guard lock(mutex);
    std::size_t held = 0;
    for (const auto& w : made) held += w.expired() ? 0 : 1;
    mostHeld = std::max(mostHeld, held);
  }
  EXPECT_EQ(frame, kFaces * 15 + (kFaces - 1) * 15);
  EXPECT_LE(mostHeld, 3u);
  std::lock_guard lock(mutex);
  for (int k = 0; k < kFaces; ++k) {
    SCOPED_TRACE("face " + std::to_string(k));
    EXPECT_EQ(faces[k].calls, 1);
    if (k > 0) {
      EXPECT_NE(faces[k].thread, std::this_thread::get_id());
    }
  }
  // Once the movie is over its sources go.
  for (const auto& w : made) EXPECT_TRUE(w.expired());
}

}  // namespace
}  // namespace fyrnel
