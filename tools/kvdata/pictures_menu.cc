// The menu background, its three animated icons, the start button, the
// title picture, and the tank sheets of the graphics set.
#include "tools/kvdata/font.h"
#include "tools/kvdata/pictures.h"
#include "tools/kvdata/tanks.h"

namespace kvdata {

namespace {

// An axis-aligned box in menu pixels. In counts the left and top edges as inside and the right and
// bottom edges as outside, so two boxes sharing an edge never both contain a point.
struct Rect {
  float x0, y0, x1, y1;
  bool In(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  // Distance inside the rectangle from its nearest edge (negative outside).
  float Depth(float x, float y) const { return std::min({x - x0, x1 - x, y - y0, y1 - y}); }
};

// Places where the game draws over the menu: they stay dark and plain.
const Rect kInfoBand{204, 82, 632, 102};
const Rect kIconColumn{30, 130, 138, 420};
const Rect kPanelArea{136, 154, 414, 419};
const Rect kStartSlot{424, 354, 541, 462};
const Rect kExitSlot{16, 442, 86, 470};
const Rect kPreviewStrip{561, 108, 635, 480};
// The background sinks a disc 8 pixels wider than kRadarR and draws the scope itself within
// kRadarR.
const float kRadarX = 488, kRadarY = 228, kRadarR = 60;

// Height offset for a recessed box: 0 outside, then falling through Smooth from 0 at the edge to
// -depth once the point is `bevel` pixels inside, giving each recess a sloped wall the lighting
// can catch.
float Recess(const Rect& r, float x, float y, float depth, float bevel) {
  float d = r.Depth(x, y);
  if (d < 0) return 0;
  return -depth * Smooth(0, bevel, d);
}

// Two fBm fields with different scales, seeds and an x offset of 40 pick the colour. n1 is tested
// first, so b wins wherever both are high, c fills n2's patches elsewhere, and a is the ground.
Color Camouflage(float x, float y, uint32_t seed, Color a, Color b, Color c) {
  float n1 = Fbm(x * 0.012f, y * 0.012f, seed, 3), n2 = Fbm(x * 0.015f + 40, y * 0.015f, seed + 7, 3);
  if (n1 > 0.57f) return b;
  if (n2 > 0.6f) return c;
  return a;
}

// Draws `mask`'s coverage as lit metal letters (gold by default).
void DrawEmbossed(Canvas& c, const Canvas& mask, int ox, int oy, Color top, Color bottom, float depth) {
  // The mask's alpha serves as a height field: a blurred copy gives LightField rounded slopes,
  // while the sharp copy decides coverage for both the shadow and the letters.
  int w = mask.Width(), h = mask.Height();
  std::vector<float> hf(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) hf[static_cast<size_t>(y) * w + x] = mask.At(x, y).a;
  std::vector<float> soft = hf;
  // The blur radius scales with mask height and is at least 1; a 40-pixel mask gets 40 / 14 = 2.
  BlurField(soft, w, h, std::max(1, static_cast<int>(h / 14)), 2);
  // Light strength grows with depth and with mask height over 40, so larger text keeps the same
  // look of relief; h = 40 and depth 1 give 6.
  std::vector<float> light = LightField(soft, w, h, 6.0f * depth * h / 40.0f);
  // Drop shadow first.
  int sd = std::max(2, h / 12);
  // The shadow is blended sd pixels down and right before the letters, which then cover its inner
  // part; sd is h / 12 but at least 2, e.g. 3 for h = 40.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float a = hf[static_cast<size_t>(y) * w + x];
      // Blending by coverage makes the anti-aliased letter edges cast a fainter shadow.
      if (a > 0) c.Blend(ox + x + sd, oy + y + sd, Color{0.02f, 0.02f, 0.03f, 0.85f}, a);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t k = static_cast<size_t>(y) * w + x;
      if (hf[k] <= 0) continue;
      Color col = Mix(top, bottom, static_cast<float>(y) / h);
      // A bright band across the middle, as on polished metal.
      float band = std::exp(-std::pow((static_cast<float>(y) / h - 0.42f) * 7, 2.0f)) * 0.35f;
      // The highlight peaks at 0.42 of the height with weight 0.35; one seventh of the height
      // further down it has fallen to 0.35 / e, about 0.13.
      col = Mix(col, Rgb(255, 255, 240), band);
      // The colour is made opaque and the mask coverage goes to Blend instead, so soft mask edges
      // still anti-alias.
      c.Blend(ox + x, oy + y, WithAlpha(Scale(col, light[k]), 1), hf[k]);
    }
}

// Builds a 640 by 480 height field, lights it once, colours each pixel and scales it by that
// light, then draws stripes, radar, button, title and tanks on top, unlit. All three stages read
// the same Rect constants, so moving a recess means editing only its constant.
Canvas MenuBackground() {
  const int W = 640, H = 480;
  // Height field: plates with seams and rivets, recesses for what the game
  // draws over the menu.
  std::vector<float> hf(static_cast<size_t>(W) * H);
  // Plate grid: columns 214, 212 and 214 wide, rows split at 76 and 290; the strip above 76 is the
  // header.
  const float colsX[] = {0, 214, 426, 640}, rowsY[] = {0, 76, 290, 480};
  // Distance to the nearest seam; vertical seams count only below y = 76, so the header reads as
  // one plate. At (214.5, 50) only the row seams count and the result is 26.
  auto seamDist = [&](float x, float y) {
    float d = 1e9f;
    for (float sx : colsX)
      if (y > 76) d = std::min(d, std::fabs(x - sx));
    for (float sy : rowsY) d = std::min(d, std::fabs(y - sy));
    return d;
  };
  // Rivets sit 9 pixels in from each plate corner: the header (i == 0) gets one set of four
  // spanning the full width, and each of the six lower plates gets four, 28 in all.
  std::vector<std::pair<float, float>> rivets;
  for (int i = 0; i + 1 < 4; ++i)
    for (int j = 0; j + 1 < 4; ++j) {
      float x0 = j == 0 && i == 0 ? 0 : colsX[j], x1 = j == 0 && i == 0 ? 640 : colsX[j + 1];
      if (i == 0 && j > 0) continue;
      for (float fx : {x0 + 9, x1 - 9})
        for (float fy : {rowsY[i] + 9, rowsY[i + 1] - 9}) rivets.push_back({fx, fy});
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float h = 0;
      bool recessed = false;
      // Pixels inside a recess or within 3 pixels outside it get no seams or rivets, so neither
      // cuts into a recess wall.
      for (const Rect* r : {&kInfoBand, &kIconColumn, &kPanelArea, &kStartSlot, &kExitSlot, &kPreviewStrip})
        if (r->Depth(fx, fy) > -3) recessed = true;
      if (std::hypot(fx - kRadarX, fy - kRadarY) < kRadarR + 8) recessed = true;
      float sd = seamDist(fx, fy);
      // The seam groove is 2 deep on the seam line, rising linearly to 0 at 2.5 pixels; at 1.25
      // pixels it is -1.
      if (sd < 2.5f && !recessed) h -= 2.0f * (1 - sd / 2.5f);
      for (auto [rx, ry] : rivets) {
        float r = std::hypot(fx - rx, fy - ry);
        // Rivet heads are half-ellipsoid caps of radius 3.2 and peak height 2.2.
        if (r < 3.2f && !recessed) h += 2.2f * std::sqrt(1 - (r / 3.2f) * (r / 3.2f));
      }
      // Brushed grain.
      h += (ValueNoise(fx * 0.9f, fy * 0.04f, 3) - 0.5f) * 0.25f;
      // Recesses add up, so where two boxes overlap the floor sinks by both depths.
      for (const Rect* r : {&kInfoBand, &kIconColumn, &kPanelArea, &kStartSlot, &kExitSlot, &kPreviewStrip})
        h += Recess(*r, fx, fy, 5.0f, 3.0f);
      float rr = std::hypot(fx - kRadarX, fy - kRadarY);
      // Inside kRadarR a flat pit 4 deep; over the next 6 pixels a raised lip of 3 * sin(pi * (rr
      // - R) / 6), peaking at 3 for rr = R + 3.
      if (rr < kRadarR + 6) h += rr < kRadarR ? -4.0f : 3.0f * std::sin((rr - kRadarR) / 6 * kPi);
      hf[static_cast<size_t>(y) * W + x] = h;
    }
  std::vector<float> light = LightField(hf, W, H, 1.0f);

  Canvas c(W, H);
  c.Shade([&](int x, int y, Color) {
    float fx = x + 0.5f, fy = y + 0.5f;
    size_t k = static_cast<size_t>(y) * W + x;
    Color base;
    bool dark = false;
    for (const Rect* r : {&kInfoBand, &kIconColumn, &kPanelArea, &kStartSlot, &kExitSlot, &kPreviewStrip})
      if (r->Depth(fx, fy) > 1.5f) dark = true;
    if (dark) {
      base = Rgb(14, 16, 18);
      if (kInfoBand.Depth(fx, fy) > 1.5f) base = Rgb(8, 20, 12);
      if (kPreviewStrip.Depth(fx, fy) > 1.5f) {
        // A road of packed earth with tread marks, where the tank preview rolls.
        float n = Fbm(fx * 0.08f, fy * 0.08f, 17, 3);
        base = Scale(Rgb(44, 40, 34), 0.7f + 0.5f * n);
        // Two dashed tread lanes 7 to 13 pixels either side of x = 598; each dash covers 2.2 of
        // every 5 pixels down the strip.
        float lane = std::fabs(fx - 598);
        if ((lane > 7 && lane < 13) && std::fmod(fy, 5) < 2.2f) base = Scale(base, 0.6f);
      }
    } else if (std::hypot(fx - kRadarX, fy - kRadarY) < kRadarR) {
      base = Rgb(6, 26, 12);
    } else {
      float grain = ValueNoise(fx * 0.9f, fy * 0.05f, 9);
      // The header above y = 76 is plain grey; the plates below get the three-tone camouflage.
      base = fy < 76 ? Rgb(58, 62, 66) : Camouflage(fx, fy, 21, Rgb(62, 68, 60), Rgb(48, 54, 46), Rgb(74, 74, 64));
      base = Scale(base, 0.9f + 0.2f * grain);
      // Fade the plates a little towards the bottom.
      base = Scale(base, 1.05f - 0.25f * fy / H);
    }
    return WithAlpha(Scale(base, light[k]), 1);
  });

  // Hazard stripes around the start slot.
  c.FillSdf(kStartSlot.x0 - 8, kStartSlot.y0 - 8, kStartSlot.x1 + 8, kStartSlot.y1 + 8,
            [](float x, float y) {
              // inner and outer are box distances for the slot grown by 3 and by 7 pixels;
              // max(outer, -inner) is negative only between the two, giving a 4-pixel frame that
              // starts 3 pixels outside the slot.
              float inner = -std::min({x - kStartSlot.x0 + 3, kStartSlot.x1 + 3 - x, y - kStartSlot.y0 + 3, kStartSlot.y1 + 3 - y});
              float outer = -std::min({x - kStartSlot.x0 + 7, kStartSlot.x1 + 7 - x, y - kStartSlot.y0 + 7, kStartSlot.y1 + 7 - y});
              return std::max(outer, -inner);
            },
            [](float x, float y) {
              // floor((x + y) / 7) changes parity every 7 units of x + y, which alternates yellow
              // and dark in diagonal bands.
              return (static_cast<int>(std::floor((x + y) / 7)) % 2) ? Rgb(220, 180, 30) : Rgb(24, 22, 18);
            });

  // Radar scope: rings, cross, a sweep and a few contacts.
  for (float r : {20.0f, 40.0f, 58.0f})
    c.FillSdf(kRadarX - r - 1, kRadarY - r - 1, kRadarX + r + 1, kRadarY + r + 1,
              [r](float x, float y) { return std::fabs(SdCircle(x, y, kRadarX, kRadarY, r)) - 0.5f; },
              Rgb(40, 150, 70, 0.8f));
  // Cross hairs reach 58 pixels each side of the centre, just inside the 60-pixel scope.
  c.FillSegment(kRadarX - 58, kRadarY, kRadarX + 58, kRadarY, 0.5f, Rgb(40, 150, 70, 0.6f));
  c.FillSegment(kRadarX, kRadarY - 58, kRadarX, kRadarY + 58, 0.5f, Rgb(40, 150, 70, 0.6f));
  c.FillSdf(kRadarX - kRadarR, kRadarY - kRadarR, kRadarX + kRadarR, kRadarY + kRadarR,
            [](float x, float y) { return SdCircle(x, y, kRadarX, kRadarY, kRadarR - 1); },
            [](float x, float y) {
              float a = std::atan2(y - kRadarY, x - kRadarX);
              // The 4 * kPi keeps fmod's argument positive, since atan2 lies in [-pi, pi]; lag is
              // 0 on the beam line at -0.7 rad.
              float lag = std::fmod(-0.7f - a + 4 * kPi, 2 * kPi);  // behind the beam
              // The glow falls linearly from 1 on the beam to 0 at 1.4 rad behind it; a = -1.4
              // gives lag 0.7 and alpha 0.5 * 0.55 = 0.275.
              float glow = lag < 1.4f ? (1 - lag / 1.4f) : 0;
              return Rgb(60, 255, 110, glow * 0.55f);
            });
  c.FillSegment(kRadarX, kRadarY, kRadarX + std::cos(-0.7f) * 58, kRadarY + std::sin(-0.7f) * 58, 0.9f,
                Rgb(170, 255, 180));
  // Each contact is a faint halo of radius 3 with a bright core of radius 1.6.
  for (auto [bx, by] : std::vector<std::pair<float, float>>{{30, -24}, {-22, 30}, {12, 36}, {-38, -10}}) {
    c.FillCircle(kRadarX + bx, kRadarY + by, 3.0f, Rgb(60, 255, 110, 0.35f));
    c.FillCircle(kRadarX + bx, kRadarY + by, 1.6f, Rgb(200, 255, 200));
  }

  // The unlit start button.
  c.FillRoundBox(482.5f, 408, 46, 42, 8, Rgb(40, 10, 8));
  // The face is 3 pixels smaller on each side than the dark rim box drawn just before, both
  // centred on the slot centre (482.5, 408); its red darkens from y = 369 over 80 pixels.
  c.FillSdf(430, 360, 535, 456, [](float x, float y) { return SdRoundBox(x, y, 482.5f, 408, 43, 39, 7); },
            [](float x, float y) { return Mix(Rgb(120, 34, 26), Rgb(58, 14, 10), Clamp01((y - 369) / 80.0f + x * 0)); });
  Canvas start = TextMask("START", 4.0f);
  // The text is centred on x = 482.5, with its top 10 pixels above the button centre.
  DrawEmbossed(c, start, static_cast<int>(482.5f - start.Width() / 2.0f), 398, Rgb(150, 120, 110), Rgb(100, 70, 60), 0.8f);

  // Title and header tanks.
  Canvas title = TextMask("KELVANDOR", 8.0f, 1.2f);
  DrawEmbossed(c, title, 320 - title.Width() / 2, 14, Rgb(255, 226, 140), Rgb(190, 110, 30), 1.0f);
  const auto& designs = TankDesigns();
  // The header tanks use 64-pixel cells: on the left hull heading 178 with turret 202, on the
  // right hull 78 with turret 54, in 256ths of a turn.
  c.Draw(RenderWholeTank(designs[1], 192 - 14, 192 + 10, 64), 40, 8);
  c.Draw(RenderWholeTank(designs[3], 64 + 14, 64 - 10, 64), 536, 8);
  return c;
}

// The lit button has the same rim and face sizes around its centre (54.5, 50) as the unlit one
// around (482.5, 408), with its text 10 pixels above centre as there, so the two images match when
// offset by (428, 358).
Canvas StartButtonLit() {
  Canvas c(109, 100);
  c.FillRoundBox(54.5f, 50, 46, 42, 8, Rgb(255, 200, 80, 0.9f));
  c.FillSdf(0, 0, 109, 100, [](float x, float y) { return SdRoundBox(x, y, 54.5f, 50, 43, 39, 7); },
            [](float x, float y) {
              // The highlight is strongest at (40, 30), towards the upper left of the face, and
              // fades to none 80 pixels away.
              float l = Clamp01(1 - std::hypot(x - 40, y - 30) / 80);
              return Mix(Rgb(150, 20, 12), Rgb(255, 90, 50), l);
            });
  Canvas start = TextMask("START", 4.0f);
  DrawEmbossed(c, start, static_cast<int>(54.5f - start.Width() / 2.0f), 40, Rgb(255, 255, 230), Rgb(255, 200, 90), 0.9f);
  return c;
}

// A round dark pad with a glowing rim, the stage of every menu icon.
void IconPad(Canvas& c, float phase, Color rim) {
  c.FillCircle(45, 45, 43.5f, Scale(rim, 0.35f));
  c.FillSdf(0, 0, 90, 90, [](float x, float y) { return SdCircle(x, y, 45, 45, 41.5f); },
            [](float x, float y) { return Mix(Rgb(40, 46, 48), Rgb(12, 14, 16), Clamp01(std::hypot(x - 38, y - 36) / 55)); });
  // Twelve dots on radius 42.5 rotate one dot spacing per loop while a brightness wave goes once
  // round, so the frame after the last matches frame 0.
  for (int i = 0; i < 12; ++i) {
    float a = i * kPi / 6 + phase * 2 * kPi / 12;
    // on runs from 0.35 to 1; at phase 0 dot 0 is fully lit and dot 6, opposite it, is at 0.35.
    float on = 0.35f + 0.65f * (0.5f + 0.5f * std::cos(i * kPi / 6 - phase * 2 * kPi));
    c.FillCircle(45 + std::cos(a) * 42.5f, 45 + std::sin(a) * 42.5f, 1.5f, Mix(Scale(rim, 0.5f), rim, on));
  }
}

// The outline radius switches between r - 3.2 and r through Smooth on cos(teeth * angle), giving
// `teeth` teeth, and a hole of radius 0.32 * r is cut from the middle; for r = 24 the hole radius
// is 7.68.
Canvas GearMask(float cx, float cy, float r, int teeth, float rot, int size) {
  Canvas m(size, size);
  m.FillSdf(cx - r - 4, cy - r - 4, cx + r + 4, cy + r + 4,
            [=](float x, float y) {
              float a = std::atan2(y - cy, x - cx) - rot;
              float t = std::cos(a * teeth);
              float rr = r - 3.2f + 3.2f * Smooth(-0.2f, 0.3f, t);
              float d = std::hypot(x - cx, y - cy) - rr;
              float hole = r * 0.32f - std::hypot(x - cx, y - cy);
              // Positive outside the toothed outline or inside the hole, so the hole stays
              // uncovered.
              return std::max(d, hole);
            },
            Color{1, 1, 1, 1});
  return m;
}

}  // namespace

// Fills a plate with corners rounded by 2. Within `bevel` of the top or left edge the colour is
// scaled by 1.3, and within it of the bottom or right edge by 0.6; the top-left test wins at
// corners. Grain varies brightness around 0.92 to 1.08. Rivets sit 5 units in from each corner as
// a dark disc with a brighter dot offset up and left.
void MetalPlate(Canvas& c, float x0, float y0, float x1, float y1, Color base, float bevel, bool rivets, uint32_t seed) {
  c.FillSdf(x0, y0, x1, y1, [=](float x, float y) {
    return SdRoundBox(x, y, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, 2);
  }, [=](float x, float y) {
    float d = std::min({x - x0, x1 - x, y - y0, y1 - y});
    float edge = d < bevel ? ((x - x0 < bevel || y - y0 < bevel) ? 1.3f : 0.6f) : 1.0f;
    float grain = ValueNoise(x * 0.9f, y * 0.05f, seed);
    return Scale(base, edge * (0.92f + 0.16f * grain));
  });
  if (rivets)
    for (float rx : {x0 + 5, x1 - 5})
      for (float ry : {y0 + 5, y1 - 5}) {
        c.FillCircle(rx, ry, 1.8f, Scale(base, 0.5f));
        c.FillCircle(rx - 0.4f, ry - 0.4f, 1.2f, Scale(base, 1.5f));
      }
}

// The position is truncated to whole pixels before drawing.
void EmbossedText(Canvas& c, const std::string& text, float x, float y, float scale, Color top, Color bottom,
                  float depth, float spacing) {
  DrawEmbossed(c, TextMask(text, scale, spacing), static_cast<int>(x), static_cast<int>(y), top, bottom, depth);
}

// Fills `out` with the background, the lit button and three animated 90-pixel icon sheets of 29
// frames; each frame's phase is f / 29, from 0 to just under 1, so the loops join without a
// repeated frame.
void MakeMenu(std::map<std::string, Canvas>& out) {
  const auto& designs = TankDesigns();
  out["menu"] = MenuBackground();
  out["menu_start"] = StartButtonLit();

  constexpr int kFrames = 29;
  out["menu_single"] = Sheet(90, 90, kFrames, kFrames, [&](int f) {
    Canvas c(90, 90);
    float ph = f / static_cast<float>(kFrames);
    IconPad(c, ph, Rgb(90, 255, 120));
    // The hull turns once per loop (256 units) and the turret swings 24 units either side of it
    // twice per loop.
    float hull = ph * 256;
    // An 84-pixel cell drawn at (3, 3) is centred on the 90-pixel pad.
    c.Draw(RenderWholeTank(designs[0], hull, hull + 24 * std::sin(ph * 4 * kPi), 84), 3, 3);
    return c;
  });
  out["menu_multi"] = Sheet(90, 90, kFrames, kFrames, [&](int f) {
    Canvas c(90, 90);
    float ph = f / static_cast<float>(kFrames);
    IconPad(c, ph, Rgb(90, 180, 255));
    for (int i = 0; i < 2; ++i) {
      // Two tanks half a turn apart on a circle of radius 17.
      float a = ph * 2 * kPi + i * kPi;
      float x = 45 + std::cos(a) * 17, y = 45 + std::sin(a) * 17;
      // Moving along the circle (clockwise on screen): heading of the
      // tangent; the turret aims at the other tank.
      float tx = -std::sin(a), ty = std::cos(a);
      // Heading 0 faces +y and a heading's front in screen space is (-sin, cos) of its angle, so
      // atan2(-tx, ty) recovers the heading; here it reduces to the orbit angle a, e.g. a = pi/2
      // gives 64.
      float hull = std::atan2(-tx, ty) / (2 * kPi) * 256;
      float dx = -std::cos(a), dy = -std::sin(a);  // towards the centre and the other tank
      // The same conversion for the inward direction comes out a quarter turn (64 units) ahead of
      // the hull: at a = 0, dx = -1 and dy = 0 give 64.
      float tur = std::atan2(-dx, dy) / (2 * kPi) * 256;
      c.Draw(RenderWholeTank(designs[i == 0 ? 2 : 5], hull, tur, 48), static_cast<int>(x - 24), static_cast<int>(y - 24));
    }
    return c;
  });
  out["menu_options"] = Sheet(90, 90, kFrames, kFrames, [&](int f) {
    Canvas c(90, 90);
    float ph = f / static_cast<float>(kFrames);
    IconPad(c, ph, Rgb(255, 200, 80));
    // Big gear: 10 teeth, one tooth per loop; small gear meshes backwards.
    Canvas g1 = GearMask(40, 42, 24, 10, ph * 2 * kPi / 10, 90);
    // The small gear turns backwards by one of its six tooth pitches per loop, starting 0.3 rad
    // round.
    Canvas g2 = GearMask(64, 64, 13, 6, -ph * 2 * kPi / 6 + 0.3f, 90);
    // The brass gear is drawn first so the steel gear covers it where they overlap; both masks
    // span the whole 90-pixel canvas, hence offset (0, 0).
    DrawEmbossed(c, g2, 0, 0, Rgb(220, 200, 150), Rgb(150, 120, 70), 0.8f);
    DrawEmbossed(c, g1, 0, 0, Rgb(230, 234, 240), Rgb(120, 126, 136), 0.8f);
    return c;
  });
}

// Renders each design's hull and turret sheets once, then fills slots 1 to 12 by cycling through
// the designs: slot n uses design (n - 1) mod count, so with seven designs slot 8 reuses design 0
// and slot 12 design 4.
void MakeTankPictures(std::map<std::string, Canvas>& out) {
  const auto& designs = TankDesigns();
  std::vector<Canvas> hulls, turrets;
  for (const TankDesign& d : designs) {
    hulls.push_back(RenderTankSheet(*d.hull));
    turrets.push_back(RenderTankSheet(*d.turret));
  }
  // Slot 1 is the local player's fallback, the default tank; the other
  // slots are filled by tank definitions at run time and start with the
  // tank types in turn.
  for (int n = 1; n <= 12; ++n) {
    size_t k = static_cast<size_t>((n - 1) % designs.size());
    out[std::to_string(n) + "_Tank"] = hulls[k];
    out[std::to_string(n) + "_Turret"] = turrets[k];
  }
  // TShadow keys take the hull silhouettes and UShadow keys the turret ones, for shadow families 0
  // and 1; the true flag renders coverage only.
  out["TShadow_Enforcer"] = RenderTankSheet(ShadowArt(0, false), true);
  out["TShadow_Pirate"] = RenderTankSheet(ShadowArt(1, false), true);
  out["UShadow_Enforcer"] = RenderTankSheet(ShadowArt(0, true), true);
  out["UShadow_Pirate"] = RenderTankSheet(ShadowArt(1, true), true);
}

}  // namespace kvdata
