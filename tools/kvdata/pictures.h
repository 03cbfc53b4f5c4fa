#pragma once
// The pictures of the graphics set, each laid out in patterns of its image
// item's pattern size, on a transparent canvas (the writer fills the item's
// transparent colour in).
#include <map>
#include <string>

#include "tools/kvdata/canvas.h"

namespace kvdata {

// Lays `count` patterns of w x h out in rows of `across`.
template <class F>
Canvas Sheet(int w, int h, int count, int across, F pattern) {
  int rows = (count + across - 1) / across;
  Canvas s(w * across, h * rows);
  for (int k = 0; k < count; ++k) s.Put(pattern(k), (k % across) * w, (k / across) * h);
  return s;
}

// Explosions, flames, smoke, sparks, projectiles, mines, crosshair.
void MakeEffects(std::map<std::string, Canvas>& out);
// Pickups, weapon box, HUD icons, fonts, info panels, placeholders.
void MakeHud(std::map<std::string, Canvas>& out);
// Foreground decorations C1..C10 and the flag.
void MakeScenery(std::map<std::string, Canvas>& out);
// Menu background, menu icons, start button, title picture.
void MakeMenu(std::map<std::string, Canvas>& out);
// Tank slots and shadow sheets.
void MakeTankPictures(std::map<std::string, Canvas>& out);

// Every picture of the graphics set by item name.
std::map<std::string, Canvas> MakeAllPictures();

// Shared looks.
// Brushed dark metal plate with bevelled edge, rivets optional.
void MetalPlate(Canvas& c, float x0, float y0, float x1, float y1, Color base, float bevel, bool rivets,
                uint32_t seed);
// Text from the pixel font as embossed metal letters onto `c`.
void EmbossedText(Canvas& c, const std::string& text, float x, float y, float scale, Color top, Color bottom,
                  float depth = 1.0f, float spacing = 1.0f);
// A snowy bush, the winter level's own picture for one decoration.
Canvas SnowBush();

}  // namespace kvdata
