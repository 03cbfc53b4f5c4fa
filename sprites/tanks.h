#pragma once
// Tanks: the common base (fields, blocking and pickups, drawing, respawning),
// the local player's tank, the computer tanks and the remote players' tanks.
#include <cstdint>
#include <memory>
#include <string>

#include "sprites/engine.h"

namespace kv {

class TExplode;

// A tank type: its name, shadow pair and the image-list slots of its pictures.
struct TTank {
  std::string Name;
  uint8_t ShadowKind = 0;  // 0 the Enforcer shadows, 1 the Pirate shadows
  int32_t HullImage = 0;
  int32_t TurretImage = 0;
  int32_t InfoValue = 0;
};

// Headings are 1/256 turns: 0 down, 64 left, 128 up, 192 right.
double Cos256(int32_t i);
double Sin256(int32_t i);
// Heading from (x0, y0) toward (x1, y1). On the axes it gives the limits the
// quadrant rules tend to (0 below, 64 left, 128 above, 192 right); for the
// same point it gives 256, which callers ignore (they keep a heading only
// when it is at most 255).
double AngleToward(double x0, double y0, double x1, double y1);

constexpr double kNowhere = -50000;

class TTankSprite : public TImageSprite {
 public:
  using TImageSprite::TImageSprite;

  std::string PlayerName;
  int32_t PlayerID = 0;
  std::string KilledBy;
  int32_t LastHitBy = 0;
  int32_t Frags = 0;
  int32_t KillStreak = 0;
  int32_t Health = 0;
  TTank TankDef;
  uint8_t Weapon = 0;
  bool Dead = false;
  bool NetExplosionStarted = false;
  // The death explosion; only compared, never followed once it may be freed:
  // its end is read through DeathExplosionFinished().
  TExplode* DeathExplosion = nullptr;
  bool ExplosionStarted = false;
  bool Dying = false;
  int32_t LastSendTime = 0;
  int32_t Speed = 0;
  bool Reversing = false;
  double TurretAngle = 0;
  double HullAngle = 0;
  double PrevX = 0, PrevY = 0;
  int32_t FlameAmmo = 0;
  int32_t Mines = 0;
  int32_t Grenades = 0;
  int32_t Rockets = 0;
  int32_t MineTimer = 0, RocketTimer = 0, MinigunTimer = 0, FlameTimer = 0, GrenadeTimer = 0;
  int32_t LastMoveCount = 0;
  int32_t TurnTimer = 0;
  bool TurnLeft = false;
  int32_t TargetX = 0, TargetY = 0;

  void Collide(TSprite* other, bool& done) override;
  void Draw() override;
  void Respawn();

  // Starts the death explosion at the tank's position.
  void StartDeathExplosion();
  bool DeathExplosionFinished() const { return deathFinished_ && *deathFinished_; }

 protected:
  // Cuts health and ammunition down to their limits.
  void ApplyLimits();
  void AddWeaponTimers(int32_t moveCount);
  // The five firing checks in their order; true when a shot may leave (its
  // timer restarted and its cost paid).
  bool FireCheck();
  // Whether a position lies inside the level's playfield.
  void LevelSize(int32_t& w, int32_t& h) const;
  bool IsLocalPlayer() const;

 private:
  std::shared_ptr<bool> deathFinished_;
};

class TPlayersprite : public TTankSprite {
 public:
  using TTankSprite::TTankSprite;
  void Move(int32_t moveCount) override;

 private:
  void DeathSequence();
};

class TForceBot : public TTankSprite {
 public:
  using TTankSprite::TTankSprite;
  void Move(int32_t moveCount) override;

 private:
  void DeathSequence();
  void ChooseTarget();
};

class TNetPlayer : public TTankSprite {
 public:
  using TTankSprite::TTankSprite;
  void Move(int32_t moveCount) override;
  void Collide(TSprite* other, bool& done) override;
};

// The right-button weapon cycle: minigun, grenade, flamethrower, rocket,
// mine, minigun. Does nothing while the tank is dead.
void CycleWeapon(TTankSprite& tank);

}  // namespace kv
