#pragma once
// The one random source for all game logic. Seeded from the clock at start-up,
// from --seed in kvsim, from the test in tests.
#include <cstdint>

namespace kv {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  // Uniform integer in 0 .. range-1; 0 when range <= 0.
  int32_t Next(int32_t range);
  // Uniform double in [0, 1).
  double NextDouble();
  uint64_t NextRaw();

 private:
  uint64_t s_[4];
};

}  // namespace kv
