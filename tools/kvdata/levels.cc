/*
 * Builds each game level as a painted picture plus a command script whose walls, pickups, objects
 * and start points match that picture. Plans lists four fixed LevelPlan records. For each one,
 * MakeLevels calls Paint to draw the ground and walls, then Script to place start points, pickups
 * and foreground objects and write the text. The picture is then encoded as a 24-bit BMP next to
 * the script and any extra picture. The same Wall rectangles drive both the painted bricks and the
 * MAKECOLIMAP lines, so what stops tanks is what is drawn. Placement randomness comes from an Rng
 * seeded from the plan's own seed.
 */
#include "tools/kvdata/levels.h"

#include <functional>
#include <map>

#include "tools/kvdata/encode.h"
#include "tools/kvdata/pictures.h"

namespace kvdata {

namespace {

// A rectangle in picture pixels. It is used both for painting the bricks and for the collision
// line written to the script.
struct Wall {
  int x, y, w, h;
};

struct Item {
  std::string picture;
  int x, y;
};

// Top-left corner of a 32 x 32 tank, and a heading in 0..255 as returned by HeadingToward.
struct StartPoint {
  int x, y, heading;
};

// brickW and brickH are used as divisors in Paint, so both must be above zero.
struct WallLook {
  Color stone, mortar;
  int brickW, brickH;
  int shadow;       // length of the cast shadow
  float snow;       // share of snow on top, 0 none
  bool hazard;      // yellow and black edge stripes
};

// ground is sampled once per pixel at the pixel centre and must give a colour for every point of
// the picture.
struct LevelPlan {
  std::string name, title, description;
  int width, height, border;
  uint32_t seed;
  std::function<Color(float, float)> ground;
  WallLook look;
  std::vector<Wall> walls;
  std::vector<std::string> decorations;  // foreground pictures to scatter
  // With a count above zero, decorations must not be empty, because Script picks from it by taking
  // the placed count modulo its size.
  int decorationCount;
  int pickupCount;
  bool crlf;
  // Extra archive member replacing a graphics item: item, file name, picture.
  std::string customItem, customFile;
};

// Where a tank's top-left corner may be: the border rules of the game.
struct Area {
  int x0, y0, x1, y1;
};
// The 32 in each bound is the tank size. For Arena (1024 x 768, border 0) this gives {0, 0, 992,
// 716}. For Fortress (2048 x 1536, border 1) it gives {260, 250, 1756, 1224}.
Area Playable(const LevelPlan& p) {
  if (p.border == 1) return {260, 250, p.width - 32 - 260, p.height - 32 - 280};
  return {0, 0, p.width - 32, p.height - 32 - 20};
}

// The inequalities are strict, so with margin 0 a box that only touches the wall's edge does not
// count. The margin widens the wall on every side.
bool Overlaps(int x, int y, int w, int h, const Wall& r, int margin) {
  return x < r.x + r.w + margin && r.x - margin < x + w && y < r.y + r.h + margin && r.y - margin < y + h;
}

bool FreeOfWalls(const LevelPlan& p, int x, int y, int w, int h, int margin) {
  for (const Wall& r : p.walls)
    if (Overlaps(x, y, w, h, r, margin)) return false;
  return true;
}

// Heading from (x, y) towards (tx, ty): 0 down, 64 left, 128 up, 192 right.
int HeadingToward(float x, float y, float tx, float ty) {
  // The arguments are chosen so that straight down gives angle 0. A target to the left (dx < 0)
  // gives pi/2, which is heading 64. A target above gives pi, which is 128. A target to the right
  // gives -pi/2, which is -64.
  float a = std::atan2(-(tx - x), ty - y);
  int h = static_cast<int>(std::lround(a / (2 * kPi) * 256));
  // Folds negative results into 0..255. For example, -64 becomes 192, and -128 (from -pi) becomes
  // 128.
  return ((h % 256) + 256) % 256;
}

// --- the picture --------------------------------------------------------

Canvas Paint(const LevelPlan& p) {
  const int W = p.width, H = p.height;
  Canvas c(W, H);
  // Every pixel is made fully opaque here, so the later shading and walls only ever change
  // colours.
  c.Shade([&](int x, int y, Color) { return WithAlpha(p.ground(x + 0.5f, y + 0.5f), 1); });

  // Cast shadows of the walls, each pixel darkened once.
  std::vector<uint8_t> shade(static_cast<size_t>(W) * H, 0);
  // Each shadow starts sh/2 inside the wall and reaches sh beyond it. With sh = 10 and a wall at x
  // 200, width 64, the shadow covers x 205..273. Walls are painted over it later, leaving a band
  // to the right and below.
  const int sh = p.look.shadow;
  for (const Wall& r : p.walls)
    for (int y = r.y + sh / 2; y < r.y + r.h + sh; ++y)
      for (int x = r.x + sh / 2; x < r.x + r.w + sh; ++x)
        if (x >= 0 && y >= 0 && x < W && y < H) shade[static_cast<size_t>(y) * W + x] = 1;
  // The mask is applied in a separate pass, so the areas where two shadows overlap are darkened by
  // 0.52 only once.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (shade[static_cast<size_t>(y) * W + x]) c.At(x, y) = Scale(c.At(x, y), 0.52f);

  // The walls: brick tops with a bevel lit from the upper left.
  const WallLook& L = p.look;
  // Walls are clipped to the picture, so rectangles that reach past the edge are legal.
  for (const Wall& r : p.walls)
    for (int y = std::max(0, r.y); y < std::min(H, r.y + r.h); ++y)
      for (int x = std::max(0, r.x); x < std::min(W, r.x + r.w); ++x) {
        int lx = x - r.x, ly = y - r.y;
        int row = ly / L.brickH;
        // Running bond: odd rows are shifted by half a brick. With brickW 32, the vertical joints
        // of row 1 fall at lx 16, 48 and so on.
        int off = (row % 2) * (L.brickW / 2);
        int bx = (lx + off) / L.brickW;
        bool mortar = (ly % L.brickH) == 0 || ((lx + off) % L.brickW) == 0;
        // The noise is keyed by brick column and row plus the wall's origin. Each brick therefore
        // gets one steady shade, and equal walls at different places look different.
        float tint = ValueNoise(static_cast<float>(bx + r.x), static_cast<float>(row + r.y), p.seed) * 0.25f;
        float grain = Fbm(x * 0.3f, y * 0.3f, p.seed + 1, 2);
        Color col = mortar ? L.mortar : Scale(L.stone, 0.85f + tint + (grain - 0.5f) * 0.25f);
        // edge is the distance to the nearest side of the wall. Ties at the lower-left and
        // upper-right corners count as lit, because the left and top sides are checked first.
        int dl = lx, dt = ly, dr = r.w - 1 - lx, db = r.h - 1 - ly;
        int edge = std::min({dl, dt, dr, db});
        if (edge < 3) {
          bool lit = (dl == edge || dt == edge);
          // Within 3 pixels of a side, lit sides brighten by 1.35, 1.27 and 1.19 going inwards.
          // The other sides darken by 0.6, 0.7 and 0.8.
          col = Scale(col, lit ? 1.35f - edge * 0.08f : 0.6f + edge * 0.1f);
        }
        // Diagonal stripes, 6 pixels wide, in the band from 3 to 6 pixels in from the edge, just
        // inside the bevel.
        if (L.hazard && edge >= 3 && edge < 7)
          col = (((x + y) / 6) % 2) ? Rgb(220, 176, 30) : Rgb(30, 28, 24);
        if (L.snow > 0) {
          float n = Fbm(x * 0.08f, y * 0.08f, p.seed + 4, 3);
          // Snow starts where the noise passes 1 - snow and is full one eighth later. With snow
          // 0.45 that is from 0.55 to 0.675. The outer 2 pixels stay bare.
          if (n > 1 - L.snow && edge > 1) col = Mix(col, Rgb(236, 242, 250), Clamp01((n - (1 - L.snow)) * 8));
        }
        c.At(x, y) = WithAlpha(col, 1);
      }
  return c;
}

// --- placements -----------------------------------------------------------

struct Placed {
  int x, y, w, h;
};

// Same test as Overlaps, but against items already placed. The gap is the free space required
// around the new box.
bool Clear(const std::vector<Placed>& used, int x, int y, int w, int h, int gap) {
  for (const Placed& u : used)
    if (x < u.x + u.w + gap && u.x - gap < x + w && y < u.y + u.h + gap && u.y - gap < y + h) return false;
  return true;
}

std::string Script(const LevelPlan& p, const std::map<std::string, std::pair<int, int>>& sizes,
                   std::vector<StartPoint>& starts) {
  // Derived from the plan's seed, so each level places its items differently but the same way on
  // every run.
  Rng rng(p.seed * 7919u + 1);
  Area a = Playable(p);
  std::vector<Placed> used;
  std::vector<std::string> lines;
  // Lines are collected first and joined at the end, so the line ending can follow the plan's crlf
  // choice.
  auto add = [&](const std::string& s) { lines.push_back(s); };

  add("// " + p.title);
  add("// " + p.description);
  add("// Picture " + std::to_string(p.width) + " x " + std::to_string(p.height) + ", made by kvdata.");
  add("// Every line is one command; lines starting with // are comments.");
  add("// The next line marks the script as written for this release of the game.");
  add("// V2");
  add("");
  if (p.border == 1) {
    add("// Border mode 1: tanks stay inside the inner field; the band drawn");
    add("// around it (260 pixels left and right, 250 above, 280 below) is scenery.");
    add("BORDER1");
  } else {
    add("// Border mode 0: tanks may use the whole picture.");
    add("BORDER0");
  }
  add("");
  add("// Walls: MAKECOLIMAP x,y width,height. Each rectangle covers a wall");
  add("// drawn in LEVEL.BMP; tanks stop at it and shots explode on it.");
  // These lines come from the same list Paint draws, which keeps collision and picture in step.
  for (const Wall& w : p.walls)
    add("MAKECOLIMAP " + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.w) + "," +
        std::to_string(w.h));
  add("");

