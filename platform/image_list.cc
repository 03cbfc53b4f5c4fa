/*
 * Builds the fixed table of 73 picture items and fills their pictures from files or from given
 * pixels. MakeItems sets each item's name, pattern size and transparent colour once, in an order
 * the img index constants depend on. LoadFromFile decodes through LoadPictureFile, and both it and
 * SetPicture end in Restore, which bumps the item's generation so that whoever draws it rebuilds
 * from the new picture. Lookups go through IndexOf by name and through the index operators by
 * number.
 */
#include "platform/image_list.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/text.h"

namespace kv {

namespace {

// Transparent colours of the table; kFlameKey is used by G_FLAME alone.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kFuchsia{255, 0, 255};
constexpr Rgb kFlameKey{255, 16, 247};

// With transparent false the colour argument is ignored and transparentColor stays black, so the
// coli item's kBlack has no effect.
ImageItem MakeItem(std::string name, int patternWidth, int patternHeight, Rgb color,
                   bool transparent = true) {
  ImageItem item;
  item.name = std::move(name);
  item.patternWidth = patternWidth;
  item.patternHeight = patternHeight;
  item.transparent = transparent;
  item.transparentColor = transparent ? color : Rgb{};
  return item;
}

// The push order fixes each item's index and must stay in step with the img constants: the ten C
// items take 5 to 14, the twelve tanks 15 to 26 and the twelve turrets 27 to 38, and particle ends
// the list at 72, giving kCount items.
std::vector<ImageItem> MakeItems() {
  std::vector<ImageItem> items;
  items.reserve(ImageList::kCount);
  items.push_back(MakeItem("bigexplode", 100, 100, kBlack));
  items.push_back(MakeItem("coli", 0, 0, kBlack, false));
  items.push_back(MakeItem("tankexplode", 140, 140, kBlack));
  items.push_back(MakeItem("FL", 32, 16, kFuchsia));
  items.push_back(MakeItem("flame", 24, 24, kBlack));
  for (int i = 1; i <= 10; ++i) items.push_back(MakeItem("C" + std::to_string(i), 0, 0, kWhite));
  for (int i = 1; i <= 12; ++i) {
    items.push_back(MakeItem(std::to_string(i) + "_Tank", 64, 64, kFuchsia));
  }
  for (int i = 1; i <= 12; ++i) {
    items.push_back(MakeItem(std::to_string(i) + "_Turret", 64, 64, kFuchsia));
  }
  items.push_back(MakeItem("font", 5, 6, kBlack));
  items.push_back(MakeItem("fontx2", 10, 12, kBlack));
  items.push_back(MakeItem("fragskull", 0, 0, kFuchsia));
  items.push_back(MakeItem("G_FLAME", 32, 32, kFlameKey));
  items.push_back(MakeItem("G_Granate", 32, 32, kFuchsia));
  items.push_back(MakeItem("G_Mine", 32, 32, kFuchsia));
  items.push_back(MakeItem("G_Rocket", 32, 32, kFuchsia));
  items.push_back(MakeItem("Grenade", 0, 0, kBlack));
  items.push_back(MakeItem("Health", 0, 0, kFuchsia));
  items.push_back(MakeItem("weaponinfo", 51, 51, kBlack));
  items.push_back(MakeItem("font_red", 6, 5, kBlack));
  items.push_back(MakeItem("font_blue", 5, 6, kBlack));
  items.push_back(MakeItem("info_r", 0, 0, kBlack));
  items.push_back(MakeItem("info_s", 0, 0, kBlack));
  items.push_back(MakeItem("intro", 0, 0, kBlack));
  items.push_back(MakeItem("menu_multi", 90, 90, kBlack));
  items.push_back(MakeItem("menu_options", 90, 90, kBlack));
  items.push_back(MakeItem("menu_single", 90, 90, kBlack));
  items.push_back(MakeItem("menu_start", 0, 0, kBlack));
  items.push_back(MakeItem("mgunexplode", 13, 13, kFuchsia));
  items.push_back(MakeItem("mine", 16, 16, kFuchsia));
  items.push_back(MakeItem("menu", 0, 0, kBlack));
  items.push_back(MakeItem("repair", 32, 32, kBlack));
  items.push_back(MakeItem("rocket", 0, 0, kBlack));
  items.push_back(MakeItem("rocketflame", 52, 52, kFuchsia));
  items.push_back(MakeItem("minigun", 0, 0, kBlack));
  items.push_back(MakeItem("TShadow_Enforcer", 64, 64, kBlack));
  items.push_back(MakeItem("TShadow_Pirate", 64, 64, kBlack));
  items.push_back(MakeItem("UShadow_Enforcer", 64, 64, kBlack));
  items.push_back(MakeItem("UShadow_Pirate", 64, 64, kBlack));
  items.push_back(MakeItem("Cursor", 32, 32, kBlack));
  items.push_back(MakeItem("bg", 0, 0, kBlack));
  items.push_back(MakeItem("bgcoli", 0, 0, kWhite));
  items.push_back(MakeItem("particle", 8, 8, kBlack));
  return items;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

Picture LoadPictureFile(const std::string& path) {
  // SurfacePtr frees the loaded surface on every path, including both throws.
  SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) {
    throw std::runtime_error("Cannot load picture \"" + path + "\": " + IMG_GetError());
  }
  // The game decides transparency by its own colour per item, so a GIF's own
  // transparent index must not turn pixels invisible here: keep every pixel opaque.
  SDL_SetColorKey(loaded.get(), SDL_FALSE, 0);
  // Converting to ARGB8888 makes each pixel one 32-bit 0xAARRGGBB value, the layout Picture
  // expects.
  SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) {
    throw std::runtime_error("Cannot convert picture \"" + path + "\": " + SDL_GetError());
  }
  Picture picture;
  picture.width = argb->w;
  picture.height = argb->h;
  picture.pixels.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  if (SDL_MUSTLOCK(argb.get())) SDL_LockSurface(argb.get());
  const auto* base = static_cast<const uint8_t*>(argb->pixels);
  // The copy goes row by row because a surface's pitch may be wider than width times four bytes;
  // only the first width pixels of each row are kept.
  for (int y = 0; y < argb->h; ++y) {
    std::memcpy(&picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(argb->w)],
                base + static_cast<size_t>(y) * static_cast<size_t>(argb->pitch),
                static_cast<size_t>(argb->w) * sizeof(uint32_t));
  }
  if (SDL_MUSTLOCK(argb.get())) SDL_UnlockSurface(argb.get());
  return picture;
}

