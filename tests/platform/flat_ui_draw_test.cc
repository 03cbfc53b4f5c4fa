// The flat controls painted into the back surface: flat black, green borders,
// lime text, the selected list line in blue, over the game's picture.
// KV_FLATUI_SHOT=<file.png> keeps a screenshot to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/display.h"
#include "platform/flat_ui.h"

namespace kv {
namespace {

// Default-constructs a control and sets only its rectangle, relative to its parent as the nested
// coordinates below show; every other field keeps its default.
template <typename T>
T Placed(int left, int top, int width, int height) {
  T c;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  return c;
}

// Pixels are row-major. The top byte is forced to FF so comparisons ignore whatever alpha comes
// back from the surface. There is no bounds check, so callers must stay inside the picture.
uint32_t At(const Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y * p.width + x)] | 0xFF000000u; }

template <typename Pred>
int CountInRect(const Picture& p, int x0, int y0, int x1, int y1, Pred pred) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += pred(At(p, x, y));
  }
  return n;
}

// Predicate for an exact colour, for use with CountInRect.
auto Is(uint32_t color) {
  return [color](uint32_t c) { return c == color; };
}

// Text is smoothed: count pixels that are clearly lime, or clearly white.
bool Limeish(uint32_t c) { return ((c >> 8) & 0xFF) > 160 && ((c >> 16) & 0xFF) < 60 && (c & 0xFF) < 60; }
// Channels are read as 0xAARRGGBB: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7, as in
// kGreen 0xFF008000.
bool Whiteish(uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200; }

TEST(FlatUiDrawTest, PanelWithEveryControlKind) {
  setenv("SDL_RENDER_DRIVER", "software", 0);
  auto display = Display::Create("Kelvandor");
  display->Reinitialize();
  FlatUi ui(display.get());

  // A picture under the panels, as the menu draws one.
  ImageList images;
  Picture backdrop;
  backdrop.width = 640;
  backdrop.height = 480;
  // A single colour everywhere, so any pixel the UI did not paint reads back as exactly this
  // value.
  backdrop.pixels.assign(640 * 480, 0xFF402010);
  images.SetPicture(img::kMenu, backdrop);

  auto panel = Placed<TFlatPanel>(140, 160, 267, 253);
  auto tabs = Placed<TFlatTabControl>(0, 0, 267, 22);
  tabs.tabs = {"Join Game", "Start Game"};
  auto page = Placed<TFlatPanel>(0, 26, 267, 227);  // below the strip
  auto hostLabel = Placed<TFlatLabel>(10, 13, 80, 13);
  hostLabel.caption = "Specify host:";
  auto host = Placed<TFlatEdit>(95, 9, 140, 0);
  host.text = "192.168.0.10";
  auto search = Placed<TFlatButton>(74, 39, 109, 19);
  search.caption = "Search for sessions";
  auto sessionsLabel = Placed<TFlatLabel>(8, 63, 120, 13);
  sessionsLabel.caption = "Aviable sessions:";
  auto sessions = Placed<TFlatListBox>(8, 78, 241, 60);
  sessions.items = {"Arena - 2/8", "Docks - 1/4", "Caf\xE9 - 3/6"};
  sessions.itemIndex = 1;
  auto botsLabel = Placed<TFlatLabel>(10, 148, 100, 13);
  botsLabel.caption = "Number of Bots:";
  auto bots = Placed<TFlatSpinEditInteger>(117, 144, 100, 0);
  bots.maxValue = 10;
  bots.value = 3;
  auto levelLabel = Placed<TFlatLabel>(10, 173, 100, 13);
  levelLabel.caption = "Level:";
  auto level = Placed<TFlatComboBox>(117, 169, 121, 0);
  level.items = {"Arena", "Docks"};
  level.itemIndex = 0;
  auto music = Placed<TFlatCheckBox>(8, 196, 200, 17);
  music.caption = "Disable music";
  music.checked = true;
  auto chat = Placed<TFlatEdit>(100, 20, 181, 19);
  chat.text = "hello there";

  // Each frame is rebuilt from scratch: clear, draw the backdrop, then declare every control
  // between BeginFrame and EndFrame.
  for (int frame = 0; frame < 3; ++frame) {
    display->Clear();
    display->Draw(images, img::kMenu, 0, 0, 0);
    ui.BeginFrame(display->Width(), display->Height());
    ui.Panel(panel, [&] {
      ui.TabControl(tabs, [&] {
        ui.Panel(page, [&] {
          ui.Label(hostLabel);
          ui.Edit(host);
          ui.Button(search);
          ui.Label(sessionsLabel);
          ui.ListBox(sessions);
          ui.Label(botsLabel);
          ui.SpinEdit(bots);
          ui.Label(levelLabel);
          ui.ComboBox(level);
          ui.CheckBox(music);
        });
      });
    });
    ui.ChatEdit(chat);
    ui.EndFrame();
    display->Flip();
  }

  // The screenshot is saved only when the variable is set, before the checks, so it is kept even
  // if they fail.
  if (const char* path = std::getenv("KV_FLATUI_SHOT")) display->SaveScreenshot(path);
  const Picture shot = display->ReadSurface();
  ASSERT_FALSE(shot.Empty());
  constexpr uint32_t kGreen = 0xFF008000, kBlue = 0xFF336699, kBlack = 0xFF000000;
  // The panel spans columns 140 to 140 + 267 - 1 = 406, so both columns checked are borders.
  // Column 139 lies outside and must still show the backdrop.
  EXPECT_EQ(At(shot, 140, 300), kGreen) << "left border";
  EXPECT_EQ(At(shot, 406, 300), kGreen) << "right border";
  EXPECT_EQ(At(shot, 139, 300), 0xFF402010u) << "the picture beside the panel";
  // The page starts at y 160 + 26 = 186 and the check box ends at 186 + 196 + 17 = 399, so y 405
  // is inside the panel but below every control.
  EXPECT_EQ(At(shot, 400, 405), kBlack) << "flat black inside";
  EXPECT_GT(CountInRect(shot, 150, 170, 400, 240, Limeish), 50) << "lime text";
  // The list starts at surface (148, 264): the panel's 140,160 plus the page's 0,26 plus the
  // list's 8,78. The rectangle covers its first lines.
  EXPECT_GT(CountInRect(shot, 150, 250, 390, 300, Is(kBlue)), 200) << "selected session line";
  // The chat line sits on the surface itself, not in the panel; this rectangle is exactly its
  // area.
  EXPECT_GT(CountInRect(shot, 100, 20, 281, 39, Whiteish), 20) << "white chat text";

  // A frame without the controls paints none: the picture stays whole.
  display->Clear();
  display->Draw(images, img::kMenu, 0, 0, 0);
  display->Flip();
  EXPECT_EQ(At(display->ReadSurface(), 300, 300), 0xFF402010u);
  // A flip with no UI frame leaves nothing to capture the pointer where the panel was in the
  // previous frame.
  EXPECT_FALSE(ui.CapturesMouseAt(300, 300));

  // After the renderer was made anew the controls are painted again.
  display->Reinitialize();
  display->Clear();
  ui.BeginFrame(display->Width(), display->Height());
  ui.Panel(panel, [] {});
  ui.EndFrame();
  display->Flip();
  EXPECT_EQ(At(display->ReadSurface(), 140, 300), kGreen);
}

}  // namespace
}  // namespace kv
