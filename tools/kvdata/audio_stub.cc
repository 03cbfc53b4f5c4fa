// Stand-in for the sound and music generators until they are part of the
// build; weak, so the real definitions win as soon as they are linked in.
#include "tools/kvdata/audio.h"

namespace kvdata {

__attribute__((weak)) std::vector<DataFile> MakeSounds() { return {}; }

__attribute__((weak)) std::vector<DataFile> MakeMusic() {
  std::string playlist;
  return {{"playlist.txt", std::vector<uint8_t>(playlist.begin(), playlist.end())}};
}

}  // namespace kvdata
