// kvsim: runs a headless single-player match and prints the scores.
//   kvsim [--data DIR] [--level NAME] [--bots N] [--fraglimit F] [--seconds S]
//         [--frame-ms M] [--seed K]
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/kvsim/sim.h"

namespace {

int Usage() {
  std::cerr << "usage: kvsim [--data DIR] [--level NAME] [--bots N] [--fraglimit F] [--seconds S]"
               " [--frame-ms M] [--seed K]\n";
  return 2;
}

bool Number(const std::string& text, int32_t& v) { return kv::TryStrToInt(text, v); }

}  // namespace

int main(int argc, char** argv) {
  kv::sim::Options o;
  o.data = kv::FolderExistsNoCase(KV_GAME_DIR "/Levels") ? KV_GAME_DIR : ".";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so a flag left last with nothing after it is a usage error.
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    int32_t n = 0;
    if (arg == "--data") {
      o.data = value;
    } else if (arg == "--level") {
      o.level = value;
    } else if (arg == "--bots" && Number(value, n) && n >= 0 && n <= 10) {
      o.bots = n;
    } else if (arg == "--fraglimit" && Number(value, n) && n >= 0) {
      o.fragLimit = n;
    } else if (arg == "--seconds" && Number(value, n) && n >= 0) {
      o.seconds = n;
    } else if (arg == "--frame-ms" && Number(value, n) && n > 0) {
      o.frameMs = n;
    } else if (arg == "--seed" && Number(value, n)) {
      // Going through uint32_t makes a negative seed wrap to 32 bits rather than sign-extend: -1
      // becomes 4294967295.
      o.seed = static_cast<uint64_t>(static_cast<uint32_t>(n));
    } else {
      return Usage();
    }
  }
  // A failure while running or printing gives exit code 1, kept apart from code 2 for bad
  // arguments.
  try {
    kv::sim::Print(kv::sim::Run(o), std::cout);
  } catch (const std::exception& e) {
    std::cerr << "kvsim: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