  // Start points first, so that nothing is put on them.
  const float cx = p.width / 2.0f, cy = p.height / 2.0f;
  // Up to 16 start points within 20000 tries. A crowded level ends up with fewer. The caller
  // passes an empty vector. The first 12 must keep 150 pixels from each other, and the rest only
  // 90. Each heading points from the tank's centre to the picture's centre.
  for (int tries = 0; tries < 20000 && starts.size() < 16; ++tries) {
    int x = rng.Int(a.x0 + 8, a.x1 - 8), y = rng.Int(a.y0 + 8, a.y1 - 8);
    if (!FreeOfWalls(p, x, y, 32, 32, 16)) continue;
    if (!Clear(used, x, y, 32, 32, starts.size() < 12 ? 150 : 90)) continue;
    starts.push_back({x, y, HeadingToward(x + 16.0f, y + 16.0f, cx, cy)});
    used.push_back({x, y, 32, 32});
  }

  if (!p.customItem.empty()) {
    add("// ADDCUSTOMPICTURE item file: this level brings its own picture for the");
    add("// decoration " + p.customItem + ", a member of the level archive.");
    add("ADDCUSTOMPICTURE " + p.customItem + " " + p.customFile);
    add("");
  }

  add("// Pickups: MAKEDECORE picture x y. Tanks collect them by driving over");
  add("// them; they come back a little later. REPAIR mends armour, the others");
  add("// give grenades, rockets, mines and flamethrower fuel.");
  // Kinds cycle in this order by placed count. With pickupCount 12 this gives three repairs, three
  // grenades, and two each of rockets, mines and flames.
  const char* const kinds[5] = {"repair", "G_GRANATE", "G_ROCKET", "G_MINE", "G_FLAME"};
  int placed = 0;
  for (int tries = 0; tries < 20000 && placed < p.pickupCount; ++tries) {
    int x = rng.Int(a.x0 + 16, a.x1 - 16), y = rng.Int(a.y0 + 16, a.y1 - 16);
    // Pickups keep 10 pixels from walls and 70 pixels from start points and from each other.
    if (!FreeOfWalls(p, x, y, 32, 32, 10) || !Clear(used, x, y, 32, 32, 70)) continue;
    add("MAKEDECORE " + std::string(kinds[placed % 5]) + " " + std::to_string(x) + " " + std::to_string(y));
    used.push_back({x, y, 32, 32});
    ++placed;
  }
  add("");

