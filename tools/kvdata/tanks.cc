/*
 * Builds the tank graphics in code. Each hull or turret is a TankArt: a 384 by 384 grid of colour,
 * coverage, height and shine at six texels per output pixel, filled by painting signed-distance
 * shapes. Designs call Paint first, then Tint and Emboss, which only touch texels already painted,
 * and Finish last to compute the slopes that Render reads. TankDesigns builds seven designs once
 * and keeps them in a static list, and the hull and turret silhouettes of two shadow families are
 * kept in a static array. RenderTankSheet lays 64 headings, 4 units apart out of 256, into an 8 by
 * 8 grid, and RenderWholeTank stacks shadows under the lit hull and turret.
 */
#include "tools/kvdata/tanks.h"

#include <functional>

namespace kvdata {

// Paint in the part's own frame: x to the right, y towards the front, origin
// at the pivot (the centre of the 64 x 64 cell), units of output pixels.
class TankArt {
 public:
  // Texels per output pixel; kSize covers part coordinates -32 to 32, so 64 * 6 = 384 texels
  // across.
  static constexpr int kScale = 6;
  static constexpr int kSize = 64 * kScale;

  // Every buffer holds kSize * kSize = 147456 entries; coverage, height and shine start at 0, and
  // the slope buffers stay empty until Finish.
  TankArt() : col_(kSize * kSize), a_(kSize * kSize, 0), h_(kSize * kSize, 0), s_(kSize * kSize, 0) {}

  // Where sdf < 0: colour from `albedo`, height from `height` (given the
  // depth inside the shape), shine. Later paint covers earlier paint.
  void Paint(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
             const std::function<Color(float, float)>& albedo,
             const std::function<float(float, float, float)>& height, float shine) {
    // The box only limits which texels are tested, padded by one texel before and two after so
    // edge texels are included, and clamped to the grid; the sdf decides what is painted.
    int i0 = std::max(0, Tex(x0) - 1), i1 = std::min(kSize, Tex(x1) + 2);
    int j0 = std::max(0, Tex(y0) - 1), j1 = std::min(kSize, Tex(y1) + 2);
    for (int j = j0; j < j1; ++j)
      for (int i = i0; i < i1; ++i) {
        // Texel centre in part units: i = 0 gives 0.5 / 6 - 32, about -31.92, and i = 192 gives
        // about 0.08.
        float x = (i + 0.5f) / kScale - 32, y = (j + 0.5f) / kScale - 32;
        float d = sdf(x, y);
        if (d >= 0) continue;
        size_t k = static_cast<size_t>(j) * kSize + i;
        col_[k] = albedo(x, y);
        a_[k] = 1;
        // The height profile gets the depth inside the shape (-d), so profiles such as Bevel and
        // Dome rise away from the edge.
        h_[k] = height(x, y, -d);
        s_[k] = shine;
      }
  }
  // Changes colour (not shape) inside sdf < 0 where already painted.
  void Tint(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
            const std::function<Color(float, float, Color)>& f) {
    int i0 = std::max(0, Tex(x0) - 1), i1 = std::min(kSize, Tex(x1) + 2);
    int j0 = std::max(0, Tex(y0) - 1), j1 = std::min(kSize, Tex(y1) + 2);
    for (int j = j0; j < j1; ++j)
      for (int i = i0; i < i1; ++i) {
        size_t k = static_cast<size_t>(j) * kSize + i;
        // Unpainted texels are skipped, so a tint never adds shape.
        if (a_[k] == 0) continue;
        float x = (i + 0.5f) / kScale - 32, y = (j + 0.5f) / kScale - 32;
        if (sdf(x, y) < 0) col_[k] = f(x, y, col_[k]);
      }
  }
  // Adds to the height inside sdf < 0 (grooves, rivets, plates).
  void Emboss(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
              float dh) {
    int i0 = std::max(0, Tex(x0) - 1), i1 = std::min(kSize, Tex(x1) + 2);
    int j0 = std::max(0, Tex(y0) - 1), j1 = std::min(kSize, Tex(y1) + 2);
    for (int j = j0; j < j1; ++j)
      for (int i = i0; i < i1; ++i) {
        size_t k = static_cast<size_t>(j) * kSize + i;
        float x = (i + 0.5f) / kScale - 32, y = (j + 0.5f) / kScale - 32;
        // Negative dh cuts grooves, positive raises rivets; unpainted texels are left at zero.
        if (a_[k] != 0 && sdf(x, y) < 0) h_[k] += dh;
      }
  }

  // Gradients for lighting, computed once after painting.
  void Finish() {
    // Must run after all painting; it reads a_ and h_ and fills the slope buffers that Render
    // uses.
    gx_.assign(h_.size(), 0);
    gy_.assign(h_.size(), 0);
    auto H = [&](int i, int j) {
      i = std::clamp(i, 0, kSize - 1);
      j = std::clamp(j, 0, kSize - 1);
      size_t k = static_cast<size_t>(j) * kSize + i;
      // Unpainted texels count as height 0 and indices are clamped at the grid edge, so the
      // silhouette reads as a drop to the ground.
      return a_[k] ? h_[k] : 0.0f;
    };
    for (int j = 0; j < kSize; ++j)
      for (int i = 0; i < kSize; ++i) {
        size_t k = static_cast<size_t>(j) * kSize + i;
        // Slopes in height units per output pixel, limited so that the
        // silhouette gives a rim, not a black line.
        float gx = (H(i + 1, j) - H(i - 1, j)) * kScale * 0.5f;
        // A central difference spans two texels, a third of an output pixel, hence the factor
        // kScale * 0.5 = 3; a hull edge of height 2.5 next to bare ground gives 7.5, clamped to
        // 2.5.
        float gy = (H(i, j + 1) - H(i, j - 1)) * kScale * 0.5f;
        gx_[k] = std::clamp(gx, -2.5f, 2.5f);
        gy_[k] = std::clamp(gy, -2.5f, 2.5f);
      }
  }

