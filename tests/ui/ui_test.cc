// Screens, overlay and handlers on a recording surface.
#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "platform/keyboard.h"
#include "ui/screens.h"

namespace kv {
namespace {

using Blit = RecordingDrawTarget::Blit;

// A UI host that only records what the screens ask for: window closes, chat focus requests, window
// modes and the vertical-blank flag. Every other call is ignored, and it always reports 60 frames
// a second.
class TestUiHost : public UiHost {
 public:
  void DebugLog(const std::string&) override {}
  void PlaySpeech(const std::string&) override {}
  void PlaySound(const std::string&) override {}
  void StopMusic() override {}
  void PlayMusic(int32_t) override {}
  void CloseForm() override { ++closes; }
  void SetWindowMode(uint8_t mode, bool) override { modes.push_back(mode); }
  void SetWaitVBlank(bool on) override { vsync = on; }
  bool WaitVBlank() const override { return vsync; }
  int32_t Fps() const override { return 60; }
  void FocusChatEdit() override { ++focused; }
  bool ChatEditFocused() const override { return focused > 0; }
  int closes = 0, focused = 0;
  bool vsync = true;
  std::vector<int> modes;
};

// The battle fixture plus UI state, form controls and the recording host, all bound into one
// UiContext that the screen functions take.
struct Screens : test::Battle {
  UiState ui;
  FormControls controls;
  TestUiHost uiHost;
  // ctx holds references to members declared above it, so it must stay after them; members are
  // initialised in declaration order.
  UiContext ctx{ui, controls, game, world, surface, images, uiHost};

