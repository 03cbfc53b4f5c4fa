/*
 * Implements GameClock's pacing. Tick turns the elapsed milliseconds into a move count and closes
 * one-second FPS windows. Prime readies the first tick. MsUntilDue tells the idle loop how long to
 * wait.
 */
#include "app/game_clock.h"

#include <algorithm>

namespace kv {

void GameClock::SetClockInterval(int32_t n) {
  ClockInterval = std::max(n, 0);
  ClockDivisor = std::max(n, 1);
}

int32_t GameClock::Tick(uint32_t now, bool& secondElapsed) {
  if (!ClockEnabled) return 0;
  const int32_t elapsed = TickDiff(now, LastTick);
  if (elapsed < ClockInterval) return 0;
  LastTick = now;
  // With interval 16, 40 elapsed ms give move count 2. With interval 0 and 0 ms elapsed, the count
  // is raised to 1.
  int32_t moveCount = elapsed / ClockDivisor;
  if (moveCount < 1) moveCount = 1;
  ++FpsFrames;
  // The window length is kept at least 1 ms.
  const int32_t window = std::max(TickDiff(now, FpsWindowStart), 1);
  if (window >= 1000) {
    Fps = static_cast<int32_t>(static_cast<double>(FpsFrames) * 1000.0 / window);
    FpsFrames = 0;
    FpsWindowStart = now;
    secondElapsed = true;
  }
  return moveCount;
}

void GameClock::Prime(uint32_t now) {
  if (TickDiff(now, LastTick) < ClockInterval) LastTick = now - static_cast<uint32_t>(ClockInterval);
  if (TickDiff(now, FpsWindowStart) < 0) FpsWindowStart = now - 1000u;
}

int32_t GameClock::MsUntilDue(uint32_t now) const {
  if (!ClockEnabled) return -1;
  return std::max(ClockInterval - TickDiff(now, LastTick), 0);
}

}  // namespace kv