  // Renders the part turned by `heading` (256ths of a turn) into a cell by cell canvas. Each pixel
  // averages 3 by 3 samples: each is rotated into the part frame, looked up in the nearest texel,
  // and lit with ambient, Lambert diffuse and a power-16 specular scaled by the texel's shine.
  // With `shadow` only coverage is used. Alpha is the covered fraction of samples.
  Canvas Render(float heading, bool shadow, int cell = 64) const {
    Canvas out(cell, cell);
    // Part units per output pixel: cell 64 gives 1, cell 32 gives 2, so the whole 64-unit frame
    // always fits the cell.
    const float unit = 64.0f / cell;
    const float ang = 2 * kPi * heading / 256.0f;
    const float c = std::cos(ang), s = std::sin(ang);
    const float lx = -0.42f, ly = -0.58f, lz = 0.70f;  // sun from the upper left
    const float ln = 1.0f / std::sqrt(lx * lx + ly * ly + lz * lz);
    // The raw light vector has length about 1.0014, so normalising changes it only slightly.
    const float Lx = lx * ln, Ly = ly * ln, Lz = lz * ln;
    // Half vector between the light and a viewer looking straight down (0, 0, 1), for the specular
    // term.
    float hx = Lx, hy = Ly, hz = Lz + 1;
    float hn = 1.0f / std::sqrt(hx * hx + hy * hy + hz * hz);
    hx *= hn, hy *= hn, hz *= hn;
    constexpr int ss = 3;
    for (int py = 0; py < cell; ++py)
      for (int px = 0; px < cell; ++px) {
        float r = 0, g = 0, b = 0, cov = 0;
        for (int sj = 0; sj < ss; ++sj)
          for (int si = 0; si < ss; ++si) {
            float wx = (px + (si + 0.5f) / ss) * unit - 32, wy = (py + (sj + 0.5f) / ss) * unit - 32;
            // World to the part's frame: rotate by -heading.
            float lxp = c * wx + s * wy, lyp = -s * wx + c * wy;
            int i = Tex(lxp), j = Tex(lyp);
            // Samples falling off the texel grid count as uncovered.
            if (i < 0 || j < 0 || i >= kSize || j >= kSize) continue;
            size_t k = static_cast<size_t>(j) * kSize + i;
            if (!a_[k]) continue;
            cov += 1;
            // Shadows need only the coverage count, so lighting is skipped.
            if (shadow) continue;
            // Local slope to world slope.
            float gwx = c * gx_[k] - s * gy_[k], gwy = s * gx_[k] + c * gy_[k];
            // A surface of slopes (gx, gy) has normal (-gx, -gy, 1) before normalising.
            float nx = -gwx, ny = -gwy, nz = 1;
            float nn = 1.0f / std::sqrt(nx * nx + ny * ny + 1);
            nx *= nn, ny *= nn, nz *= nn;
            float diff = std::max(0.0f, nx * Lx + ny * Ly + nz * Lz);
            float nh = std::max(0.0f, nx * hx + ny * hy + nz * hz);
            float sp = nh * nh;
            sp *= sp;
            sp *= sp;
            sp *= sp;  // ^16
            sp *= s_[k];
            // A flat surface has normal (0, 0, 1), so diff is about 0.70 and lit about 0.91;
            // slopes facing away from the light fall to the 0.28 ambient.
            float lit = 0.28f + 0.9f * diff;
            const Color& al = col_[k];
            r += al.r * lit + sp;
            g += al.g * lit + sp;
            // Blue gets 95% of the highlight, giving it a slight warm cast.
            b += al.b * lit + sp * 0.95f;
          }
        // Pixels with no covered sample keep the canvas's initial value.
        if (cov == 0) continue;
        if (shadow) {
          // A flat dark colour whose alpha is the covered fraction, e.g. 5 of 9 samples gives
          // about 0.56.
          out.At(px, py) = Color{0.09f, 0.10f, 0.09f, cov / (ss * ss)};
        } else {
          // Colour is averaged over covered samples only, so partly covered edge pixels keep full
          // brightness and get their softness from alpha.
          out.At(px, py) = Color{Clamp01(r / cov), Clamp01(g / cov), Clamp01(b / cov), cov / (ss * ss)};
        }
      }
    return out;
  }

