#pragma once
// Tank art: hulls, turrets and shadows drawn once at high resolution in the
// tank's own frame (front towards +y), then rendered into 64 rotation
// patterns with lighting from a fixed upper-left sun, so highlights stay put
// while the tank turns.
#include <memory>
#include <string>
#include <vector>

#include "tools/kvdata/canvas.h"

namespace kvdata {

// High-resolution paint of one tank part: colour, coverage, height, shine.
class TankArt;

struct TankDesign {
  std::string name;  // tank type name ("" for the built-in default tank)
  int shadowKind = 0;
  int infoValue = 0;
  std::shared_ptr<TankArt> hull, turret;
};

// The default tank of the graphics set followed by the six tank types.
const std::vector<TankDesign>& TankDesigns();

// One pattern: the part at `heading` (1/256 turns, 0 = down) in a
// cell x cell picture (64 is the game's size; larger cells scale it up).
Canvas RenderTankPart(const TankArt& art, float heading, bool shadow = false, int cell = 64);
// The 8 x 8 sheet of 64 patterns, pattern k at heading 4k.
Canvas RenderTankSheet(const TankArt& art, bool shadow = false);
// The shadow pair of a shadow kind (0 the heavier, 1 the slimmer family).
const TankArt& ShadowArt(int kind, bool turret);
// A whole tank (shadow, hull, turret) in one cell x cell picture.
Canvas RenderWholeTank(const TankDesign& d, float hullHeading, float turretHeading, int cell = 64);

}  // namespace kvdata
