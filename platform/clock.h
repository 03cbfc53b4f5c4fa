#pragma once
// The one millisecond clock of the game. Game code reads time only through it,
// so a headless run with a FakeClock is repeatable.
#include <cstdint>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some start, as a 32-bit count that wraps.
  virtual uint32_t Now() = 0;
};

// Wall clock (SDL_GetTicks).
class SystemClock final : public Clock {
 public:
  uint32_t Now() override;
};

// Clock moved by hand, for tests and headless runs.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(uint32_t start = 0) : now_(start) {}
  uint32_t Now() override { return now_; }
  void Set(uint32_t t) { now_ = t; }
  void Advance(uint32_t ms) { now_ += ms; }

 private:
  uint32_t now_;
};

}  // namespace kv