 private:
  // Part coordinate to texel index: -32 maps to 0, 0 to 192; floor keeps values below -32 negative
  // so callers can reject them.
  static int Tex(float v) { return static_cast<int>(std::floor((v + 32) * kScale)); }
  // Albedo per texel, set by Paint and changed by Tint.
  std::vector<Color> col_;
  // 1 where painted; Render counts coverage from it and Finish treats unpainted texels as ground.
  std::vector<uint8_t> a_;
  // Height, shine, and the slopes Finish derives from the height.
  std::vector<float> h_, s_, gx_, gy_;
};

namespace {

using SdfFn = std::function<float(float, float)>;

// Height profiles.
std::function<float(float, float, float)> Bevel(float base, float top, float width) {
  // Rises from base at the edge to top once `width` units inside, through Smooth.
  return [=](float, float, float depth) { return base + (top - base) * Smooth(0, width, depth); };
}
// Quarter-circle profile: at half the radius inside, t = 0.5 and the height is base + 0.866 * (top
// - base); past the radius it stays at top.
std::function<float(float, float, float)> Dome(float base, float top, float radius) {
  return [=](float, float, float depth) {
    float t = Clamp01(depth / radius);
    return base + (top - base) * std::sqrt(1 - (1 - t) * (1 - t));
  };
}
std::function<Color(float, float)> Solid(Color c) {
  return [c](float, float) { return c; };
}

// Colours and pattern for one design; Camo uses base, dark and accent, and builders use metal and
// accent for guns and trim.
struct Paint {
  Color base, dark, accent, metal;
  int camo = 0;  // 0 none, 1 blotches, 2 stripes
  uint32_t seed = 1;
};

// Mode 1 gives three-level blotches from fBm: dark above 0.58, a base and accent mix below 0.38,
// base between. Mode 2 gives diagonal stripes whose line sin(0.7x + 0.35y) is bent by noise, dark
// where it passes 0.55. Any other value is plain base. Callers shift the coordinates so turrets do
// not repeat the hull pattern underneath.
Color Camo(const Paint& p, float x, float y) {
  if (p.camo == 1) {
    float n = Fbm(x * 0.13f, y * 0.13f, p.seed, 3);
    if (n > 0.58f) return p.dark;
    if (n < 0.38f) return Mix(p.base, p.accent, 0.55f);
    return p.base;
  }
  if (p.camo == 2) {
    float n = ValueNoise(x * 0.2f, y * 0.05f, p.seed) * 3.0f;
    float stripe = std::sin((x * 0.7f + y * 0.35f) + n);
    return stripe > 0.55f ? p.dark : p.base;
  }
  return p.base;
}

// Track with tread plates along the part's y axis.
void Track(TankArt& t, float cx, float hw, float y0, float y1, float rear) {
  float cy = (y0 + y1) / 2, hh = (y1 - y0) / 2;
  SdfFn sd = [=](float x, float y) { return SdRoundBox(x, y, cx, cy, hw, hh, 1.8f); };
  t.Paint(cx - hw, y0, cx + hw, y1, sd,
          [=](float x, float y) {
            // The +100 keeps fmod's argument positive; 1.2 units from the rear end gives phase
            // 0.5, a plate, and 2.0 gives 0.83, a gap.
            float ph = std::fmod(y - y0 + 100.0f, 2.4f) / 2.4f;
            bool plate = ph < 0.62f;
            float edge = std::fabs(x - cx) / hw;
            Color c = plate ? Rgb(58, 56, 52) : Rgb(26, 25, 24);
            if (edge > 0.78f) c = Scale(c, 0.75f);
            if (std::fabs(x - cx) < 0.5f && plate) c = Rgb(84, 82, 76);  // centre guide
            (void)rear;
            return c;
          },
          [=](float, float y, float depth) {
            float ph = std::fmod(y - y0 + 100.0f, 2.4f) / 2.4f;
            return 1.0f + 1.2f * Smooth(0, 0.9f, depth) + (ph < 0.62f ? 0.45f : 0.0f);
          },
          0.35f);
}

// `xy` holds x, y pairs; an odd trailing value is ignored. Each rivet raises painted texels within
// radius r by 0.5.
void Rivets(TankArt& t, const std::vector<float>& xy, float r = 0.55f) {
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    float x = xy[i], y = xy[i + 1];
    t.Emboss(x - r, y - r, x + r, y + r, [=](float px, float py) { return SdCircle(px, py, x, y, r); }, 0.5f);
  }
}

// Engine grille: parallel grooves across the rear deck.
void Grille(TankArt& t, float cx, float cy, float hw, float hh) {
  // Grooves 0.7 units thick start 0.6 inside the top edge and repeat every 1.4 units until the
  // bottom edge; each is sunk 0.9 and darkened to 55%.
  for (float y = cy - hh + 0.6f; y < cy + hh; y += 1.4f) {
    float yy = y;
    SdfFn sd = [=](float x, float py) { return SdRoundBox(x, py, cx, yy, hw, 0.35f, 0.2f); };
    t.Emboss(cx - hw, yy - 0.5f, cx + hw, yy + 0.5f, sd, -0.9f);
    t.Tint(cx - hw, yy - 0.5f, cx + hw, yy + 0.5f, sd, [](float, float, Color c) { return Scale(c, 0.55f); });
  }
}

// A domed lid rising 1 over 0.7 of its radius, with a ring groove of 0.4 at 0.62 of the radius.
void Hatch(TankArt& t, float cx, float cy, float r, Color c, float h) {
  t.Paint(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); },
          Solid(c), Dome(h, h + 1.0f, r * 0.7f), 0.5f);
  t.Emboss(cx - r, cy - r, cx + r, cy + r,
           [=](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, r * 0.62f)) - 0.25f; }, -0.4f);
}

