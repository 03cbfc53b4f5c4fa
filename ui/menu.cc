// The menu screen: picture, animated icons with their hover areas, the
// information line and the rolling tank preview.
#include <algorithm>

#include "match/game.h"
#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "ui/screens.h"

namespace kv {

namespace {

// One above the highest of the three option panels.
void BringToFront(FormControls& c, TFlatPanel& panel) {
  panel.zOrder = std::max({c.MPPanel.zOrder, c.SPPanel.zOrder, c.OPPanel.zOrder}) + 1;
}

// One below the lowest of the three.
void SendToBack(FormControls& c, TFlatPanel& panel) {
  int bottom = std::min({c.MPPanel.zOrder, c.SPPanel.zOrder, c.OPPanel.zOrder});
  panel.zOrder = bottom - 1;
}

}  // namespace

// The remainder of v by n, moved into 0..n: with n = 29, 30.5 gives 1.5 and -1 gives 28. n = 0
// returns v unchanged.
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

bool DrawMenuScreen(UiContext& ctx, int32_t moveCount) {
  UiState& ui = ctx.ui;
  FormControls& c = ctx.controls;
  DrawTarget& t = ctx.target;
  const ImageList& images = ctx.images;

  t.Draw(images, img::kMenu, 0, 0, 0);
  // 0.32 per move count through 29 icon patterns.
  ui.MenuPhase = WrapPhase(29, ui.MenuPhase + moveCount * 0.32);
  const int p = static_cast<int>(ui.MenuPhase);
  ui.HoverText.clear();

  const int mx = ctx.world.MouseX, my = ctx.world.MouseY;
  // The tests are strict, so points on an edge are outside.
  auto over = [&](int left, int top, int right, int bottom) {
    return left < mx && mx < right && top < my && my < bottom;
  };
  const bool click = ui.MenuClicked;

  // The three icons: hover area, text, the panel a click brings to the front
  // (the other two go to the back, in this order), the selection and picture.
  const struct {
    int left, top, right, bottom;
    const char* text;
    TFlatPanel *back1, *back2, *front;
    uint8_t selection;
    int image;
  } icons[] = {
      {40, 140, 130, 230, "Singleplayer game", &c.OPPanel, &c.MPPanel, &c.SPPanel, 1, img::kMenuSingle},
      {40, 230, 130, 320, "Multiplayer game", &c.OPPanel, &c.SPPanel, &c.MPPanel, 0, img::kMenuMulti},
      {40, 320, 140, 420, "Options", &c.MPPanel, &c.SPPanel, &c.OPPanel, 2, img::kMenuOptions},
  };
  for (const auto& icon : icons) {
    // The icon is drawn whether or not it is hovered; a click also reorders the panels and stores
    // the selection.
    if (over(icon.left, icon.top, icon.right, icon.bottom)) {
      ui.HoverText = icon.text;
      // The two other panels go back first, then the chosen one comes forward. From MP 0, OP 1, SP
      // 2, a Multiplayer click gives OP -1, SP -2, MP 1.
      if (click) {
        SendToBack(c, *icon.back1);
        SendToBack(c, *icon.back2);
        BringToFront(c, *icon.front);
        ui.MenuSelection = icon.selection;
      }
    }
    t.Draw(images, icon.image, p, icon.left, icon.top);
  }

  // The start picture is drawn only while hovered. On a click, StartGame gets the last icon
  // selection (1 single, 0 multi, 2 options) and the frame ends at once.
  if (over(428, 358, 537, 458)) {
    ui.HoverText = "Start game";
    t.Draw(images, img::kMenuStart, 0, 428, 358);
    if (click) {
      ctx.game.StartGame(ui.MenuSelection);
      return true;
    }
  }

  if (over(26, 450, 76, 470)) {
    ui.HoverText = "Exit game";
    if (click) ctx.host.CloseForm();
  }
  DrawFontText(t, images, 1, 26, 450, "EXIT");

  // With nothing hovered, the info line shows the version text.
  if (ui.HoverText.empty()) ui.HoverText = "Kelvandor version 0.7.0";
  SetMenuInfo(ui, ui.HoverText);
  DrawFontText(t, images, 0, 220, 88, ui.MenuInfo);

  if (ui.PreviewActive) {
    int hullShadow = img::kTShadowEnforcer, turretShadow = img::kUShadowEnforcer, dy = 3;
    // Shadow kind 1 uses the pirate shadows, 5 px down; any other kind uses the enforcer shadows,
    // 3 px down.
    if (ui.PreviewShadowKind == 1) {
      hullShadow = img::kTShadowPirate;
      turretShadow = img::kUShadowPirate;
      dy = 5;
    }
    // The angle divided by 4 picks the pattern; 200 picks pattern 50.
    t.Draw(images, hullShadow, ui.PreviewHullAngle / 4, ui.PreviewX + 3, ui.PreviewY + dy);
    t.Draw(images, turretShadow, ui.PreviewTurretAngle / 4, ui.PreviewX + 3, ui.PreviewY + dy);
    t.Draw(images, ui.PreviewHullImage, 0, ui.PreviewX, ui.PreviewY);
    t.Draw(images, ui.PreviewTurretImage, ui.PreviewTurretAngle / 4, ui.PreviewX, ui.PreviewY);
    // Slides down 2 px per frame and stays at 500.
    ui.PreviewY += 2;
    if (ui.PreviewY > 500) ui.PreviewY = 500;
  }

  ui.MenuClicked = false;
  return false;
}

}  // namespace kv