// Partial patterns at the right and bottom edges are not counted. A 700 by 280 tankexplode picture
// with 140 by 140 patterns gives 5 times 2, which is 10, and a 710 wide one still gives 5 across.
// An item with pattern size 0 counts as 1.
int ImageItem::PatternCount() const {
  if (picture.Empty()) return 0;
  const int pw = PatternWidth();
  const int ph = PatternHeight();
  if (pw <= 0 || ph <= 0) return 0;
  return (picture.width / pw) * (picture.height / ph);
}

ImageList::ImageList() : items_(MakeItems()) {}

// The search is linear; when two items share a name, the first one wins.
int ImageList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (SameText(items_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// An index out of range throws std::out_of_range from at() before the file is read.
void ImageList::LoadFromFile(int index, const std::string& path) {
  ImageItem& item = items_.at(static_cast<size_t>(index));
  // Decode first: a bad file leaves the old picture in place.
  Picture picture = LoadPictureFile(path);
  item.picture = std::move(picture);
  Restore(index);
}

void ImageList::SetPicture(int index, Picture picture) {
  items_.at(static_cast<size_t>(index)).picture = std::move(picture);
  Restore(index);
}

// Nothing is rebuilt here; only the count changes, and it wraps around at its maximum.
void ImageList::Restore(int index) { ++items_.at(static_cast<size_t>(index)).generation; }

void ImageList::RestoreAll() {
  for (auto& item : items_) ++item.generation;
}

}  // namespace kv
