/*
 * Checks how SDL key codes map to the game's virtual-key numbers, and checks that an SDL-backed
 * keyboard snapshot reports no key held when nothing was pressed.
 */
#include "platform/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Keyboard, SdlKeysMapToVirtualKeys) {
  struct Case {
    int sdl;
    int vk;
  };
  // Letters and digits map to their uppercase ASCII codes. Both Return and keypad Enter map to
  // kReturn. Keys missing from the table, including SDLK_UNKNOWN, map to 0.
  const Case cases[] = {
      {SDLK_a, 'A'},         {SDLK_w, 'W'},           {SDLK_z, 'Z'},
      {SDLK_0, '0'},         {SDLK_5, '5'},           {SDLK_9, '9'},
      {SDLK_F1, vk::kF1},    {SDLK_F9, vk::kF9},      {SDLK_F12, vk::kF12},
      {SDLK_LEFT, vk::kLeft}, {SDLK_UP, vk::kUp},     {SDLK_RIGHT, vk::kRight},
      {SDLK_DOWN, vk::kDown}, {SDLK_KP_2, vk::kNumpad2}, {SDLK_KP_4, vk::kNumpad4},
      {SDLK_KP_6, vk::kNumpad6}, {SDLK_KP_8, vk::kNumpad8}, {SDLK_SPACE, vk::kSpace},
      {SDLK_RETURN, vk::kReturn}, {SDLK_KP_ENTER, vk::kReturn}, {SDLK_ESCAPE, vk::kEscape},
      {SDLK_BACKSPACE, vk::kBack}, {SDLK_TAB, vk::kTab},
      // Keys the game has no use for.
      {SDLK_LSHIFT, 0},      {SDLK_F13, 0},           {SDLK_ASTERISK, 0},
      {SDLK_UNKNOWN, 0},
  };
  // SDL_GetKeyName labels a failing case, so the report names the key rather than a bare number.
  for (const Case& c : cases) EXPECT_EQ(SdlKeyToVirtualKey(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

TEST(Keyboard, SdlSnapshotWithoutKeysHoldsNothing) {
  // Without a window SDL reports no key held; Update must still work.
  SdlKeyboard keyboard;
  keyboard.Update();
  // Probes indices 0 through 255, and none of them may read as held after Update.
  for (int key = 0; key < 256; ++key) EXPECT_FALSE(keyboard.Down(key)) << key;
}

}  // namespace
}  // namespace kv
