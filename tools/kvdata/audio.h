#pragma once
// Sounds and music of the generated data set.
#include <cstdint>
#include <string>
#include <vector>

namespace kvdata {

struct DataFile {
  std::string name;  // file name inside the data set, e.g. "ex.WAV"
  std::vector<uint8_t> bytes;
};

// The 20 wave items as 16-bit mono PCM WAV files named <item>.WAV.
std::vector<DataFile> MakeSounds();
// playlist.txt (lines "file,title", menu theme first) and the songs it names.
std::vector<DataFile> MakeMusic();

}  // namespace kvdata
