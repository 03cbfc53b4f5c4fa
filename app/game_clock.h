#pragma once
// Frame pacing: turns the time since the last frame into a move count, keeps
// a frames-per-second measurement and raises a flag once per second. Times are
// the 32-bit millisecond count of the game clock; differences wrap and are
// compared as signed numbers.
#include <cstdint>

namespace kv {

struct GameClock {
  bool ClockEnabled = false;
  int32_t ClockInterval = 16;  // minimum ms between two frames
  int32_t ClockDivisor = 16;   // ms per move-count unit
  uint32_t LastTick = 0;
  int32_t FpsFrames = 0;
  uint32_t FpsWindowStart = 0;
  int32_t Fps = 0;

  // Interval max(n, 0), divisor max(n, 1); applies from the next tick.
  void SetClockInterval(int32_t n);

  // One idle call at time `now`. Returns the move count of the frame that is
  // due, or 0 when none is (clock disabled, or the interval has not passed).
  // Sets `secondElapsed` when the frame closes a measuring window.
  int32_t Tick(uint32_t now, bool& secondElapsed);

  // Makes sure a frame is due at `now` even when the tick count, read as a
  // signed number, lies before the starting LastTick of 0 (the count wrapped).
  void Prime(uint32_t now);

  // Milliseconds until the next frame is due at `now` (0 = due now; -1 = never
  // while the clock is disabled).
  int32_t MsUntilDue(uint32_t now) const;
};

// Signed difference a - b of two 32-bit tick counts.
inline int32_t TickDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

}  // namespace kv