  // Blank font pictures 67 cells wide: 5x6 pixels per cell for the small font and 10x12 for the
  // double one. Only the cell sizes matter to the recorded blits.
  Screens() {
    images.SetPicture(img::kFont, test::Blank(5 * 67, 6));
    images.SetPicture(img::kFontX2, test::Blank(10 * 67, 12));
  }
  // Draws text on a cleared surface and returns the blits it recorded.
  std::vector<Blit> Text(uint8_t mode, int x, int y, const std::string& text) {
    surface.Clear();
    DrawFontText(surface, images, mode, x, y, text);
    return surface.blits;
  }
  bool HasBlit(int image, int pattern) const {
    for (const Blit& b : surface.blits)
      if (b.image == image && b.pattern == pattern) return true;
    return false;
  }
  bool HasBlitAt(int image, int x, int y) const {
    for (const Blit& b : surface.blits)
      if (b.image == image && b.x == x && b.y == y) return true;
    return false;
  }
};

TEST(FontText, PlacesGlyphsFromColumnOne) {
  Screens s;
  EXPECT_EQ(s.Text(0, 20, 70, "Ab"), (std::vector<Blit>{{39, 0, 25, 70}, {39, 1, 30, 70}}));
  EXPECT_EQ(s.Text(1, 0, 0, "12|3"),
            (std::vector<Blit>{{40, 32, 10, 0}, {40, 33, 20, 0}, {40, 34, 10, 13}}));
  // Centred: 10 characters on 640 x 480 start at 270, the first glyph at 280.
  auto centred = s.Text(2, 0, 0, "ABCDEFGHIJ");
  ASSERT_EQ(centred.size(), 10u);
  EXPECT_EQ(centred[0], (Blit{40, 0, 280, 240}));
  EXPECT_TRUE(s.Text(0, 0, 0, "").empty());
  // Mode 3 draws exactly as mode 0.
  EXPECT_EQ(s.Text(3, 20, 70, "A"), s.Text(0, 20, 70, "A"));
}

// Letters share one glyph whatever their case ('t' and 'z' give 19 and 25), and characters without
// a glyph, such as tab, '@' and '\xE4', fall back to glyph 30.
TEST(FontText, GlyphLookup) {
  struct Case {
    char c;
    int glyph;
  } cases[] = {{'A', 0}, {'z', 25}, {' ', 29}, {'\t', 30}, {'@', 30}, {'\xE4', 30}, {'=', 43},
               {'0', 31}, {'*', 66}, {'\xC5', 62}, {'\xD6', 63}, {'\xC4', 64}, {'"', 26}, {'t', 19}};
  for (const Case& k : cases) EXPECT_EQ(GlyphIndex(k.c), k.glyph) << int(k.c);
}

// Area edges are exclusive: x 40 and x 130 fall outside the singleplayer area, while 41 and (129,
// 229) are inside it. Outside every area the version line stays as the information text.
TEST(Menu, HoverAreasHaveStrictEdges) {
  Screens s;
  s.world.GameScreen = ScreenMenu;
  struct Case {
    int x, y;
    const char* info;
  } cases[] = {{40, 150, "Kelvandor version 0.7.0"}, {41, 150, "Singleplayer game"},
               {129, 229, "Singleplayer game"},       {130, 200, "Kelvandor version 0.7.0"},
               {100, 300, "Multiplayer game"},        {139, 419, "Options"},
               {500, 400, "Start game"},              {50, 460, "Exit game"}};
  for (const Case& k : cases) {
    s.world.MouseX = k.x;
    s.world.MouseY = k.y;
    s.surface.Clear();
    DrawMenuScreen(s.ctx, 1);
    EXPECT_EQ(s.ui.MenuInfo, k.info) << k.x << "," << k.y;
  }
  // The information line is drawn with the small font at (220, 88).
  EXPECT_TRUE(s.HasBlitAt(img::kFont, 225, 88));
}

// A click at (100, 300) hits the multiplayer area. It raises that panel's zOrder above the other
// two, leaves MenuSelection at 0 and clears MenuClicked. DrawMenuScreen returns false both here
// and for the exit click.
TEST(Menu, ClickBringsPanelToFrontAndIsConsumed) {
  Screens s;
  s.world.MouseX = 100;
  s.world.MouseY = 300;
  s.ui.MenuClicked = true;
  EXPECT_FALSE(DrawMenuScreen(s.ctx, 1));
  EXPECT_EQ(s.ui.MenuSelection, 0);
  EXPECT_GT(s.controls.MPPanel.zOrder, s.controls.SPPanel.zOrder);
  EXPECT_GT(s.controls.MPPanel.zOrder, s.controls.OPPanel.zOrder);
  EXPECT_FALSE(s.ui.MenuClicked);
  // A click on the exit text asks the window to close; the frame goes on.
  s.world.MouseX = 50;
  s.world.MouseY = 460;
  s.ui.MenuClicked = true;
  EXPECT_FALSE(DrawMenuScreen(s.ctx, 1));
  EXPECT_EQ(s.uiHost.closes, 1);
}

TEST(Menu, PhaseWrapsAt29) {
  Screens s;
  s.ui.MenuPhase = 28.9;
  DrawMenuScreen(s.ctx, 1);
  // 28.9 plus one frame's step passes 29 and wraps to 0.22, so the step is 0.32. WrapPhase also
  // handles negative steps (15 - 1.5 = 13.5) and leaves values below 29 alone.
  EXPECT_NEAR(s.ui.MenuPhase, 0.22, 1e-9);
  EXPECT_NEAR(WrapPhase(15, -1.5), 13.5, 1e-9);
  EXPECT_EQ(WrapPhase(0, 7.25), 7.25);
}

// Weapon 0 always shows box 0. The grenade (1) and rocket (3) boxes appear only while that
// ammunition is left. Flame (4) shows box 2 and mines (2) show box 4, and every box is drawn at x
// = 2.
TEST(MatchOverlay, WeaponBoxByWeaponAndAmmunition) {
  struct Case {
    uint8_t weapon;
    int grenades, flame, rockets, mines;
    int pattern;  // -1: no box
  } cases[] = {{0, 0, 0, 0, 0, 0},  {1, 2, 0, 0, 0, 1},  {1, 0, 0, 0, 0, -1}, {4, 0, 50, 0, 0, 2},
               {3, 0, 0, 0, 0, -1}, {3, 0, 0, 2, 0, 3},  {2, 0, 0, 0, 3, 4}};
  for (const Case& k : cases) {
    Screens s;
    TPlayersprite& me = *s.game.LocalPlayer;
    me.Weapon = k.weapon;
    me.Grenades = k.grenades;
    me.FlameAmmo = k.flame;
    me.Rockets = k.rockets;
    me.Mines = k.mines;
    s.surface.Clear();
    DrawMatchOverlay(s.ctx, 16);
    bool any = false;
    for (const Blit& b : s.surface.blits)
      if (b.image == img::kWeaponInfo) {
        any = true;
        EXPECT_EQ(b.pattern, k.pattern);
        EXPECT_EQ(b.x, 2);
      }
    EXPECT_EQ(any, k.pattern >= 0) << int(k.weapon);
  }
}

// Lines are ordered by descending character codes, not by number: '9' > '2' > '1', so "10 Ten"
// comes last. The bookkeeping also consumes the SecondElapsed flag.
TEST(MatchOverlay, ScoreboardSortsByCharacterCodes) {
  Screens s;
  s.Bot(100, 100, "Ten").Frags = 10;
  s.Bot(300, 100, "Nine").Frags = 9;
  s.Bot(500, 100, "Two").Frags = 2;
  s.world.SecondElapsed = true;
  MatchBookkeeping(s.ctx);
  EXPECT_EQ(s.ui.ScoreLines, (std::vector<std::string>{"9 Nine", "2 Two", "10 Ten"}));
  EXPECT_FALSE(s.world.SecondElapsed);
}

// The message survives three bookkeeping calls and is cleared by the fourth.
TEST(MatchOverlay, StatusClearsAtTheFourthSecond) {
  Screens s;
  SetStatusMessage(s.ui, "hello");
  for (int i = 0; i < 3; ++i) MatchBookkeeping(s.ctx);
  EXPECT_EQ(s.ui.StatusMessage, "hello");
  MatchBookkeeping(s.ctx);
  EXPECT_EQ(s.ui.StatusMessage, "");
}

TEST(MatchOverlay, ChatLogTrimsOneLinePerFrameAndHides) {
  Screens s;
  for (int i = 0; i < 11; ++i) s.ui.ChatLog.push_back("line " + std::to_string(i));
  DrawMatchOverlay(s.ctx, 16);
  EXPECT_EQ(s.ui.ChatLog.size(), 10u);
  DrawMatchOverlay(s.ctx, 16);
  EXPECT_EQ(s.ui.ChatLog.size(), 9u);
  DrawMatchOverlay(s.ctx, 16);
  EXPECT_EQ(s.ui.ChatLog.size(), 9u);
  EXPECT_EQ(s.ui.ChatLog.front(), "line 2");
  s.ui.ChatLogAge = 11;
  DrawMatchOverlay(s.ctx, 16);
  EXPECT_FALSE(s.ui.ChatLogVisible);
  EXPECT_TRUE(s.ui.ChatLog.empty());
}

// A hidden pickup stays hidden for 15 bookkeeping calls and shows again on the 16th.
TEST(MatchOverlay, PickupsReturnEvery16Seconds) {
  Screens s;
  s.game.ConsoleCommand("MAKEDECORE repair 10 10");
  TDecore* pickup = s.game.Decorations.back();
  pickup->Visible = false;
  for (int i = 0; i < 15; ++i) MatchBookkeeping(s.ctx);
  EXPECT_FALSE(pickup->Visible);
  MatchBookkeeping(s.ctx);
  EXPECT_TRUE(pickup->Visible);
}

// Small values print with at most one decimal place. 120 switches to two significant digits with a
// four-digit exponent, and 1.25e-6 rounds up to 1.3E-0006.
TEST(DebugOverlay, KBpsFormat) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {0.5, "0.5"}, {1.2, "1.2"}, {12, "12"}, {120, "1.2E+0002"}, {1.5, "1.5"}, {1.25e-6, "1.3E-0006"}};
  for (const Case& k : cases) EXPECT_EQ(FormatKBps(k.v), k.text) << k.v;
}

