#include "platform/keyboard.h"

#include <SDL.h>

namespace kv {

namespace {

// Keys by their position on the keyboard, for when the layout gives a key no
// code the game knows (or no keyboard layout is loaded yet). Digits on the top
// row count by position, as they do on every layout.
int ScancodeToVirtualKey(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return 'A' + (scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return '1' + (scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return vk::kF1 + (scancode - SDL_SCANCODE_F1);
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return 0x61 + (scancode - SDL_SCANCODE_KP_1);
  }
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_LEFT: return vk::kLeft;
    case SDL_SCANCODE_RIGHT: return vk::kRight;
    case SDL_SCANCODE_UP: return vk::kUp;
    case SDL_SCANCODE_DOWN: return vk::kDown;
    case SDL_SCANCODE_SPACE: return vk::kSpace;
    case SDL_SCANCODE_RETURN: return vk::kReturn;
    case SDL_SCANCODE_KP_ENTER: return vk::kReturn;
    case SDL_SCANCODE_ESCAPE: return vk::kEscape;
    case SDL_SCANCODE_BACKSPACE: return vk::kBack;
    case SDL_SCANCODE_TAB: return vk::kTab;
    default: return 0;
  }
}

bool IsKeypad(int scancode) {
  return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

void SdlKeyboard::Update() {
  state_.fill(false);
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  if (keys == nullptr) return;
  for (int sc = 0; sc < count; ++sc) {
    if (keys[sc] == 0) continue;
    int vkCode = 0;
    // The numeric pad counts as the numeric pad whether Num Lock is on or not.
    if (!IsKeypad(sc)) vkCode = SdlKeyToVirtualKey(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
    if (vkCode == 0) vkCode = ScancodeToVirtualKey(sc);
    if (vkCode != 0) state_[static_cast<uint8_t>(vkCode)] = true;
  }
}

int SdlKeyToVirtualKey(int sdlKeycode) {
  if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return 'A' + (sdlKeycode - SDLK_a);
  if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return '0' + (sdlKeycode - SDLK_0);
  if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12) return vk::kF1 + (sdlKeycode - SDLK_F1);
  if (sdlKeycode >= SDLK_KP_1 && sdlKeycode <= SDLK_KP_9) return 0x61 + (sdlKeycode - SDLK_KP_1);
  switch (sdlKeycode) {
    case SDLK_KP_0: return 0x60;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_UP: return vk::kUp;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_RETURN: return vk::kReturn;
    case SDLK_RETURN2: return vk::kReturn;
    case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    default: return 0;
  }
}

}  // namespace kv