  add("// Foreground objects: MAKEFGOBJECT x y picture. Drawn over the tanks");
  add("// (trees, rocks, crates); they do not block anything.");
  placed = 0;
  for (int tries = 0; tries < 20000 && placed < p.decorationCount; ++tries) {
    // The picture follows the placed count, not the try, so a failed try retries the same picture
    // until it fits.
    const std::string& pic = p.decorations[static_cast<size_t>(placed) % p.decorations.size()];
    // Throws std::out_of_range if a decoration name has no entry in sizes.
    auto [w, h] = sizes.at(pic);
    // Within the field tanks can reach (a little beyond its edge is fine),
    // so no tree stands in the fortress moat.
    int x = rng.Int(std::max(0, a.x0 - 16), std::min(p.width - w, a.x1 + 32 + 16 - w));
    // For Fortress the x range runs from 244 up to 1804 - w. That puts the object's right edge at
    // most 16 pixels beyond the tanks' right limit of 1788, and always inside the picture.
    int y = rng.Int(std::max(0, a.y0 - 16), std::min(p.height - h, a.y1 + 32 + 16 - h));
    if (!FreeOfWalls(p, x, y, w, h, 6) || !Clear(used, x, y, w, h, 24)) continue;
    add("MAKEFGOBJECT " + std::to_string(x) + " " + std::to_string(y) + " " + pic);
    used.push_back({x, y, w, h});
    ++placed;
  }
  add("");