// Barrel from the pivot forward: a cylinder along +y.
void Barrel(TankArt& t, float cx, float y0, float y1, float r, Color c, float h, float brakeLen, float brakeR) {
  SdfFn sd = [=](float x, float y) { return SdRoundBox(x, y, cx, (y0 + y1) / 2, r, (y1 - y0) / 2, 0.3f); };
  // Semicircular cross-section: u is 0 at the barrel's sides and 1 on its axis, so the height runs
  // from h at the edge to h + 1.6 on top.
  auto cyl = [=](float x, float, float) {
    float u = Clamp01(1 - std::fabs(x - cx) / r);
    return h + 1.6f * std::sqrt(u * (2 - u));
  };
  t.Paint(cx - r, y0, cx + r, y1, sd, Solid(c), cyl, 0.9f);
  // Designs passing brakeLen 0 get neither a brake nor the dark bore, only the plain tube.
  if (brakeLen > 0) {
    float by0 = y1 - brakeLen;
    SdfFn sb = [=](float x, float y) { return SdRoundBox(x, y, cx, by0 + brakeLen / 2, brakeR, brakeLen / 2, 0.4f); };
    auto cylb = [=](float x, float, float) {
      float u = Clamp01(1 - std::fabs(x - cx) / brakeR);
      return h + 0.4f + 1.8f * std::sqrt(u * (2 - u));
    };
    // The brake covers the last brakeLen units of the tube, wider and 0.4 higher, in a darker
    // shade of the barrel colour.
    t.Paint(cx - brakeR, by0, cx + brakeR, y1, sb, Solid(Scale(c, 0.8f)), cylb, 0.8f);
    // Muzzle bore.
    t.Paint(cx - r, y1 - 0.8f, cx + r, y1,
            [=](float x, float y) { return SdRoundBox(x, y, cx, y1 - 0.35f, r * 0.55f, 0.35f, 0.1f); },
            Solid(Rgb(12, 12, 12)), Bevel(h, h, 1), 0.0f);
  }
}

// A pair of domed lamps mirrored at -x and +x, with strong shine for a bright highlight.
void Headlights(TankArt& t, float x, float y) {
  for (float sx : {-x, x})
    t.Paint(sx - 1.2f, y - 1.2f, sx + 1.2f, y + 1.2f, [=](float px, float py) { return SdCircle(px, py, sx, y, 1.0f); },
            Solid(Rgb(255, 236, 160)), Dome(4.0f, 5.0f, 0.8f), 1.2f);
}

// Runs Finish and passes the same pointer on, so a design can be finished inside its initialiser.
std::shared_ptr<TankArt> Finish(std::shared_ptr<TankArt> t) {
  t->Finish();
  return t;
}

// --- the designs -----------------------------------------------------------

// A classic battle tank: straight tracks, sloped front, boxy turret.
TankDesign MakeStandard(const std::string& name, int kind, int info, const Paint& p) {
  // Tracks are painted before the body, so the body covers their inner edges.
  auto hull = std::make_shared<TankArt>();
  Track(*hull, -11.5f, 3.6f, -15.5f, 15.5f, 0);
  Track(*hull, 11.5f, 3.6f, -15.5f, 15.5f, 0);
  // Hull with a sloped glacis at the front.
  SdfFn body = [](float x, float y) { return SdRoundBox(x, y, 0, -0.5f, 8.6f, 13.8f, 2.0f); };
  // Beyond y = 8 the height falls 0.35 per unit, sloping the front plate; at y = 12 that takes off
  // 1.4.
  hull->Paint(-9, -15, 9, 14, body, [&p](float x, float y) { return Camo(p, x, y); },
              [](float, float y, float depth) { return 2.5f + 2.4f * Smooth(0, 1.8f, depth) - (y > 8 ? (y - 8) * 0.35f : 0); },
              0.45f);
  // Fenders over the tracks.
  for (float sx : {-1.0f, 1.0f}) {
    SdfFn f = [sx](float x, float y) { return SdRoundBox(x, y, sx * 11.5f, -14.0f, 3.8f, 1.6f, 0.6f); };
    // Fenders sit over the rear ends of both tracks, in a darker shade of the base colour.
    hull->Paint(sx * 11.5f - 4, -16, sx * 11.5f + 4, -12, f, Solid(Scale(p.base, 0.8f)), Bevel(3.0f, 3.6f, 0.5f), 0.4f);
  }
  Grille(*hull, 0, -11.0f, 5.5f, 2.4f);
  Rivets(*hull, {-7.4f, -13.2f, 7.4f, -13.2f, -7.4f, 11.0f, 7.4f, 11.0f, -7.4f, -1, 7.4f, -1});
  Headlights(*hull, 6.6f, 12.6f);
  // Exhausts.
  for (float sx : {-4.0f, 4.0f})
    hull->Paint(sx - 1.2f, -16, sx + 1.2f, -13.5f,
                [sx](float x, float y) { return SdRoundBox(x, y, sx, -14.9f, 1.1f, 1.0f, 0.5f); },
                Solid(Rgb(40, 36, 34)), Bevel(4.2f, 4.6f, 0.4f), 0.2f);

  auto tur = std::make_shared<TankArt>();
  // Barrel from y = 3 to 24.5 with a 3.2-unit brake; painted before the turret body, so the body
  // covers its root.
  Barrel(*tur, 0, 3, 24.5f, 1.35f, Scale(p.base, 0.9f), 7.0f, 3.2f, 1.9f);
  SdfFn tb = [](float x, float y) { return SdRoundBox(x, y, 0, 0.5f, 6.6f, 7.4f, 3.0f); };
  // The camo is sampled 7 and 11 units off so the turret pattern differs from the hull below it.
  tur->Paint(-7, -7, 7, 8, tb, [&p](float x, float y) { return Camo(p, x + 7, y + 11); }, Bevel(6.0f, 9.5f, 2.4f), 0.55f);
  // Mantlet.
  tur->Paint(-3, 6, 3, 9.5f, [](float x, float y) { return SdRoundBox(x, y, 0, 7.6f, 2.6f, 1.5f, 0.8f); },
             Solid(Scale(p.base, 0.75f)), Bevel(8.5f, 9.6f, 0.8f), 0.6f);
  Hatch(*tur, -2.4f, -2.0f, 2.1f, Scale(p.base, 0.85f), 9.5f);
  Rivets(*tur, {3.2f, -4.8f, 4.6f, 1.0f, -4.6f, 2.6f});
  // Antenna.
  tur->Paint(3.0f, -8.0f, 4.2f, -4.0f, [](float x, float y) { return SdSegment(x, y, 3.6f, -4.5f, 3.6f, -9.5f, 0.35f); },
             Solid(Rgb(30, 30, 30)), Bevel(10, 10, 1), 0.2f);
  // Finish is run on both parts here, before the design is stored.
  TankDesign d{name, kind, info, Finish(hull), Finish(tur)};
  return d;
}

