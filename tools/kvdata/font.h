#pragma once
// The game's pixel font: 67 glyphs in the order the text drawer looks them
// up, each 4 x 5 pixels inside its cell, as bit tables.
#include <string>

#include "tools/kvdata/canvas.h"

namespace kvdata {

constexpr int kGlyphCount = 67;
constexpr int kGlyphW = 4, kGlyphH = 5;

// Row r (0..4) of glyph g as a 4-character string of '#' and '.'.
const char* GlyphRow(int glyph, int row);
// Glyph number of a character (Western code page byte), the second blank for
// characters the font does not have.
int GlyphOf(unsigned char c);

// The small font: 67 cells of cellW x cellH in one row, glyphs in `ink`.
Canvas SmallFontSheet(int cellW, int cellH, Color top, Color bottom);
// The large font: the small glyphs doubled, corners smoothed, shaded and
// outlined, 67 cells of 10 x 12.
Canvas LargeFontSheet();

// Big display text: each font pixel a `scale`-sized rounded block. Returns
// a coverage mask (alpha only) of the text's size.
Canvas TextMask(const std::string& text, float scale, float spacing = 1.0f);
int TextWidth(const std::string& text, float scale, float spacing = 1.0f);

}  // namespace kvdata