  add("// Start points: ADDSP x,y,heading. Tanks enter the battle here; the");
  add("// heading (0 down, 64 left, 128 up, 192 right) faces the middle.");
  for (const StartPoint& s : starts)
    add("ADDSP " + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.heading));

  std::string text;
  // CR LF when crlf is set, otherwise LF alone.
  for (const std::string& l : lines) text += l + (p.crlf ? "\r\n" : "\n");
  return text;
}

// --- the four levels --------------------------------------------------------

Color Concrete(float x, float y) {
  float n = Fbm(x * 0.02f, y * 0.02f, 301, 4), d = ValueNoise(x * 0.6f, y * 0.6f, 302);
  // Slabs of slightly different shade, with joints every 128 pixels.
  int sx = static_cast<int>(x) / 128, sy = static_cast<int>(y) / 128;
  float slab = ValueNoise(sx * 7.3f, sy * 3.1f, 304);
  // Each 128-pixel slab gets one noise value, so whole slabs differ in shade. The finer noise adds
  // texture on top.
  Color c = Scale(Rgb(112, 116, 120), 0.82f + 0.16f * slab + 0.12f * n + 0.07f * d);
  float jx = std::fmod(x, 128.0f), jy = std::fmod(y, 128.0f);
  // The first 2 pixels of each slab are darkened as the joint, and the next pixel is lightened as
  // its edge.
  if (jx < 2 || jy < 2) c = Scale(c, 0.68f);
  if ((jx >= 2 && jx < 3) || (jy >= 2 && jy < 3)) c = Scale(c, 1.12f);
  // Painted arena markings: a centre circle and a line across.
  float r = std::hypot(x - 512, y - 384);
  // Circle of radius 150, 8 pixels wide, around (512, 384), the middle of the 1024 x 768 arena. A
  // 6-pixel line runs through it from y 40 to 730, outside the circle only. Where the wear noise
  // is low, the paint is missing.
  if (std::fabs(r - 150) < 4 || (std::fabs(x - 512) < 3 && r > 150 && y > 40 && y < 730)) {
    float wear = Fbm(x * 0.1f, y * 0.1f, 305, 2);
    if (wear > 0.35f) c = Mix(c, Rgb(214, 180, 50), 0.8f);
  }
  // Scorch marks from earlier battles.
  float stain = Fbm(x * 0.012f + 9, y * 0.012f, 303, 3);
  // Scorch fades in over 0.25 of noise above 0.7.
  if (stain > 0.7f) c = Mix(c, Rgb(44, 42, 40), Clamp01((stain - 0.7f) * 4));
  return c;
}

