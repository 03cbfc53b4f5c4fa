#pragma once
// Projectiles of the five weapons: minigun 0, grenade 1, mine 2, rocket 3,
// flamethrower 4.
#include <cstdint>

#include "sprites/engine.h"

namespace kv {

enum WeaponKind : uint8_t { kMinigun = 0, kGrenade = 1, kMine = 2, kRocket = 3, kFlame = 4 };

struct WeaponData {
  int32_t interval;    // the fire timer must exceed this many ms
  int32_t speed;       // px per 1000 ms
  int32_t lifetime;    // ms; -1 = never ends
  int32_t damage;
  int32_t picture;     // image-list index
  const char* sound;   // launch sound; nullptr = none
  int32_t explosion;   // image-list index of the hit explosion; -1 = none
};
const WeaponData& WeaponInfo(uint8_t kind);

class TWeapon : public TImageSprite {
 public:
  using TImageSprite::TImageSprite;
  bool Armed = false;
  int32_t Owner = 0;
  uint8_t Kind = 0;
  int32_t Angle = 0;  // heading in 1/256 turns; -1 holds the projectile still
  int32_t SmokeTimer = 0;
  int32_t Age = 0;
  bool Hit = false;
  int32_t Lifetime = 0;
  int32_t Speed = 0;

  void Move(int32_t moveCount) override;
  void Collide(TSprite* other, bool& done) override;
  void Draw() override;
};

// The one way projectiles are made. A kind outside 0..4 (only a foreign
// network message can carry one) makes nothing and returns nullptr.
TWeapon* SpawnProjectile(World& world, uint8_t kind, int32_t owner, double x, double y, double heading);

}  // namespace kv