// Long and narrow with a pointed nose and a thin long gun.
TankDesign MakeViper(const Paint& p) {
  auto hull = std::make_shared<TankArt>();
  Track(*hull, -10.0f, 3.0f, -15.5f, 14.0f, 0);
  Track(*hull, 10.0f, 3.0f, -15.5f, 14.0f, 0);
  // A six-sided outline narrowing from 7.5 to 3 half-width towards a blunt nose at y = 16;
  // subtracting 0.3 grows it slightly and rounds the corners.
  std::vector<float> poly{-7.5f, -14.5f, 7.5f, -14.5f, 7.5f, 8.0f, 3.0f, 16.0f, -3.0f, 16.0f, -7.5f, 8.0f};
  hull->Paint(-8, -15, 8, 16, [poly](float x, float y) { return SdPolygon(x, y, poly) - 0.3f; },
              [&p](float x, float y) { return Camo(p, x, y); },
              [](float, float y, float depth) { return 2.5f + 2.0f * Smooth(0, 2.2f, depth) - (y > 6 ? (y - 6) * 0.25f : 0); },
              0.6f);
  // Centre spine.
  hull->Paint(-1.4f, -13, 1.4f, 12, [](float x, float y) { return SdRoundBox(x, y, 0, -0.5f, 1.3f, 12.0f, 1.0f); },
              Solid(p.accent), Bevel(4.4f, 5.2f, 0.6f), 0.7f);
  Grille(*hull, -4.3f, -11.0f, 2.0f, 2.6f);
  Grille(*hull, 4.3f, -11.0f, 2.0f, 2.6f);
  Headlights(*hull, 2.4f, 14.6f);
  auto tur = std::make_shared<TankArt>();
  Barrel(*tur, 0, 3, 27.0f, 1.0f, p.metal, 7.0f, 2.0f, 1.4f);
  std::vector<float> tp{-5.5f, -6.0f, 5.5f, -6.0f, 6.5f, 2.0f, 2.5f, 7.5f, -2.5f, 7.5f, -6.5f, 2.0f};
  tur->Paint(-7, -7, 7, 8, [tp](float x, float y) { return SdPolygon(x, y, tp) - 0.5f; },
             [&p](float x, float y) { return Camo(p, x + 3, y - 9); }, Bevel(6.0f, 9.0f, 2.0f), 0.7f);
  Hatch(*tur, 0.0f, -1.6f, 1.9f, p.accent, 9.0f);
  // The two integers are passed through to TankDesign as given.
  TankDesign d{"Viper", 1, 2, Finish(hull), Finish(tur)};
  return d;
}