// Nine lines, 10 pixels apart from y 380 to 460. The first glyph sits at 640 - 100 + 5 = 545.
TEST(DebugOverlay, NineLinesFromTheBottomRight) {
  Screens s;
  s.surface.Clear();
  DrawDebugOverlay(s.ctx);
  // The first glyph of each line lands one small cell right of W - 100.
  for (int y = 380; y <= 460; y += 10) EXPECT_TRUE(s.HasBlitAt(img::kFont, 545, y)) << y;
}

// F4 toggles ShowNames and reports the new state as a status message. Escape raises the exit
// prompt. The unchanged status after F3 shows that F3 did nothing.
TEST(Keys, F4TwiceAndEscape) {
  Screens s;
  FormKeyDown(s.ctx, vk::kF4);
  EXPECT_TRUE(s.world.ShowNames);
  EXPECT_EQ(s.ui.StatusMessage, "PLAYERNAMES ON");
  FormKeyDown(s.ctx, vk::kF4);
  EXPECT_EQ(s.ui.StatusMessage, "PLAYERNAMES OFF");
  FormKeyDown(s.ctx, vk::kEscape);
  EXPECT_TRUE(s.ui.ExitPrompt);
  // F3 outside a network match does nothing at all.
  FormKeyDown(s.ctx, vk::kF3);
  EXPECT_EQ(s.ui.StatusMessage, "PLAYERNAMES OFF");
}

