#pragma once
// A headless single-player match: the real sprites and match flow with a
// recording surface, silent sound and a clock moved by hand.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kv::sim {

struct Options {
  std::string data;       // folder with Graphics.DAT (or Graphics/), Tanks/, Levels/
  std::string level;      // empty: the first level found
  int32_t bots = 10;
  int32_t fragLimit = 0;
  int32_t seconds = 60;
  int32_t frameMs = 16;
  uint64_t seed = 1;
};

struct Result {
  std::vector<std::string> scores;  // "frags<TAB>name", scoreboard order
  std::string winner;               // empty: none
  int64_t frames = 0;
  double simulatedSeconds = 0;
  double wallSeconds = 0;
};

// Runs the match. Throws std::runtime_error with a readable text when the
// data or the level cannot be used.
Result Run(const Options& options);
// Prints the result in kvsim's format.
void Print(const Result& result, std::ostream& out);

}  // namespace kv::sim