// Wide and heavy, twin guns.
TankDesign MakeMammoth(const Paint& p) {
  auto hull = std::make_shared<TankArt>();
  Track(*hull, -12.2f, 3.8f, -16.0f, 16.0f, 0);
  Track(*hull, 12.2f, 3.8f, -16.0f, 16.0f, 0);
  // Side skirts cover part of the tracks.
  for (float sx : {-1.0f, 1.0f})
    hull->Paint(sx * 12.8f - 3, -12, sx * 12.8f + 3, 12,
                [sx](float x, float y) { return SdRoundBox(x, y, sx * 13.2f, 0, 2.6f, 11.0f, 0.8f); },
                [&p](float x, float y) { return Scale(Camo(p, x, y), 0.86f); }, Bevel(2.6f, 3.6f, 0.7f), 0.4f);
  hull->Paint(-10, -15.5f, 10, 15.5f, [](float x, float y) { return SdRoundBox(x, y, 0, 0, 9.6f, 15.0f, 1.5f); },
              [&p](float x, float y) { return Camo(p, x, y); },
              [](float, float y, float depth) { return 2.8f + 2.2f * Smooth(0, 1.5f, depth) - (y > 10 ? (y - 10) * 0.4f : 0); },
              0.35f);
  // Five rivets down each side skirt, at y = -11, -5.5, 0, 5.5 and 11.
  for (float sx : {-1.0f, 1.0f}) {
    std::vector<float> rv;
    for (float y = -11; y <= 11; y += 5.5f) rv.insert(rv.end(), {sx * 13.2f, y});
    Rivets(*hull, rv, 0.6f);
  }
  Grille(*hull, -4.6f, -11.5f, 3.4f, 2.8f);
  Grille(*hull, 4.6f, -11.5f, 3.4f, 2.8f);
  Rivets(*hull, {-8.4f, 13.6f, 8.4f, 13.6f, -8.4f, -14.0f, 8.4f, -14.0f});
  Headlights(*hull, 7.4f, 14.2f);
  auto tur = std::make_shared<TankArt>();
  // Twin barrels 2.6 units either side of the centre line, both painted before the turret body.
  Barrel(*tur, -2.6f, 4, 23.0f, 1.3f, p.metal, 7.5f, 2.6f, 1.7f);
  Barrel(*tur, 2.6f, 4, 23.0f, 1.3f, p.metal, 7.5f, 2.6f, 1.7f);
  tur->Paint(-9, -9, 9, 9, [](float x, float y) { return SdRoundBox(x, y, 0, -0.5f, 8.2f, 8.4f, 2.2f); },
             [&p](float x, float y) { return Camo(p, x + 5, y + 3); }, Bevel(6.0f, 10.0f, 2.6f), 0.4f);
  tur->Paint(-6, 6, 6, 10, [](float x, float y) { return SdRoundBox(x, y, 0, 7.8f, 5.4f, 1.6f, 0.8f); },
             Solid(Scale(p.base, 0.7f)), Bevel(9.0f, 10.0f, 0.8f), 0.5f);
  Hatch(*tur, -3.4f, -3.0f, 2.3f, Scale(p.base, 0.8f), 10.0f);
  Hatch(*tur, 3.6f, -3.6f, 1.6f, Scale(p.base, 0.8f), 10.0f);
  Rivets(*tur, {-6.6f, -7.2f, 6.6f, -7.2f, -6.6f, 4.6f, 6.6f, 4.6f});
  TankDesign d{"Mammoth", 0, 3, Finish(hull), Finish(tur)};
  return d;
}

// Small and quick: a wedge hull and a rocket pod.
TankDesign MakeHornet(const Paint& p) {
  auto hull = std::make_shared<TankArt>();
  Track(*hull, -10.5f, 3.0f, -13.5f, 13.5f, 0);
  Track(*hull, 10.5f, 3.0f, -13.5f, 13.5f, 0);
  std::vector<float> poly{-8.0f, -13.0f, 8.0f, -13.0f, 8.0f, 4.0f, 0.0f, 15.5f, -8.0f, 4.0f};
  hull->Paint(-8, -13, 8, 16, [poly](float x, float y) { return SdPolygon(x, y, poly) - 0.6f; },
              [&p](float x, float y) { return Camo(p, x, y); }, Bevel(2.4f, 4.6f, 2.4f), 0.8f);
  // Canopy stripe.
  hull->Tint(-8, -2, 8, 16, [](float x, float y) { return std::fabs(x) - 1.2f + y * 0 + (y < -1 ? 10.0f : 0.0f); },
             [&p](float, float, Color) { return p.accent; });
  Grille(*hull, 0, -10.0f, 5.0f, 2.0f);
  Headlights(*hull, 5.4f, 6.2f);
  auto tur = std::make_shared<TankArt>();
  // Two short launch tubes.
  Barrel(*tur, -2.8f, 2, 15.0f, 1.5f, p.metal, 7.0f, 0, 0);
  Barrel(*tur, 2.8f, 2, 15.0f, 1.5f, p.metal, 7.0f, 0, 0);
  // Dark discs mark the tube mouths, since brakeLen 0 gives no bore.
  for (float sx : {-2.8f, 2.8f})
    tur->Paint(sx - 1.2f, 13.8f, sx + 1.2f, 15.2f,
               [sx](float x, float y) { return SdCircle(x, y, sx, 14.4f, 0.9f); }, Solid(Rgb(20, 18, 16)),
               Bevel(7, 7, 1), 0);
  tur->Paint(-6, -6, 6, 6, [](float x, float y) { return SdCircle(x, y, 0, 0, 5.6f); },
             [&p](float x, float y) { return Camo(p, x - 4, y + 6); }, Dome(6.0f, 9.5f, 4.0f), 0.9f);
  Hatch(*tur, 0.0f, -1.2f, 1.8f, p.accent, 9.3f);
  TankDesign d{"Hornet", 1, 4, Finish(hull), Finish(tur)};
  return d;
}

