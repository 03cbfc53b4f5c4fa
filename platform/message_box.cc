/*
 * Shows a modal information box through SDL, parented to the window that has keyboard focus. Title
 * and text are converted from code page 1252 to UTF-8 unless they already have UTF-8 shape. When
 * SDL reports failure, both go to stderr instead.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/text.h"

namespace kv {

namespace {

// Checks only byte shape: a lead byte announces one to three continuation bytes of the form
// 10xxxxxx, and any other byte from 0x80 up in lead position fails.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
    } else {
      return false;
    }
    // A sequence cut off by the end fails, e.g. a lone 0xC3 as last byte: 0 + 1 >= 1.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

void ShowMessageBox(const std::string& title, const std::string& text) {
  // Game texts are in the Western Windows code page; the box wants UTF-8.
  const std::string utf8Title = IsUtf8(title) ? title : Cp1252ToUtf8(title);
  const std::string utf8Text = IsUtf8(text) ? text : Cp1252ToUtf8(text);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, utf8Title.c_str(), utf8Text.c_str(),
                               SDL_GetKeyboardFocus()) != 0) {
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
  }
}

}  // namespace kv
