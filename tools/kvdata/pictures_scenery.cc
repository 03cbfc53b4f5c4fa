// Foreground decorations (trees, rocks, crates, barrels, a wreck, sandbags)
// and the flag, all seen from above and lit from the upper left.
#include "tools/kvdata/pictures.h"
#include "tools/kvdata/tanks.h"

namespace kvdata {

namespace {

// Marks "no relief here"; Relief treats any value above kNone / 2 as inside, so real heights may
// be negative.
constexpr float kNone = -1e9f;

// A lit relief: `height` gives the height at a point (kNone outside), `color`
// its colour. Rendered at 3x and scaled down for smooth edges, with a soft
// dark shadow cast to the lower right.
template <class H, class C>
Canvas Relief(int w, int h, H height, C color, float strength, float shadowLen = 4.0f) {
  // Samples height and colour at sub-pixel centres, in output units, on a grid S = 3 times finer,
  // lights the shape, puts a flat dark shadow where the point shadowLen pixels up and left is
  // inside, then reduces by S. The shadow never covers the shape itself.
  constexpr int S = 3;
  int W = w * S, Hh = h * S;
  // Outside samples keep height 0, so LightField sees a drop at the silhouette and lights the rim.
  std::vector<float> hf(static_cast<size_t>(W) * Hh, 0.0f);
  std::vector<uint8_t> in(hf.size(), 0);
  for (int y = 0; y < Hh; ++y)
    for (int x = 0; x < W; ++x) {
      float v = height((x + 0.5f) / S, (y + 0.5f) / S);
      if (v > kNone / 2) hf[static_cast<size_t>(y) * W + x] = v, in[static_cast<size_t>(y) * W + x] = 1;
    }
  // Strength is divided by S because heights are in output units while one grid step is a third of
  // a pixel.
  std::vector<float> light = LightField(hf, W, Hh, strength / S);
  Canvas big(W, Hh);
  // Shadow offset in sub-pixels: shadowLen 4 gives 12, i.e. 4 output pixels down and right.
  int sh = static_cast<int>(shadowLen * S);
  for (int y = 0; y < Hh; ++y)
    for (int x = 0; x < W; ++x) {
      size_t k = static_cast<size_t>(y) * W + x;
      if (in[k]) {
        Color c = color((x + 0.5f) / S, (y + 0.5f) / S, hf[k]);
        big.At(x, y) = WithAlpha(Scale(c, light[k]), 1);
      } else if (sh > 0 && x >= sh && y >= sh && in[static_cast<size_t>(y - sh) * W + (x - sh)]) {
        big.At(x, y) = Color{0.10f, 0.11f, 0.09f, 1};
      }
    }
  Canvas out = big.Downscale(S);
  return out;
}

// A crown of one central lobe of radius 0.62 R and nine outer lobes at even angles jittered by up
// to 0.3 rad, each 0.45 to 0.62 R out and 0.36 to 0.46 R wide; for size 72, R is 28.8 and the
// centre sits at 33.12, a little up and left of the cell middle.
Canvas LeafTree(int size, uint32_t seed, Color leaf, Color leafLight) {
  Rng rng(seed);
  struct Lobe {
    float x, y, r;
  };
  std::vector<Lobe> lobes;
  float R = size * 0.40f, c = size * 0.46f;
  lobes.push_back({c, c, R * 0.62f});
  for (int i = 0; i < 9; ++i) {
    float a = i * 2 * kPi / 9 + rng.Range(-0.3f, 0.3f);
    float d = R * rng.Range(0.45f, 0.62f);
    lobes.push_back({c + std::cos(a) * d, c + std::sin(a) * d, R * rng.Range(0.36f, 0.46f)});
  }
  return Relief(size, size,
                [&](float x, float y) {
                  float best = kNone;
                  for (const Lobe& l : lobes) {
                    // q is 1 at a lobe centre and 0 on its rim; sqrt(q) * 0.8 r makes a rounded
                    // cap, and overlapping lobes keep the highest.
                    float q = 1 - ((x - l.x) * (x - l.x) + (y - l.y) * (y - l.y)) / (l.r * l.r);
                    if (q > 0) best = std::max(best, std::sqrt(q) * l.r * 0.8f);
                  }
                  // Outside every lobe stays kNone, so the leaf noise is added only inside.
                  if (best == kNone) return kNone;
                  return best + (Fbm(x * 0.35f, y * 0.35f, seed, 3) - 0.5f) * 4.0f;
                },
                [&](float x, float y, float hgt) {
                  float n = Fbm(x * 0.5f, y * 0.5f, seed + 9, 2);
                  // Higher parts shade towards leafLight: height is measured against 0.6 R and
                  // weighted 0.6, and noise moves the blend up or down.
                  return Mix(leaf, leafLight, Clamp01(hgt / (R * 0.6f) * 0.6f + (n - 0.5f)));
                },
                1.3f, size * 0.08f);
}

Canvas Pine(int size, uint32_t seed, bool snow) {
  float c = size * 0.47f, R = size * 0.44f;
  return Relief(size, size,
                [&](float x, float y) {
                  float dx = x - c, dy = y - c;
                  float r = std::hypot(dx, dy);
                  float a = std::atan2(dy, dx);
                  // Star-shaped branches around a cone.
                  float edge = R * (0.78f + 0.22f * std::cos(a * 9)) * (0.9f + 0.2f * ValueNoise(a * 3, 1, seed));
                  if (r > edge) return kNone;
                  return (1 - r / edge) * R * 0.9f + std::cos(a * 9) * 1.5f;
                },
                [&](float x, float y, float hgt) {
                  float n = Fbm(x * 0.6f, y * 0.6f, seed, 2);
                  Color base = Mix(Rgb(22, 60, 34), Rgb(58, 112, 60), Clamp01(hgt / (R * 0.8f) + (n - 0.5f) * 0.5f));
                  // Snow appears where n passes 0.52 and is fully white once n reaches about 0.69
                  // (0.52 + 1/6).
                  if (snow && n > 0.52f) base = Mix(base, Rgb(236, 242, 250), Clamp01((n - 0.52f) * 6));
                  return base;
                },
                1.5f, size * 0.09f);
}

// Places `count` elliptical stones with random radii; each centre keeps its ellipse at least 2
// pixels from the top and left edges and 6 from the right and bottom. A single stone is replaced
// by a fixed large one, e.g. for 48 by 40 a centre (21.6, 18) with radii 19.2 and 16; the random
// draws still run first.
Canvas Rock(int w, int h, uint32_t seed, Color base, int count) {
  Rng rng(seed);
  struct Stone {
    float x, y, rx, ry;
  };
  std::vector<Stone> st;
  for (int i = 0; i < count; ++i) {
    float rx = w * rng.Range(0.18f, 0.3f), ry = h * rng.Range(0.2f, 0.32f);
    st.push_back({rng.Range(rx + 2, w - rx - 6), rng.Range(ry + 2, h - ry - 6), rx, ry});
  }
  if (count == 1) st[0] = {w * 0.45f, h * 0.45f, w * 0.4f, h * 0.4f};
  return Relief(w, h,
                [&](float x, float y) {
                  float best = kNone;
                  for (const Stone& s : st) {
                    float n = Fbm(x * 0.15f, y * 0.15f, seed, 3);
                    // Noise is subtracted from the ellipse test to roughen the outlines; height
                    // scales with the stone's smaller radius.
                    float q = 1 - ((x - s.x) * (x - s.x) / (s.rx * s.rx) + (y - s.y) * (y - s.y) / (s.ry * s.ry)) -
                              (n - 0.5f) * 0.5f;
                    if (q > 0) best = std::max(best, std::sqrt(q) * std::min(s.rx, s.ry) * 0.9f);
                  }
                  return best;
                },
                [&](float x, float y, float) {
                  float n = Fbm(x * 0.4f, y * 0.4f, seed + 3, 3);
                  Color c = Scale(base, 0.75f + 0.5f * n);
                  // Moss patches, a 60% green mix, where a second noise passes 0.78.
                  if (ValueNoise(x * 0.3f, y * 0.3f, seed + 5) > 0.78f) c = Mix(c, Rgb(96, 120, 60), 0.6f);  // moss
                  return c;
                },
                2.2f, 4.0f);
}

// Three square crates given as centre, half-size and top height; a point in several crates takes
// the highest. Height rises by 1.2 over the first 1.2 units in from the edge to make a rim, and
// planks are 0.6-deep grooves every 3.6 units down the lid, kept off the rim.
Canvas Crates() {
  struct Box {
    float x, y, s, h;
  };
  const Box boxes[] = {{12, 13, 11, 10}, {30, 16, 9, 7}, {20, 30, 9, 14}};
  return Relief(44, 44,
                [&](float x, float y) {
                  float best = kNone;
                  for (const Box& b : boxes)
                    if (std::fabs(x - b.x) < b.s && std::fabs(y - b.y) < b.s) {
                      float e = std::min(b.s - std::fabs(x - b.x), b.s - std::fabs(y - b.y));
                      float v = b.h + std::min(e, 1.2f);
                      // Planks and a frame.
                      if (e > 1.6f && std::fmod(y - b.y + 40, 3.6f) < 0.5f) v -= 0.6f;
                      best = std::max(best, v);
                    }
                  return best;
                },
                [&](float x, float y, float) {
                  for (const Box& b : boxes)
                    if (std::fabs(x - b.x) < b.s && std::fabs(y - b.y) < b.s) {
                      float e = std::min(b.s - std::fabs(x - b.x), b.s - std::fabs(y - b.y));
                      float n = ValueNoise(x * 0.2f, y * 2.0f, 88);
                      Color wood = Scale(Rgb(170, 124, 70), 0.8f + 0.35f * n);
                      // The rim and the diagonal braces, where |dx| and |dy| differ by less than
                      // 1, use darker wood.
                      if (e < 1.6f || std::fabs(std::fabs(x - b.x) - std::fabs(y - b.y)) < 1.0f) wood = Rgb(120, 84, 44);
                      return wood;
                    }
                  return Rgb(0, 0, 0);
                },
                1.6f, 3.0f);
}

// Four barrels of radius 7 with lids at height 10, a rim raised 0.8 beyond radius 6, a hoop ridge
// of 0.5 near radius 4.2, and a sunken bung 2.5 right of and 2.5 above the centre.
Canvas Barrels() {
  struct B {
    float x, y;
    Color c;
  };
  const B bs[] = {{11, 11, Rgb(170, 40, 30)}, {26, 12, Rgb(60, 110, 60)}, {17, 26, Rgb(170, 40, 30)}, {31, 28, Rgb(190, 150, 40)}};
  return Relief(42, 42,
                [&](float x, float y) {
                  float best = kNone;
                  for (const B& b : bs) {
                    float r = std::hypot(x - b.x, y - b.y);
                    if (r < 7) {
                      float v = 10 + (r > 6 ? 0.8f : 0) + (std::fabs(r - 4.2f) < 0.5f ? 0.5f : 0);
                      if (std::hypot(x - b.x - 2.5f, y - b.y + 2.5f) < 1.2f) v -= 0.6f;  // bung
                      best = std::max(best, v);
                    }
                  }
                  return best;
                },
                [&](float x, float y, float) {
                  for (const B& b : bs)
                    if (std::hypot(x - b.x, y - b.y) < 7) {
                      float n = Fbm(x * 0.5f, y * 0.5f, 7, 2);
                      // One fBm field shared by all barrels puts rust wherever it passes 0.66.
                      return n > 0.66f ? Rgb(110, 70, 40) : b.c;  // rust patches
                    }
                  return Rgb(0, 0, 0);
                },
                2.0f, 3.0f);
}

// Two staggered rows of bags 10 units apart; the second row is 5 right, 10 down and 0.5 lower, and
// a bag is dropped when its centre is past w - 6. For w = 64 the first row keeps all six centres
// (7 to 57) and the second keeps five (12 to 52).
Canvas Sandbags(int w, int h) {
  return Relief(w, h,
                [&](float x, float y) {
                  float best = kNone;
                  for (int row = 0; row < 2; ++row)
                    for (int i = 0; i < 6; ++i) {
                      float cx = 7 + i * 10.0f + (row ? 5.0f : 0), cy = 9 + row * 10.0f;
                      if (cx > w - 6) continue;
                      // Bag half-widths are sqrt(30), about 5.5, and sqrt(22), about 4.7; the peak
                      // height is 4.5.
                      float q = 1 - ((x - cx) * (x - cx) / 30.0f + (y - cy) * (y - cy) / 22.0f);
                      if (q > 0) best = std::max(best, std::sqrt(q) * 4.5f + (row ? 0.0f : 0.5f));
                    }
                  return best;
                },
                [&](float x, float y, float) {
                  float n = Fbm(x * 0.7f, y * 0.7f, 13, 2);
                  return Scale(Rgb(176, 156, 110), 0.8f + 0.35f * n);
                },
                2.0f, 3.0f);
}

// Seven fronds radiate from the centre. The angle is bent by noise that varies with radius; sector
// is the position across the current frond from -0.5 to 0.5; each frond's length is 0.85 to 1
// times 0.46 size by its index; its half-width follows a sine that is zero at both ends. The extra
// 0.5 within radius 5 fills a solid crown, coloured as trunk within radius 4.
Canvas Palm(int size, uint32_t seed) {
  float c = size * 0.5f;
  const int fronds = 7;
  return Relief(size, size,
                [&](float x, float y) {
                  float dx = x - c, dy = y - c;
                  float r = std::hypot(dx, dy);
                  float a = std::atan2(dy, dx) + 0.3f * ValueNoise(r * 0.05f, 0, seed);
                  float sector = std::fmod(a + 2 * kPi, 2 * kPi / fronds) / (2 * kPi / fronds) - 0.5f;
                  float len = size * 0.46f * (0.85f + 0.15f * std::cos(std::floor((a + kPi) / (2 * kPi / fronds)) * 2.1f));
                  float wdt = 0.42f * std::sin(kPi * Clamp01(r / len)) + (r < 5 ? 0.5f : 0.0f);
                  if (r > len || std::fabs(sector) > wdt) return kNone;
                  float leaflet = std::fabs(std::sin(r * 1.3f)) * 0.6f;
                  // Height falls from 11 at the centre to 3 at the frond tips, drops towards each
                  // frond's edges and carries a small leaflet ripple.
                  return (1 - r / len) * 8 + 3 - std::fabs(sector) * 6 + leaflet;
                },
                [&](float x, float y, float) {
                  float r = std::hypot(x - c, y - c);
                  if (r < 4) return Rgb(110, 80, 44);
                  return Mix(Rgb(70, 120, 40), Rgb(150, 170, 70), Clamp01(Fbm(x * 0.4f, y * 0.4f, seed, 2)));
                },
                1.2f, size * 0.1f);
}

// Draws design 1's hull at heading 40 and turret at 110 over its shadow offset by (3, 3), then
// recolours each covered pixel: the channel average is mixed 70% towards a noise-driven burnt
// brown and scaled by 0.6 + 0.9 * grey, so grey 0.4 ends at 0.96 brightness. Alpha is kept, so the
// edges stay smooth.
Canvas Wreck() {
  // A burnt-out tank: the standard hull and turret, blackened and scorched.
  const TankDesign& d = TankDesigns()[1];
  Canvas hull = RenderTankPart(*d.hull, 40);
  Canvas tur = RenderTankPart(*d.turret, 110);
  Canvas out(64, 64);
  Canvas sh = RenderTankPart(ShadowArt(0, false), 40, true);
  out.Draw(sh, 3, 3);
  out.Draw(hull, 0, 0);
  out.Draw(tur, 0, 0);
  out.Shade([](int x, int y, Color p) {
    // Uncovered pixels pass through unchanged.
    if (p.a <= 0) return p;
    float n = Fbm(x * 0.2f, y * 0.2f, 66, 3);
    float grey = (p.r + p.g + p.b) / 3;
    Color burnt = Mix(Rgb(30, 26, 22), Rgb(96, 70, 50), n);
    Color c = Mix(Color{grey, grey, grey, p.a}, burnt, 0.7f);
    return WithAlpha(Scale(c, 0.6f + grey * 0.9f), p.a);
  });
  return out;
}

Canvas Flag(int frames) {
  return Sheet(32, 16, frames, 2, [&](int f) {
    Canvas c(32, 16);
    float t = f / static_cast<float>(frames);
    c.FillRoundBox(2.0f, 8, 1.2f, 7.8f, 0.6f, Rgb(110, 110, 116));
    c.FillSdf(3, 0, 32, 16,
              [&](float x, float y) {
                float wave = std::sin(x * 0.35f - t * 2 * kPi) * 1.4f * (x - 3) / 28;
                return std::max({3.2f - x, x - 30.5f, std::fabs(y - 6.5f - wave) - 5.2f});
              },
              [&](float x, float y) {
                float wave = std::cos(x * 0.35f - t * 2 * kPi);
                Color base = (y - std::sin(x * 0.35f - t * 2 * kPi) * 1.4f * (x - 3) / 28) < 6.5f ? Rgb(200, 40, 34)
                                                                                                    : Rgb(230, 190, 40);
                return Scale(base, 0.8f + 0.25f * wave);
              });
    return c;
  });
}

}  // namespace

// Fills `out` with the scenery pictures, each built from fixed sizes and seeds.
void MakeScenery(std::map<std::string, Canvas>& out) {
  out["C1"] = LeafTree(72, 101, Rgb(40, 86, 34), Rgb(120, 170, 70));
  out["C2"] = Pine(60, 102, false);
  out["C3"] = LeafTree(40, 103, Rgb(54, 92, 40), Rgb(140, 176, 80));  // bush
  out["C4"] = Rock(48, 40, 104, Rgb(132, 128, 120), 1);
  out["C5"] = Rock(70, 54, 105, Rgb(150, 132, 108), 4);
  out["C6"] = Crates();
  out["C7"] = Barrels();
  out["C8"] = Wreck();
  out["C9"] = Sandbags(64, 26);
  out["C10"] = Palm(72, 110);
  out["FL"] = Flag(4);
}

// A snowy bush for the winter level (it replaces "C3" there).
Canvas SnowBush() {
  // The pine builder, with snow, at 44 pixels.
  Canvas c = Pine(44, 203, true);
  return c;
}

}  // namespace kvdata
