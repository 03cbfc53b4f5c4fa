// Screens not drawn yet: placeholders so the frame routine links while the
// menu and match screens are being written.
#include "ui/screens.h"

namespace kv {

double WrapPhase(int32_t n, double v) {
  if (n == 0) return v;
  double r = v - static_cast<double>(static_cast<int64_t>(v / n) * static_cast<int64_t>(n));
  if (r < 0) r = n + r;
  return r;
}
void SetStatusMessage(UiState& ui, const std::string& text) {
  ui.StatusMessage = text;
  ui.StatusAge = 0;
}
void SetMenuInfo(UiState& ui, const std::string& text) { ui.MenuInfo = text; }
bool DrawMenuScreen(UiContext&, int32_t) { return false; }
void MatchBookkeeping(UiContext&) {}
void DrawMatchOverlay(UiContext&, int32_t) {}
void DrawDebugOverlay(UiContext&) {}
std::string FormatKBps(double) { return "0"; }
void DXDrawMouseMove(UiContext&, int, int) {}
void DXDrawMouseDown(UiContext&, uint8_t, int, int) {}
void DXDrawMouseUp(UiContext&, uint8_t, int, int) {}
void DXDrawDblClick(UiContext&) {}
void FormKeyDown(UiContext&, int) {}
void mptabTabChanged(UiContext&) {}
void OptionsTabTabChanged(UiContext&) {}
void tankboxClick(UiContext&) {}
void resboxClick(UiContext&) {}
void DrawPanels(UiContext&, FlatUi&) {}
FormControls::FormControls() {}

}  // namespace kv
