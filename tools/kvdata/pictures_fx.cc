// Explosions, flames, smoke, sparks, projectiles, mines and the crosshair.
#include "tools/kvdata/pictures.h"

namespace kvdata {

namespace {

// Fire colour by heat 0..1: smoke, dark red, orange, yellow, white.
Color FireRamp(float t) {
  // One control point of the ramp: the heat at which colour `c` is reached exactly.
  struct Stop {
    float t;
    Color c;
  };
  // The stops must stay sorted by t with distinct values, because each segment divides by the gap
  // between its two stops.
  static const Stop stops[] = {{0.00f, Rgb(46, 42, 40)},   {0.18f, Rgb(78, 60, 48)},   {0.32f, Rgb(150, 40, 16)},
                               {0.50f, Rgb(232, 96, 20)},  {0.68f, Rgb(255, 170, 40)}, {0.84f, Rgb(255, 232, 120)},
                               {1.00f, Rgb(255, 255, 236)}};
  t = Clamp01(t);
  // Finds the first stop at or above t and mixes linearly from the previous one; e.g. t = 0.59
  // lies between 0.50 and 0.68, giving a factor of (0.59 − 0.50) / 0.18 = 0.5, halfway from orange
  // to light orange.
  for (size_t i = 1; i < std::size(stops); ++i)
    if (t <= stops[i].t) return Mix(stops[i - 1].c, stops[i].c, (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t));
  return stops[std::size(stops) - 1].c;
}

// One Gaussian lobe of the fireball: a unit direction (dx, dy), how far along it the lobe drifts,
// its base radius and its share of heat.
struct Blob {
  float dx, dy, speed, r0, heat;
};

// A fireball that grows, burns out into smoke and thins away. `size` is the
// pattern size, `frames` the pattern count.
Canvas Explosion(int size, int frames, int across, uint32_t seed, int blobs, int sparks, float smokeShare) {
  // All random draws happen here, before any frame is drawn, so every frame animates the same
  // cloud and a seed always gives the same sheet; reordering the draws changes the picture.
  Rng rng(seed);
  std::vector<Blob> bl;
  for (int i = 0; i < blobs; ++i) {
    // Blob 0 gets speed 0 and so stays at the centre as the core while the others drift out.
    float a = rng.Range(0, 2 * kPi), s = i == 0 ? 0.0f : rng.Range(0.15f, 1.0f);
    bl.push_back({std::cos(a), std::sin(a), s, rng.Range(0.16f, 0.30f), rng.Range(0.7f, 1.0f)});
  }
  struct Spark {
    float a, speed, len;
  };
  std::vector<Spark> sp;
  for (int i = 0; i < sparks; ++i) sp.push_back({rng.Range(0, 2 * kPi), rng.Range(0.6f, 1.0f), rng.Range(0.04f, 0.09f)});
  // Pixels are mapped so the pattern spans −1..1 around its centre in units of R.
  const float R = size * 0.5f;
  return Sheet(size, size, frames, across, [&](int f) {
    Canvas c(size, size);
    // Frames are sampled at their middles: with 28 frames, t runs from 1/56 to 55/56 and never
    // reaches 0 or 1.
    float t = (f + 0.5f) / frames;
    float grow = 1 - (1 - t) * (1 - t) * (1 - t);  // fast start, slow end
    // Heat falls from 1 towards 0; at t = 0.5 it is 0.5^1.6 ≈ 0.33.
    float heat = std::pow(1 - t, 1.6f);
    float thin = Smooth(1 - smokeShare, 1.0f, t);  // smoke dissolves at the end
    c.Shade([&](int x, int y, Color) {
      float px = (x + 0.5f - R) / R, py = (y + 0.5f - R) / R;
      float d = 0, hot = 0;
      for (const Blob& b : bl) {
        // Each lobe drifts out up to 0.55·speed of R, and the whole cloud rises by 0.12 over the
        // animation (negative y is up).
        float cx = b.dx * b.speed * grow * 0.55f, cy = b.dy * b.speed * grow * 0.55f - t * 0.12f;
        // The lobe radius grows from 0.35·r0 to 1.25·r0 as grow goes from 0 to 1.
        float r = b.r0 * (0.35f + 0.9f * grow);
        float q = ((px - cx) * (px - cx) + (py - cy) * (py - cy)) / (r * r);
        // The weight is 1 at the lobe centre and e^−1 ≈ 0.37 one radius away.
        float w = std::exp(-q);
        d += w;
        // hot / d later gives the weight-averaged heat of the lobes covering this pixel.
        hot += w * b.heat;
      }
      float n = Fbm(px * 3.2f + 7, py * 3.2f - t * 1.5f, seed, 4);
      float dens = d * (0.55f + 0.9f * n);
      // As thin grows the threshold rises, so the cloud erodes from its edges inwards.
      float thresh = 0.45f + 0.9f * thin;
      if (dens < thresh) return Color{};
      // core is 0 at the edge and reaches 1 once density exceeds the threshold by about 0.71.
      float core = Clamp01((dens - thresh) * 1.4f);
      // The max() keeps the division defined where no lobe reaches the pixel.
      float h = heat * (0.45f + 0.75f * core) * (hot / std::max(d, 1e-3f));
      // The small lift keeps even the coldest pixels slightly off the first, smoke-coloured stop.
      Color col = FireRamp(h + 0.04f);
      // Shade the smoke a little by the noise so it has volume.
      col = Scale(col, 0.8f + 0.4f * n);
      return WithAlpha(col, 1);
    });
    // Sparks streak outwards in the first half.
    if (t < 0.55f) {
      for (const Spark& s : sp) {
        // Sparks fly from 0.2·R out to 1.05·R, times their own speed factor.
        float dist = (0.2f + 0.85f * grow) * s.speed * R;
        float x1 = R + std::cos(s.a) * dist, y1 = R + std::sin(s.a) * dist;
        // The tail starts len·size pixels behind the head, on the same ray.
        float x0 = R + std::cos(s.a) * (dist - s.len * size), y0 = R + std::sin(s.a) * (dist - s.len * size);
        // Width is at least 0.6 px and grows with the pattern: size 140 gives 1 px.
        c.FillSegment(x0, y0, x1, y1, std::max(0.6f, size / 140.0f), Mix(Rgb(255, 240, 160), Rgb(255, 140, 40), t * 1.6f));
      }
    }
    return c;
  });
}

// A grey smoke puff that swells and fades.
Canvas SmokePuffs(int size, int frames, int across, uint32_t seed) {
  const float R = size * 0.5f;
  return Sheet(size, size, frames, across, [&](int f) {
    Canvas c(size, size);
    float t = (f + 0.5f) / frames;
    // The radius eases out from 0.25 to 0.85 of R.
    float rad = 0.25f + 0.6f * (1 - (1 - t) * (1 - t));
    c.Shade([&](int x, int y, Color) {
      float px = (x + 0.5f - R) / R, py = (y + 0.5f - R) / R;
      float n = Fbm(px * 2.6f + 3, py * 2.6f + t * 0.8f, seed, 4);
      float q = std::sqrt(px * px + py * py) / rad;
      // Density is 1 at the centre and 0 at rad; the noise term pushes the edge in or out.
      float dens = (1 - q) + (n - 0.5f) * 0.9f;
      // The threshold rises quadratically from 0.05 to 0.6, so the puff thins as it grows.
      float thresh = 0.05f + 0.55f * t * t;
      if (dens < thresh) return Color{};
      // Lighter at the top (negative py) and darker below.
      float light = 0.75f + 0.5f * n - 0.25f * py;
      // Starts fiery yellow and turns grey over the first quarter of the cycle.
      Color base = Mix(Rgb(255, 200, 90), Rgb(150, 146, 140), Smooth(0.0f, 0.25f, t));
      return WithAlpha(Scale(base, light), 1);
    });
    return c;
  });
}

Canvas Flames(int frames) {
  // Laid out in a single row; the frame index only shifts the noise, with a fixed seed of 77.
  return Sheet(24, 24, frames, frames, [&](int f) {
    Canvas c(24, 24);
    c.Shade([&](int x, int y, Color) {
      float px = (x + 0.5f - 12) / 12, py = (y + 0.5f - 12) / 12;
      float n = Fbm(px * 2.5f + f * 1.7f, py * 2.5f + f * 2.3f, 77, 3);
      // x is weighted by 1.1, making the flame a little narrower than it is tall.
      float q = std::sqrt(px * px * 1.1f + py * py) + (n - 0.5f) * 0.7f;
      if (q > 0.92f) return Color{};
      // Heat is 1.05 at the centre and about 0.31 at the cut-off q = 0.92, near the dark-red stop.
      return WithAlpha(FireRamp(1.05f - q * 0.8f), 1);
    });
    return c;
  });
}

Canvas MuzzleSparks(int frames) {
  return Sheet(13, 13, frames, frames, [&](int f) {
    Canvas c(13, 13);
    float t = (f + 0.5f) / frames;
    float r = 1.5f + 4.5f * t;
    Color core = Mix(Rgb(255, 255, 210), Rgb(220, 90, 20), t);
    // The core shrinks from radius 3.2, never below 0.8, and is gone in the last quarter.
    if (t < 0.75f) c.FillCircle(6.5f, 6.5f, std::max(0.8f, 3.2f * (1 - t)), core);
    for (int i = 0; i < 6; ++i) {
      float a = i * kPi / 3 + 0.4f;
      float x1 = 6.5f + std::cos(a) * r, y1 = 6.5f + std::sin(a) * r;
      // Rays start at 45% of r, leaving a gap around the core.
      float x0 = 6.5f + std::cos(a) * r * 0.45f, y0 = 6.5f + std::sin(a) * r * 0.45f;
      c.FillSegment(x0, y0, x1, y1, 0.55f, Mix(Rgb(255, 236, 140), Rgb(200, 70, 20), t));
    }
    return c;
  });
}

Canvas Mines(int frames) {
  return Sheet(16, 16, frames, frames, [&](int f) {
    Canvas c(16, 16);
    // A slightly larger, lower dark disc shows under the 6.6-radius body as an outline and shadow.
    c.FillCircle(8, 8.4f, 7.2f, Rgb(24, 24, 22));
    c.FillSdf(0, 0, 16, 16, [](float x, float y) { return SdCircle(x, y, 8, 8, 6.6f); }, [](float x, float y) {
      // Light comes from the upper left: l is 0.5 at the centre and rises towards the top left.
      float l = Clamp01(0.5f - ((x - 8) + (y - 8)) / 14.0f);
      return Mix(Rgb(58, 62, 50), Rgb(126, 132, 104), l);
    });
    // Pressure plate and studs.
    c.FillCircle(8, 8, 3.4f, Rgb(70, 74, 60));
    for (int i = 0; i < 6; ++i) {
      float a = i * kPi / 3;
      c.FillCircle(8 + std::cos(a) * 5.0f, 8 + std::sin(a) * 5.0f, 0.8f, Rgb(150, 150, 130));
    }
    // The warning light blinks: bright in the first half of the cycle.
    float on = f < frames / 2 ? 1.0f : 0.2f;
    c.FillCircle(8, 8, 1.8f, Mix(Rgb(90, 10, 8), Rgb(255, 60, 40), on));
    if (on > 0.5f) c.FillCircle(7.4f, 7.4f, 0.7f, Rgb(255, 210, 190));
    return c;
  });
}

Canvas Crosshair(int frames) {
  return Sheet(32, 32, frames, 5, [&](int f) {
    Canvas c(32, 32);
    // Uses f / frames rather than mid-frame sampling, so frame 0 is t = 0 and the last frame leads
    // straight back to it.
    float t = f / static_cast<float>(frames);
    float rot = t * kPi / 2;  // the picture is four-fold symmetric: a quarter turn loops
    float pulse = 0.5f + 0.5f * std::cos(t * 2 * kPi);
    Color ink = Mix(Rgb(60, 220, 70), Rgb(190, 255, 150), pulse);
    Color dark = Rgb(8, 40, 12);
    // Draws the ring and its four spokes; it is called twice, a thick dark pass first and then the
    // ink on top, leaving a dark rim.
    auto ring = [&](Color col, float grow) {
      c.FillSdf(0, 0, 32, 32,
                [&](float x, float y) {
                  float d = std::fabs(SdCircle(x, y, 16, 16, 10.5f)) - 0.8f - grow;
                  // Gaps in the ring at the four diagonals, turning.
                  float a = std::atan2(y - 16, x - 16) - rot;
                  float g = std::fabs(std::sin(2 * a));
                  // Gaps open where |sin 2a| < 0.25, about ±7° around each angle rot + k·90°, the
                  // same directions the spokes take; inside a gap the max() turns the distance
                  // positive.
                  return std::max(d, (0.25f - g) * 6.0f);
                },
                col);
      for (int i = 0; i < 4; ++i) {
        float a = rot + i * kPi / 2;
        float x0 = 16 + std::cos(a) * 5.0f, y0 = 16 + std::sin(a) * 5.0f;
        float x1 = 16 + std::cos(a) * 14.5f, y1 = 16 + std::sin(a) * 14.5f;
        c.FillSegment(x0, y0, x1, y1, 0.75f + grow, col);
      }
    };
    ring(dark, 0.9f);
    ring(ink, 0.0f);
    c.FillCircle(16, 16, 1.6f, dark);
    c.FillCircle(16, 16, 0.9f, Rgb(255, 90, 60));
    return c;
  });
}

}  // namespace

void MakeEffects(std::map<std::string, Canvas>& out) {
  // 28 patterns of 140 px in rows of 7 give a 980 × 560 sheet; bigexplode's 20 in rows of 5 give
  // 500 × 400.
  out["tankexplode"] = Explosion(140, 28, 7, 1001, 14, 18, 0.45f);
  out["bigexplode"] = Explosion(100, 20, 5, 2002, 10, 12, 0.40f);
  out["mgunexplode"] = MuzzleSparks(8);
  // The rocket trail uses the smoke puff: 16 patterns of 52 px in rows of 4.
  out["rocketflame"] = SmokePuffs(52, 16, 4, 3003);
  out["flame"] = Flames(8);
  out["mine"] = Mines(8);
  out["Cursor"] = Crosshair(15);

  Canvas grenade(9, 9);
  // The larger dark disc drawn first outlines the lit body drawn next.
  grenade.FillCircle(4.5f, 4.5f, 4.2f, Rgb(20, 30, 16));
  grenade.FillSdf(0, 0, 9, 9, [](float x, float y) { return SdCircle(x, y, 4.5f, 4.5f, 3.5f); },
                  [](float x, float y) { return Mix(Rgb(150, 170, 100), Rgb(56, 72, 36), Clamp01((x + y) / 10)); });
  grenade.FillCircle(3.3f, 3.2f, 1.0f, Rgb(220, 230, 190));
  out["Grenade"] = grenade;

  Canvas rocket(8, 8);
  rocket.FillCircle(4, 4, 3.9f, Rgb(120, 40, 10));
  rocket.FillCircle(4, 4, 3.0f, Rgb(255, 150, 40));
  rocket.FillCircle(4, 4, 1.8f, Rgb(255, 236, 170));
  out["rocket"] = rocket;

  Canvas bullet(4, 4);
  bullet.FillCircle(2, 2, 2.0f, Rgb(255, 190, 60));
  bullet.FillCircle(2, 2, 1.1f, Rgb(255, 255, 210));
  out["minigun"] = bullet;

  out["particle"] = Sheet(8, 8, 4, 4, [](int f) {
    Canvas c(8, 8);
    // The radius shrinks by 0.8 per frame, from 3.6 to 1.2, as the colour darkens from orange to
    // red.
    float r = 3.6f - f * 0.8f;
    c.FillCircle(4, 4, r, Mix(Rgb(255, 170, 50), Rgb(170, 60, 20), f / 3.0f));
    c.FillCircle(4, 4, r * 0.5f, Rgb(255, 240, 190));
    return c;
  });
}

}  // namespace kvdata
