// Bitmap font text: every text on the draw surface is drawn glyph by glyph
// from the patterns of the "font" and "fontx2" pictures.
#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "ui/screens.h"

namespace kv {

// A to Z, ", a, t, two blanks, 0 to 9, < > = ( ) - ' ! _ + \ / { } ^ & % . = $ #,
// then A-ring, O-umlaut, A-umlaut (code page 1252: 197, 214, 196), ? and *.
const char CharTable[68] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\"at  0123456789<>=()-'!_+\\/{}^&%.=$#\xC5\xD6\xC4?*";

int GlyphIndex(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; i < 67; ++i)
    if (CharTable[i] == c) return i;
  return 30;
}

void DrawFontText(DrawTarget& target, const ImageList& images, uint8_t mode, int x, int y,
                  std::string_view text) {
  const int font = (mode == 1 || mode == 2) ? img::kFontX2 : img::kFont;
  const ImageItem& item = images[font];
  const int w = item.PatternWidth();
  const int h = item.PatternHeight();
  if (mode == 2) {
    x += target.Width() / 2 - 5 * static_cast<int>(text.size());
    y += target.Height() / 2;
  }
  int column = 1;
  for (char c : text) {
    if (c == '|') {
      y += h + 1;
      column = 1;
      continue;
    }
    target.Draw(images, font, GlyphIndex(c), x + w * column, y);
    ++column;
  }
}

void ShowNotice(DrawTarget& target, const ImageList& images, const std::string& text) {
  target.Clear();
  DrawFontText(target, images, 2, 0, 0, text);
  target.Flip();
}

}  // namespace kv