Color Meadow(float x, float y) {
  float n = Fbm(x * 0.006f, y * 0.006f, 401, 5), d = Fbm(x * 0.08f, y * 0.08f, 402, 3);
  Color grass = Mix(Rgb(62, 100, 40), Rgb(110, 140, 60), d);
  Color dirt = Mix(Rgb(110, 88, 60), Rgb(140, 116, 80), d);
  // Dirt blends in smoothly where the large-scale noise rises from 0.55 to 0.68.
  Color c = Mix(grass, dirt, Smooth(0.55f, 0.68f, n));
  // A worn track across the field.
  float path = std::fabs(y - 768 - 200 * std::sin(x * 0.003f));
  // The track winds around y = 768 with an amplitude of 200. It fades from 70 percent dirt at its
  // centre line to none at 40 pixels off.
  if (path < 40) c = Mix(c, dirt, Clamp01(1 - path / 40) * 0.7f);
  return Scale(c, 0.9f + 0.2f * ValueNoise(x * 0.7f, y * 0.7f, 403));
}

// Outside the playable field of the fortress: a rampart and a moat.
std::function<Color(float, float)> FortressGround(int W, int H) {
  return [W, H](float x, float y) {
    // Signed distance inside the meadow field, whose edges are 240 pixels in at left and right,
    // 230 at the top and 260 at the bottom. The field is 20 pixels wider on each side than
    // Playable's tank area. Bands: meadow at 0 or more, rampart down to -36, moat down to -120,
    // then forest.
    float in = std::min({x - 240.0f, W - 240.0f - x, y - 230.0f, H - 260.0f - y});
    if (in >= 0) return Meadow(x, y);
    if (in > -36) {
      // Rampart stones.
      int row = static_cast<int>(std::floor((y + 400) / 14)), col = static_cast<int>(std::floor((x + 400 + row % 2 * 12) / 24));
      bool mortar = std::fmod(y + 400, 14.0f) < 1.5f || std::fmod(x + 400 + row % 2 * 12, 24.0f) < 1.5f;
      Color s = Scale(Rgb(150, 140, 124), 0.8f + 0.3f * ValueNoise(col * 1.0f, row * 1.0f, 404));
      // The 4 pixels nearest the meadow are lit, and the outermost 4 of the rampart are darkened.
      if (in > -4) s = Scale(s, 1.3f);
      if (in < -32) s = Scale(s, 0.6f);
      return mortar ? Rgb(70, 64, 56) : s;
    }
    if (in > -120) {
      float n = Fbm(x * 0.02f, y * 0.02f, 405, 3);
      float wave = std::sin(x * 0.09f + y * 0.05f + n * 6) * 0.5f + 0.5f;
      return Mix(Rgb(28, 60, 90), Rgb(60, 110, 140), wave * 0.5f + n * 0.3f);
    }
    float n = Fbm(x * 0.03f, y * 0.03f, 406, 4);
    return Mix(Rgb(24, 52, 26), Rgb(54, 88, 40), n);  // dark forest floor
  };
}

Color Sand(float x, float y) {
  // Dune ridges: bands bent by noise, lit on one side.
  float n = Fbm(x * 0.004f, y * 0.004f, 501, 4);
  // Ridges run across the diagonal direction x * 0.6 + y, bent by noise. Ripples use the same
  // direction at a finer scale.
  float ridge = std::sin((x * 0.6f + y) * 0.018f + n * 9.0f);
  float ripple = std::sin((x * 0.3f + y) * 0.35f + n * 20.0f) * 0.5f + 0.5f;
  Color c = Mix(Rgb(214, 178, 116), Rgb(236, 206, 148), 0.5f + 0.5f * ridge);
  c = Scale(c, 0.94f + 0.06f * ripple + 0.1f * (ValueNoise(x * 0.8f, y * 0.8f, 502) - 0.5f));
  float rock = Fbm(x * 0.015f, y * 0.015f, 503, 3);
  if (rock > 0.7f) c = Mix(c, Rgb(168, 130, 90), Clamp01((rock - 0.7f) * 6));
  return c;
}

