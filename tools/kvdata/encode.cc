/*
 * Turns a float canvas into 8-bit RGB and encodes it. Flatten either composites over the key
 * colour or, when keyed, makes each pixel exactly the key or a colour kept off it. EncodeGif
 * builds a palette with the key at index 0, taking the exact colours when at most 255 remain and
 * median-cut colours with nearest matching otherwise, then streams rows through giflib into
 * memory. EncodeBmp24 writes an uncompressed BMP by hand; SavePng hands the rows to SDL_image.
 */
#include "tools/kvdata/encode.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace kvdata {

namespace {

// Clamps and rounds: 0.5 becomes 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// 0xRRGGBB in one word, giving a map key with a fixed order.
uint32_t Pack(Rgb8 c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }
Rgb8 Unpack(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Moves a colour one step away from the transparent colour.
Rgb8 Nudge(Rgb8 c, Rgb8 key) {
  if (!(c == key)) return c;
  // Green steps toward the middle, so it cannot overflow: 0 becomes 1, 255 becomes 254.
  c.g = c.g < 128 ? c.g + 1 : c.g - 1;
  return c;
}

struct Entry {
  uint32_t rgb;
  uint32_t count;
};

// Channel 0 is red, 1 green, 2 blue.
int Channel(uint32_t rgb, int ch) { return static_cast<int>((rgb >> (16 - 8 * ch)) & 0xFF); }

// Median cut over the weighted colour list; returns at most `maxColors` colours.
std::vector<Rgb8> MedianCut(std::vector<Entry> colors, size_t maxColors) {
  // Half-open range of the colors vector; sorting sorts only a box's own slice, so the boxes stay
  // contiguous and disjoint.
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes{{0, colors.size()}};
  // Picks the channel with the widest weighted range; the score multiplies it by the square root
  // of the pixel count, so large spread boxes split first. A box of one colour scores 0.
  auto score = [&](const Box& b, int& bestCh) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    uint64_t n = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], Channel(colors[i].rgb, c));
        hi[c] = std::max(hi[c], Channel(colors[i].rgb, c));
      }
      n += colors[i].count;
    }
    // Green counts most for the eye, blue least.
    static const int weight[3] = {3, 4, 2};
    bestCh = 0;
    int bestRange = -1;
    for (int c = 0; c < 3; ++c)
      if ((hi[c] - lo[c]) * weight[c] > bestRange) bestRange = (hi[c] - lo[c]) * weight[c], bestCh = c;
    if (b.end - b.begin < 2) return 0.0;
    return static_cast<double>(bestRange) * std::sqrt(static_cast<double>(n));
  };
  // Stops at maxColors boxes or when no box can be split.
  while (boxes.size() < maxColors) {
    size_t pick = 0;
    int pickCh = 0;
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      int ch;
      double s = score(boxes[i], ch);
      if (s > best) best = s, pick = i, pickCh = ch;
    }
    if (best <= 0) break;
    Box b = boxes[pick];
    // Ties are broken by the whole colour, so the result is the same on every run.
    std::sort(colors.begin() + static_cast<long>(b.begin), colors.begin() + static_cast<long>(b.end),
              [pickCh](const Entry& x, const Entry& y) {
                int cx = Channel(x.rgb, pickCh), cy = Channel(y.rgb, pickCh);
                return cx != cy ? cx < cy : x.rgb < y.rgb;
              });
    uint64_t total = 0;
    for (size_t i = b.begin; i < b.end; ++i) total += colors[i].count;
    uint64_t acc = 0;
    // Splits where the running count first reaches half the total, never past end - 1, so both
    // halves are non-empty: counts 1, 1, 8 split into {1, 1} and {8}.
    size_t mid = b.begin + 1;
    for (size_t i = b.begin; i < b.end - 1; ++i) {
      acc += colors[i].count;
      mid = i + 1;
      if (acc * 2 >= total) break;
    }
    boxes[pick] = {b.begin, mid};
    boxes.push_back({mid, b.end});
  }
  // Each box becomes the count-weighted mean of its colours.
  std::vector<Rgb8> out;
  for (const Box& b : boxes) {
    double s[3] = {0, 0, 0}, n = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int c = 0; c < 3; ++c) s[c] += Channel(colors[i].rgb, c) * double(colors[i].count);
      n += colors[i].count;
    }
    out.push_back({static_cast<uint8_t>(std::lround(s[0] / n)), static_cast<uint8_t>(std::lround(s[1] / n)),
                   static_cast<uint8_t>(std::lround(s[2] / n))});
  }
  return out;
}

// giflib's output callback: appends to the vector passed as user data and returns len as the byte
// count written.
int GifWrite(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

}  // namespace

