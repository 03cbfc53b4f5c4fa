// Tanks: headings, the local player's driving, limits and firing, pickups,
// the computer tanks' targets, weapons and kill credit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/sprites/battle_fixture.h"

namespace kv {
namespace {

using test::Battle;

TEST(Headings, AngleTowardQuadrantsAndAxes) {
  struct Case {
    double dx, dy;
    int expected;
  } cases[] = {
      {100, 50, 210}, {-30, -40, 101},              // the worked examples
      {0, 10, 0},     {-10, 0, 64},    {0, -10, 128}, {10, 0, 192},
      {-10, 20, 18},  {10, -20, 146},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(std::trunc(AngleToward(5, 5, 5 + c.dx, 5 + c.dy))), c.expected)
        << c.dx << "," << c.dy;
  EXPECT_GT(AngleToward(3, 3, 3, 3), 255);  // same point: callers keep their heading
}

TEST(Headings, TableDirections) {
  // Heading h moves along (Sin256(-h), Cos256(-h)): 0 down, 64 left, 128 up, 192 right.
  struct Case {
    int h;
    double dx, dy;
  } cases[] = {{0, 0, 1}, {64, -1, 0}, {128, 0, -1}, {192, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Sin256(-c.h), c.dx, 1e-12) << c.h;
    EXPECT_NEAR(Cos256(-c.h), c.dy, 1e-12) << c.h;
  }
}

TEST(PlayerTank, ThrottleTurningAndWrapping) {
  Battle b;
  TPlayersprite& p = b.Player(500, 500);
  b.keys.Set('W', true);
  b.Frame(20);
  EXPECT_EQ(p.Speed, 3);
  for (int i = 1; i < 67; ++i) b.Frame(20);
  EXPECT_EQ(p.Speed, 200);
  b.keys.Set('W', false);
  b.Frame(20);
  EXPECT_EQ(p.Speed, 189);
  // Backwards while driving forwards flips at once and keeps up to 100.
  b.keys.Set(vk::kDown, true);
  b.Frame(20);
  EXPECT_TRUE(p.Reversing);
  EXPECT_EQ(p.Speed, 100);
  b.keys.Set(vk::kDown, false);

  struct Wrap {
    double before, after;
  } wraps[] = {{-0.5, 255}, {255, 255}, {255.4, 0}};
  for (const Wrap& w : wraps) {
    p.HullAngle = w.before;
    b.Frame(20);
    EXPECT_DOUBLE_EQ(p.HullAngle, w.after) << w.before;
  }
  p.HullAngle = 250;
  b.keys.Set('A', true);
  for (int i = 0; i < 50; ++i) b.Frame(20);  // 1000 ms: 200 units
  EXPECT_NEAR(p.HullAngle, 50, 1e-9);
  b.keys.Set('A', false);
}

TEST(PlayerTank, PlayfieldLimitsBothBorders) {
  Battle b(640, 480);
  TPlayersprite& p = b.Player(300, 200);
  b.world.LevelBorder = 1;
  struct Case {
    double x, y, ex, ey;
  } cases[] = {{0, 0, 260, 168}, {1000, 1000, 348, 168}, {300, 200, 300, 168}};
  for (const Case& c : cases) {
    p.X = c.x;
    p.Y = c.y;
    b.Frame(20);
    EXPECT_DOUBLE_EQ(p.X, c.ex);
    EXPECT_DOUBLE_EQ(p.Y, c.ey);  // 250 <= Y <= 168: the upper limit wins
  }
  b.world.LevelBorder = 0;
  p.X = -5;
  p.Y = 1000;
  b.Frame(20);
  EXPECT_DOUBLE_EQ(p.X, 0);
  EXPECT_DOUBLE_EQ(p.Y, 480 - 32 - 20);
}

TEST(PlayerTank, FiringIntervalsAndCosts) {
  Battle b;
  TPlayersprite& p = b.Player(500, 500);
  b.keys.Set('Z', true);
  std::vector<int> shotFrames;
  for (int f = 1; f <= 24; ++f) {
    const size_t before = b.host.sounds.size();
    b.Frame(20);
    for (size_t i = before; i < b.host.sounds.size(); ++i)
      if (b.host.sounds[i] == "m") shotFrames.push_back(f);
  }
  EXPECT_EQ(shotFrames, (std::vector<int>{8, 16, 24}));  // 160 ms apart: the timer must exceed 150

  // One second of held fire with five rounds of each weapon (the timers have
  // long run out, so the first shot leaves at once).
  p.Collisioned = false;  // its own mines must not end the test
  struct Case {
    uint8_t weapon;
    int32_t TTankSprite::*ammo;
    int shots;
  } cases[] = {{kRocket, &TTankSprite::Rockets, 3},   // 0, 420, 840 ms
               {kGrenade, &TTankSprite::Grenades, 3},
               {kFlame, &TTankSprite::FlameAmmo, 5},  // every 120 ms until empty
               {kMine, &TTankSprite::Mines, 5}};
  for (const Case& c : cases) {
    p.Weapon = c.weapon;
    p.*c.ammo = 5;
    b.keys.Set('Z', false);
    b.Frame(1000);
    b.keys.Set('Z', true);
    int shots = 0;
    for (int f = 0; f < 50; ++f) {
      const int32_t ammo = p.*c.ammo;
      b.Frame(20);
      if (p.*c.ammo == ammo - 1) ++shots;
    }
    EXPECT_EQ(shots, c.shots) << int(c.weapon);
    p.*c.ammo = 0;
  }
}

TEST(PlayerTank, EmptyWeaponCyclesOneStepPerFrame) {
  Battle b;
  TPlayersprite& p = b.Player(500, 500);
  p.Weapon = kGrenade;
  p.Mines = 1;
  b.Frame(20);
  EXPECT_EQ(p.Weapon, kFlame);
  b.Frame(20);
  EXPECT_EQ(p.Weapon, kRocket);
  b.Frame(20);
  EXPECT_EQ(p.Weapon, kMine);  // has a mine: stays
  b.Frame(20);
  EXPECT_EQ(p.Weapon, kMine);
  EXPECT_EQ(b.world.LastMouseButton, 1);
}

TEST(TankPickups, CollectAboveLimitsUntilTheNextMove) {
  Battle b;
  TPlayersprite& p = b.Player(500, 500);
  b.game.ConsoleCommand("makedecore repair 500 500");
  b.game.ConsoleCommand("MAKEDECORE G_MINE 500 500");
  TDecore* odd = b.game.engine.Create<TDecore>();
  odd->Name = "bogus";
  odd->Pickup = true;
  odd->X = 500;
  odd->Y = 500;
  odd->Width = odd->Height = 32;
  p.Health = 290;
  p.Mines = 9;
  p.CheckCollisions();
  EXPECT_EQ(p.Health, 340);
  EXPECT_EQ(p.Mines, 12);
  for (TDecore* d : b.game.Decorations) EXPECT_FALSE(d->Visible);
  EXPECT_EQ(b.host.speech, (std::vector<std::string>{"health", "mines"}));
  b.Frame(20);
  EXPECT_EQ(p.Health, 300);
  EXPECT_EQ(p.Mines, 10);

  // A bot collects silently; a dead tank collects nothing.
  for (TDecore* d : b.game.Decorations) d->Visible = true;
  TForceBot& bot = b.Bot(500, 500);
  bot.Health = 100;
  bot.CheckCollisions();
  EXPECT_EQ(bot.Health, 150);
  EXPECT_EQ(b.host.speech.size(), 2u);
  for (TDecore* d : b.game.Decorations) d->Visible = true;
  p.Dead = true;
  p.CheckCollisions();
  EXPECT_TRUE(b.game.Decorations[0]->Visible);
}

TEST(TankDrawing, ShadowsHullTurretAndNames) {
  Battle b;
  TPlayersprite& p = b.Player(100, 100);
  TForceBot& bot = b.Bot(200, 100, "Otto");
  bot.TankDef.ShadowKind = 1;
  bot.TankDef.HullImage = 20;
  bot.TankDef.TurretImage = 32;
  bot.HullAngle = 255.9;
  bot.TurretAngle = 3.99;
  b.world.ShowNames = true;
  b.surface.Clear();
  bot.Draw();
  p.Draw();
  using B = RecordingDrawTarget::Blit;
  ASSERT_GE(b.surface.blits.size(), 4u);
  EXPECT_EQ(b.surface.blits[0], (B{img::kTShadowPirate, 63, 200 - 16 + 3, 100 - 16 + 5}));
  EXPECT_EQ(b.surface.blits[1], (B{img::kUShadowPirate, 0, 200 - 16 + 3, 100 - 16 + 5}));
  EXPECT_EQ(b.surface.blits[2], (B{20, 63, 184, 84}));
  EXPECT_EQ(b.surface.blits[3], (B{32, 0, 184, 84}));
  EXPECT_EQ(b.host.texts, (std::vector<std::string>{"204,108 Otto"}));  // none over the own tank
}

TEST(Bots, TargetSquareIsStrictAndOtherBotsWin) {
  Battle b;
  TPlayersprite& p = b.Player(700, 500);
  TForceBot& bot = b.Bot(500, 500);
  bot.HullAngle = 0;
  p.X = 700;  // exactly 200 to the right: outside
  bot.Move(1);
  EXPECT_EQ(bot.TargetX, -50000);
  EXPECT_DOUBLE_EQ(bot.TurretAngle, bot.HullAngle);
  p.X = bot.X + 199;
  p.Y = bot.Y;
  bot.Move(1);
  EXPECT_EQ(bot.TargetX, static_cast<int32_t>(std::trunc(p.X)));

  TForceBot& near1 = b.Bot(bot.X - 150, bot.Y + 150);
  TForceBot& near2 = b.Bot(bot.X + 100, bot.Y - 100);
  bot.Move(1);
  // Another bot wins over the local player; the earliest in Tanks wins among bots.
  EXPECT_EQ(bot.TargetX, static_cast<int32_t>(std::trunc(near1.X)));
  EXPECT_EQ(bot.TargetY, static_cast<int32_t>(std::trunc(near1.Y)));
  (void)near2;
}

TEST(Bots, WeaponPreferenceMineThenGrenadesThenMinigun) {
  Battle b;
  TForceBot& bot = b.Bot(500, 500);
  TForceBot& target = b.Bot(600, 500);
  target.Collisioned = false;  // a target that never blocks or gets hit
  bot.Grenades = 2;
  bot.Mines = 1;
  std::vector<std::string> launches;
  for (int f = 0; f < 100; ++f) {
    bot.X = 500;
    bot.Y = 500;
    target.X = 600;
    target.Y = 500;
    const size_t before = b.game.engine.AllCount();
    bot.Move(20);
    for (size_t i = before; i < b.game.engine.Sprites().size(); ++i)
      if (auto* w = dynamic_cast<TWeapon*>(b.game.engine.Sprites()[i]))
        if (launches.empty() || launches.back() != std::to_string(w->Kind)) launches.push_back(std::to_string(w->Kind));
  }
  EXPECT_EQ(launches, (std::vector<std::string>{"2", "1", "0"}));
}

TEST(Bots, BlockedBotTurnsAndReturns) {
  Battle b;
  TForceBot& bot = b.Bot(500, 500);
  b.game.ConsoleCommand("MAKECOLIMAP 480,536 100,10");
  bot.HullAngle = 0;  // down, into the wall
  bot.TurnLeft = false;
  b.world.SecondElapsed = false;
  bot.Move(20);  // 4 px down: edge to edge with the wall
  EXPECT_DOUBLE_EQ(bot.X, 500);
  EXPECT_DOUBLE_EQ(bot.Y, 504);
  EXPECT_NEAR(bot.HullAngle, 0, 1e-9);
  bot.Move(20);  // the box now overlaps the wall: back to the previous place, turned by 6
  EXPECT_DOUBLE_EQ(bot.Y, 504);
  EXPECT_NEAR(bot.HullAngle, 6, 1e-9);
}

// Kills a bot by the local player's hand and runs frames until it respawns.
void KillBot(Battle& b, TForceBot& bot) {
  bot.LastHitBy = b.game.LocalPlayer->PlayerID;
  bot.Health = 0;
  for (int i = 0; i < 20 && bot.Health != 300; ++i) b.Frame(20);
}

TEST(Bots, KillCreditAndStreakSpeech) {
  Battle b;
  TPlayersprite& p = b.Player(1500, 1500);
  TForceBot& bot = b.Bot(500, 500, "Player 1");
  b.host.speech.clear();
  for (int k = 1; k <= 13; ++k) KillBot(b, bot);
  EXPECT_EQ(p.Frags, 13);
  EXPECT_EQ(p.KillStreak, 13);
  const std::vector<std::string> expected = {"u_got_em", "u_got_em", "rush",    "u_got_em", "u_got_em",
                                             "u_got_em", "rampage",  "u_got_em", "u_got_em", "u_got_em",
                                             "u_got_em", "carnage",  "carnage"};
  EXPECT_EQ(b.host.speech, expected);
  EXPECT_EQ(b.host.status.back(), "YOU KILLED Player 1");

  // A bot killed by its own mine credits itself.
  bot.LastHitBy = bot.PlayerID;
  bot.Health = 0;
  for (int i = 0; i < 20 && bot.Health != 300; ++i) b.Frame(20);
  EXPECT_EQ(bot.Frags, 1);
  EXPECT_EQ(p.Frags, 13);
}

TEST(PlayerTank, OwnMineArmsAfter500msAndCountsAsSuicide) {
  Battle b;
  TPlayersprite& p = b.Player(500, 500);
  p.Weapon = kMine;
  p.Mines = 1;
  p.MineTimer = 1000;
  p.Health = 100;
  b.keys.Set('Z', true);
  b.Frame(20);
  b.keys.Set('Z', false);
  TWeapon* mine = nullptr;
  for (TSprite* s : b.game.engine.Sprites())
    if (auto* w = dynamic_cast<TWeapon*>(s)) mine = w;
  ASSERT_NE(mine, nullptr);
  int frames = 0;
  while (p.Health == 100 && frames < 100) {
    b.Frame(20);
    ++frames;
  }
  EXPECT_EQ(p.Health, 0);
  EXPECT_GE(frames * 20, 500);
  EXPECT_LE(frames * 20, 560);
  for (int i = 0; i < 20 && !p.Dead; ++i) b.Frame(20);
  EXPECT_TRUE(p.Dead);
  EXPECT_EQ(p.Frags, -1);
  EXPECT_EQ(p.KilledBy, "YOURSELF");
  EXPECT_DOUBLE_EQ(p.X, -50000);
  EXPECT_EQ(b.host.speech.back(), "Eliminated");
}

TEST(PlayerTank, DeathSequenceKillerCreditAndFrameOfDeath) {
  Battle b;
  TPlayersprite& p = b.Player(1500, 1500);
  TForceBot& bot = b.Bot(200, 200, "Killer");
  p.LastHitBy = bot.PlayerID;
  p.Health = 0;
  p.Speed = 100;
  b.keys.Set('W', true);
  const double y0 = p.Y;
  b.Frame(20);  // the frame that sees Health 0 still drives
  EXPECT_TRUE(p.Dying);
  EXPECT_NE(p.Y, y0);
  EXPECT_FALSE(p.ExplosionStarted);
  b.Frame(20);
  EXPECT_TRUE(p.ExplosionStarted);
  for (int i = 0; i < 20 && !p.Dead; ++i) b.Frame(20);
  EXPECT_TRUE(p.Dead);
  EXPECT_EQ(bot.Frags, 1);
  EXPECT_EQ(p.KilledBy, "Killer");
  // Respawning works after the explosion has been freed.
  p.Respawn();
  EXPECT_FALSE(p.Dead);
  EXPECT_EQ(p.Health, 300);
  EXPECT_EQ(p.Frags, 0);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(PlayerTank, NetworkMessagesOfTheLocalTank) {
  test::Battle b;
  TPlayersprite& p = b.Player(500, 500);
  TNetPlayer* remote = b.game.engine.Create<TNetPlayer>();
  b.game.AddTank(remote);
  remote->PlayerID = 77;
  remote->PlayerName = "Far";
  remote->Respawn();
  b.world.IsMultiplayer = true;
  b.world.PeerToPeer = true;
  b.host.sessionPlayerId = 9;
  p.TurretAngle = 10.5;
  b.keys.Set(vk::kSpace, true);
  for (int i = 0; i < 10; ++i) {  // 10 frames of 16 ms: state at 0, 48, 96, 144 ms
    b.Frame(16);
    b.clock.Advance(16);
  }
  b.keys.Set(vk::kSpace, false);
  int states = 0, shots = 0;
  for (const auto& m : b.host.sent) {
    if (m.bytes[0] == 6) {
      ++states;
      EXPECT_EQ(m.bytes.size(), 40u);
      EXPECT_FALSE(m.guaranteed);
    }
    if (m.bytes[0] == 7) {
      ++shots;
      EXPECT_EQ(m.bytes.size(), 48u);
      EXPECT_EQ(m.bytes[16], 9);  // owner: the session id taken every frame
      double heading;
      std::memcpy(&heading, m.bytes.data() + 40, 8);
      EXPECT_EQ(heading, 10.5);
    }
  }
  EXPECT_EQ(states, 4);
  EXPECT_EQ(shots, 1);  // minigun: the timer started at 0, so 160 ms pass first
  EXPECT_EQ(p.PlayerID, 9);

  // Killed by the remote player: destroyed to all, then the frag award to the killer alone.
  b.host.sent.clear();
  p.LastHitBy = 77;
  p.Health = 0;
  for (int i = 0; i < 20 && !p.Dead; ++i) b.Frame(20);
  ASSERT_TRUE(p.Dead);
  std::vector<std::pair<int, uint32_t>> guaranteed;
  for (const auto& m : b.host.sent)
    if (m.guaranteed) guaranteed.push_back({m.bytes[0], m.toId});
  EXPECT_EQ(guaranteed, (std::vector<std::pair<int, uint32_t>>{{2, 0u}, {5, 77u}}));
  EXPECT_EQ(p.KilledBy, "Far");
}

}  // namespace
}  // namespace kv
