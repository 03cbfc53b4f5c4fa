#pragma once
// Drawing primitives of the data generator: a float RGBA canvas with
// anti-aliased shape fills (signed distance functions), value noise and a
// small deterministic random generator. Everything here is deterministic:
// the same calls give the same pixels on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kvdata {

constexpr float kPi = 3.14159265358979323846f;

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};

inline Color Rgb(int r, int g, int b, float a = 1.0f) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}
inline Color Mix(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}
inline Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) {  // inclusive
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }

 private:
  uint64_t s_;
};

// Lattice value noise in [0, 1], smooth, tileable by nothing; seeded.
float ValueNoise(float x, float y, uint32_t seed);
// Fractal sum of value noise, result roughly in [0, 1].
float Fbm(float x, float y, uint32_t seed, int octaves = 4);

// Signed distances (negative inside) in pixel units.
inline float SdCircle(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}
// Box centred at (cx, cy) with half sizes hw, hh and corner radius r.
inline float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Capsule from (ax, ay) to (bx, by) with radius r.
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r);
// Convex or concave polygon (even-odd), exact distance to the outline.
float SdPolygon(float x, float y, const std::vector<float>& xy);

class Canvas {
 public:
  Canvas() = default;
  Canvas(int w, int h, Color fill = {}) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Color& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Color& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }

  // Source-over blend of c (its own alpha times cover) into pixel (x, y).
  void Blend(int x, int y, Color c, float cover = 1.0f);
  // Fills where sdf(x, y) < 0, anti-aliased over one pixel. `color` gets the
  // pixel centre. Only the box [x0, x1) x [y0, y1) is visited.
  template <class Sdf, class Col>
  void FillSdf(float x0, float y0, float x1, float y1, Sdf sdf, Col color) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(w_, static_cast<int>(std::ceil(x1)) + 1);
    int iy1 = std::min(h_, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) {
        float fx = x + 0.5f, fy = y + 0.5f;
        float d = sdf(fx, fy);
        float cover = Clamp01(0.5f - d);
        if (cover > 0) Blend(x, y, color(fx, fy), cover);
      }
  }
  template <class Sdf>
  void FillSdf(float x0, float y0, float x1, float y1, Sdf sdf, Color c) {
    FillSdf(x0, y0, x1, y1, sdf, [c](float, float) { return c; });
  }
  void FillCircle(float cx, float cy, float r, Color c);
  void FillRoundBox(float cx, float cy, float hw, float hh, float r, Color c);
  void FillSegment(float ax, float ay, float bx, float by, float r, Color c);
  void FillPolygon(const std::vector<float>& xy, Color c);
  // Per-pixel shader over the whole canvas (or a box): replaces pixels.
  template <class F>
  void Shade(F f, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = w_;
    if (y1 < 0) y1 = h_;
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) At(x, y) = f(x, y, At(x, y));
  }
  // Draws `src` over this canvas with its top-left at (dx, dy).
  void Draw(const Canvas& src, int dx, int dy);
  // Copies pixels (no blending).
  void Put(const Canvas& src, int dx, int dy);
  Canvas Crop(int x, int y, int w, int h) const;
  // Box-filtered downscale by an integer factor.
  Canvas Downscale(int factor) const;
  // Nearest/bilinear resample to a new size.
  Canvas Resize(int w, int h) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<Color> px_;
};

// Separable box blur of one float channel, repeated `passes` times.
void BlurField(std::vector<float>& f, int w, int h, int radius, int passes);

// A lit relief: a height field shaded from the upper left, as metal or stone.
// Returns brightness factors (about 0.3 .. 1.6) per pixel.
std::vector<float> LightField(const std::vector<float>& height, int w, int h, float strength);

}  // namespace kvdata