// Heavy ram plate at the front and an octagonal turret.
TankDesign MakeRhino(const Paint& p) {
  auto hull = std::make_shared<TankArt>();
  Track(*hull, -11.8f, 3.5f, -15.0f, 14.5f, 0);
  Track(*hull, 11.8f, 3.5f, -15.0f, 14.5f, 0);
  hull->Paint(-9, -15, 9, 13, [](float x, float y) { return SdRoundBox(x, y, 0, -1.0f, 8.6f, 13.6f, 1.2f); },
              [&p](float x, float y) { return Camo(p, x, y); }, Bevel(2.6f, 4.8f, 1.6f), 0.4f);
  // The ram: a wedge across the whole front.
  std::vector<float> ram{-15.5f, 12.0f, 15.5f, 12.0f, 12.0f, 16.2f, -12.0f, 16.2f};
  // A wedge 31 units wide across the front, painted in yellow and dark stripes 2.6 units wide; the
  // +40 only shifts where the stripes fall.
  hull->Paint(-16, 12, 16, 16.5f, [ram](float x, float y) { return SdPolygon(x, y, ram) - 0.2f; },
              [](float x, float) {
                return (static_cast<int>(std::floor((x + 40) / 2.6f)) % 2) ? Rgb(214, 176, 40) : Rgb(38, 34, 30);
              },
              Bevel(3.0f, 4.2f, 1.0f), 0.6f);
  Grille(*hull, 0, -11.5f, 6.0f, 2.2f);
  Rivets(*hull, {-7.2f, -14.0f, 7.2f, -14.0f, -7.2f, 9.6f, 7.2f, 9.6f, 0, 9.6f});
  auto tur = std::make_shared<TankArt>();
  Barrel(*tur, 0, 3, 22.0f, 1.6f, Scale(p.base, 0.85f), 7.0f, 3.6f, 2.2f);
  std::vector<float> oct;
  for (int i = 0; i < 8; ++i) {
    // Vertices at odd multiples of 22.5 degrees, so the flat sides face along the axes; the whole
    // octagon is shifted 0.5 back.
    float a = (i + 0.5f) * kPi / 4;
    oct.push_back(std::cos(a) * 7.6f);
    oct.push_back(std::sin(a) * 7.6f - 0.5f);
  }
  tur->Paint(-8, -8, 8, 8, [oct](float x, float y) { return SdPolygon(x, y, oct); },
             [&p](float x, float y) { return Camo(p, x + 9, y - 4); }, Bevel(6.0f, 9.6f, 2.6f), 0.5f);
  Hatch(*tur, 2.2f, -2.6f, 2.0f, Scale(p.base, 0.8f), 9.6f);
  Rivets(*tur, {-4.6f, -4.6f, -5.4f, 1.4f, 4.8f, 3.2f});
  TankDesign d{"Rhino", 0, 5, Finish(hull), Finish(tur)};
  return d;
}

// Low hull with a curved tail and a long hexagonal turret.
TankDesign MakeScorpion(const Paint& p) {
  auto hull = std::make_shared<TankArt>();
  Track(*hull, -10.8f, 3.2f, -14.0f, 15.0f, 0);
  Track(*hull, 10.8f, 3.2f, -14.0f, 15.0f, 0);
  hull->Paint(-8, -13, 8, 15, [](float x, float y) { return SdRoundBox(x, y, 0, 1.0f, 7.8f, 13.8f, 3.5f); },
              [&p](float x, float y) { return Camo(p, x, y); }, Bevel(2.4f, 4.4f, 2.0f), 0.7f);
  // Tail: a curved exhaust fin at the rear.
  for (int i = 0; i < 6; ++i) {
    // Six domes along a curve from x = -5 to 5, dipping behind the hull by up to 3.2; at i = 2, t
    // = 0.4 and y is about -15.2.
    float t = i / 5.0f;
    float y = -12.5f - 3.2f * std::sin(t * kPi * 0.8f), x = -5.0f + 10.0f * t;
    hull->Paint(x - 1.4f, y - 1.4f, x + 1.4f, y + 1.4f, [x, y](float px, float py) { return SdCircle(px, py, x, y, 1.3f); },
                Solid(p.accent), Dome(3.0f, 4.6f, 1.0f), 0.8f);
  }
  Grille(*hull, 0, -9.0f, 4.2f, 2.2f);
  Headlights(*hull, 5.0f, 12.8f);
  // Two accent stripes 0.9 wide centred at x = -5.2 and 5.2, over all painted hull texels in the
  // box.
  hull->Tint(-8, -13, 8, 15, [](float x, float) { return std::fabs(std::fabs(x) - 5.2f) - 0.45f; },
             [&p](float, float, Color) { return p.accent; });
  auto tur = std::make_shared<TankArt>();
  Barrel(*tur, 0, 4, 26.0f, 1.2f, p.metal, 7.0f, 4.0f, 1.5f);
  std::vector<float> hex{-4.5f, -8.0f, 4.5f, -8.0f, 6.5f, -1.0f, 4.0f, 8.0f, -4.0f, 8.0f, -6.5f, -1.0f};
  tur->Paint(-7, -8, 7, 8, [hex](float x, float y) { return SdPolygon(x, y, hex) - 0.4f; },
             [&p](float x, float y) { return Camo(p, x - 2, y + 8); }, Bevel(6.0f, 9.2f, 2.2f), 0.7f);
  // A centre stripe 1.8 wide on the turret, stopping at y = 6 by the same offset trick.
  tur->Tint(-7, -8, 7, 8, [](float x, float y) { return std::fabs(x) - 0.9f + (y > 6 ? 10.0f : 0.0f); },
            [&p](float, float, Color) { return p.accent; });
  Hatch(*tur, -2.2f, -4.0f, 1.7f, Scale(p.base, 0.8f), 9.2f);
  TankDesign d{"Scorpion", 1, 6, Finish(hull), Finish(tur)};
  return d;
}

