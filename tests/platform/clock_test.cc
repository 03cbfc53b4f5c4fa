/*
 * Checks that SystemClock counts milliseconds without SDL being set up: after a 30 ms sleep it
 * must show at least 29 and less than a minute.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kv {
namespace {

TEST(Clock, SystemClockRunsWithoutSdlInit) {
  SystemClock clock;
  const uint32_t start = clock.Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint32_t elapsed = clock.Now() - start;
  EXPECT_GE(elapsed, 29u);
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
}  // namespace kv