Color Snow(float x, float y) {
  float n = Fbm(x * 0.005f, y * 0.005f, 601, 4), d = ValueNoise(x * 0.5f, y * 0.5f, 602);
  Color c = Scale(Rgb(226, 234, 244), 0.9f + 0.1f * n + 0.04f * d);
  // Frozen ponds.
  float ice = Fbm(x * 0.003f + 5, y * 0.003f, 603, 3);
  if (ice > 0.62f) {
    float crack = std::fabs(ValueNoise(x * 0.05f, y * 0.05f, 604) - 0.5f);
    c = Mix(Rgb(150, 190, 220), Rgb(190, 220, 240), n);
    if (crack < 0.02f) c = Rgb(236, 244, 252);
    // Between 0.62 and 0.64 of ice noise a pale rim is drawn, so each pond has an edge. Cracks are
    // where the crack noise is within 0.02 of one half.
    if (ice < 0.64f) c = Rgb(200, 214, 230);
  }
  // Tyre tracks through the snow.
  float t = std::fabs(x - 800 - 300 * std::sin(y * 0.004f));
  // t is the distance from a wavy centre line at x = 800. The two wheel tracks lie 8 to 16 and 32
  // to 40 pixels off it on both sides. They are dashed over 3 of every 5 rows.
  if ((std::fabs(t - 12) < 4 || std::fabs(t + 0 - 36) < 4) && std::fmod(y, 5.0f) < 3) c = Scale(c, 0.85f);
  return c;
}

