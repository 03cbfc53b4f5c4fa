// Mouse handlers of the draw surface, the function keys, ESC and ENTER, the
// chat line, and the option panels' tab and list handlers.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "match/game.h"
#include "platform/draw_target.h"
#include "platform/keyboard.h"
#include "sprites/game_messages.h"
#include "ui/screens.h"

namespace kv {

namespace {

// Heading from (x0, y0) to the pointer, stored only when it is a heading.
template <typename T>
void AimAt(double x0, double y0, int x, int y, T& angle) {
  // The heading is truncated toward zero. A value above 255 leaves the angle unchanged.
  double heading = AngleToward(x0, y0, x, y);
  if (heading <= 255) angle = static_cast<T>(static_cast<int32_t>(std::trunc(heading)));
}

void SendChat(Game& game, const std::string& text) {
  std::vector<uint8_t> block = msg::TextMessage(msg::MsgChat, text);
  game.SendMsg(0, block.data(), true, static_cast<int32_t>(block.size()));
}

}  // namespace

// The pointer position is always stored. The turret is aimed only while the local player is alive
// in a match, from the surface centre. On the menu the preview turret is aimed from 32 px in from
// the preview's corner.
void DXDrawMouseMove(UiContext& ctx, int x, int y) {
  World& world = ctx.world;
  world.MouseX = x;
  world.MouseY = y;
  if (world.LocalPlayer && !world.LocalPlayer->Dead && world.GameScreen == ScreenMatch)
    AimAt(ctx.target.Width() / 2, ctx.target.Height() / 2, x, y, world.LocalPlayer->TurretAngle);
  if (world.GameScreen == ScreenMenu)
    AimAt(ctx.ui.PreviewX + 32, ctx.ui.PreviewY + 32, x, y, ctx.ui.PreviewTurretAngle);
}

// MenuClicked is read by the next DrawMenuScreen frame. On the credits screen the first click
// shows the intro picture and the second returns to the menu. The early return keeps those clicks
// from cycling weapons.
void DXDrawMouseDown(UiContext& ctx, uint8_t button, int, int) {
  World& world = ctx.world;
  if (world.GameScreen == ScreenMenu) ctx.ui.MenuClicked = true;
  world.LastMouseButton = button;
  world.MouseButtonDown = true;
  if (world.GameScreen == ScreenCredits) {
    if (!ctx.ui.IntroShown)
      ctx.ui.IntroShown = true;
    else
      world.GameScreen = ScreenMenu;
    return;
  }
  // Only button 1 cycles the weapon, and only for a living local player.
  if (world.GameScreen == ScreenMatch && button == 1 && world.LocalPlayer && !world.LocalPlayer->Dead)
    CycleWeapon(*world.LocalPlayer);
}

// Releasing any button brings back a dead local player in a match.
void DXDrawMouseUp(UiContext& ctx, uint8_t, int, int) {
  World& world = ctx.world;
  world.MouseButtonDown = false;
  if (world.GameScreen == ScreenMatch && world.LocalPlayer && world.LocalPlayer->Dead)
    world.LocalPlayer->Respawn();
}

void DXDrawDblClick(UiContext& ctx) {
  if (ctx.world.HasWinner) ctx.game.ExitGame();
}

// Each key toggles or sets one setting, and most write a status line.
void FormKeyDown(UiContext& ctx, int key) {
  UiState& ui = ctx.ui;
  World& world = ctx.world;
  Game& game = ctx.game;
  switch (key) {
    case vk::kF1:
      ctx.host.SetWaitVBlank(true);
      SetStatusMessage(ui, "VSync Enabled");
      break;
    case vk::kF2:
      ctx.host.SetWaitVBlank(false);
      SetStatusMessage(ui, "VSync Disabled");
      break;
    case vk::kF3:
      // Ping only in multiplayer; PingTime is reset before the ping is sent.
      if (world.IsMultiplayer) {
        game.PingTime = 0;
        auto m = msg::PingMessage();
        game.SendMsg(0, m.data(), true, static_cast<int32_t>(m.size()));
        SetStatusMessage(ui, "PING");
      }
      break;
    case vk::kF4:
      world.ShowNames = !world.ShowNames;
      SetStatusMessage(ui, world.ShowNames ? "PLAYERNAMES ON" : "PLAYERNAMES OFF");
      break;
    case vk::kF6:
      ui.ChatLogVisible = true;
      ui.ChatLogAge = 0;
      break;
    case vk::kF9:
      ctx.host.SetWindowMode(1, true);
      break;
    case vk::kF10:
      ctx.host.SetWindowMode(0, true);
      break;
    case vk::kF12:
      ui.ShowDebugInfo = !ui.ShowDebugInfo;
      break;
    case vk::kEscape:
      ui.ExitPrompt = !ui.ExitPrompt;
      break;
    // First match wins: a winner exits, a dead player respawns, the exit prompt exits, and
    // otherwise the chat line cycles. A closed line opens and takes focus, an open empty line
    // closes, and an open line with text is sent, echoed to the local log and closed.
    case vk::kReturn: {
      TPlayersprite* me = world.LocalPlayer;
      if (world.HasWinner) {
        game.ExitGame();
      } else if (me && me->Dead && world.GameScreen == ScreenMatch) {
        me->Respawn();
      } else if (ui.ExitPrompt) {
        game.ExitGame();
      } else if (world.GameScreen == ScreenMatch) {
        TFlatEdit& chat = ctx.controls.ChatEdit;
        if (chat.visible && chat.text.empty()) {
          chat.visible = false;
        } else if (chat.visible) {
          SendChat(game, chat.text);
          ui.ChatLog.push_back((me ? me->PlayerName : std::string()) + ": " + chat.text);
          ui.ChatLogVisible = true;
          ui.ChatLogAge = 0;
          chat.text.clear();
          chat.visible = false;
        } else {
          chat.visible = true;
          ctx.host.FocusChatEdit();
        }
      }
      break;
    }
    default:
      break;
  }
}

// Puts the chosen page one above the other, so FrontPage draws it. Each switch raises the value
// further.
void mptabTabChanged(UiContext& ctx) {
  FormControls& c = ctx.controls;
  if (c.mptab.tabIndex == 0) c.joinpanel.zOrder = c.hostpanel.zOrder + 1;
  if (c.mptab.tabIndex == 1) c.hostpanel.zOrder = c.joinpanel.zOrder + 1;
}

void OptionsTabTabChanged(UiContext& ctx) {
  FormControls& c = ctx.controls;
  TFlatPanel* pages[] = {&c.playerpanel, &c.gfxpanel, &c.soundpanel};
  int i = c.OptionsTab.tabIndex;
  // Indexes outside 0..2 leave the pages unchanged.
  if (i < 0 || i > 2) return;
  // The chosen page goes one above the highest of the three; for example, zOrders 2, 1, 0 with tab
  // 1 give the Gfx page 3.
  int top = std::max({c.playerpanel.zOrder, c.gfxpanel.zOrder, c.soundpanel.zOrder});
  pages[i]->zOrder = top + 1;
}

void tankboxClick(UiContext& ctx) {
  Game& game = ctx.game;
  UiState& ui = ctx.ui;
  // The slot count is reset before LoadTank fills the preview tank.
  game.TankSlotsUsed = 0;
  TTank tank;
  game.LoadTank(ctx.controls.tankbox.Selected(), tank);
  ui.PreviewShadowKind = tank.ShadowKind;
  ui.PreviewHullImage = tank.HullImage;
  ui.PreviewTurretImage = tank.TurretImage;
  ui.PreviewActive = true;
  // The preview starts above the top edge (y = -64); DrawMenuScreen moves it down 2 px per frame
  // and stops it at 500.
  ui.PreviewX = 565;
  ui.PreviewY = -64;
  ui.PreviewHullAngle = 0;
}

// Any other index leaves LowRes unchanged.
void resboxClick(UiContext& ctx) {
  if (ctx.controls.resbox.itemIndex == 0) ctx.ui.LowRes = true;
  if (ctx.controls.resbox.itemIndex == 1) ctx.ui.LowRes = false;
}

}  // namespace kv
