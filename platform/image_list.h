#pragma once
// The game's picture collection: 73 items with fixed names, pattern sizes and
// transparent colours. Each item holds one decoded picture cut into equal
// patterns, numbered from 0 row by row, left to right. Pure data: drawing goes
// through a DrawTarget, which builds its own textures from these pictures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A decoded picture, 32-bit pixels 0xAARRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Decodes a GIF or BMP file (SDL_image). Throws std::runtime_error on failure.
Picture LoadPictureFile(const std::string& path);

struct ImageItem {
  std::string name;
  int patternWidth = 0;   // 0: the whole picture is one pattern
  int patternHeight = 0;
  bool transparent = false;  // pixels of transparentColor are not drawn
  Rgb transparentColor;
  Picture picture;
  // Bumped whenever the item's drawing surface must be re-created (Restore).
  uint32_t generation = 0;

  int PatternWidth() const { return patternWidth > 0 ? patternWidth : picture.width; }
  int PatternHeight() const { return patternHeight > 0 ? patternHeight : picture.height; }
  // Whole patterns that fit across and down; 0 for an empty picture.
  int PatternCount() const;
};

class ImageList {
 public:
  // The 73 items of the game, empty pictures.
  ImageList();
  static constexpr int kCount = 73;

  int Count() const { return static_cast<int>(items_.size()); }
  ImageItem& operator[](int index) { return items_.at(static_cast<size_t>(index)); }
  const ImageItem& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
  // Index of the item with that name, compared without regard to case; -1 when none.
  int IndexOf(std::string_view name) const;

  // Loads a picture file into an item (throws on a bad file) and restores it.
  void LoadFromFile(int index, const std::string& path);
  void SetPicture(int index, Picture picture);  // and restores it
  // Marks the item's drawing surface for re-creation from its picture.
  void Restore(int index);
  void RestoreAll();

 private:
  std::vector<ImageItem> items_;
};

// Indexes of the items the code addresses directly.
namespace img {
constexpr int kBigExplode = 0, kColi = 1, kTankExplode = 2, kFL = 3, kFlame = 4, kC1 = 5;
constexpr int kFirstTank = 15, kFirstTurret = 27, kFont = 39, kFontX2 = 40, kFragSkull = 41;
constexpr int kGFlame = 42, kGGranate = 43, kGMine = 44, kGRocket = 45, kGrenade = 46;
constexpr int kHealth = 47, kWeaponInfo = 48, kFontRed = 49, kFontBlue = 50, kInfoR = 51;
constexpr int kInfoS = 52, kIntro = 53, kMenuMulti = 54, kMenuOptions = 55, kMenuSingle = 56;
constexpr int kMenuStart = 57, kMgunExplode = 58, kMine = 59, kMenu = 60, kRepair = 61;
constexpr int kRocket = 62, kRocketFlame = 63, kMinigun = 64, kTShadowEnforcer = 65;
constexpr int kTShadowPirate = 66, kUShadowEnforcer = 67, kUShadowPirate = 68, kCursor = 69;
constexpr int kBg = 70, kBgColi = 71, kParticle = 72;
}  // namespace img

}  // namespace kv
