/*
 * Checks where and when posted tasks run: main tasks wait until the test's own thread runs the
 * loop with runMainUntil or drainMain, while a serial queue runs its tasks one after another. A
 * custom poster takes main tasks away from the loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"

namespace fyrnel {
namespace {

TEST(DispatchTest, MainTasksRunInOrderOnTheLoopThread) {
  std::vector<int> order;
  std::atomic<int> workersDone{0};
  std::thread::id loopThread = std::this_thread::get_id();
  bool allOnLoop = true;
  for (int i = 0; i < 4; ++i) {
    dispatch::postGlobal([&, i] {
      dispatch::postMain([&, i] {
        // order and allOnLoop need no lock as long as main tasks run on the loop thread, which is
        // also the one that reads them.
        order.push_back(i);
        allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread && dispatch::isMainThread();
      });
      ++workersDone;
    });
  }
  ASSERT_TRUE(dispatch::runMainUntil([&] { return order.size() == 4; }, std::chrono::seconds(10)));
  EXPECT_TRUE(allOnLoop);
  // The global tasks may post in any order, so sorting checks that each main task ran once.
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
}

// A main task may own something whose release waits for a thread that
// posts to the main loop (a progress timer being stopped): the loop must not
// hold its lock while the task is released.
TEST(DispatchTest, ReleasingARunTaskMayWaitForAThreadThatPosts) {
  struct JoinsAPoster {
    ~JoinsAPoster() {
      std::thread poster([] { dispatch::postMain([] {}); });
      poster.join();
    }
  };
  std::atomic<bool> ran{false};
  // The task holds the only reference, so the destructor, with its join, runs when the loop lets
  // go of the task.
  dispatch::postMain([holder = std::make_shared<JoinsAPoster>(), &ran] { ran = true; });
  // A deadlock would hang the whole program: fail it loudly instead.
  std::atomic<bool> finished{false};
  // Waits about 10 seconds, beyond the 5 of runMainUntil, whose own timeout cannot fire while the
  // loop is stuck in a release.
  std::thread watchdog([&finished] {
    for (int i = 0; i < 100 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished) {
      std::fprintf(stderr, "the main loop deadlocked releasing a task\n");
      std::_Exit(1);
    }
  });
  EXPECT_TRUE(dispatch::runMainUntil([&] { return ran.load(); }, std::chrono::seconds(5)));
  // Runs the empty task the poster left, so that it does not reach a later test.
  dispatch::drainMain();
  finished = true;
  watchdog.join();
}

TEST(DispatchTest, RunMainUntilTimesOut) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dispatch::runMainUntil([] { return false; }, std::chrono::milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(DispatchTest, SerialQueueRunsOneTaskAtATimeInOrder) {
  dispatch::SerialQueue q;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 20; ++i) {
    q.post([&, i] {
      // A count that was not 0 on entry means another task was still inside; the sleep widens the
      // window for catching that.
      if (running.fetch_add(1) != 0) overlapped = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  q.waitIdle();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(DispatchTest, CustomPosterReceivesMainTasks) {
  std::vector<dispatch::Task> received;
  dispatch::setMainPoster([&](dispatch::Task t) { received.push_back(std::move(t)); });
  int ran = 0;
  dispatch::postMain([&] { ++ran; });
  // Reset before the first ASSERT, which may return early and would leave a poster that refers to
  // the dead `received`.
  dispatch::setMainPoster({});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(ran, 0);
  received[0]();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace fyrnel
