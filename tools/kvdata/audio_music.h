#pragma once
// The songs of the music set, in playlist order (the menu theme first).
#include <string>
#include <vector>

#include "tools/kvdata/audio_xm.h"

namespace kvdata::audio {

struct Song {
  std::string file;   // file name in the music set
  std::string title;  // shown while it plays
  xm::Module (*compose)();
};

const std::vector<Song>& Songs();

}  // namespace kvdata::audio
