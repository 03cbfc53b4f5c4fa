/*
 * Tests MainThreadQueue's hand-over of work from worker threads to the thread that calls
 * RunPending. RunAndWait blocks its caller until the work has run, CancelWaiting releases the
 * waiters of one tag without running their work, and a wake hook fires once per Post.
 */
#include "platform/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MainThreadQueue, RunAndWaitBlocksUntilTheMainThreadRanTheWork) {
  kv::MainThreadQueue queue;
  std::atomic<bool> returned{false};
  int value = 0;
  std::thread worker([&] {
    EXPECT_TRUE(queue.RunAndWait([&] { value = 42; }));
    returned = true;
  });
  ASSERT_TRUE(queue.WaitForWork(5000));
  // returned is still false, which shows RunAndWait has not returned while its work is only
  // queued.
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(queue.RunPending(), 1);
  worker.join();
  EXPECT_EQ(value, 42);
}

TEST(MainThreadQueue, CancelWaitingReleasesOnlyTheTaggedWaiters) {
  kv::MainThreadQueue queue;
  int a = 0, b = 0;
  // The tags are compared by address, so two objects with equal values still tell the waiters
  // apart.
  const int tag_a = 0, tag_b = 0;
  std::atomic<int> results{-1};
  std::thread ta([&] { results = queue.RunAndWait([&] { a = 1; }, &tag_a) ? 1 : 0; });
  std::thread tb([&] { queue.RunAndWait([&] { b = 1; }, &tag_b); });
  for (int i = 0; i < 5000 && queue.Pending() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(queue.Pending(), 2u);
  // Only a's waiter is released, returning false, and its work never runs; b's work stays queued.
  queue.CancelWaiting(&tag_a);
  ta.join();
  EXPECT_EQ(results.load(), 0);
  EXPECT_EQ(queue.RunPending(), 1);
  tb.join();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST(MainThreadQueue, WakeHookRunsOnEveryPost) {
  kv::MainThreadQueue queue;
  int wakes = 0;
  queue.SetWakeHook([&] { ++wakes; });
  queue.Post([] {});
  queue.Post([] {});
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(queue.RunPending(), 2);
}

}  // namespace
