#pragma once
// What the frame routine draws on each screen, the match's once-per-second
// bookkeeping, and the mouse and keyboard handlers of the draw surface.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_state.h"

namespace kv {

class FlatUi;

// --- Bitmap font text ---------------------------------------------------------
// The 67-byte glyph table in code page 1252.
extern const char CharTable[68];
// Glyph number of a character (upper-cased a..z), 30 when not in the table.
int GlyphIndex(char c);
// Draws Text with the small (mode 0, and any other value than 1 and 2) or the
// large font (1), or the large font centred on the surface (2: X and Y are
// offsets from the centre). The first glyph of a line lands one cell right of
// X; '|' breaks the line.
void DrawFontText(DrawTarget& target, const ImageList& images, uint8_t mode, int x, int y,
                  std::string_view text);
// Clears the surface, draws one centred line and flips at once.
void ShowNotice(DrawTarget& target, const ImageList& images, const std::string& text);

// --- Small helpers ------------------------------------------------------------
double WrapPhase(int32_t n, double v);
void SetStatusMessage(UiState& ui, const std::string& text);
void SetMenuInfo(UiState& ui, const std::string& text);

// --- Screens (called by the frame routine) ---------------------------------------
void DrawCreditsScreen(UiContext& ctx);
// The menu frame. Returns true when the start click called StartGame: the frame
// routine then returns at once, without the rest of the frame and the flip.
bool DrawMenuScreen(UiContext& ctx, int32_t moveCount);
// Once-per-second bookkeeping of a match (clears SecondElapsed at its end).
void MatchBookkeeping(UiContext& ctx);
// Crosshair, HUD, scoreboard, status and chat lines, prompts, winner notice and check.
void DrawMatchOverlay(UiContext& ctx, int32_t moveCount);
// The nine statistics lines, on every screen while ShowDebugInfo is set.
void DrawDebugOverlay(UiContext& ctx);
// "KBps: " number text: general format with 2 significant digits.
std::string FormatKBps(double value);

// --- Draw surface handlers ---------------------------------------------------
void DXDrawMouseMove(UiContext& ctx, int x, int y);
void DXDrawMouseDown(UiContext& ctx, uint8_t button, int x, int y);
void DXDrawMouseUp(UiContext& ctx, uint8_t button, int x, int y);
void DXDrawDblClick(UiContext& ctx);
// Function keys, ESC and ENTER (Windows virtual-key codes).
void FormKeyDown(UiContext& ctx, int key);

// --- Option panels -------------------------------------------------------------
void mptabTabChanged(UiContext& ctx);
void OptionsTabTabChanged(UiContext& ctx);
void tankboxClick(UiContext& ctx);
void resboxClick(UiContext& ctx);
// Lays out and draws the three option panels (on the menu) and the chat line
// (in a match) through the flat controls.
void DrawPanels(UiContext& ctx, FlatUi& flat);

}  // namespace kv
