/*
 * Tests the fixed table of image items (names, pattern sizes, transparency), lookup by name, and
 * pattern counting from a picture set by hand. It also tests GIF and BMP files loaded into
 * pictures of 32-bit pixels. The files are written in the test with giflib and SDL, so every
 * expected pixel is known exactly. LoadFromFile must leave the old picture and generation in place
 * when it throws, and RestoreAll must raise generations, for both a loaded and an unloaded item.
 */
#include "platform/image_list.h"

#include <SDL.h>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/files.h"

namespace kv {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kFuchsia{255, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

TEST(ImageList, TableSpotChecks) {
  ImageList list;
  // The indexes below are positions in this fixed 73-item table.
  ASSERT_EQ(list.Count(), 73);
  struct Row {
    int index;
    const char* name;
    int w, h;
    bool transparent;
    Rgb color;
  };
  // Only transparent rows have their colour checked. A zero pattern size means the whole picture
  // is one pattern, as the PatternWidth checks further down show.
  const Row rows[] = {
      {0, "bigexplode", 100, 100, true, kBlack},
      {1, "coli", 0, 0, false, kBlack},
      {5, "C1", 0, 0, true, kWhite},
      {14, "C10", 0, 0, true, kWhite},
      {15, "1_Tank", 64, 64, true, kFuchsia},
      {26, "12_Tank", 64, 64, true, kFuchsia},
      {27, "1_Turret", 64, 64, true, kFuchsia},
      {38, "12_Turret", 64, 64, true, kFuchsia},
      {42, "G_FLAME", 32, 32, true, Rgb{255, 16, 247}},
      {49, "font_red", 6, 5, true, kBlack},
      {69, "Cursor", 32, 32, true, kBlack},
      {71, "bgcoli", 0, 0, true, kWhite},
      {72, "particle", 8, 8, true, kBlack},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    const ImageItem& item = list[row.index];
    EXPECT_EQ(item.name, row.name);
    EXPECT_EQ(item.patternWidth, row.w);
    EXPECT_EQ(item.patternHeight, row.h);
    EXPECT_EQ(item.transparent, row.transparent);
    if (row.transparent) {
      EXPECT_EQ(item.transparentColor, row.color);
    }
    // A fresh list holds no picture data.
    EXPECT_TRUE(item.picture.Empty());
  }
  // The named constants point at the items of those names.
  EXPECT_EQ(list[img::kFont].name, "font");
  EXPECT_EQ(list[img::kMenu].name, "menu");
  EXPECT_EQ(list[img::kBg].name, "bg");
}

TEST(ImageList, IndexOfIgnoresCaseAndNamesAreUnique) {
  ImageList list;
  EXPECT_EQ(list.IndexOf("g_flame"), 42);
  // "MENU" finds index 60, the same item that img::kMenu names.
  EXPECT_EQ(list.IndexOf("MENU"), 60);
  // There is no prefix matching, and an empty name matches nothing.
  EXPECT_EQ(list.IndexOf("menu_"), -1);
  EXPECT_EQ(list.IndexOf(""), -1);
  // Every name maps back to its own index, so no two names match each other, even ignoring case.
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IndexOf(list[i].name), i) << list[i].name;
}

// Opaque black; only the size matters to pattern counting.
Picture Blank(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w * h), 0xFF000000u);
  return p;
}

TEST(ImageList, PatternCountUsesWholePatternsOnly) {
  ImageList list;
  struct Case {
    int index;
    int w, h;
    int expected;
  };
  // The count is (w / pw) * (h / ph) with integer division. With 64 by 64 patterns, 500 by 130
  // gives 7 * 2 = 14 and 63 by 64 gives 0 * 1 = 0. With 6 by 5 patterns, 60 by 10 gives 10 * 2 =
  // 20. A zero-size pattern takes the picture's size, giving 1, or 0 when the picture is empty.
  const Case cases[] = {
      {img::kFirstTank, 512, 512, 64},  // 64 x 64 rotation sheet
      {img::kFirstTank, 500, 130, 14},  // partial patterns do not count
      {img::kFirstTank, 63, 64, 0},     // narrower than one pattern
      {img::kMenu, 640, 480, 1},        // whole picture
      {img::kFontRed, 60, 10, 20},      // 6 x 5
      {img::kMenu, 0, 0, 0},            // empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.w << "x" << c.h);
    // Each case replaces the picture, so no case affects the next.
    list.SetPicture(c.index, Blank(c.w, c.h));
    EXPECT_EQ(list[c.index].PatternCount(), c.expected);
  }
  // The menu still holds the empty picture from the last case, so its pattern width, taken from
  // the picture, is 0.
  EXPECT_EQ(list[img::kMenu].PatternWidth(), 0);
  list.SetPicture(img::kMenu, Blank(640, 480));
  EXPECT_EQ(list[img::kMenu].PatternWidth(), 640);
  EXPECT_EQ(list[img::kMenu].PatternHeight(), 480);
}

