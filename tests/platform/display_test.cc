// The window and back surface on a real SDL renderer (the dummy video driver
// headless, X11 under Xvfb in the end-to-end run).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display.h"
#include "platform/image_list.h"

namespace kv {
namespace {

// Keeps the video subsystem up for the whole run, so that every test's
// window opens on the same connection.
class VideoEnvironment : public ::testing::Environment {
 public:
  // Sets up only SDL's video subsystem, once before the first test, and shuts it down after the
  // last one.
  void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
// Registers the environment during static initialization; gtest then owns the object.
const auto* const kVideo = ::testing::AddGlobalTestEnvironment(new VideoEnvironment);

// The ARGB form of the transparentColor {255, 0, 255} that SetUp sets on the image item.
constexpr uint32_t kKey = 0xFFFF00FF;  // fuchsia, the transparent colour
// Four opaque ARGB colours, one for each pattern index 0 to 3.
constexpr uint32_t kColors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// A 2 x 2 sheet of 4 x 4 patterns in four colours; the top-left pixel of each
// pattern has the transparent colour.
Picture MakeSheet() {
  Picture p;
  p.width = 8;
  p.height = 8;
  p.pixels.resize(64);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The pattern index is the 4x4 block's row times 2 plus its column; for example, pixel (5,
      // 2) is in pattern 1, and pixels where x % 4 and y % 4 are both zero take the key colour.
      const int pattern = (y / 4) * 2 + x / 4;
      p.pixels[static_cast<size_t>(y * 8 + x)] = (x % 4 == 0 && y % 4 == 0) ? kKey : kColors[pattern];
    }
  }
  return p;
}

// Where the X server really put the window (SDL reports what it asked for).
// False when not on X11 or xdotool is missing.
bool RealGeometry(int& x, int& y, int& w, int& h) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string(driver) != "x11") return false;
  // xdotool prints shell assignments such as X=, Y=, WIDTH= and HEIGHT=; errors are discarded.
  FILE* pipe = popen("xdotool search --name '^Kelvandor$' getwindowgeometry --shell 2>/dev/null", "r");
  if (!pipe) return false;
  char line[128];
  int found = 0;
  while (fgets(line, sizeof line, pipe)) {
    // Each line matches at most one of the four prefixes, so `found` counts the fields parsed.
    // Exactly four means one full geometry; a second matching window pushes it past four and also
    // returns false.
    found += sscanf(line, "X=%d", &x) + sscanf(line, "Y=%d", &y) + sscanf(line, "WIDTH=%d", &w) +
             sscanf(line, "HEIGHT=%d", &h);
  }
  pclose(pipe);
  return found == 4;
}

uint32_t At(const Picture& p, int x, int y) {
  // Forces full alpha, so the comparisons ignore the read-back alpha; a cleared pixel reads
  // 0xFF000000.
  return p.pixels[static_cast<size_t>(y * p.width + x)] | 0xFF000000u;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An overwrite flag of 0 keeps any render driver already chosen in the environment.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    display_ = Display::Create("Kelvandor");
    // Item "FL" is given 4x4 patterns and fuchsia transparency, then the 8x8 sheet, so it holds
    // exactly patterns 0 to 3.
    item_ = images_.IndexOf("FL");
    ImageItem& item = images_[item_];
    item.patternWidth = 4;
    item.patternHeight = 4;
    item.transparent = true;
    item.transparentColor = {255, 0, 255};
    images_.SetPicture(item_, MakeSheet());
    display_->SetImageList(&images_);
  }

  std::unique_ptr<Display> display_;
  ImageList images_;
  int item_ = 0;
};

TEST_F(DisplayTest, CannotDrawBeforeFirstReinitialize) {
  EXPECT_FALSE(display_->CanDraw());
  EXPECT_FALSE(display_->Initialized());
  // Before the first Reinitialize, Draw and Flip do nothing and the surface reads back empty.
  display_->Draw(images_, item_, 0, 0, 0);  // ignored, no crash
  display_->Flip();
  EXPECT_TRUE(display_->ReadSurface().Empty());
  display_->Reinitialize();
  EXPECT_TRUE(display_->CanDraw());
  EXPECT_EQ(display_->Width(), 640);
  EXPECT_EQ(display_->Height(), 480);
}

TEST_F(DisplayTest, DrawsEachPatternAtItsPlaceWithoutTheTransparentColour) {
  display_->Reinitialize();
  display_->Clear();
  // The last spot, (636, 476), puts pattern 3 flush with the 640x480 corner, so the check right of
  // it is skipped when x + 4 reaches 640.
  const int spots[4][2] = {{10, 20}, {100, 5}, {0, 470}, {636, 476}};
  for (int pattern = 0; pattern < 4; ++pattern) {
    display_->Draw(images_, item_, pattern, spots[pattern][0], spots[pattern][1]);
  }
  display_->Flip();
  const Picture shot = display_->ReadSurface();
  ASSERT_EQ(shot.width, 640);
  for (int pattern = 0; pattern < 4; ++pattern) {
    const int x = spots[pattern][0], y = spots[pattern][1];
    SCOPED_TRACE(pattern);
    // The key pixel is left out, so the cleared black shows through.
    EXPECT_EQ(At(shot, x, y), 0xFF000000u) << "transparent pixel left out";
    EXPECT_EQ(At(shot, x + 1, y), kColors[pattern]);
    EXPECT_EQ(At(shot, x + 3, y + 3), kColors[pattern]);
    if (x + 4 < 640) {
      EXPECT_EQ(At(shot, x + 4, y + 1), 0xFF000000u) << "nothing right of the pattern";
    }
  }
}

