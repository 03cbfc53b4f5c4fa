#include "tools/kvdata/font.h"

#include <cstring>

namespace kvdata {

namespace {

// Glyph bitmaps, 5 rows of 4 columns, in lookup order. M, V and W use a fifth
// column (the cell's spacing column) to stay readable.
const char* const kGlyphs[kGlyphCount][kGlyphH] = {
    {".##.", "#..#", "####", "#..#", "#..#"},  // A
    {"###.", "#..#", "###.", "#..#", "###."},  // B
    {".###", "#...", "#...", "#...", ".###"},  // C
    {"###.", "#..#", "#..#", "#..#", "###."},  // D
    {"####", "#...", "###.", "#...", "####"},  // E
    {"####", "#...", "###.", "#...", "#..."},  // F
    {".###", "#...", "#.##", "#..#", ".###"},  // G
    {"#..#", "#..#", "####", "#..#", "#..#"},  // H
    {"###.", ".#..", ".#..", ".#..", "###."},  // I
    {"..##", "...#", "...#", "#..#", ".##."},  // J
    {"#..#", "#.#.", "##..", "#.#.", "#..#"},  // K
    {"#...", "#...", "#...", "#...", "####"},  // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"},  // M (five wide)
    {"#..#", "##.#", "#.##", "#..#", "#..#"},  // N
    {".##.", "#..#", "#..#", "#..#", ".##."},  // O
    {"###.", "#..#", "###.", "#...", "#..."},  // P
    {".##.", "#..#", "#..#", "#.#.", ".#.#"},  // Q
    {"###.", "#..#", "###.", "#.#.", "#..#"},  // R
    {".###", "#...", ".##.", "...#", "###."},  // S
    {"###.", ".#..", ".#..", ".#..", ".#.."},  // T
    {"#..#", "#..#", "#..#", "#..#", ".##."},  // U
    {"#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V (five wide)
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"},  // W (five wide)
    {"#..#", "#..#", ".##.", "#..#", "#..#"},  // X
    {"#.#.", "#.#.", ".#..", ".#..", ".#.."},  // Y
    {"####", "...#", ".##.", "#...", "####"},  // Z
    {"#.#.", "#.#.", "....", "....", "...."},  // "
    {"....", ".###", "#..#", "#..#", ".###"},  // a
    {".#..", "###.", ".#..", ".#..", "..#."},  // t
    {"....", "....", "....", "....", "...."},  // blank
    {"....", "....", "....", "....", "...."},  // blank (unknown characters)
    {".##.", "#.##", "#..#", "##.#", ".##."},  // 0
    {".#..", "##..", ".#..", ".#..", "###."},  // 1
    {"###.", "...#", ".##.", "#...", "####"},  // 2
    {"###.", "...#", ".##.", "...#", "###."},  // 3
    {"#..#", "#..#", "####", "...#", "...#"},  // 4
    {"####", "#...", "###.", "...#", "###."},  // 5
    {".##.", "#...", "###.", "#..#", ".##."},  // 6
    {"####", "...#", "..#.", ".#..", ".#.."},  // 7
    {".##.", "#..#", ".##.", "#..#", ".##."},  // 8
    {".##.", "#..#", ".###", "...#", ".##."},  // 9
    {"..#.", ".#..", "#...", ".#..", "..#."},  // <
    {".#..", "..#.", "...#", "..#.", ".#.."},  // >
    {"....", "####", "....", "####", "...."},  // =
    {"..#.", ".#..", ".#..", ".#..", "..#."},  // (
    {".#..", "..#.", "..#.", "..#.", ".#.."},  // )
    {"....", "....", "####", "....", "...."},  // -
    {".#..", ".#..", "....", "....", "...."},  // '
    {".#..", ".#..", ".#..", "....", ".#.."},  // !
    {"....", "....", "....", "....", "####"},  // _
    {"....", ".#..", "###.", ".#..", "...."},  // +
    {"#...", ".#..", ".#..", "..#.", "...#"},  // backslash
    {"...#", "..#.", ".#..", ".#..", "#..."},  // /
    {"..##", ".#..", "##..", ".#..", "..##"},  // {
    {"##..", "..#.", "..##", "..#.", "##.."},  // }
    {".#..", "#.#.", "....", "....", "...."},  // ^
    {".#..", "#.#.", ".#..", "#.#.", ".#.#"},  // &
    {"#..#", "...#", "..#.", ".#..", "#..#"},  // %
    {"....", "....", "....", "....", ".#.."},  // .
    {"....", "####", "....", "####", "...."},  // = (second)
    {".###", "##..", ".##.", "..##", "###."},  // $
    {"#.#.", "####", "#.#.", "####", "#.#."},  // #
    {"..#.", ".##.", "#..#", "####", "#..#"},  // A with ring
    {"#..#", ".##.", "#..#", "#..#", ".##."},  // O with dots
    {"#..#", ".##.", "#..#", "####", "#..#"},  // A with dots
    {"###.", "...#", ".##.", "....", ".#.."},  // ?
    {"....", "#.#.", ".#..", "#.#.", "...."},  // *
};

// Lookup text of the text drawer, Western code page.
const unsigned char kCharTable[kGlyphCount + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\"at  0123456789<>=()-'!_+\\/{}^&%.=$#\xC5\xD6\xC4?*";

bool Bit(int g, int x, int y) {
  if (x < 0 || y < 0 || y >= kGlyphH || x >= static_cast<int>(std::strlen(kGlyphs[g][y]))) return false;
  return kGlyphs[g][y][x] == '#';
}

}  // namespace

const char* GlyphRow(int glyph, int row) { return kGlyphs[glyph][row]; }

int GlyphOf(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
  for (int i = 0; i < kGlyphCount; ++i)
    if (kCharTable[i] == c) return i;
  return 30;
}

Canvas SmallFontSheet(int cellW, int cellH, Color top, Color bottom) {
  Canvas sheet(cellW * kGlyphCount, cellH);
  for (int g = 0; g < kGlyphCount; ++g)
    for (int y = 0; y < cellH; ++y)
      for (int x = 0; x < cellW; ++x) {
        if (Bit(g, x, y)) {
          sheet.At(g * cellW + x, y) = Mix(top, bottom, y / float(kGlyphH - 1));
        } else if (Bit(g, x - 1, y - 1)) {
          // A dark drop shadow in the cell's spare column and row keeps the
          // text readable on snow and sand as well as on dark ground.
          sheet.At(g * cellW + x, y) = Rgb(16, 20, 28);
        }
      }
  return sheet;
}

Canvas LargeFontSheet() {
  constexpr int W = 10, H = 12;
  Canvas sheet(W * kGlyphCount, H);
  for (int g = 0; g < kGlyphCount; ++g) {
    // Double the glyph with Scale2x: each pixel becomes 2 x 2, and corners
    // where two edge neighbours agree follow them, so diagonals get smooth.
    bool big[kGlyphH * 2][(kGlyphW + 1) * 2] = {};
    for (int y = 0; y < kGlyphH; ++y)
      for (int x = 0; x < kGlyphW + 1; ++x) {
        bool p = Bit(g, x, y), a = Bit(g, x, y - 1), b = Bit(g, x + 1, y), c = Bit(g, x - 1, y),
             d = Bit(g, x, y + 1);
        bool e0 = (c == a && c != d && a != b) ? a : p;
        bool e1 = (a == b && a != c && b != d) ? b : p;
        bool e2 = (d == c && d != b && c != a) ? c : p;
        bool e3 = (b == d && b != a && d != c) ? d : p;
        // Only fill inner corners: rounding outer ones would turn D into O.
        // Signs built from short strokes (+ { } # *) stay square.
        const bool smooth = std::strchr("+{}#*", static_cast<char>(kCharTable[g])) == nullptr;
        big[2 * y][2 * x] = p || (smooth && e0);
        big[2 * y][2 * x + 1] = p || (smooth && e1);
        big[2 * y + 1][2 * x] = p || (smooth && e2);
        big[2 * y + 1][2 * x + 1] = p || (smooth && e3);
      }
    const bool wide = std::strlen(kGlyphs[g][0]) > kGlyphW;
    auto on = [&](int x, int y) { return x >= 0 && y >= 0 && x < 10 && y < 10 && big[y][x]; };
    // Dark outline one pixel around, then the glyph with a warm gradient and
    // a bright upper edge.
    for (int y = -1; y <= 10; ++y)
      for (int x = -1; x <= 10; ++x) {
        int sx = g * W + x + (wide ? 0 : 1), sy = y + 1;
        if (sx < g * W || sx >= (g + 1) * W || sy < 0 || sy >= H) continue;
        if (on(x, y)) {
          float t = y / 9.0f;
          Color c = Mix(Rgb(255, 250, 214), Rgb(238, 150, 36), t);
          if (!on(x, y - 1)) c = Mix(c, Rgb(255, 255, 255), 0.5f);
          if (!on(x, y + 1) || !on(x + 1, y)) c = Scale(c, 0.82f);
          sheet.At(sx, sy) = WithAlpha(c, 1);
        } else if (on(x - 1, y) || on(x + 1, y) || on(x, y - 1) || on(x, y + 1) || on(x - 1, y - 1)) {
          sheet.At(sx, sy) = Rgb(40, 18, 6);
        }
      }
  }
  return sheet;
}

int TextWidth(const std::string& text, float scale, float spacing) {
  return static_cast<int>(std::ceil(text.size() * (kGlyphW + spacing) * scale - spacing * scale));
}

Canvas TextMask(const std::string& text, float scale, float spacing) {
  int w = TextWidth(text, scale, spacing) + 2, h = static_cast<int>(std::ceil(kGlyphH * scale)) + 2;
  Canvas m(w, h);
  for (size_t i = 0; i < text.size(); ++i) {
    int g = GlyphOf(static_cast<unsigned char>(text[i]));
    float ox = 1 + i * (kGlyphW + spacing) * scale;
    for (int y = 0; y < kGlyphH; ++y)
      for (int x = 0; x < kGlyphW + 1; ++x) {
        if (!Bit(g, x, y)) continue;
        // Blocks that join their neighbours, rounded only on outer corners.
        float cx = ox + (x + 0.5f) * scale, cy = 1 + (y + 0.5f) * scale, hs = scale * 0.5f;
        float l = Bit(g, x - 1, y) ? hs + 0.5f : hs, r = Bit(g, x + 1, y) ? hs + 0.5f : hs;
        float t = Bit(g, x, y - 1) ? hs + 0.5f : hs, b = Bit(g, x, y + 1) ? hs + 0.5f : hs;
        float rad = scale * 0.22f;
        m.FillSdf(cx - l, cy - t, cx + r, cy + b,
                  [=](float px, float py) {
                    float bx = cx + (r - l) / 2, by = cy + (b - t) / 2;
                    return SdRoundBox(px, py, bx, by, (l + r) / 2, (t + b) / 2, rad);
                  },
                  Color{1, 1, 1, 1});
      }
  }
  return m;
}

}  // namespace kvdata