// A 4 x 2 GIF: palette 0 black, 1 red, 2 fuchsia (marked transparent in the
// file), 3 white.
void WriteGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {255, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // GIF89 is needed for the graphics control extension written below.
  EGifSetGifVersion(gif, true);
  ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, map), GIF_OK);
  const GifByteType control[4] = {0x01, 0, 0, 2};  // transparent index 2
  ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), GIF_OK);
  // The image is not interlaced and has no local colour map, so its pixels index the global
  // palette.
  ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr), GIF_OK);
  // The second row is the first reversed, so a row-order mistake shows in the result.
  GifPixelType rows[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  for (auto& row : rows) ASSERT_EQ(EGifPutLine(gif, row, 4), GIF_OK);
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
}

void WriteBmp(const std::string& path) {
  // RGB24 stores each pixel as the bytes R, G, B in memory order.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  const uint32_t colors[6] = {0x102030, 0x405060, 0x708090, 0xFF00FF, 0x000000, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) {
    // Rows are reached through pitch, since rows may be padded; pixel i is at row i / 3, column i
    // % 3.
    auto* px = static_cast<uint8_t*>(s->pixels) + (i / 3) * s->pitch + (i % 3) * 3;
    px[0] = static_cast<uint8_t>(colors[i] >> 16);
    px[1] = static_cast<uint8_t>(colors[i] >> 8);
    px[2] = static_cast<uint8_t>(colors[i]);
  }
  ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

TEST(ImageList, LoadsGifWithEveryPixelOpaque) {
  ScratchDir dir;
  const std::string path = dir.Path() + "menu.GIF";
  WriteGif(path);
  Picture p = LoadPictureFile(path);
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 2);
  // The file's own transparent index must not hide pixels: the item's colour decides.
  const std::vector<uint32_t> expected = {0xFF000000, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFFFF,
                                          0xFFFFFFFF, 0xFFFF00FF, 0xFFFF0000, 0xFF000000};
  // Palette index 2 comes back as opaque fuchsia, in the row order it was written.
  EXPECT_EQ(p.pixels, expected);
}

TEST(ImageList, LoadsBmp) {
  ScratchDir dir;
  const std::string path = dir.Path() + "LEVEL.BMP";
  WriteBmp(path);
  Picture p = LoadPictureFile(path);
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 2);
  const std::vector<uint32_t> expected = {0xFF102030, 0xFF405060, 0xFF708090,
                                          0xFFFF00FF, 0xFF000000, 0xFFFFFFFF};
  // Rows come back top first, though BMP stores them bottom-up, and every pixel gets an opaque FF
  // top byte.
  EXPECT_EQ(p.pixels, expected);
}

TEST(ImageList, LoadFromFileRestoresAndKeepsOldPictureOnFailure) {
  ScratchDir dir;
  const std::string good = dir.Path() + "menu.gif";
  WriteGif(good);
  const std::string junk = dir.Path() + "junk.gif";
  // The file starts like a GIF but is not one, so the loader must reject it by its content.
  std::ofstream(junk) << "GIF89a but not really";

  ImageList list;
  list.LoadFromFile(img::kMenu, good);
  EXPECT_EQ(list[img::kMenu].picture.width, 4);
  const uint32_t generation = list[img::kMenu].generation;
  // A successful load raises the generation above zero.
  EXPECT_GT(generation, 0u);

  EXPECT_THROW(list.LoadFromFile(img::kMenu, junk), std::runtime_error);
  EXPECT_THROW(list.LoadFromFile(img::kMenu, dir.Path() + "absent.gif"), std::runtime_error);
  EXPECT_EQ(list[img::kMenu].picture.width, 4);
  // Neither failure touched the picture or its generation.
  EXPECT_EQ(list[img::kMenu].generation, generation);

  list.RestoreAll();
  EXPECT_EQ(list[img::kMenu].generation, generation + 1);
  // Item 0 was never loaded, yet RestoreAll still raises its generation to 1.
  EXPECT_EQ(list[0].generation, 1u);
}

}  // namespace
}  // namespace kv
