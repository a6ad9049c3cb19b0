#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "face/FaceBatch.h"
#include "face/FaceItem.h"
#include "platform/Image.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

std::vector<fs::path> londonPhotos(std::size_t n) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(test::dataDir() / "faces" / "london")) {
    if (e.path().extension() == ".jpg") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  out.resize(std::min(n, out.size()));
  return out;
}

// The faces of the photos made with `workers`, in the order they were taken,
// with the indices take saw.
struct Batch {
  std::vector<FaceRef> faces;
  std::vector<std::size_t> order;
};

Batch detectAll(const std::vector<Image>& photos, int workers) {
  Batch out;
  MorphSettings settings;
  makeFacesInOrder(
      photos.size(),
      [&](std::size_t i) { return PhotoFace{FaceItem::prepareFromImage(photos[i], nullptr, settings), {}}; },
      [&](std::size_t i, PhotoFace made) {
        out.order.push_back(i);
        out.faces.push_back(made.face);
      },
      {.workers = workers});
  return out;
}

TEST(FaceBatchTest, WorkersGiveTheSingleThreadedFacesInPhotoOrder) {
  std::vector<Image> photos;
  for (const fs::path& p : londonPhotos(6)) photos.push_back(Image::fromFile(p));
  ASSERT_EQ(photos.size(), 6u) << "the London photos are missing: " << test::dataDir();
  const Batch alone = detectAll(photos, 1);
  const Batch pooled = detectAll(photos, 4);
  ASSERT_EQ(pooled.order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  for (std::size_t i = 0; i < photos.size(); ++i) {
    ASSERT_NE(alone.faces[i], nullptr) << i;
    ASSERT_NE(pooled.faces[i], nullptr) << i;
    EXPECT_EQ(std::memcmp(&alone.faces[i]->sourcePoints, &pooled.faces[i]->sourcePoints, sizeof(mm)), 0)
        << "photo " << i << " got other points on the pool";
  }
}

// Work that finishes in the reverse of its order, with the most results
// waiting at once: take still sees 0, 1, 2, ..., and no more photos are
// worked on ahead of take than the window allows.
TEST(FaceBatchTest, ResultsFinishedOutOfOrderAreTakenInOrderWithABoundedWindow) {
  constexpr std::size_t kCount = 40;
  constexpr int kWorkers = 4;
  std::atomic<std::size_t> started{0}, taken{0}, mostAhead{0};
  std::vector<std::size_t> order;
  const std::size_t n = makeFacesInOrder(
      kCount,
      [&](std::size_t i) {
        const std::size_t ahead = ++started - taken;
        for (std::size_t m = mostAhead; ahead > m && !mostAhead.compare_exchange_weak(m, ahead);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(i % kWorkers == 0 ? 12 : 1));
        if (i % 7 == 3) return PhotoFace{nullptr, "no face " + std::to_string(i)};
        if (i == 5) throw std::runtime_error("cannot be read");
        return PhotoFace{std::make_shared<FaceItem>(), {}};
      },
      [&](std::size_t i, PhotoFace made) {
        order.push_back(i);
        ++taken;
        if (i % 7 == 3) EXPECT_EQ(made.problem, "no face " + std::to_string(i));
        else if (i == 5) EXPECT_EQ(made.problem, "cannot be read");
        else EXPECT_NE(made.face, nullptr) << i;
      },
      {.workers = kWorkers});
  EXPECT_EQ(n, kCount);
  ASSERT_EQ(order.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(order[i], i);
  // Those waiting to be taken plus one being worked on per worker.
  EXPECT_LE(mostAhead.load(), static_cast<std::size_t>(kWorkers * kResultsAhead + kWorkers));
}

TEST(FaceBatchTest, AStopEndsTheBatchAndNothingIsTakenAfterIt) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    std::stop_source stop;
    std::atomic<std::size_t> made{0};
    std::vector<std::size_t> order;
    const std::size_t n = makeFacesInOrder(
        100,
        [&](std::size_t) {
          ++made;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return PhotoFace{std::make_shared<FaceItem>(), {}};
        },
        [&](std::size_t i, PhotoFace) {
          order.push_back(i);
          if (i == 4) stop.request_stop();
        },
        {.workers = workers, .stop = stop.get_token()});
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // No photo is started once the stop came: at most the window beyond it.
    EXPECT_LE(made.load(), 5u + static_cast<std::size_t>(workers * kResultsAhead + workers));

    // A token stopped before the start: nothing is worked on at all.
    std::size_t late = 0;
    EXPECT_EQ(makeFacesInOrder(10, [&](std::size_t) { ++late; return PhotoFace{}; },
                               [](std::size_t, PhotoFace) {}, {.workers = workers, .stop = stop.get_token()}),
              0u);
    EXPECT_EQ(late, 0u);
  }
}

}  // namespace
}  // namespace fyrnel
