/*
 * Implements a seedable 64-bit generator. Seed expands one number into four state words through
 * SplitMix, and NextRaw steps that state. Next and NextDouble shape NextRaw's output into integer
 * and real ranges, so equal seeds give equal sequences.
 */
#include "platform/random.h"

namespace kv {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256**: fast, well distributed and the same on every machine.
uint64_t Random::NextRaw() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int32_t Random::Next(int32_t range) {
  if (range <= 0) return 0;
  // Lemire's multiply-shift with rejection: unbiased.
  const uint64_t r = static_cast<uint64_t>(range);
  while (true) {
    uint64_t x = NextRaw() >> 32;
    uint64_t m = x * r;
    uint32_t low = static_cast<uint32_t>(m);
    // Accepts at once when low >= range, else rejects lows below 2^32 mod range. For range 3 that
    // bound is 1, so only low 0 is drawn again; m >> 32 lies in 0..range-1.
    if (low >= static_cast<uint32_t>(-static_cast<uint32_t>(r)) % static_cast<uint32_t>(r) || low >= r)
      return static_cast<int32_t>(m >> 32);
  }
}

// The top 53 bits scaled by 2^-53 give a value in [0, 1) that a double holds exactly.
double Random::NextDouble() { return static_cast<double>(NextRaw() >> 11) * 0x1.0p-53; }

}  // namespace kv