Flat Flatten(const Canvas& c, Rgb8 key, bool keyed) {
  Flat f;
  f.width = c.Width();
  f.height = c.Height();
  f.px.resize(static_cast<size_t>(f.width) * f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const Color& p = c.At(x, y);
      Rgb8& o = f.px[static_cast<size_t>(y) * f.width + x];
      if (!keyed) {
        // Unkeyed: composites over the key colour by alpha.
        o = {ToByte(p.r * p.a + key.r / 255.0f * (1 - p.a)), ToByte(p.g * p.a + key.g / 255.0f * (1 - p.a)),
             ToByte(p.b * p.a + key.b / 255.0f * (1 - p.a))};
      } else if (p.a < 0.5f) {
        o = key;
      } else {
        // Half-covered edge pixels are darkened a little: a soft outline
        // instead of a fringe of the background colour.
        float k = 0.55f + 0.45f * Clamp01((p.a - 0.5f) * 2.0f);
        o = Nudge({ToByte(p.r * k), ToByte(p.g * k), ToByte(p.b * k)}, key);
      }
    }
  return f;
}

std::vector<uint8_t> EncodeGif(const Flat& f, Rgb8 key) {
  // Colour histogram, in a fixed order.
  std::map<uint32_t, uint32_t> hist;
  for (const Rgb8& p : f.px)
    if (!(p == key)) ++hist[Pack(p)];
  // The key always takes index 0.
  std::vector<Rgb8> palette{key};
  std::unordered_map<uint32_t, uint8_t> index;
  index[Pack(key)] = 0;
  if (hist.size() <= 255) {
    for (const auto& [rgb, n] : hist) {
      index[rgb] = static_cast<uint8_t>(palette.size());
      palette.push_back(Unpack(rgb));
    }
  } else {
    std::vector<Entry> entries;
    entries.reserve(hist.size());
    for (const auto& [rgb, n] : hist) entries.push_back({rgb, n});
    // Quantised colours are nudged too, so none equals the key.
    for (Rgb8 c : MedianCut(entries, 255)) palette.push_back(Nudge(c, key));
    for (const auto& [rgb, n] : hist) {
      Rgb8 c = Unpack(rgb);
      // Nearest palette colour with the same 3:4:2 channel weights as the median cut; index 0 is
      // never chosen.
      int best = 1;
      int bestD = 1 << 30;
      for (size_t i = 1; i < palette.size(); ++i) {
        int dr = c.r - palette[i].r, dg = c.g - palette[i].g, db = c.b - palette[i].b;
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestD) bestD = d, best = static_cast<int>(i);
      }
      index[rgb] = static_cast<uint8_t>(best);
    }
  }
  // The colour map size is a power of two of at least 2: 130 entries become 256, with the extra
  // entries left zero.
  int colors = 2;
  while (colors < static_cast<int>(palette.size())) colors *= 2;
  std::vector<GifColorType> gc(static_cast<size_t>(colors));
  for (size_t i = 0; i < palette.size(); ++i) gc[i] = {palette[i].r, palette[i].g, palette[i].b};

  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  if (!gif) throw std::runtime_error("EGifOpen failed");
  ColorMapObject* map = GifMakeMapObject(colors, gc.data());
  // Colour resolution 8 bits and background index 0.
  bool ok = map && EGifPutScreenDesc(gif, f.width, f.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, f.width, f.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(f.width));
  for (int y = 0; ok && y < f.height; ++y) {
    // Every pixel is either the key or in hist, so each lookup finds an index.
    for (int x = 0; x < f.width; ++x) line[static_cast<size_t>(x)] = index[Pack(f.px[static_cast<size_t>(y) * f.width + x])];
    ok = EGifPutLine(gif, line.data(), f.width) == GIF_OK;
  }
  // The map is freed and the file closed on every path before an error is thrown.
  if (map) GifFreeMapObject(map);
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  if (!ok) throw std::runtime_error("GIF encoding failed");
  return out;
}

std::vector<uint8_t> EncodeBmp24(const Flat& f) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, so 16.
  const uint32_t stride = (static_cast<uint32_t>(f.width) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * static_cast<uint32_t>(f.height);
  std::vector<uint8_t> out;
  out.reserve(54 + dataSize);
  auto u16 = [&](uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out.push_back('B'), out.push_back('M');
  // File size, reserved word and pixel offset 54 = 14-byte file header + 40-byte info header.
  u32(54 + dataSize), u32(0), u32(54);
  u32(40), u32(static_cast<uint32_t>(f.width)), u32(static_cast<uint32_t>(f.height));
  // One plane, 24 bits, no compression, 2835 pixels per metre.
  u16(1), u16(24), u32(0), u32(dataSize), u32(2835), u32(2835), u32(0), u32(0);
  // Rows go bottom-up, each pixel as blue, green, red.
  for (int y = f.height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < f.width; ++x) {
      const Rgb8& p = f.px[static_cast<size_t>(y) * f.width + x];
      out.push_back(p.b), out.push_back(p.g), out.push_back(p.r);
    }
    while (out.size() - start < stride) out.push_back(0);
  }
  return out;
}

void SavePng(const Flat& f, const std::string& path) {
  // Rows are addressed through pitch because the surface may pad them.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, f.width, f.height, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) throw std::runtime_error(std::string("SDL_CreateRGBSurface: ") + SDL_GetError());
  for (int y = 0; y < f.height; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < f.width; ++x) {
      const Rgb8& p = f.px[static_cast<size_t>(y) * f.width + x];
      row[3 * x] = p.r, row[3 * x + 1] = p.g, row[3 * x + 2] = p.b;
    }
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  // The surface is freed before the error is thrown.
  if (rc != 0) throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}

}  // namespace kvdata
