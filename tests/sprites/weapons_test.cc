// Projectiles, explosions and start points.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sprites/battle_fixture.h"

namespace kv {
namespace {

using test::Battle;

TEST(Projectiles, SpawnTakesTheTableValues) {
  Battle b;
  struct Case {
    uint8_t kind;
    int speed, lifetime, image;
    const char* sound;
  } cases[] = {{0, 1000, 250, img::kMinigun, "m"},
               {1, 600, 1000, img::kGrenade, "g"},
               {2, 0, -1, img::kMine, nullptr},
               {3, 900, 2000, img::kRocket, "rock"},
               {4, 800, 250, img::kFlame, "flame"}};
  for (const Case& c : cases) {
    b.host.sounds.clear();
    TWeapon* w = SpawnProjectile(b.world, c.kind, 77, 10.5, 20.5, 100.9);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Speed, c.speed);
    EXPECT_EQ(w->Lifetime, c.lifetime);
    EXPECT_EQ(w->Image, c.image);
    EXPECT_EQ(w->Angle, 100);
    EXPECT_EQ(w->Owner, 77);
    EXPECT_EQ(w->Z(), 3);
    EXPECT_EQ(b.host.sounds, c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
  }
  EXPECT_EQ(SpawnProjectile(b.world, 5, 77, 0, 0, 0), nullptr);  // no such weapon
}

TEST(Projectiles, EndOfLifetime) {
  Battle b;
  // A rocket flies 2000 ms (about 1800 px) and ends in "tankexplode" without a sound.
  TWeapon* rocket = SpawnProjectile(b.world, kRocket, 1, 100, 100, 192);
  b.Frame(20);  // created during no Move: it starts on this frame
  int frames = 0;
  double lastX = rocket->X;
  while (b.game.engine.Contains(rocket) && frames < 200) {
    lastX = rocket->X;
    b.host.sounds.clear();
    b.Frame(20);
    ++frames;
  }
  EXPECT_EQ(frames, 101);  // Hit after Age 2020, explodes on the next Move
  EXPECT_NEAR(lastX, 100 + 1800, 20);
  EXPECT_TRUE(b.host.sounds.empty());
  bool tankExplosion = false;
  for (TSprite* s : b.game.engine.Sprites())
    if (auto* e = dynamic_cast<TExplode*>(s); e && e->ImageIndex == img::kTankExplode) tankExplosion = true;
  EXPECT_TRUE(tankExplosion);

  // A bullet simply vanishes.
  TWeapon* bullet = SpawnProjectile(b.world, kMinigun, 1, 100, 100, 0);
  const int32_t before = b.game.engine.AllCount();
  for (int i = 0; i < 14; ++i) b.Frame(20);
  EXPECT_FALSE(b.game.engine.Contains(bullet));
  EXPECT_LE(b.game.engine.AllCount(), before);
}

TEST(Projectiles, BulletAtAngleMinusOneStandsStill) {
  Battle b;
  TWeapon* w = SpawnProjectile(b.world, kMinigun, 1, 100, 100, 0);
  w->Angle = -1;
  const double x = w->X, y = w->Y;
  w->Move(20);
  EXPECT_DOUBLE_EQ(w->X, x);
  EXPECT_DOUBLE_EQ(w->Y, y);
  EXPECT_TRUE(w->Angle == 0 || w->Angle == -2);
}

TEST(Projectiles, HitsDamageOnceAndSpareTheOwner) {
  Battle b;
  TPlayersprite& p = b.Player(500, 500);
  TForceBot& bot = b.Bot(510, 500);
  bot.Collisioned = true;
  TWeapon* own = SpawnProjectile(b.world, kRocket, p.PlayerID, 520, 510, 0);
  own->CheckCollisions();
  EXPECT_TRUE(own->Hit);  // the player is spared; the bot is hit
  EXPECT_EQ(p.Health, 300);
  EXPECT_EQ(bot.Health, 300 - 150);
  EXPECT_EQ(bot.LastHitBy, p.PlayerID);
  (void)own;

  TWeapon* foreign = SpawnProjectile(b.world, kGrenade, 12345, 520, 510, 0);
  foreign->CheckCollisions();
  // Both tanks touch it: the first in creation order takes the damage.
  EXPECT_EQ(p.Health, 250);
  EXPECT_EQ(bot.Health, 150);
  EXPECT_EQ(p.LastHitBy, 12345);
  EXPECT_EQ(bot.LastHitBy, 12345);

  b.game.ConsoleCommand("MAKECOLIMAP 900,900 10,10");
  TWeapon* mine = SpawnProjectile(b.world, kMine, 1, 905, 905, 0);
  mine->CheckCollisions();
  EXPECT_TRUE(mine->Hit);  // laid against a wall: explodes at once
}

TEST(Effects, ExplosionLengthAndSinglePrecisionFrames) {
  Battle b;
  b.images.SetPicture(img::kMgunExplode, test::Blank(13, 13));  // one pattern
  TExplode* e = MakeExplosion(b.game.engine, img::kMgunExplode, 50, 50);
  EXPECT_EQ(e->Z(), 10);
  EXPECT_EQ(e->FrameCount, 1.0f);
  e->Move(25);  // 1.0: not beyond
  EXPECT_FALSE(e->Finished);
  e->Move(1);
  EXPECT_TRUE(e->Finished);
  EXPECT_FALSE(e->Visible);
  EXPECT_TRUE(e->IsDead());

  // Forty patterns a second in single precision: 25 frames of 1 ms on a
  // one-pattern picture do not reach past 1.
  TExplode* f = MakeExplosion(b.game.engine, img::kMgunExplode, 50, 50);
  for (int i = 0; i < 25; ++i) f->Move(1);
  float expect = 0;
  for (int i = 0; i < 25; ++i) expect = static_cast<float>(static_cast<double>(expect) + 0.04);
  EXPECT_EQ(f->FramePos, expect);
  EXPECT_EQ(f->Finished, expect > 1.0f);
}

TEST(Effects, StartPointVacancy) {
  Battle b;
  TStartPoint* a = b.AddStartPoint(100, 100, 64);
  TStartPoint* c = b.AddStartPoint(400, 100);
  TForceBot& bot = b.Bot(100, 100);
  bot.Collisioned = true;
  for (int i = 0; i < 30; ++i) {
    bot.X = 100;
    bot.Y = 100;
    a->Move(20);
    c->Move(20);
  }
  EXPECT_FALSE(a->Vacant);  // a tank on it keeps it occupied
  EXPECT_TRUE(c->Vacant);
  b.game.NextStartPoint = 0;
  EXPECT_EQ(b.game.GetStartPoint(), c);  // index 0 is occupied: the first vacant one
  EXPECT_FALSE(c->Vacant);
  // Everything occupied: the first start point.
  EXPECT_EQ(b.game.GetStartPoint(), a);
  EXPECT_EQ(b.game.GetStartPoint(), a);
}

TEST(Effects, DecorationAnimationWraps) {
  Battle b;
  b.game.ConsoleCommand("MAKEFGOBJECT 10 20 mine");
  TDecore* d = b.game.Decorations.back();
  EXPECT_EQ(d->Z(), 30);
  EXPECT_FALSE(d->Pickup);
  EXPECT_EQ(d->Width, 16);
  EXPECT_EQ(d->Height, 16);
  d->Move(50);  // 1.5
  d->Move(10);  // 1.8
  EXPECT_NEAR(d->AnimPos, 1.8, 1e-9);
  d->Move(20);  // 2.4 > 2 patterns: restarts
  EXPECT_EQ(d->AnimPos, 0);
  d->Visible = false;
  b.surface.Clear();
  d->Draw();
  EXPECT_TRUE(b.surface.blits.empty());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(RemoteTanks, StopForeignProjectilesTakePickupsAndRespawnParked) {
  test::Battle b;
  TNetPlayer* remote = b.game.engine.Create<TNetPlayer>();
  b.game.AddTank(remote);
  remote->PlayerID = 55;
  remote->Respawn();
  EXPECT_DOUBLE_EQ(remote->X, -50000);  // parked until its first state message
  remote->X = 300;
  remote->Y = 300;
  TWeapon* own = SpawnProjectile(b.world, kMine, 55, 310, 310, 0);
  TWeapon* foreign = SpawnProjectile(b.world, kRocket, 1, 310, 310, 0);
  b.game.ConsoleCommand("MAKEDECORE G_MINE 300 300");
  b.host.sounds.clear();
  remote->Move(20);
  EXPECT_FALSE(own->Hit);
  EXPECT_TRUE(foreign->Hit);
  EXPECT_FALSE(b.game.Decorations.back()->Visible);
  EXPECT_EQ(remote->Mines, 0);
  EXPECT_EQ(b.host.sounds, (std::vector<std::string>{"g"}));

  remote->Dying = true;
  for (int i = 0; i < 20 && remote->Dying; ++i) b.Frame(20);
  EXPECT_FALSE(remote->Dying);
  EXPECT_DOUBLE_EQ(remote->X, -50000);
  EXPECT_EQ(remote->Health, 300);
}

}  // namespace
}  // namespace kv
