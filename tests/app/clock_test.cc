// Frame pacing: move counts, the once-per-second flag and the wrapping tick count.
#include <gtest/gtest.h>

#include "app/game_clock.h"

namespace kv {
namespace {

struct Step {
  uint32_t now;
  int32_t moveCount;  // 0 = no frame
};

struct ClockCase {
  const char* name;
  int32_t interval;
  uint32_t lastTick;
  std::vector<Step> steps;
};

TEST(GameClock, MoveCountsAndPacing) {
  const ClockCase cases[] = {
      // Two idle calls within the same millisecond in a match: both run, MoveCount 1.
      {"match same millisecond", 0, 5000, {{5000, 1}, {5000, 1}, {5003, 3}}},
      // Menu, 40 ms between idle calls: 40 div 16.
      {"menu 40 ms", 16, 5000, {{5040, 2}, {5080, 2}, {5090, 0}}},
      // Credits, idle calls 50 ms apart: no frame at 50, one at 100 with 100 div 66.
      {"credits 50 ms", 66, 5000, {{5050, 0}, {5100, 1}, {5150, 0}, {5200, 1}}},
      // After 3,000 ms with the clock off, a match frame covers the whole pause.
      {"pause in a match", 0, 5000, {{8000, 3000}}},
      // The tick count wraps: 0xFFFFFFF0 to 0x10 is 32 ms.
      {"wrap", 16, 0xFFFFFFF0u, {{0x10, 2}}},
  };
  for (const ClockCase& c : cases) {
    GameClock clock;
    clock.ClockEnabled = true;
    clock.SetClockInterval(c.interval);
    clock.LastTick = c.lastTick;
    clock.FpsWindowStart = c.lastTick;
    for (const Step& s : c.steps) {
      bool second = false;
      EXPECT_EQ(clock.Tick(s.now, second), s.moveCount) << c.name << " at " << s.now;
    }
  }
}

TEST(GameClock, IntervalAndDivisorLimits) {
  GameClock clock;
  clock.SetClockInterval(0);
  EXPECT_EQ(clock.ClockInterval, 0);
  EXPECT_EQ(clock.ClockDivisor, 1);
  clock.SetClockInterval(-5);
  EXPECT_EQ(clock.ClockInterval, 0);
  EXPECT_EQ(clock.ClockDivisor, 1);
  clock.SetClockInterval(66);
  EXPECT_EQ(clock.ClockInterval, 66);
  EXPECT_EQ(clock.ClockDivisor, 66);
}

TEST(GameClock, FramesPerSecondWindow) {
  for (auto [closeAt, fps] : {std::pair<uint32_t, int32_t>{1000, 60}, {1010, 59}}) {
    GameClock clock;
    clock.ClockEnabled = true;
    clock.SetClockInterval(0);
    clock.LastTick = 0;
    bool second = false;
    for (uint32_t t = 1; t <= 59; ++t) ASSERT_GT(clock.Tick(t * 10, second), 0);
    EXPECT_FALSE(second);
    EXPECT_EQ(clock.FpsFrames, 59);
    EXPECT_GT(clock.Tick(closeAt, second), 0);  // the closing frame counts in its window
    EXPECT_TRUE(second);
    EXPECT_EQ(clock.Fps, fps);
    EXPECT_EQ(clock.FpsFrames, 0);
    EXPECT_EQ(clock.FpsWindowStart, closeAt);
  }
}

TEST(GameClock, FirstFrameMeasuresFromZeroAndClosesAWindow) {
  GameClock clock;
  clock.ClockEnabled = true;
  clock.SetClockInterval(16);
  bool second = false;
  EXPECT_EQ(clock.Tick(200000, second), 200000 / 16);
  EXPECT_TRUE(second);
  EXPECT_EQ(clock.Fps, 0);
}

TEST(GameClock, DisabledClockRunsNothingAndCountsNothing) {
  GameClock clock;
  clock.SetClockInterval(0);
  bool second = false;
  EXPECT_EQ(clock.Tick(5000, second), 0);
  EXPECT_EQ(clock.FpsFrames, 0);
  EXPECT_FALSE(second);
  EXPECT_EQ(clock.MsUntilDue(5000), -1);
}

TEST(GameClock, PrimingStartsFramesAtOnceWhenTheTickCountIsNegative) {
  const uint32_t now = 0x80000010u;  // negative as a signed number
  GameClock unprimed;
  unprimed.ClockEnabled = true;
  bool second = false;
  EXPECT_EQ(unprimed.Tick(now, second), 0);  // would hold back every frame

  GameClock clock;
  clock.ClockEnabled = true;
  clock.SetClockInterval(16);
  clock.Prime(now);
  EXPECT_EQ(clock.MsUntilDue(now), 0);
  EXPECT_EQ(clock.Tick(now, second), 1);
  EXPECT_EQ(clock.Tick(now + 16, second), 1);

  // Priming leaves a clock alone whose first frame is already due.
  GameClock normal;
  normal.Prime(5000);
  EXPECT_EQ(normal.LastTick, 0u);
  EXPECT_EQ(normal.FpsWindowStart, 0u);
}

TEST(GameClock, WaitUntilDue) {
  GameClock clock;
  clock.ClockEnabled = true;
  clock.SetClockInterval(66);
  clock.LastTick = 1000;
  EXPECT_EQ(clock.MsUntilDue(1010), 56);
  EXPECT_EQ(clock.MsUntilDue(1066), 0);
  EXPECT_EQ(clock.MsUntilDue(2000), 0);
}

}  // namespace
}  // namespace kv
