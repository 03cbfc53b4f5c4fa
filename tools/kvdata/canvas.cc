/*
 * Implements the canvas drawing and the field helpers. Noise comes from an integer hash of lattice
 * points, smoothed and summed over octaves. Shape fills pass a bounding box and a distance lambda
 * to FillSdf, which turns distance into coverage and composites through Blend. Draw, Put, Crop,
 * Downscale and Resize work on the row-major float RGBA pixels, and both resamplers weight colour
 * by alpha. BlurField and LightField work on plain w*h float fields, not on canvases.
 */
#include "tools/kvdata/canvas.h"

namespace kvdata {

namespace {
// Mixes coordinates and seed by multiplying with odd constants and xor-shifting; uint32 arithmetic
// wraps, so negative coordinates hash as well.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// The low 24 bits scaled into [0, 1].
float Lattice(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }
}  // namespace

// Bilinear blend of the four surrounding lattice values with smoothstep weights (3t² - 2t³), so
// the noise is continuous and flat across lattice lines; at x = 2.5, fx = 0.5 gives ux = 0.5.
float ValueNoise(float x, float y, uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

// Each octave halves the amplitude, roughly doubles the frequency, shifts the coordinates and
// changes the seed so lattices do not line up; dividing by norm keeps the sum in [0, 1]. With 4
// octaves norm is 0.9375.
float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 1013u);
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Projects the point onto the segment with t clamped to [0, 1], so the ends are round; a
// zero-length segment measures from a. Subtracting r gives a capsule.
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
  return std::hypot(px - dx * t, py - dy * t) - r;
}

// xy holds interleaved x, y pairs; j trails i and starts at the last vertex, closing the outline.
// The distance is the minimum over edges and its sign comes from an even-odd crossing count of a
// ray to the right.
float SdPolygon(float x, float y, const std::vector<float>& xy) {
  size_t n = xy.size() / 2;
  float best = 1e30f;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    float d = SdSegment(x, y, xi, yi, xj, yj, 0);
    best = std::min(best, d);
    // The edge straddles the point's height only if its ends lie on opposite sides, which also
    // keeps yj - yi non-zero.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? -best : best;
}

// Source-over with straight (not premultiplied) colour: over an opaque pixel a = 0.5 gives an even
// mix, over a fully transparent pixel the result is c with alpha a.
void Canvas::Blend(int x, int y, Color c, float cover) {
  if (!Inside(x, y)) return;
  float a = Clamp01(c.a * cover);
  if (a <= 0) return;
  Color& d = At(x, y);
  float outA = a + d.a * (1 - a);
  if (outA <= 0) return;
  d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
  d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
  d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
  d.a = outA;
}

void Canvas::FillCircle(float cx, float cy, float r, Color c) {
  FillSdf(cx - r, cy - r, cx + r, cy + r,
          [=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, c);
}

void Canvas::FillRoundBox(float cx, float cy, float hw, float hh, float r, Color c) {
  FillSdf(cx - hw, cy - hh, cx + hw, cy + hh,
          [=](float x, float y) { return SdRoundBox(x, y, cx, cy, hw, hh, r); }, c);
}

void Canvas::FillSegment(float ax, float ay, float bx, float by, float r, Color c) {
  FillSdf(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
          [=](float x, float y) { return SdSegment(x, y, ax, ay, bx, by, r); }, c);
}

// Bounding box of the vertex pairs; the lambda holds xy by reference, which is enough because
// FillSdf runs before returning.
void Canvas::FillPolygon(const std::vector<float>& xy, Color c) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    x0 = std::min(x0, xy[i]);
    x1 = std::max(x1, xy[i]);
    y0 = std::min(y0, xy[i + 1]);
    y1 = std::max(y1, xy[i + 1]);
  }
  FillSdf(x0, y0, x1, y1, [&xy](float x, float y) { return SdPolygon(x, y, xy); }, c);
}

// Source pixels outside this canvas are dropped by Blend's bounds check.
void Canvas::Draw(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h_; ++y)
    for (int x = 0; x < src.w_; ++x) Blend(dx + x, dy + y, src.At(x, y));
}

// Overwrites colour and alpha; only the overlapping part is copied.
void Canvas::Put(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h_; ++y)
    for (int x = 0; x < src.w_; ++x)
      if (Inside(dx + x, dy + y)) At(dx + x, dy + y) = src.At(x, y);
}

// Pixels outside the source stay default: zero, fully transparent.
Canvas Canvas::Crop(int x0, int y0, int w, int h) const {
  Canvas out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (Inside(x0 + x, y0 + y)) out.At(x, y) = At(x0 + x, y0 + y);
  return out;
}

