/*
 * Creates and runs projectiles from a fixed table that holds, for each kind, the fire interval,
 * speed, lifetime, damage, picture, launch sound and hit explosion. SpawnProjectile copies one row
 * into a new engine sprite. Each frame, Move ages the projectile, moves it along its heading, runs
 * the behaviour for its kind and checks collisions. Collide sets Hit and takes damage from tanks,
 * and the next Move turns a hit projectile into its explosion and marks it dead. Draw picks a
 * random pattern for flames, centres grenades and leaves other kinds to the image sprite.
 */
#include "sprites/weapon.h"

#include <cmath>

#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "platform/random.h"
#include "sprites/scenery.h"
#include "sprites/tanks.h"

namespace kv {

namespace {
// Rows are indexed by WeaponKind. The mine's lifetime of -1 means it lasts until something hits
// it, and the flame's explosion of -1 means it has none.
const WeaponData kWeapons[5] = {
    {150, 1000, 250, 30, img::kMinigun, "m", img::kMgunExplode},
    {400, 600, 1000, 50, img::kGrenade, "g", img::kBigExplode},
    {150, 0, -1, 100, img::kMine, nullptr, img::kBigExplode},
    {400, 900, 2000, 150, img::kRocket, "rock", img::kTankExplode},
    {100, 800, 250, 30, img::kFlame, "flame", -1},
};
}  // namespace

// A kind outside the table reads the minigun row, so 7 gives row 0 and callers can never index
// past the table.
const WeaponData& WeaponInfo(uint8_t kind) { return kWeapons[kind < 5 ? kind : 0]; }

TWeapon* SpawnProjectile(World& world, uint8_t kind, int32_t owner, double x, double y, double heading) {
  // The kind is checked before the table is read, so a bad kind from the network creates no sprite
  // and plays no sound.
  if (kind > kFlame || !world.engine) return nullptr;
  const WeaponData& data = kWeapons[kind];
  TWeapon* w = world.engine->Create<TWeapon>();
  w->Speed = data.speed;
  w->Lifetime = data.lifetime;
  w->Kind = kind;
  if (data.sound && world.services) world.services->PlaySound(data.sound);
  w->Image = data.picture;
  if (world.images) {
    const ImageItem& item = (*world.images)[data.picture];
    w->Width = item.PatternWidth();
    w->Height = item.PatternHeight();
  }
  // The heading is truncated toward zero: 12.9 gives 12 and -3.7 gives -3.
  w->Angle = static_cast<int32_t>(std::trunc(heading));
  w->Owner = owner;
  w->X = x;
  w->Y = y;
  w->SetZ(3);
  return w;
}

void TWeapon::Move(int32_t moveCount) {
  kv::World& world = World();
  // Hit was set by Collide or by lifetime expiry on an earlier frame, so the explosion comes one
  // Move after the hit.
  if (Hit) {
    if (Kind == kFlame) {
      MarkDead();
    } else {
      TExplode* e = Engine().Create<TExplode>();
      e->ImageIndex = WeaponInfo(Kind).explosion;
      e->X = X;
      e->Y = Y;
      if ((Kind == kGrenade || Kind == kMine) && world.services) world.services->PlaySound("ex");
      e->Start();
      if (Kind == kMinigun) {
        // With r in 0..299, values 201..299 play m1, 101..200 play m2 and 0..100 play m3.
        const int32_t r = world.random ? world.random->Next(300) : 0;
        if (world.services) world.services->PlaySound(r > 200 ? "m1" : r > 100 ? "m2" : "m3");
      }
      MarkDead();
    }
  }

  Age += moveCount;
  // A spent minigun bullet just vanishes, while other kinds set Hit so that their next Move makes
  // an explosion.
  if (Lifetime != -1 && Age > Lifetime) {
    if (Kind == kMinigun)
      MarkDead();
    else
      Hit = true;
  }

  if (Angle != -1) {
    // Speed is in pixels per 1000 ms, so speed 600 with moveCount 20 moves 12 px. Both coordinates
    // are truncated after every step.
    const double d = Speed / 1000.0 * moveCount;
    X = std::trunc(X + Sin256(-Angle) * d);
    Y = std::trunc(Y + Cos256(-Angle) * d);
  }

  switch (Kind) {
    case kMinigun:
      // Bullets wander a little.
      Angle += (world.random && world.random->Next(100) < 50) ? 1 : -1;
      break;
    case kMine:
      // After 500 ms a mine is armed, and from then on Collide lets it hurt its own owner.
      if (Age > 500) Armed = true;
      AnimCount = PatternCountOf(world, Image);
      // The animation advances 0.1 pattern per frame whatever the move count is, and it wraps to 0
      // past the last pattern.
      AnimPos += 0.1;
      if (AnimPos > AnimCount) AnimPos = 0;
      break;
    case kRocket:
      SmokeTimer += moveCount;
      // The rocket leaves a flame puff about every 40 ms of movement.
      if (SmokeTimer > 40) {
        SmokeTimer = 0;
        MakeExplosion(Engine(), img::kRocketFlame, X, Y);
      }
      break;
    default:
      break;
  }

  CheckCollisions();
}

void TWeapon::Collide(TSprite* other, bool& done) {
  if (dynamic_cast<TPlayersprite*>(other) || dynamic_cast<TForceBot*>(other)) {
    auto* tank = static_cast<TTankSprite*>(other);
    // The owner's own tank is spared unless the projectile is an armed mine.
    if (tank->PlayerID != Owner || (Kind == kMine && Armed)) {
      tank->LastHitBy = Owner;
      // Damage is applied only once per projectile, even when it touches several tanks in one
      // frame, but LastHitBy is still updated for each of them.
      if (!Hit) {
        tank->Health -= WeaponInfo(Kind).damage;
        Hit = true;
      }
    }
    done = false;
  } else if (dynamic_cast<TBackColi*>(other)) {
    // Hitting background scenery sets Hit too, so the projectile explodes on its next Move.
    Hit = true;
  }
}

void TWeapon::Draw() {
  kv::World& w = World();
  if (!w.images || !w.target) return;
  // The screen position is the engine's scroll offset plus the world position.
  const int sx = static_cast<int>(std::trunc(Engine().X + X));
  const int sy = static_cast<int>(std::trunc(Engine().Y + Y));
  if (Kind == kFlame) {
    // A new pattern for every drawing: the flame flickers.
    const int32_t count = PatternCountOf(w, Image);
    const int32_t pattern = w.random ? w.random->Next(count) : 0;
    w.target->Draw(*w.images, Image, pattern, sx, sy);
  } else if (Kind == kGrenade) {
    // A grenade is drawn centred on its position with pattern 0.
    w.target->Draw(*w.images, Image, 0, sx - Width / 2, sy - Height / 2);
  } else {
    TImageSprite::Draw();
  }
}

}  // namespace kv
