#pragma once
// File encoders of the data generator: palette GIF (giflib), 24-bit BMP and a
// PNG preview (SDL_image). The GIF palette is built from the picture's own
// colours and cut down by median cut when there are more than 255.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kvdata/canvas.h"

namespace kvdata {

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// A picture ready to be written: every pixel is either the transparent
// colour or an opaque colour that differs from it.
struct Flat {
  int width = 0, height = 0;
  std::vector<Rgb8> px;
};

// Turns a canvas into flat pixels: pixels less than half covered become
// `key`; covered pixels that happen to equal `key` are nudged by one step.
// With `keyed` false the canvas is laid over `key` and nothing is nudged.
Flat Flatten(const Canvas& c, Rgb8 key, bool keyed = true);

std::vector<uint8_t> EncodeGif(const Flat& f, Rgb8 key);
std::vector<uint8_t> EncodeBmp24(const Flat& f);
// Writes a PNG file for people to look at; throws std::runtime_error.
void SavePng(const Flat& f, const std::string& path);

}  // namespace kvdata
