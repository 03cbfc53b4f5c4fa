// The match screen: once-per-second bookkeeping, the overlay drawn over the
// sprite world, and the statistics overlay shown on every screen.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "match/game.h"
#include "match/score.h"
#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "sprites/game_messages.h"
#include "ui/screens.h"

namespace kv {

// Runs once per flagged second. It rolls the byte counters, rebuilds the scoreboard, ages the
// status and chat lines, reports frags, and brings pickups back. At its end it clears
// SecondElapsed.
void MatchBookkeeping(UiContext& ctx) {
  UiState& ui = ctx.ui;
  Game& game = ctx.game;
  World& world = ctx.world;

  // Counted in seconds; DrawMatchOverlay hides the chat log once the age passes 10.
  ui.ChatLogAge += 1;
  // Keeps the finished second's byte total for the KBps line of the debug overlay.
  game.BytesLastSecond = game.BytesThisSecond;
  game.BytesThisSecond = 0;

  // Rebuilt as "frags name" lines and sorted, so the overlay shows at most one-second-old scores.
  ui.ScoreLines.clear();
  for (TSprite* s : world.Tanks)
    if (auto* tank = dynamic_cast<TTankSprite*>(s))
      ui.ScoreLines.push_back(std::to_string(tank->Frags) + " " + tank->PlayerName);
  SortScoreLines(ui.ScoreLines);

  ui.StatusAge += 1;
  // SetStatusMessage resets the age to 0, so a status text is cleared on the 4th call after it was
  // set.
  if (ui.StatusAge >= 4) ui.StatusMessage.clear();

  if (world.IsMultiplayer) {
    ui.FragReportCounter += 1;
    // Above 5 means every 6th second: the local frag count, or 0 when there is no local player, is
    // sent.
    if (ui.FragReportCounter > 5) {
      auto m = msg::FragCountMessage(world.LocalPlayer ? world.LocalPlayer->Frags : 0);
      game.SendMsg(0, m.data(), false, static_cast<int32_t>(m.size()));
      ui.FragReportCounter = 0;
    }
  }

  // Pickups are brought back only in single player or by the session host. In multiplayer the host
  // then tells the others with a header-only message.
  if (!world.IsMultiplayer || (world.services && world.services->IsSessionHost())) {
    ui.PickupRespawnCounter += 1;
    // Passes 15 on the 16th second, so hidden pickups reappear every 16 seconds.
    if (ui.PickupRespawnCounter > 15) {
      for (TDecore* d : world.Decorations) d->Visible = true;
      ui.PickupRespawnCounter = 0;
      if (world.IsMultiplayer) {
        auto m = msg::HeaderOnly(msg::MsgPickupRespawn);
        game.SendMsg(0, m.data(), true, static_cast<int32_t>(m.size()));
      }
    }
  }

  world.SecondElapsed = false;
}

void DrawMatchOverlay(UiContext& ctx, int32_t moveCount) {
  UiState& ui = ctx.ui;
  World& world = ctx.world;
  DrawTarget& t = ctx.target;
  const ImageList& images = ctx.images;
  const int w = t.Width(), h = t.Height();
  TPlayersprite* me = world.LocalPlayer;

  // Advances 0.03 per move count, wrapped into 0..15; 14.99 + 0.03 gives 0.02.
  ui.CursorPhase = WrapPhase(15, ui.CursorPhase + moveCount * 0.03);
  // The 16 px offsets centre the crosshair pattern on the pointer.
  t.Draw(images, img::kCursor, static_cast<int>(ui.CursorPhase), world.MouseX - 16, world.MouseY - 16);

  t.Draw(images, img::kFragSkull, 0, w - 70, 2);
  t.Draw(images, img::kHealth, 0, w - 70, 52);
  if (me) {
    DrawFontText(t, images, 1, w - 55, 20, std::to_string(me->Frags));
    DrawFontText(t, images, 1, w - 55, 70, std::to_string(me->Health));

    // Weapon box: the selected weapon's pattern and its ammunition.
    switch (me->Weapon) {
      case 0:
        t.Draw(images, img::kWeaponInfo, 0, 2, 2);
        break;
      case 1:
        if (me->Grenades > 0) {
          t.Draw(images, img::kWeaponInfo, 1, 2, 2);
          DrawFontText(t, images, 1, 45, 30, std::to_string(me->Grenades));
        }
        break;
      case 4:
        if (me->FlameAmmo > 0) {
          t.Draw(images, img::kWeaponInfo, 2, 2, 2);
          DrawFontText(t, images, 1, 45, 30, std::to_string(me->FlameAmmo));
        }
        break;
      case 3:
        if (me->Rockets > 0) {
          t.Draw(images, img::kWeaponInfo, 3, 2, 2);
          DrawFontText(t, images, 1, 45, 30, std::to_string(me->Rockets));
        }
        break;
      case 2:
        if (me->Mines > 0) {
          t.Draw(images, img::kWeaponInfo, 4, 2, 2);
          DrawFontText(t, images, 1, 45, 30, std::to_string(me->Mines));
        }
        break;
      default:
        break;
    }
  }

  // One line every 12 px from y = 70.
  for (size_t u = 0; u < ui.ScoreLines.size(); ++u)
    DrawFontText(t, images, 0, 20, 70 + 12 * static_cast<int>(u), ui.ScoreLines[u]);

  DrawFontText(t, images, 1, 30, h - 40, ui.StatusMessage);

  if (me && me->Dead) DrawFontText(t, images, 2, 0, 0, "You were killed by " + me->KilledBy);
  if (ui.ExitPrompt) DrawFontText(t, images, 2, 0, -15, "Press ENTER to exit or ESC to continue");

  if (ui.ChatLogVisible) {
    // Only the oldest entry is dropped per frame, once 10 are held.
    if (ui.ChatLog.size() >= 10) ui.ChatLog.erase(ui.ChatLog.begin());
    for (size_t u = 0; u < ui.ChatLog.size(); ++u)
      DrawFontText(t, images, 0, 100, 50 + 10 * static_cast<int>(u), ui.ChatLog[u]);
    // The log is hidden and emptied once more than 10 bookkeeping seconds have passed since it was
    // shown.
    if (ui.ChatLogAge > 10) {
      ui.ChatLogAge = 0;
      ui.ChatLogVisible = false;
      ui.ChatLog.clear();
    }
  }

  // ShowNotice clears and flips the surface itself.
  if (world.HasWinner)
    ShowNotice(t, images,
               world.WinnerName + " wins the game with " + std::to_string(world.FragLimit) + " Frags");

  ctx.game.CheckWinner();
}

// Uses two significant digits. 0 gives "0". 2.5 gives "2.5". 0.05 gives "5.0e-02", so 3 decimals
// and "0.050", trimmed to "0.05". 10 gives 0 decimals, so "10", which is not trimmed. 123.4 has
// exponent 2, so "1.2E+0002". 0.000001 gives "1E-0006".
std::string FormatKBps(double value) {
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1e", value);
  // buf: d.dE±xx
  const char* e = std::strchr(buf, 'e');
  int exponent = e ? std::atoi(e + 1) : 0;
  auto trim = [](std::string s) {
    // Zeros are trimmed only when there is a decimal point, so "10" keeps its zero.
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
  };
  // From 100 up, or below 0.00001, the exponent form is used, with a four-digit exponent.
  if (exponent >= 2 || std::fabs(value) < 0.00001) {
    std::string mantissa = trim(std::string(buf, e ? static_cast<size_t>(e - buf) : std::strlen(buf)));
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + ex;
  }
  int decimals = std::max(0, 1 - exponent);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return trim(buf);
}

void DrawDebugOverlay(UiContext& ctx) {
  DrawTarget& t = ctx.target;
  const ImageList& images = ctx.images;
  Game& game = ctx.game;
  // The lines start 100 px above the bottom and 100 px left of the right edge, one every 10 px.
  const int x = t.Width() - 100;
  int y = t.Height() - 100;
  auto line = [&](const std::string& text) {
    DrawFontText(t, images, 0, x, y, text);
    y += 10;
  };
  line("FPS: " + std::to_string(ctx.host.Fps()));
  line("Allsprites: " + std::to_string(game.engine.AllCount()));
  line("Drawsprites: " + std::to_string(game.engine.DrawCount));
  line(ctx.host.WaitVBlank() ? "VSync Enabled" : "VSync Disabled");
  line("MsgSent: " + std::to_string(game.MsgSent));
  // Whole kilobytes, truncated by the integer division.
  line("KBytesSent: " + std::to_string(game.BytesSent / 1024));
  line("KBps: " + FormatKBps(game.BytesLastSecond / 1024.0));
  line("Server-ID: " + std::to_string(game.ServerId));
  line("MSG Received: " + std::to_string(game.MsgReceived));
}

}  // namespace kv
