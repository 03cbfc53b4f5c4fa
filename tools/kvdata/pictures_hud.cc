// Pickups, the weapon box, HUD icons, fonts, info panels and placeholders.
#include "tools/kvdata/font.h"
#include "tools/kvdata/pictures.h"

namespace kvdata {

namespace {

// Icons drawn around (cx, cy) at scale s (1 = about 20 px across).
void IconMinigun(Canvas& c, float cx, float cy, float s) {
  // Three barrels, at −5s, 0 and +5s from the centre.
  for (int i = -1; i <= 1; ++i) {
    float x = cx + i * 5.0f * s;
    // FillRoundBox takes a centre, half extents and a corner radius, as WeaponBox's 25 × 25 half
    // extents on a 51 px canvas show.
    c.FillRoundBox(x, cy + 2 * s, 2.0f * s, 6.0f * s, 0.6f * s, Rgb(168, 120, 40));
    c.FillRoundBox(x - 0.6f * s, cy + 2 * s, 0.7f * s, 5.4f * s, 0.3f * s, Rgb(236, 196, 110));
    // A thick segment from cy − 6s to cy − 3.6s gives each cartridge a rounded grey tip.
    c.FillSdf(x - 2 * s, cy - 9 * s, x + 2 * s, cy - 3 * s,
              [=](float px, float py) { return SdSegment(px, py, x, cy - 6.0f * s, x, cy - 3.6f * s, 2.0f * s); },
              Rgb(190, 190, 196));
    c.FillCircle(x - 0.7f * s, cy - 6.0f * s, 0.7f * s, Rgb(250, 250, 255));
  }
}
void IconGrenade(Canvas& c, float cx, float cy, float s) {
  // Lever, pin and ring sit above the body, which is drawn over them afterwards.
  c.FillRoundBox(cx + 3.0f * s, cy - 8.0f * s, 3.0f * s, 1.6f * s, 0.5f * s, Rgb(120, 120, 110));
  c.FillSegment(cx + 5.6f * s, cy - 8.0f * s, cx + 8.0f * s, cy - 1.5f * s, 0.9f * s, Rgb(150, 150, 140));
  c.FillCircle(cx + 1.5f * s, cy - 9.4f * s, 1.6f * s, Rgb(200, 180, 70));
  c.FillSdf(cx - 8 * s, cy - 7 * s, cx + 8 * s, cy + 10 * s,
            [=](float x, float y) { return SdRoundBox(x, y, cx, cy + 1.5f * s, 6.4f * s, 7.6f * s, 5.4f * s); },
            [=](float x, float y) {
              // Light comes from the upper left across about 10s of distance.
              float l = Clamp01(0.55f - ((x - cx) * 0.6f + (y - cy) * 0.4f) / (10 * s));
              // Horizontal grooves repeat every 3.6s and are 0.8s thick, plus one vertical groove
              // 0.9s wide down the middle; the 40s offset keeps the fmod argument away from zero.
              bool groove = std::fmod(std::fabs(y - cy + 40 * s), 3.6f * s) < 0.8f * s ||
                            std::fabs(x - cx) < 0.45f * s;
              Color base = Mix(Rgb(42, 62, 28), Rgb(132, 160, 84), l);
              return groove ? Scale(base, 0.6f) : base;
            });
  c.FillCircle(cx - 2.4f * s, cy - 2.0f * s, 1.3f * s, Rgb(200, 220, 170));
}
void IconFlame(Canvas& c, float cx, float cy, float s) {
  // Each drop is drawn over the previous one, so the large dark-red drop goes first and the small
  // pale one last.
  auto drop = [&](float r, float h, Color col, float oy) {
    c.FillSdf(cx - r - 1, cy - h - 4, cx + r + 1, cy + r + 1,
              [=](float x, float y) {
                float dy = y - (cy + oy);
                // Anything above the tip is reported as outside.
                if (dy < -h) return 1.0f;  // above the tip
                // Below its centre the drop is a disc of radius r; above, the half-width narrows
                // linearly to 0 at the tip, e.g. r/2 at dy = −h/2.
                float w = dy > 0 ? r : r * Clamp01(1 + dy / h);
                // The sine shifts the upper part sideways, curling the flame.
                float bulge = dy > 0 ? std::hypot(x - cx, dy) - r : std::fabs(x - cx + std::sin(dy * 0.35f / s) * s) - w;
                return bulge;
              },
              col);
  };
  drop(7.5f * s, 15 * s, Rgb(200, 40, 16), 3 * s);
  drop(5.2f * s, 10 * s, Rgb(255, 140, 30), 4.5f * s);
  drop(2.8f * s, 6 * s, Rgb(255, 236, 150), 6 * s);
}
void IconRocket(Canvas& c, float cx, float cy, float s) {
  // A rocket pointing up and to the right.
  float a = -kPi / 4, ca = std::cos(a), sa = std::sin(a);
  // Maps rocket coordinates (u along the body, v across it), scaled by s, onto the canvas.
  auto P = [&](float u, float v) { return std::pair<float, float>{cx + (u * ca - v * sa) * s, cy + (u * sa + v * ca) * s}; };
  std::vector<float> fin;
  // The fin quad sits behind the body, which is drawn over it.
  for (auto [u, v] : std::vector<std::pair<float, float>>{{-9, -5}, {-4, -2}, {-4, 2}, {-9, 5}}) {
    auto [x, y] = P(u, v);
    fin.push_back(x), fin.push_back(y);
  }
  c.FillPolygon(fin, Rgb(170, 40, 30));
  auto [x0, y0] = P(-8, 0);
  auto [x1, y1] = P(6, 0);
  c.FillSegment(x0, y0, x1, y1, 2.6f * s, Rgb(210, 212, 216));
  auto [xh0, yh0] = P(-7, -1.1f);
  auto [xh1, yh1] = P(5, -1.1f);
  c.FillSegment(xh0, yh0, xh1, yh1, 0.8f * s, Rgb(250, 250, 255));
  std::vector<float> nose;
  for (auto [u, v] : std::vector<std::pair<float, float>>{{5, -2.6f}, {11, 0}, {5, 2.6f}}) {
    auto [x, y] = P(u, v);
    nose.push_back(x), nose.push_back(y);
  }
  c.FillPolygon(nose, Rgb(220, 60, 40));
  // The exhaust glow sits at u = −11, just past the tail.
  auto [fx, fy] = P(-11, 0);
  c.FillCircle(fx, fy, 2.6f * s, Rgb(255, 170, 40));
  c.FillCircle(fx, fy, 1.3f * s, Rgb(255, 245, 190));
}
void IconMine(Canvas& c, float cx, float cy, float s) {
  c.FillCircle(cx, cy + 0.8f * s, 9.0f * s, Rgb(20, 20, 18));
  c.FillSdf(cx - 9 * s, cy - 9 * s, cx + 9 * s, cy + 9 * s,
            [=](float x, float y) { return SdCircle(x, y, cx, cy, 8.2f * s); },
            [=](float x, float y) {
              // Yellow and black hazard ring.
              float a = std::atan2(y - cy, x - cx);
              bool band = std::hypot(x - cx, y - cy) > 5.6f * s;
              // Outside radius 5.6s the disc is split into 12 sectors of 30°, alternating yellow
              // and black; adding π keeps the sector index non-negative.
              if (band) return (static_cast<int>(std::floor((a + kPi) / (kPi / 6))) % 2) ? Rgb(232, 196, 30) : Rgb(30, 28, 24);
              float l = Clamp01(0.5f - ((x - cx) + (y - cy)) / (12 * s));
              return Mix(Rgb(60, 64, 54), Rgb(150, 156, 130), l);
            });
  c.FillCircle(cx, cy, 2.0f * s, Rgb(230, 40, 30));
  c.FillCircle(cx - 0.6f * s, cy - 0.6f * s, 0.8f * s, Rgb(255, 200, 190));
}
void IconRepair(Canvas& c, float cx, float cy, float s) {
  // A dark box drawn slightly lower shows beneath the lit box as a shadow.
  c.FillRoundBox(cx, cy + 0.8f * s, 9.4f * s, 9.0f * s, 2.2f * s, Rgb(40, 10, 10));
  c.FillSdf(cx - 10 * s, cy - 10 * s, cx + 10 * s, cy + 10 * s,
            [=](float x, float y) { return SdRoundBox(x, y, cx, cy, 8.8f * s, 8.4f * s, 2.0f * s); },
            [=](float x, float y) {
              float l = Clamp01(0.6f - ((x - cx) + (y - cy)) / (22 * s));
              return Mix(Rgb(170, 170, 176), Rgb(250, 250, 252), l);
            });
  Color red = Rgb(214, 30, 30);
  c.FillRoundBox(cx, cy, 2.4f * s, 6.4f * s, 0.5f * s, red);
  c.FillRoundBox(cx, cy, 6.4f * s, 2.4f * s, 0.5f * s, red);
  c.FillRoundBox(cx - 0.8f * s, cy - 0.8f * s, 1.0f * s, 5.0f * s, 0.4f * s, Rgb(246, 90, 80));
}

using IconFn = void (*)(Canvas&, float, float, float);

// A pickup: the icon floats over a pulsing glow ring; a glint sweeps across.
Canvas Pickup(IconFn icon, Color glow, int frames) {
  // 16 patterns of 32 px in rows of 4 make a 128 × 128 sheet.
  return Sheet(32, 32, frames, 4, [&](int f) {
    Canvas c(32, 32);
    // f / frames makes the last frame lead seamlessly back to the first for pulse, orbit, bob and
    // glint.
    float t = f / static_cast<float>(frames);
    float pulse = 0.5f + 0.5f * std::sin(t * 2 * kPi);
    // Base ring.
    c.FillSdf(0, 0, 32, 32, [](float x, float y) { return std::fabs(SdCircle(x, y, 16, 16, 13.6f)) - 1.4f; },
              Mix(Scale(glow, 0.45f), glow, pulse));
    for (int i = 0; i < 4; ++i) {
      float a = t * 2 * kPi + i * kPi / 2;
      c.FillCircle(16 + std::cos(a) * 13.6f, 16 + std::sin(a) * 13.6f, 1.6f, Mix(glow, Rgb(255, 255, 255), 0.6f));
    }
    float bob = std::sin(t * 2 * kPi) * 1.0f;
    // The icon goes on its own canvas so the glint touches only icon pixels (transparent ones are
    // skipped) before it is composited.
    Canvas ic(32, 32);
    icon(ic, 16, 16 + bob, 0.95f);
    // The glint: a bright diagonal band crossing the icon once per cycle.
    float gx = -20 + t * 80;
    ic.Shade([&](int x, int y, Color p) {
      if (p.a <= 0) return p;
      // d is the perpendicular distance to the line x + y = gx + 8·√2; the band is 2.2 px to each
      // side and strongest (0.55) on the line.
      float d = std::fabs((x + y) * 0.7071f - gx * 0.7071f - 8);
      // The white keeps the pixel's alpha, so the glint never changes the icon's coverage.
      if (d < 2.2f) return Mix(p, Rgb(255, 255, 255, p.a), 0.55f * (1 - d / 2.2f));
      return p;
    });
    c.Draw(ic, 0, 0);
    return c;
  });
}

// The frame of the weapon box: a dark bevelled panel.
Canvas WeaponBox(IconFn icon) {
  Canvas c(51, 51);
  c.FillRoundBox(25.5f, 25.5f, 25.0f, 25.0f, 5.0f, Rgb(20, 60, 26));
  c.FillSdf(0, 0, 51, 51, [](float x, float y) { return SdRoundBox(x, y, 25.5f, 25.5f, 23.5f, 23.5f, 4.0f); },
            [](float x, float y) {
              // The bevel is lit at the top left, while the inset below darkens towards the top
              // left instead, which makes the panel look sunken.
              float l = Clamp01(1 - (x + y) / 102.0f);
              return Mix(Rgb(70, 82, 76), Rgb(150, 166, 156), l);
            });
  c.FillSdf(0, 0, 51, 51, [](float x, float y) { return SdRoundBox(x, y, 25.5f, 25.5f, 20.5f, 20.5f, 3.0f); },
            [](float x, float y) {
              float l = Clamp01((x + y) / 102.0f);
              return Mix(Rgb(10, 16, 14), Rgb(28, 40, 34), l);
            });
  // The icon is drawn 1.45 times its base size, about 29 px across.
  icon(c, 25.5f, 25.5f, 1.45f);
  return c;
}

Canvas Skull() {
  // The picture occupies the top 30 rows; the label starts at row 32.
  Canvas c(25, 40);
  Color bone = Rgb(236, 228, 206), shade = Rgb(170, 160, 136), dark = Rgb(30, 20, 20);
  c.FillCircle(12.5f, 11.5f, 11.0f, dark);
  c.FillRoundBox(12.5f, 21.0f, 7.5f, 5.0f, 2.0f, dark);
  c.FillSdf(0, 0, 25, 30, [](float x, float y) {
    return std::min(SdCircle(x, y, 12.5f, 11.5f, 10.0f), SdRoundBox(x, y, 12.5f, 20.5f, 6.5f, 4.5f, 1.5f));
  }, [&](float x, float y) { return Mix(bone, shade, Clamp01((x + y - 18) / 24.0f)); });
  c.FillCircle(8.3f, 12.5f, 3.2f, dark);
  c.FillCircle(16.7f, 12.5f, 3.2f, dark);
  c.FillPolygon({12.5f, 15.5f, 10.6f, 19.0f, 14.4f, 19.0f}, dark);
  for (float x : {9.5f, 12.5f, 15.5f}) c.FillRoundBox(x, 23.2f, 0.6f, 2.2f, 0.2f, dark);
  c.FillCircle(9.0f, 12.0f, 1.0f, Rgb(220, 40, 30));
  c.FillCircle(17.4f, 12.0f, 1.0f, Rgb(220, 40, 30));
  // A label sheet of 5 × 6 glyphs; GlyphOf gives the column index, so each letter is cropped at
  // index·5.
  Canvas label = SmallFontSheet(5, 6, Rgb(255, 220, 120), Rgb(220, 140, 40));
  const std::string text = "FRAGS";
  for (size_t i = 0; i < text.size(); ++i)
    c.Put(label.Crop(GlyphOf(static_cast<unsigned char>(text[i])) * 5, 0, 5, 6), static_cast<int>(i * 5 + 1), 32);
  return c;
}

Canvas HealthIcon() {
  Canvas c(25, 40);
  Color dark = Rgb(40, 6, 6);
  auto heart = [](float x, float y, float k) {
    // Two circles and a triangle make the heart; k scales the lobes and pulls the tip up.
    float d1 = SdCircle(x, y, 8.0f, 9.5f, 5.6f * k), d2 = SdCircle(x, y, 17.0f, 9.5f, 5.6f * k);
    float d3 = SdPolygon(x, y, {3.0f, 11.5f, 22.0f, 11.5f, 12.5f, 23.5f * k + (1 - k) * 12});
    return std::min({d1, d2, d3});
  };
  // The first pass is 1.2 px larger and dark, so it outlines the heart drawn over it.
  c.FillSdf(0, 0, 25, 30, [&](float x, float y) { return heart(x, y, 1) - 1.2f; }, dark);
  c.FillSdf(0, 0, 25, 30, [&](float x, float y) { return heart(x, y, 1); },
            [](float x, float y) { return Mix(Rgb(255, 110, 100), Rgb(170, 16, 20), Clamp01((x + y - 8) / 26.0f)); });
  c.FillCircle(7.5f, 8.5f, 1.8f, Rgb(255, 220, 210));
  // White cross on the heart.
  c.FillRoundBox(12.5f, 13.0f, 1.3f, 4.0f, 0.3f, Rgb(250, 246, 240));
  c.FillRoundBox(12.5f, 13.0f, 4.0f, 1.3f, 0.3f, Rgb(250, 246, 240));
  Canvas label = SmallFontSheet(5, 6, Rgb(255, 220, 120), Rgb(220, 140, 40));
  const std::string text = "ARMOR";
  for (size_t i = 0; i < text.size(); ++i)
    c.Put(label.Crop(GlyphOf(static_cast<unsigned char>(text[i])) * 5, 0, 5, 6), static_cast<int>(i * 5 + 1), 32);
  return c;
}

// A small framed panel with a caption, for the information pictures.
Canvas InfoPanel(const std::string& caption, Color accent) {
  Canvas c(160, 28);
  // A dark accent-coloured frame whose half extents nearly fill the 160 × 28 canvas.
  c.FillRoundBox(80, 14, 79.5f, 13.5f, 5, Scale(accent, 0.5f));
  c.FillSdf(0, 0, 160, 28, [](float x, float y) { return SdRoundBox(x, y, 80, 14, 77.5f, 11.5f, 4); },
            [](float, float y) { return Mix(Rgb(30, 34, 38), Rgb(12, 14, 16), y / 28.0f); });
  c.FillRoundBox(80, 4.5f, 70, 0.8f, 0.4f, Scale(accent, 0.8f));
  Canvas m = TextMask(caption, 3.0f);
  // The caption is centred, 1 px below the middle.
  c.Draw(m, 80 - m.Width() / 2, 14 - m.Height() / 2 + 1);
  c.Shade([&](int, int y, Color p) {
    // Only pure white pixels, which the caption mask supplies, are recoloured: white at the top
    // fading to the accent at the bottom, keeping their alpha.
    if (p.r > 0.99f && p.g > 0.99f && p.b > 0.99f) return WithAlpha(Mix(Rgb(255, 255, 255), accent, y / 28.0f), p.a);
    return p;
  });
  return c;
}

}  // namespace

void MakeHud(std::map<std::string, Canvas>& out) {
  out["repair"] = Pickup(IconRepair, Rgb(230, 60, 50), 16);
  out["G_FLAME"] = Pickup(IconFlame, Rgb(255, 140, 40), 16);
  out["G_Granate"] = Pickup(IconGrenade, Rgb(120, 200, 80), 16);
  out["G_Mine"] = Pickup(IconMine, Rgb(240, 200, 40), 16);
  out["G_Rocket"] = Pickup(IconRocket, Rgb(90, 170, 255), 16);

  // Weapon box patterns in selection order: minigun, grenade, flame, rocket, mine.
  const IconFn weapons[5] = {IconMinigun, IconGrenade, IconFlame, IconRocket, IconMine};
  // k runs 0..4, so the five boxes form one 255 × 51 row.
  out["weaponinfo"] = Sheet(51, 51, 5, 5, [&](int k) { return WeaponBox(weapons[k]); });

  out["fragskull"] = Skull();
  out["Health"] = HealthIcon();

  out["font"] = SmallFontSheet(5, 6, Rgb(250, 252, 255), Rgb(170, 200, 220));
  out["fontx2"] = LargeFontSheet();
  out["font_red"] = SmallFontSheet(6, 5, Rgb(255, 120, 100), Rgb(200, 30, 20));
  out["font_blue"] = SmallFontSheet(5, 6, Rgb(150, 200, 255), Rgb(40, 90, 220));

  out["info_r"] = InfoPanel("READY", Rgb(230, 70, 50));
  out["info_s"] = InfoPanel("SCORE", Rgb(120, 200, 255));

  // The tank's collision box: a plain, fully opaque square.
  Canvas coli(32, 32, Rgb(96, 96, 96));
  // A 1 px light-grey border around an opaque grey fill.
  coli.Shade([](int x, int y, Color p) { return (x == 0 || y == 0 || x == 31 || y == 31) ? Rgb(200, 200, 200) : p; });
  out["coli"] = coli;

  // Placeholder background; every level brings its own picture.
  Canvas bg(64, 64);
  bg.Shade([](int x, int y, Color) {
    float n = Fbm(x * 0.1f, y * 0.1f, 5, 3);
    return Scale(Rgb(60, 66, 58), 0.8f + 0.4f * n);
  });
  out["bg"] = bg;
  Canvas bgcoli(32, 32);
  // Transparent inside, with only a 1 px grey border.
  bgcoli.Shade([](int x, int y, Color) {
    return (x == 0 || y == 0 || x == 31 || y == 31) ? Rgb(120, 120, 120) : Color{};
  });
  out["bgcoli"] = bgcoli;
}

}  // namespace kvdata