// Integer division drops leftover rows and columns: 10x10 with factor 3 gives 3x3 from the
// top-left 9x9. Colour is alpha-weighted so transparent pixels do not darken it; alpha is averaged
// over all f*f.
Canvas Canvas::Downscale(int f) const {
  Canvas out(w_ / f, h_ / f);
  float n = static_cast<float>(f * f);
  for (int y = 0; y < out.h_; ++y)
    for (int x = 0; x < out.w_; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < f; ++j)
        for (int i = 0; i < f; ++i) {
          const Color& c = At(x * f + i, y * f + j);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      out.At(x, y) = a > 0 ? Color{r / a, g / a, b / a, a / n} : Color{};
    }
  return out;
}

// Each target pixel covers source span [x*w_/w, (x+1)*w_/w), widened to at least one pixel: 10 to
// 4 maps x = 1 to 2.5..5.0, pixels 2-4; when enlarging, 2 to 4 maps x = 1 to pixel 0 alone.
Canvas Canvas::Resize(int w, int h) const {
  Canvas out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Box filter over the source footprint of the target pixel.
      float sx0 = static_cast<float>(x) * w_ / w, sx1 = static_cast<float>(x + 1) * w_ / w;
      float sy0 = static_cast<float>(y) * h_ / h, sy1 = static_cast<float>(y + 1) * h_ / h;
      int ix0 = static_cast<int>(sx0), ix1 = std::max(ix0 + 1, static_cast<int>(std::ceil(sx1)));
      int iy0 = static_cast<int>(sy0), iy1 = std::max(iy0 + 1, static_cast<int>(std::ceil(sy1)));
      float r = 0, g = 0, b = 0, a = 0, n = 0;
      for (int j = iy0; j < std::min(iy1, h_); ++j)
        for (int i = ix0; i < std::min(ix1, w_); ++i) {
          const Color& c = At(i, j);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
          n += 1;
        }
      out.At(x, y) = a > 0 ? Color{r / a, g / a, b / a, a / n} : Color{};
    }
  return out;
}

// Running-sum box filter, rows into tmp then columns back into f, so the cost does not grow with
// radius. Near the edges the window is clipped and n counts only the pixels inside, so borders
// average real values.
void BlurField(std::vector<float>& f, int w, int h, int radius, int passes) {
  std::vector<float> tmp(f.size());
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < h; ++y) {
      float sum = 0;
      int n = 0;
      for (int x = -radius; x <= radius; ++x)
        if (x >= 0 && x < w) sum += f[static_cast<size_t>(y) * w + x], ++n;
      for (int x = 0; x < w; ++x) {
        tmp[static_cast<size_t>(y) * w + x] = sum / static_cast<float>(n);
        // Slides the window for the next x: removes the pixel leaving on the left, adds the one
        // entering on the right.
        int out = x - radius, in = x + radius + 1;
        if (out >= 0) sum -= f[static_cast<size_t>(y) * w + out], --n;
        if (in < w) sum += f[static_cast<size_t>(y) * w + in], ++n;
      }
    }
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      int n = 0;
      for (int y = -radius; y <= radius; ++y)
        if (y >= 0 && y < h) sum += tmp[static_cast<size_t>(y) * w + x], ++n;
      for (int y = 0; y < h; ++y) {
        f[static_cast<size_t>(y) * w + x] = sum / static_cast<float>(n);
        int out = y - radius, in = y + radius + 1;
        if (out >= 0) sum -= tmp[static_cast<size_t>(out) * w + x], --n;
        if (in < h) sum += tmp[static_cast<size_t>(in) * w + x], ++n;
      }
    }
  }
}

// Central differences, clamped at the borders, give the slope; the normal (-gx, -gy, 1) is
// compared with a fixed light direction. Subtracting a flat surface's brightness makes flat areas
// exactly 1.0; deviations are scaled by 1.6 and floored at 0.25.
std::vector<float> LightField(const std::vector<float>& height, int w, int h, float strength) {
  std::vector<float> out(height.size(), 1.0f);
  const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
  const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto H = [&](int i, int j) {
        i = std::clamp(i, 0, w - 1);
        j = std::clamp(j, 0, h - 1);
        return height[static_cast<size_t>(j) * w + i];
      };
      float gx = (H(x + 1, y) - H(x - 1, y)) * 0.5f * strength;
      float gy = (H(x, y + 1) - H(x, y - 1)) * 0.5f * strength;
      float nx = -gx, ny = -gy, nz = 1;
      float nn = std::sqrt(nx * nx + ny * ny + nz * nz);
      float d = (nx * lx + ny * ly + nz * lz) / (nn * ln);
      float flat = lz / ln;
      out[static_cast<size_t>(y) * w + x] = std::max(0.25f, 1.0f + (d - flat) * 1.6f);
    }
  return out;
}

}  // namespace kvdata