// Shadow silhouettes: slightly larger than the hulls and turrets of each family.
std::shared_ptr<TankArt> ShadowHull(int kind) {
  // Silhouettes carry no colour or relief; Render in shadow mode reads only their coverage. Kind 0
  // is a rounded box, any other kind a six-sided outline narrowing at the front.
  auto t = std::make_shared<TankArt>();
  if (kind == 0) {
    t->Paint(-16, -16, 16, 16, [](float x, float y) { return SdRoundBox(x, y, 0, 0, 15.4f, 15.8f, 2.0f); },
             Solid({}), Bevel(0, 0, 1), 0);
  } else {
    std::vector<float> poly{-13.2f, -15.5f, 13.2f, -15.5f, 13.2f, 12.0f, 7.0f, 15.8f, -7.0f, 15.8f, -13.2f, 12.0f};
    t->Paint(-14, -16, 14, 16, [poly](float x, float y) { return SdPolygon(x, y, poly); }, Solid({}), Bevel(0, 0, 1), 0);
  }
  t->Finish();
  return t;
}
std::shared_ptr<TankArt> ShadowTurret(int kind) {
  auto t = std::make_shared<TankArt>();
  if (kind == 0) {
    t->Paint(-8, -8, 8, 9, [](float x, float y) { return SdRoundBox(x, y, 0, 0, 7.2f, 7.8f, 3.0f); }, Solid({}),
             Bevel(0, 0, 1), 0);
    t->Paint(-2, 3, 2, 24, [](float x, float y) { return SdRoundBox(x, y, 0, 13.5f, 1.6f, 10.5f, 0.5f); }, Solid({}),
             Bevel(0, 0, 1), 0);
  } else {
    t->Paint(-7, -7, 7, 7, [](float x, float y) { return SdCircle(x, y, 0, 0, 6.4f); }, Solid({}), Bevel(0, 0, 1), 0);
    t->Paint(-2, 3, 2, 27, [](float x, float y) { return SdRoundBox(x, y, 0, 15.0f, 1.2f, 11.5f, 0.5f); }, Solid({}),
             Bevel(0, 0, 1), 0);
  }
  t->Finish();
  return t;
}

}  // namespace

const std::vector<TankDesign>& TankDesigns() {
  // The local static is built on the first call only and the language makes that initialisation
  // happen once, even with concurrent first calls. The push order fixes the indices that callers
  // use: 0 is the unnamed standard tank, then Warden, Viper, Mammoth, Hornet, Rhino and Scorpion.
  static const std::vector<TankDesign> designs = [] {
    std::vector<TankDesign> d;
    d.push_back(MakeStandard("", 0, 0,
                             {Rgb(92, 112, 62), Rgb(62, 78, 44), Rgb(120, 126, 80), Rgb(80, 86, 70), 0, 11}));
    d.push_back(MakeStandard("Warden", 0, 1,
                             {Rgb(96, 118, 66), Rgb(54, 70, 40), Rgb(136, 120, 78), Rgb(86, 92, 76), 1, 21}));
    d.push_back(MakeViper({Rgb(196, 168, 100), Rgb(120, 88, 48), Rgb(60, 56, 50), Rgb(72, 70, 66), 2, 31}));
    d.push_back(MakeMammoth({Rgb(104, 108, 112), Rgb(70, 72, 78), Rgb(150, 92, 60), Rgb(86, 88, 92), 1, 41}));
    d.push_back(MakeHornet({Rgb(70, 132, 170), Rgb(40, 80, 118), Rgb(232, 200, 60), Rgb(90, 96, 104), 0, 51}));
    d.push_back(MakeRhino({Rgb(150, 72, 54), Rgb(96, 46, 36), Rgb(170, 130, 90), Rgb(80, 70, 66), 1, 61}));
    d.push_back(MakeScorpion({Rgb(52, 50, 54), Rgb(30, 30, 32), Rgb(236, 124, 30), Rgb(70, 70, 74), 0, 71}));
    return d;
  }();
  return designs;
}

Canvas RenderTankPart(const TankArt& art, float heading, bool shadow, int cell) {
  return art.Render(heading, shadow, cell);
}

Canvas RenderTankSheet(const TankArt& art, bool shadow) {
  Canvas sheet(512, 512);
  // Cell k holds heading 4k, eight per row: k = 10 is heading 40 at (128, 64), and k = 63 is
  // heading 252 at (448, 448).
  for (int k = 0; k < 64; ++k) sheet.Put(art.Render(static_cast<float>(4 * k), shadow), (k % 8) * 64, (k / 8) * 64);
  return sheet;
}

const TankArt& ShadowArt(int kind, bool turret) {
  // Built once on first use. The index is 2 for turrets plus 1 for kind 1, so kind 1 turret uses
  // entry 3 and any kind other than 1 uses the family 0 shapes.
  static const std::shared_ptr<TankArt> arts[4] = {ShadowHull(0), ShadowHull(1), ShadowTurret(0), ShadowTurret(1)};
  return *arts[(turret ? 2 : 0) + (kind == 1 ? 1 : 0)];
}

Canvas RenderWholeTank(const TankDesign& d, float hullHeading, float turretHeading, int cell) {
  Canvas out(cell, cell);
  // The shadow offset is 3 pixels right and 3 down, or 5 down for kind 1, scaled by cell / 64 with
  // integer division; for cell 48 that is 2 right and 3 down for both kinds.
  int offx = 3 * cell / 64, offy = (d.shadowKind == 1 ? 5 : 3) * cell / 64;
  Canvas sh = ShadowArt(d.shadowKind, false).Render(hullHeading, true, cell);
  Canvas st = ShadowArt(d.shadowKind, true).Render(turretHeading, true, cell);
  // Both shadows go down before the lit parts, so the parts cover them; the turret is drawn last,
  // over the hull.
  out.Draw(sh, offx, offy);
  out.Draw(st, offx, offy);
  out.Draw(d.hull->Render(hullHeading, false, cell), 0, 0);
  out.Draw(d.turret->Render(turretHeading, false, cell), 0, 0);
  return out;
}

}  // namespace kvdata