TEST_F(DisplayTest, OutOfRangePatternsAndEmptyPicturesDrawNothing) {
  display_->Reinitialize();
  display_->Clear();
  // -1 and 4 fall outside the sheet's patterns 0 to 3, and kCount is past the last item.
  display_->Draw(images_, item_, -1, 0, 0);
  display_->Draw(images_, item_, 4, 0, 0);
  display_->Draw(images_, images_.IndexOf("coli"), 0, 0, 0);  // no picture loaded
  display_->Draw(images_, ImageList::kCount, 0, 0, 0);
  display_->Flip();
  const Picture shot = display_->ReadSurface();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(At(shot, x, y), 0xFF000000u) << x << "," << y;
  }
}

TEST_F(DisplayTest, ReinitializeRebuildsTexturesAndAdoptsTheNewSize) {
  display_->Reinitialize();
  display_->Draw(images_, item_, 0, 0, 0);
  // Reinitialize must replace the renderer; drawing once first gives it textures to rebuild.
  const unsigned firstRenderer = display_->RendererGeneration();

  display_->SetSurfaceSize(800, 600);
  display_->Reinitialize();
  EXPECT_NE(display_->RendererGeneration(), firstRenderer);
  EXPECT_EQ(display_->Width(), 800);
  EXPECT_EQ(display_->Height(), 600);
  display_->Clear();
  display_->Draw(images_, item_, 1, 790, 590);
  display_->Flip();
  Picture shot = display_->ReadSurface();
  ASSERT_EQ(shot.width, 800);
  // Pattern 1 drawn at (790, 590) shows its colour at (791, 591), inside the new 800x600 surface.
  EXPECT_EQ(At(shot, 791, 591), kColors[1]);

  // A replaced picture (new generation) is drawn with its new pixels.
  Picture red;
  // The replacement has no key-coloured pixels, so (0, 0) must show the new colour and not the old
  // texture.
  red.width = red.height = 8;
  red.pixels.assign(64, 0xFF800000);
  images_.SetPicture(item_, red);
  display_->Clear();
  display_->Draw(images_, item_, 0, 0, 0);
  display_->Flip();
  shot = display_->ReadSurface();
  EXPECT_EQ(At(shot, 0, 0), 0xFF800000u);
}

TEST_F(DisplayTest, WindowModeIsAtTheGivenPlaceWithTheSurfaceAsClientArea) {
  display_->SetSurfaceSize(640, 480);
  display_->Reinitialize();
  int x = 0, y = 0, w = 0, h = 0;
  display_->WindowGeometry(x, y, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  if (RealGeometry(x, y, w, h)) {
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
  int sx = 0, sy = 0;
  // In window mode window and surface coordinates are the same, so (37, 411) maps to itself.
  display_->WindowToSurface(37, 411, sx, sy);
  EXPECT_EQ(sx, 37);
  EXPECT_EQ(sy, 411);
}

TEST_F(DisplayTest, FullScreenScalesTheSurfaceAndMapsTheMouseBack) {
  display_->SetSurfaceSize(640, 480);
  display_->SetFullScreen(true);
  display_->Reinitialize();
  int x = 0, y = 0, w = 0, h = 0;
  display_->WindowGeometry(x, y, w, h);
  ASSERT_GT(w, 0);
  int rx = 0, ry = 0, rw = 0, rh = 0;
  if (RealGeometry(rx, ry, rw, rh)) {
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
  }
  // The surface is letterboxed into the full-screen size, so the fit rectangle's centre maps back
  // to (320, 240), give or take one pixel of rounding.
  const FitRect fit = FitSurface(640, 480, w, h);
  int sx = 0, sy = 0;
  display_->WindowToSurface(fit.x + fit.w / 2, fit.y + fit.h / 2, sx, sy);
  EXPECT_NEAR(sx, 320, 1);
  EXPECT_NEAR(sy, 240, 1);
  display_->Clear();
  display_->Draw(images_, item_, 2, 0, 0);
  display_->Flip();
  EXPECT_EQ(At(display_->ReadSurface(), 1, 0), kColors[2]);

  // Back to a window: at its place again with the surface's size.
  display_->SetFullScreen(false);
  display_->Reinitialize();
  display_->WindowGeometry(x, y, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  if (RealGeometry(rx, ry, rw, rh)) {
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 100);
    EXPECT_EQ(rw, 640);
    EXPECT_EQ(rh, 480);
  }
}

TEST_F(DisplayTest, ScreenshotIsAPngOfTheBackSurface) {
  display_->Reinitialize();
  display_->Clear();
  display_->Draw(images_, item_, 3, 50, 60);
  display_->Flip();
  const std::string path = testing::TempDir() + "/display_test_shot.png";
  ASSERT_TRUE(display_->SaveScreenshot(path));
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr);
  // Converting to ARGB8888 lets the pixels be compared as the same 32-bit values as kColors; pitch
  // is in bytes, hence the division by 4.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(argb->w, 640);
  EXPECT_EQ(argb->h, 480);
  const auto* px = static_cast<const uint32_t*>(argb->pixels);
  const int pitch = argb->pitch / 4;
  // Pattern 3 drawn at (50, 60) shows its colour at (51, 61), while (50, 60) is the key pixel and
  // stays black.
  EXPECT_EQ(px[61 * pitch + 51], kColors[3]);
  EXPECT_EQ(px[60 * pitch + 50], 0xFF000000u);
  SDL_FreeSurface(argb);
  std::filesystem::remove(path);
  // A save into a folder that does not exist reports failure.
  EXPECT_FALSE(display_->SaveScreenshot("/nonexistent-folder/x.png"));
}

}  // namespace
}  // namespace kv
