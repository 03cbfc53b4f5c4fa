#pragma once
// The levels of the data set: a picture, walls that match it, pickups,
// foreground objects and start points, written as "LEVEL.BMP" and the
// script "Auto.KVS".
#include <string>
#include <vector>

#include "tools/kvdata/audio.h"
#include "tools/kvdata/canvas.h"

namespace kvdata {

struct LevelData {
  std::string name;                // archive name without ".LEV"
  std::vector<DataFile> members;   // "LEVEL.BMP", "Auto.KVS" and any extra pictures
  Canvas picture;                  // the level picture, for the contact sheet
};

std::vector<LevelData> MakeLevels();

}  // namespace kvdata
