// The credits screen: seven centred lines, or the intro picture after the
// first click.
#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "ui/screens.h"

namespace kv {

void DrawCreditsScreen(UiContext& ctx) {
  if (ctx.ui.IntroShown) {
    ctx.target.Draw(ctx.images, img::kIntro, 0, 0, 0);
    return;
  }
  static const struct {
    int offset;
    const char* text;
  } kLines[] = {
      {-80, "Kelvandor 0.7.0"},
      {-60, "(C) 2026 The Kelvandor developers - free software"},
      {-20, "Programmed by"},
      {0, "The Kelvandor team"},
      {40, "Graphics by"},
      {60, "Procedural art of the Kelvandor data set"},
      {100, "kelvandor.example.org"},
  };
  for (const auto& line : kLines) DrawFontText(ctx.target, ctx.images, 2, 0, line.offset, line.text);
}

}  // namespace kv
