// The title picture, and the collection of every picture of the graphics set.
#include "tools/kvdata/font.h"
#include "tools/kvdata/pictures.h"
#include "tools/kvdata/tanks.h"

namespace kvdata {

namespace {

Canvas Intro() {
  const int W = 640, H = 480;
  Canvas c(W, H);
  // A battlefield from above: churned earth, grass patches, craters, tread marks.
  std::vector<float> hf(static_cast<size_t>(W) * H);
  struct Crater {
    float x, y, r;
  };
  const Crater craters[] = {{120, 360, 34}, {520, 140, 26}, {430, 410, 20}, {80, 150, 18}, {300, 250, 14}};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float h = Fbm(x * 0.03f, y * 0.03f, 41, 5) * 6;
      for (const Crater& cr : craters) {
        float r = std::hypot(x - cr.x, y - cr.y) / cr.r;
        if (r < 1.4f) h += r < 1 ? -6 * (1 - r * r) : 3 * std::sin((r - 1) / 0.4f * kPi);
      }
      hf[static_cast<size_t>(y) * W + x] = h;
    }
  std::vector<float> light = LightField(hf, W, H, 1.2f);
  c.Shade([&](int x, int y, Color) {
    float g = Fbm(x * 0.012f, y * 0.012f, 43, 4);
    Color earth = Mix(Rgb(92, 74, 52), Rgb(70, 56, 40), Fbm(x * 0.08f, y * 0.08f, 44, 3));
    Color grass = Mix(Rgb(70, 96, 46), Rgb(104, 124, 60), Fbm(x * 0.1f, y * 0.1f, 45, 2));
    Color base = Mix(earth, grass, Smooth(0.45f, 0.6f, g));
    // Tread marks: two curving double lines.
    for (float k : {0.0f, 1.0f}) {
      float cy = 300 + 90 * std::sin(x * 0.008f + k * 2.0f) - k * 120;
      for (float off : {-13.0f, 13.0f}) {
        float d = std::fabs(y - cy - off);
        if (d < 4.5f && std::fmod(x + 640.0f, 4.0f) < 2.4f) base = Scale(base, 0.72f);
      }
    }
    float vignette = 1 - 0.55f * std::pow(std::hypot((x - 320) / 400.0f, (y - 240) / 330.0f), 2.2f);
    return WithAlpha(Scale(base, light[static_cast<size_t>(y) * W + x] * vignette), 1);
  });
  // Three tanks, drawn large, coming up the field.
  const auto& d = TankDesigns();
  c.Draw(RenderWholeTank(d[3], 140, 120, 176), 30, 250);
  c.Draw(RenderWholeTank(d[2], 160, 170, 160), 470, 280);
  // The middle tank fires: a flash at the end of its barrel (25 pixels from
  // the pivot in the game's 64-pixel cell, here drawn 3.5 times as large).
  const float turret = 140, a = 2 * kPi * turret / 256, reach = 27 * 224 / 64.0f;
  const float fx = 208 + 112 - std::sin(a) * reach, fy = 190 + 112 + std::cos(a) * reach;
  Canvas flash(80, 80);
  flash.Shade([&](int x, int y, Color) {
    float dx = x + 0.5f - 40, dy = y + 0.5f - 40;
    float r = std::hypot(dx, dy), ang = std::atan2(dy, dx);
    float spikes = 0.75f + 0.25f * std::cos(ang * 7 + 1.0f);
    float t = r / (34 * spikes);
    if (t > 1) return Color{};
    return WithAlpha(Mix(Rgb(255, 252, 220), Rgb(255, 130, 30), Smooth(0.1f, 0.9f, t)), 1 - Smooth(0.6f, 1.0f, t));
  });
  c.Draw(flash, static_cast<int>(fx - 40), static_cast<int>(fy - 40));
  c.Draw(RenderWholeTank(d[1], 150, turret, 224), 208, 190);
  // Title band.
  c.FillSdf(0, 0, W, 110, [](float, float y) { return y - 104; },
            [](float, float y) { return Rgb(6, 8, 10, 0.85f - y / 104 * 0.25f); });
  c.FillSdf(0, 100, W, 108, [](float, float y) { return std::fabs(y - 104) - 1.2f; }, Rgb(220, 160, 60));
  Canvas title = TextMask("KELVANDOR", 10.0f, 1.2f);
  EmbossedText(c, "KELVANDOR", 320 - title.Width() / 2.0f, 20, 10.0f, Rgb(255, 232, 150), Rgb(196, 100, 24), 1.0f, 1.2f);
  Canvas sub = TextMask("TANK DEATHMATCH", 2.0f, 1.5f);
  EmbossedText(c, "TANK DEATHMATCH", 320 - sub.Width() / 2.0f, 80, 2.0f, Rgb(230, 230, 230), Rgb(160, 170, 180), 0.5f, 1.5f);
  return c;
}

}  // namespace

std::map<std::string, Canvas> MakeAllPictures() {
  std::map<std::string, Canvas> out;
  MakeEffects(out);
  MakeHud(out);
  MakeScenery(out);
  MakeMenu(out);
  MakeTankPictures(out);
  out["intro"] = Intro();
  return out;
}

}  // namespace kvdata