// The first ENTER shows and focuses the chat line. ENTER on an empty line hides it without
// sending. ENTER with text appends "name: text" to the log, then clears and hides the line.
TEST(Keys, EnterOpensSendsAndClosesTheChatLine) {
  Screens s;
  s.world.GameScreen = ScreenMatch;
  s.Player(100, 100).PlayerName = "Me";
  FormKeyDown(s.ctx, vk::kReturn);
  EXPECT_TRUE(s.controls.ChatEdit.visible);
  EXPECT_EQ(s.uiHost.focused, 1);
  FormKeyDown(s.ctx, vk::kReturn);  // still empty: hidden, nothing sent
  EXPECT_FALSE(s.controls.ChatEdit.visible);
  EXPECT_TRUE(s.ui.ChatLog.empty());
  FormKeyDown(s.ctx, vk::kReturn);
  s.controls.ChatEdit.text = "hello";
  FormKeyDown(s.ctx, vk::kReturn);
  EXPECT_EQ(s.ui.ChatLog.back(), "Me: hello");
  EXPECT_TRUE(s.controls.ChatEdit.text.empty());
  EXPECT_FALSE(s.controls.ChatEdit.visible);
  // A dead tank is respawned by ENTER, even with the exit prompt shown.
  s.game.LocalPlayer->Dead = true;
  s.ui.ExitPrompt = true;
  FormKeyDown(s.ctx, vk::kReturn);
  EXPECT_FALSE(s.game.LocalPlayer->Dead);
}

// In the credits, the first click only sets IntroShown and the second returns to the menu. In a
// match, button 1 cycles the weapon (2 wraps to 0) and ignores a value outside the weapon kinds.
// Button 0 leaves the weapon unchanged and records the press in MouseButtonDown and
// LastMouseButton.
TEST(Mouse, CreditsClicksAndWeaponCycle) {
  Screens s;
  s.world.GameScreen = ScreenCredits;
  DXDrawMouseDown(s.ctx, 0, 10, 10);
  EXPECT_TRUE(s.ui.IntroShown);
  EXPECT_EQ(s.world.GameScreen, ScreenCredits);
  DXDrawMouseDown(s.ctx, 0, 10, 10);
  EXPECT_EQ(s.world.GameScreen, ScreenMenu);
  s.world.GameScreen = ScreenMatch;
  TPlayersprite& me = s.Player(100, 100);
  me.Weapon = 2;
  DXDrawMouseDown(s.ctx, 1, 0, 0);
  EXPECT_EQ(me.Weapon, 0);
  me.Weapon = 7;  // not a weapon kind: the cycle leaves it alone
  DXDrawMouseDown(s.ctx, 1, 0, 0);
  EXPECT_EQ(me.Weapon, 7);
  me.Weapon = 0;
  DXDrawMouseDown(s.ctx, 0, 0, 0);
  EXPECT_EQ(me.Weapon, 0);
  EXPECT_TRUE(s.world.MouseButtonDown);
  EXPECT_EQ(s.world.LastMouseButton, 0);
  // Turret aim from the centre: 100 right, 50 below -> 210; 30 left, 40 above -> 101.
  DXDrawMouseMove(s.ctx, 420, 290);
  EXPECT_EQ(me.TurretAngle, 210);
  DXDrawMouseMove(s.ctx, 290, 200);
  EXPECT_EQ(me.TurretAngle, 101);
}

}  // namespace
}  // namespace kv