// Look fields in order: stone, mortar, brick width, brick height, shadow, snow, hazard.
std::vector<LevelPlan> Plans() {
  std::vector<LevelPlan> v;
  {
    LevelPlan p;
    p.name = "Arena";
    p.title = "Arena - a small concrete arena for quick matches.";
    p.description = "Four pillars, a central block and cover on every side.";
    p.width = 1024, p.height = 768, p.border = 0, p.seed = 11;
    p.ground = Concrete;
    p.look = {Rgb(112, 118, 126), Rgb(60, 62, 66), 32, 16, 10, 0, true};
    // Arena's bottom wall starts at y 748, which is exactly where the lowest tank allowed by
    // Playable (y 716 plus 32) ends.
    p.walls = {{0, 0, 1024, 16},      {0, 16, 16, 732},      {1008, 16, 16, 732},   {0, 748, 1024, 20},
               {200, 160, 64, 64},    {760, 160, 64, 64},    {200, 544, 64, 64},    {760, 544, 64, 64},
               {472, 344, 80, 80},    {400, 120, 224, 24},   {400, 624, 224, 24},   {120, 304, 24, 160},
               {880, 304, 24, 160}};
    p.decorations = {"C6", "C7", "C9", "C8"};
    p.decorationCount = 6, p.pickupCount = 10, p.crlf = true;
    v.push_back(p);
  }
  {
    LevelPlan p;
    p.name = "Fortress";
    p.title = "Fortress - a keep in a walled meadow, ringed by a moat.";
    p.description = "Large map; the band of rampart, water and forest around it is scenery.";
    p.width = 2048, p.height = 1536, p.border = 1, p.seed = 22;
    p.ground = FortressGround(p.width, p.height);
    p.look = {Rgb(156, 146, 128), Rgb(76, 70, 60), 24, 14, 14, 0, false};
    p.walls = {// The keep, with a gate in the middle of each side, and its towers.
               {864, 632, 120, 24}, {1064, 632, 120, 24}, {864, 848, 120, 24}, {1064, 848, 120, 24},
               {864, 656, 24, 56}, {864, 792, 24, 56}, {1160, 656, 24, 56}, {1160, 792, 24, 56},
               {852, 620, 48, 48}, {1148, 620, 48, 48}, {852, 836, 48, 48}, {1148, 836, 48, 48},
               // Corner bastions.
               {460, 420, 200, 24}, {460, 444, 24, 116}, {1388, 420, 200, 24}, {1564, 444, 24, 116},
               {460, 1080, 200, 24}, {460, 964, 24, 116}, {1388, 1080, 200, 24}, {1564, 964, 24, 116},
               // Cover between them.
               {1000, 380, 48, 120}, {1000, 1004, 48, 120}, {560, 720, 120, 64}, {1368, 720, 120, 64}};
    p.decorations = {"C1", "C2", "C3", "C4", "C5", "C1", "C8"};
    p.decorationCount = 24, p.pickupCount = 15, p.crlf = true;
    v.push_back(p);
  }
  {
    LevelPlan p;
    p.name = "Dunes";
    p.title = "Dunes - sandstone ruins in the desert.";
    p.description = "Open ground with scattered ruins; palms and rocks give shade.";
    p.width = 1600, p.height = 1200, p.border = 0, p.seed = 33;
    p.ground = Sand;
    p.look = {Rgb(196, 160, 108), Rgb(120, 94, 62), 28, 14, 12, 0, false};
    p.walls = {{300, 250, 160, 32}, {300, 282, 32, 88},  {1140, 250, 160, 32}, {1268, 282, 32, 88},
               {700, 540, 200, 40}, {300, 850, 32, 88},  {300, 938, 160, 32},  {1140, 938, 160, 32},
               {1268, 850, 32, 88}, {760, 180, 80, 80},  {760, 900, 80, 80},   {500, 560, 40, 80},
               {1060, 560, 40, 80}};
    p.decorations = {"C10", "C4", "C10", "C5", "C9", "C8"};
    p.decorationCount = 16, p.pickupCount = 12, p.crlf = false;
    v.push_back(p);
  }
  {
    LevelPlan p;
    p.name = "Frost";
    p.title = "Frost - snowed-in bunkers around a frozen lake.";
    p.description = "Brings its own snowy bush picture for the decoration C3.";
    p.width = 1600, p.height = 1200, p.border = 0, p.seed = 44;
    p.ground = Snow;
    p.look = {Rgb(128, 134, 142), Rgb(70, 74, 80), 32, 16, 10, 0.45f, false};
    p.walls = {{200, 200, 200, 40}, {1200, 200, 200, 40}, {200, 960, 200, 40}, {1200, 960, 200, 40},
               {700, 400, 200, 40}, {700, 760, 200, 40},  {560, 520, 40, 160}, {1000, 520, 40, 160},
               {380, 560, 80, 80},  {1140, 560, 80, 80}};
    p.decorations = {"C2", "C3", "C2", "C4", "C7"};
    p.decorationCount = 18, p.pickupCount = 12, p.crlf = false;
    // The picture for this item is SnowBush from MakeLevels, not one of the shared scenery
    // pictures.
    p.customItem = "C3", p.customFile = "SnowBush.GIF";
    v.push_back(p);
  }
  return v;
}

}  // namespace

std::vector<LevelData> MakeLevels() {
  // Sizes of the foreground pictures, for placing them.
  std::map<std::string, Canvas> scenery;
  // The scenery is drawn only to learn the pictures' sizes. The pictures themselves are not stored
  // here.
  MakeScenery(scenery);
  Canvas bush = SnowBush();
  std::vector<LevelData> out;
  for (const LevelPlan& p : Plans()) {
    std::map<std::string, std::pair<int, int>> sizes;
    for (const auto& [name, pic] : scenery) sizes[name] = {pic.Width(), pic.Height()};
    // The size override for the custom picture only applies when the item is "C3".
    if (p.customItem == "C3") sizes["C3"] = {bush.Width(), bush.Height()};
    LevelData d;
    d.name = p.name;
    d.picture = Paint(p);
    std::vector<StartPoint> starts;
    std::string script = Script(p, sizes, starts);
    // Flattened without a key over black, so the level picture has no transparent colour.
    d.members.push_back({"LEVEL.BMP", EncodeBmp24(Flatten(d.picture, {0, 0, 0}, false))});
    d.members.push_back({"Auto.KVS", std::vector<uint8_t>(script.begin(), script.end())});
    // White is both the colour that uncovered bush pixels become and the GIF's transparent key.
    if (!p.customFile.empty()) d.members.push_back({p.customFile, EncodeGif(Flatten(bush, {255, 255, 255}), {255, 255, 255})});
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace kvdata
