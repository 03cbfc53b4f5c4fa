/*
 * Runs the local, computer and remote tanks each frame, with the heading helpers they share.
 * Headings are 1/256 turns looked up in a 256-entry cosine table, and a tank steps by the sine and
 * cosine of its negated hull heading. The local and computer tanks cap ammunition, advance weapon
 * timers, read keys or pick a target, and fire through FireCheck. They save PrevX and PrevY before
 * stepping, so the Collide run by the closing CheckCollisions can step them back. Death waits on a
 * shared explosion flag, then settles frags and either marks the tank dead or respawns it.
 */
#include "sprites/tanks.h"

#include <cmath>
#include <numbers>

#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/text.h"
#include "sprites/game_messages.h"
#include "sprites/scenery.h"
#include "sprites/weapon.h"

namespace kv {

namespace {

struct CosTable {
  double v[256];
  CosTable() {
    // Entry i is the cosine of i/256 of a turn; Cos256 and Sin256 index it modulo 256.
    for (int i = 0; i < 256; ++i) v[i] = std::cos(2 * std::numbers::pi * i / 256.0);
  }
};
const CosTable kCos;

// Truncates toward zero: -0.7 gives 0, not -1.
int32_t TruncInt(double v) { return static_cast<int32_t>(std::trunc(v)); }

// The controls of the local tank: letter keys read directly, and the keys
// bound to the left/right/up/down/fire input states.
struct Controls {
  bool left, right, up, down, fire;
};

Controls ReadControls(const World& w) {
  Controls c{};
  const Keyboard* k = w.keyboard;
  if (k) {
    // Each direction takes letter keys, arrows or numpad keys; without a keyboard all stay false,
    // but mouse button 0 can still fire.
    c.left = k->Down('A') || k->Down('H') || k->Down(vk::kLeft) || k->Down(vk::kNumpad4);
    c.right = k->Down('D') || k->Down('L') || k->Down(vk::kRight) || k->Down(vk::kNumpad6);
    c.up = k->Down('W') || k->Down('K') || k->Down(vk::kUp) || k->Down(vk::kNumpad8);
    c.down = k->Down('S') || k->Down('J') || k->Down(vk::kDown) || k->Down(vk::kNumpad2);
    c.fire = k->Down('Z') || k->Down(vk::kSpace);
  }
  c.fire = c.fire || (w.MouseButtonDown && w.LastMouseButton == 0);
  return c;
}

void WrapHeading(double& h) {
  // Jumps to the other end rather than wrapping by 256: 256.3 becomes 0 and -0.2 becomes 255,
  // dropping the fraction.
  if (h > 255) h = 0;
  if (h < 0) h = 255;
}

template <size_t N>
void Send(World& w, int32_t to, std::array<uint8_t, N> block, bool guaranteed) {
  // Nothing is sent without a match; the whole block size N is passed as the length.
  if (w.match) w.match->SendMsg(to, block.data(), guaranteed, static_cast<int32_t>(N));
}

}  // namespace

double Cos256(int32_t i) { return kCos.v[i & 255]; }
// Shifting by 192, three quarters of a turn, turns the cosine into a sine: cos(a + 3/4 turn) =
// sin(a).
double Sin256(int32_t i) { return kCos.v[(i + 192) & 255]; }

double AngleToward(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Converts radians to 1/256 turns: pi radians is 128.
  const double k = 128 / std::numbers::pi;
  // For dx = dy = -1, asin gives -pi/4 and the heading is 128 - 32 = 96.
  if (dy < 0 && dx < 0) return 128 + k * std::asin(dx / d);
  if (dy > 0 && dx > 0) return 192 + k * std::asin(dy / d);
  // For dx = -1, dy = 1: -k * asin(-0.707) = 32, between down (0) and left (64).
  if (dy > 0 && dx < 0) return -k * std::asin(dx / d);
  if (dy < 0 && dx > 0) return 192 + k * std::asin(dy / d);
  // On an axis: the values the quadrant rules tend to.
  if (dx == 0 && dy > 0) return 0;
  if (dy == 0 && dx < 0) return 64;
  if (dx == 0 && dy < 0) return 128;
  if (dy == 0 && dx > 0) return 192;
  // Reached only when dx and dy are both 0, so asin never sees a division by the zero distance.
  return 256;  // same point: no heading
}

void CycleWeapon(TTankSprite& tank) {
  if (tank.Dead) return;
  switch (tank.Weapon) {
    case kMinigun: tank.Weapon = kGrenade; break;
    case kGrenade: tank.Weapon = kFlame; break;
    case kFlame: tank.Weapon = kRocket; break;
    case kRocket: tank.Weapon = kMine; break;
    case kMine: tank.Weapon = kMinigun; break;
    default: break;  // not a weapon kind: left as it is
  }
}

// ---- TTankSprite ------------------------------------------------------------------

bool TTankSprite::IsLocalPlayer() const {
  // Both sides are compared as TSprite pointers so the local player's pointer and this one meet on
  // a common type.
  return static_cast<const TSprite*>(World().LocalPlayer) == static_cast<const TSprite*>(this);
}

void TTankSprite::LevelSize(int32_t& w, int32_t& h) const {
  const kv::World& world = World();
  w = h = 0;
  // The level is the background picture's size; with no image list both stay 0.
  if (!world.images) return;
  const ImageItem& bg = (*world.images)[img::kBg];
  w = bg.picture.width;
  h = bg.picture.height;
}

void TTankSprite::ApplyLimits() {
  // Pickups in Collide add without bound; Move applies these caps each frame, so a tank can
  // briefly hold more.
  if (Grenades > 20) Grenades = 20;
  if (Rockets > 15) Rockets = 15;
  if (Mines > 10) Mines = 10;
  if (FlameAmmo > 400) FlameAmmo = 400;
  if (Health > 300) Health = 300;
}

void TTankSprite::AddWeaponTimers(int32_t moveCount) {
  // Timers only grow here; FireCheck restarts only the one that fires.
  RocketTimer += moveCount;
  MinigunTimer += moveCount;
  GrenadeTimer += moveCount;
  MineTimer += moveCount;
  FlameTimer += moveCount;
}

bool TTankSprite::FireCheck() {
  // Only the current Weapon's check can pass. Rocket and grenade wait over 400 time units, minigun
  // and mine over 150, flame over 100, and the minigun costs nothing. A weapon without ammunition
  // never fires, and its timer keeps growing.
  if (RocketTimer > 400 && Weapon == kRocket && Rockets > 0) {
    RocketTimer = 0;
    --Rockets;
    return true;
  }
  if (MinigunTimer > 150 && Weapon == kMinigun) {
    MinigunTimer = 0;
    return true;
  }
  if (FlameTimer > 100 && Weapon == kFlame && FlameAmmo > 0) {
    FlameTimer = 0;
    --FlameAmmo;
    return true;
  }
  if (GrenadeTimer > 400 && Weapon == kGrenade && Grenades > 0) {
    GrenadeTimer = 0;
    --Grenades;
    return true;
  }
  if (MineTimer > 150 && Weapon == kMine && Mines > 0) {
    MineTimer = 0;
    --Mines;
    return true;
  }
  return false;
}

void TTankSprite::StartDeathExplosion() {
  // The tank holds its own copy of the finished flag, taken before Start, so
  // DeathExplosionFinished still works after the explosion is freed.
  TExplode* e = Engine().Create<TExplode>();
  e->ImageIndex = img::kTankExplode;
  e->X = X;
  e->Y = Y;
  DeathExplosion = e;
  deathFinished_ = e->FinishedFlag();
  e->Start();
}

void TTankSprite::Collide(TSprite* other, bool& done) {
  if (Dead) return;
  kv::World& w = World();
  // Walls and other tanks block. A bot also turns and restarts its turn timer, and both step back
  // to the position saved before this frame's move. Remote tanks override Collide and never reach
  // this.
  if (dynamic_cast<TBackColi*>(other) || dynamic_cast<TTankSprite*>(other)) {
    if (dynamic_cast<TForceBot*>(this)) {
      // Collide gets no moveCount, so the turn uses the one Move stored.
      if (TurnLeft)
        HullAngle -= 0.3 * LastMoveCount;
      else
        HullAngle += 0.3 * LastMoveCount;
      TurnTimer = 0;
      X = PrevX;
      Y = PrevY;
    } else if (dynamic_cast<TPlayersprite*>(this)) {
      X = PrevX;
      Y = PrevY;
    }
  }
  if (auto* decor = dynamic_cast<TDecore*>(other); decor && decor->Visible && decor->Pickup) {
    // An unknown name still hides the pickup, with no reward and no speech.
    const std::string item = UpperCase(decor->Name);
    const char* speech = nullptr;
    if (item == "REPAIR") {
      Health += 50;
      speech = "health";
    } else if (item == "G_GRANATE") {
      Grenades += 5;
      speech = "grenades";
    } else if (item == "G_ROCKET") {
      Rockets += 2;
      speech = "rocket";
    } else if (item == "G_MINE") {
      Mines += 3;
      speech = "mines";
    } else if (item == "G_FLAME") {
      FlameAmmo += 50;
      speech = "flamethrower";
    }
    if (speech && IsLocalPlayer() && w.services) w.services->PlaySpeech(speech);
    // Hiding the pickup consumes it: later collisions skip it because Visible is false.
    decor->Visible = false;
  }
  done = false;
}

void TTankSprite::Draw() {
  // A dying tank is not drawn; its explosion stands in for it.
  if (Dying || Dead) return;
  kv::World& w = World();
  if (!w.images || !w.target) return;
  const int sx = TruncInt(Engine().X + X);
  const int sy = TruncInt(Engine().Y + Y);
  const int hw = Width / 2, hh = Height / 2;
  // Dividing by 4 maps headings 0..255 onto 64 picture patterns: heading 130 draws pattern 32.
  const int hull = TruncInt(HullAngle / 4), turret = TruncInt(TurretAngle / 4);
  // Shadows go first, 3 pixels right and 5 (Pirate) or 3 (Enforcer) down, so hull and turret cover
  // them.
  if (TankDef.ShadowKind == 1) {
    w.target->Draw(*w.images, img::kTShadowPirate, hull, sx - hw + 3, sy - hh + 5);
    w.target->Draw(*w.images, img::kUShadowPirate, turret, sx - hw + 3, sy - hh + 5);
  } else {
    w.target->Draw(*w.images, img::kTShadowEnforcer, hull, sx - hw + 3, sy - hh + 3);
    w.target->Draw(*w.images, img::kUShadowEnforcer, turret, sx - hw + 3, sy - hh + 3);
  }
  w.target->Draw(*w.images, TankDef.HullImage, hull, sx - hw, sy - hh);
  w.target->Draw(*w.images, TankDef.TurretImage, turret, sx - hw, sy - hh);
  if (w.ShowNames && !IsLocalPlayer() && w.services) {
    const int len = static_cast<int>(PlayerName.size());
    // Centres the name on sx + 16 at 6 pixels a character: a 10-letter name starts at sx + 16 - 30
    // = sx - 14.
    w.services->DrawFontText(0, sx + 16 - (6 * len) / 2, sy + 8, PlayerName);
  }
}

void TTankSprite::Respawn() {
  kv::World& w = World();
  // PlayerID 0 means unassigned. The local tank in a multiplayer game takes its session ID;
  // otherwise the match, if any, supplies one.
  if (PlayerID == 0) {
    if (IsLocalPlayer() && w.IsMultiplayer && w.services)
      PlayerID = static_cast<int32_t>(w.services->LocalSessionPlayerId());
    else if (w.match)
      PlayerID = w.match->GetPlayerID();
  }
  // A tank without an image gets the collision picture and that picture's pattern size.
  if (Image < 0) {
    Image = img::kColi;
    if (w.images) {
      const ImageItem& coli = (*w.images)[img::kColi];
      Width = coli.PatternWidth();
      Height = coli.PatternHeight();
    }
  }
  // Remote tanks are parked at kNowhere. Others go to the match's start point and heading, or stay
  // put if there is none.
  if (dynamic_cast<TNetPlayer*>(this)) {
    X = kNowhere;
    Y = kNowhere;
  } else if (TStartPoint* sp = w.match ? w.match->GetStartPoint() : nullptr) {
    X = sp->X;
    Y = sp->Y;
    HullAngle = sp->Heading;
  }
  SetZ(3);
  TurretAngle = HullAngle;
  Health = 300;
  // Ammunition and the death state are cleared; Weapon, Frags and KillStreak are kept.
  Grenades = Rockets = FlameAmmo = Mines = 0;
  Dead = ExplosionStarted = Dying = NetExplosionStarted = false;
  DeathExplosion = nullptr;
  // Dropping the flag makes DeathExplosionFinished false again for the next life.
  deathFinished_.reset();
}

// ---- TPlayersprite ------------------------------------------------------------------

void TPlayersprite::Move(int32_t moveCount) {
  kv::World& w = World();
  if (w.IsMultiplayer && w.services) PlayerID = static_cast<int32_t>(w.services->LocalSessionPlayerId());
  LastMoveCount = moveCount;
  if (Dead) return;
  ApplyLimits();

  // An empty weapon presses the right button for the player: one step of the
  // cycle per frame until a weapon with ammunition or the minigun is chosen.
  if ((Weapon == kGrenade && Grenades <= 0) || (Weapon == kRocket && Rockets <= 0) ||
      (Weapon == kMine && Mines <= 0) || (Weapon == kFlame && FlameAmmo <= 0)) {
    if (w.services) w.services->DXDrawMouseDown(1);
  }

  // Timers advance even while dying.
  AddWeaponTimers(moveCount);
  if (Dying) {
    DeathSequence();
    return;
  }
  // This only sets Dying; the death sequence starts on the next Move.
  if (Health <= 0) Dying = true;

  int32_t lw, lh;
  LevelSize(lw, lh);
  // With LevelBorder 1 the tank keeps 260 pixels from the left, 250 from the top, and 260 and 280
  // from the right and bottom edges, measured from its far side. Otherwise only the bottom keeps a
  // 20-pixel margin.
  if (w.LevelBorder == 1) {
    if (X < 260) X = 260;
    if (Y < 250) Y = 250;
    if (X > lw - Width - 260) X = lw - Width - 260;
    if (Y > lh - Height - 280) Y = lh - Height - 280;
  } else {
    if (X < 0) X = 0;
    if (Y < 0) Y = 0;
    if (X > lw - Width) X = lw - Width;
    if (Y > lh - Height - 20) Y = lh - Height - 20;
  }

  const Controls c = ReadControls(w);
  // At moveCount 20 a held key turns 4 heading units, 1/64 of a turn.
  if (c.left) HullAngle -= 0.2 * moveCount;
  if (c.right) HullAngle += 0.2 * moveCount;
  WrapHeading(HullAngle);

  if (c.fire && FireCheck()) {
    // Shots leave 16 pixels right of and below (X, Y). In multiplayer the same shot goes out
    // addressed to 0, without a delivery guarantee.
    SpawnProjectile(w, Weapon, PlayerID, X + 16, Y + 16, TurretAngle);
    if (w.IsMultiplayer) Send(w, 0, msg::Shot(Weapon, PlayerID, X + 16, Y + 16, TurretAngle), false);
  }

  // Saved after firing and before stepping; Collide restores it if this frame's step runs into a
  // wall or tank.
  PrevX = X;
  PrevY = Y;

  if (c.up) {
    Reversing = false;
    // Integer division: at moveCount 20, speed rises by 20/8 + 1 = 3 a frame, up to 200 forward or
    // 100 in reverse. With no key it falls by 20/2 + 1 = 11 a frame down to 0.
    Speed += moveCount / 8 + 1;
    if (Speed > 200) Speed = 200;
  } else if (c.down) {
    Reversing = true;
    Speed += moveCount / 8 + 1;
    if (Speed > 100) Speed = 100;
  } else {
    Speed -= moveCount / 2 + 1;
    if (Speed < 0) Speed = 0;
  }

  if (Speed > 0) {
    // Speed is in thousandths of a pixel per time unit: Speed 200 at moveCount 20 moves 4 pixels.
    const double d = Speed / 1000.0 * moveCount;
    // Heading 0 gives sine 0 and cosine 1, so the tank moves straight down (+Y).
    const int32_t h = TruncInt(-HullAngle);
    if (Reversing) {
      X -= Sin256(h) * d;
      Y -= Cos256(h) * d;
    } else {
      X += Sin256(h) * d;
      Y += Cos256(h) * d;
    }
  }

  if (w.IsMultiplayer && w.clock) {
    const uint32_t now = w.clock->Now();
    // Unsigned subtraction keeps the 40-unit interval right across a clock wrap. Positions go out
    // truncated to whole pixels, headings truncated to 16 bits.
    if (now - static_cast<uint32_t>(LastSendTime) >= 40u) {
      Send(w, 0,
           msg::TankState(std::trunc(X), std::trunc(Y), static_cast<uint16_t>(TruncInt(HullAngle)),
                          static_cast<uint16_t>(TruncInt(TurretAngle))),
           false);
      LastSendTime = static_cast<int32_t>(now);
    }
  }

  CheckCollisions();

  // Runs after collisions, so it centres the corrected position: an 800-wide view and a 32-wide
  // tank at X 1000 give 400 - 1000 - 16 = -616.
  Engine().X = (Engine().Width() / 2) - X - (Width / 2);
  Engine().Y = (Engine().Height() / 2) - Y - (Height / 2);
}

void TPlayersprite::DeathSequence() {
  kv::World& w = World();
  // The first call reports the destruction with guaranteed delivery, plays the sound and starts
  // the explosion; later calls only wait for it to end.
  if (!ExplosionStarted) {
    if (w.IsMultiplayer) Send(w, 0, msg::HeaderOnly(msg::MsgTankDestroyed), true);
    if (w.services) w.services->PlaySound("ex");
    StartDeathExplosion();
    ExplosionStarted = true;
  }
  if (!DeathExplosionFinished()) return;
  // Parks the tank off the playfield.
  X = kNowhere;
  KillStreak = 0;
  if (w.services) w.services->PlaySpeech("Eliminated");
  // A hit by one's own shot costs a frag. A bot with the killer's ID gets the frag; a remote
  // killer is sent a guaranteed MsgFragAward.
  if (LastHitBy == PlayerID) {
    --Frags;
    KilledBy = "YOURSELF";
  }
  for (size_t i = w.Tanks.size(); i-- > 0;) {
    if (auto* bot = dynamic_cast<TForceBot*>(w.Tanks[i]); bot && bot->PlayerID == LastHitBy) {
      ++bot->Frags;
      KilledBy = bot->PlayerName;
    } else if (auto* net = dynamic_cast<TNetPlayer*>(w.Tanks[i]); net && net->PlayerID == LastHitBy) {
      KilledBy = net->PlayerName;
      Send(w, net->PlayerID, msg::HeaderOnly(msg::MsgFragAward), true);
    }
  }
  // From here Move returns early; the local tank does not respawn itself.
  Dead = true;
}

// ---- TForceBot ------------------------------------------------------------------

void TForceBot::Move(int32_t moveCount) {
  kv::World& w = World();
  LastMoveCount = moveCount;
  ApplyLimits();

  int32_t lw, lh;
  LevelSize(lw, lh);
  bool inside;
  if (w.LevelBorder == 1)
    inside = X >= 260 && Y >= 250 && X <= lw - Width - 260 && Y <= lh - Height - 280;
  else
    inside = X >= 0 && Y >= 0 && X <= lw - Width && Y <= lh - Height - 20;
  // Outside the playfield the bot turns and steps back to PrevX, PrevY, which still hold the
  // position from before last frame's step.
  if (!inside) {
    TurnTimer = 0;
    if (TurnLeft)
      HullAngle -= 0.3 * moveCount;
    else
      HullAngle += 0.3 * moveCount;
    X = PrevX;
    Y = PrevY;
  }

  TurnTimer += moveCount;
  // Roughly every 500 time units the bot adds an extra turn of 0.4 units per time unit of this
  // frame.
  if (TurnTimer > 500) {
    if (TurnLeft)
      HullAngle -= 0.4 * moveCount;
    else
      HullAngle += 0.4 * moveCount;
    TurnTimer = 0;
  }

  // The turn direction is redrawn only on frames the world marks as a new second.
  if (w.SecondElapsed && w.random) TurnLeft = w.random->Next(1000) > 500;

  // Unlike the local tank, a bot starts dying in the same frame its health drops below 1.
  if (Health < 1) Dying = true;
  if (Dying) {
    DeathSequence();
    return;
  }

  ChooseTarget();
  // With no target the turret follows the hull. A result of 256 (target on the bot's own point) is
  // ignored, so the old turret angle stays.
  if (TargetX == kNowhere) {
    TurretAngle = HullAngle;
  } else {
    const double a = AngleToward(X, Y, TargetX, TargetY);
    if (a <= 255) TurretAngle = TruncInt(a);
  }

  PrevX = X;
  PrevY = Y;
  const int32_t h = TruncInt(-HullAngle);
  // A fixed 0.2 pixels per time unit, the same as the local tank at Speed 200.
  X += Sin256(h) * 0.2 * moveCount;
  Y += Cos256(h) * 0.2 * moveCount;
  WrapHeading(HullAngle);

  // The best weapon with ammunition: mines, rockets, flamethrower, grenades.
  Weapon = kMinigun;
  if (Grenades > 0) Weapon = kGrenade;
  if (FlameAmmo > 0) Weapon = kFlame;
  if (Rockets > 0) Weapon = kRocket;
  if (Mines > 0) Weapon = kMine;

  AddWeaponTimers(moveCount);

  // Fires only when the target lies within 400 pixels on both axes; with no target, TargetX at
  // kNowhere fails this. FireCheck comes last, so no timer or ammunition is spent out of range.
  if (X - 400 < TargetX && TargetX < X + 400 && Y - 400 < TargetY && TargetY < Y + 400 && FireCheck())
    SpawnProjectile(w, Weapon, PlayerID, TruncInt(X) + 16, TruncInt(Y) + 16, TruncInt(TurretAngle));

  CheckCollisions();
}

// The local player wins if alive and within 200 pixels on both axes, otherwise any remote tank in
// range. Any other bot in range then overrides either. Scanning from the end, the lowest-index
// match is kept.
void TForceBot::ChooseTarget() {
  kv::World& w = World();
  TargetX = TargetY = static_cast<int32_t>(kNowhere);
  auto inSquare = [this](const TTankSprite* t) {
    return X - 200 < t->X && t->X < X + 200 && Y - 200 < t->Y && t->Y < Y + 200;
  };
  const TTankSprite* target = nullptr;
  TPlayersprite* lp = w.LocalPlayer;
  if (lp && lp->Health > 0 && inSquare(lp)) {
    target = lp;
  } else {
    for (size_t i = w.Tanks.size(); i-- > 0;)
      if (auto* net = dynamic_cast<TNetPlayer*>(w.Tanks[i]); net && inSquare(net)) target = net;
  }
  for (size_t i = w.Tanks.size(); i-- > 0;)
    if (auto* bot = dynamic_cast<TForceBot*>(w.Tanks[i]); bot && bot != this && inSquare(bot)) target = bot;
  if (target) {
    TargetX = TruncInt(target->X);
    TargetY = TruncInt(target->Y);
  }
}

void TForceBot::DeathSequence() {
  kv::World& w = World();
  if (!ExplosionStarted) {
    if (w.services) w.services->PlaySound("ex");
    StartDeathExplosion();
    NetExplosionStarted = true;
    ExplosionStarted = true;
  }
  if (!DeathExplosionFinished()) return;
  X = kNowhere;
  // The killer's credit goes to the bot with that ID or to the local player. The local player also
  // gets a kill-streak speech (3 rush, 7 rampage, 12 or more carnage, else the default) and a
  // status message.
  for (size_t i = w.Tanks.size(); i-- > 0;)
    if (auto* bot = dynamic_cast<TForceBot*>(w.Tanks[i]); bot && bot->PlayerID == LastHitBy) ++bot->Frags;
  TPlayersprite* lp = w.LocalPlayer;
  if (lp && lp->PlayerID == LastHitBy) {
    ++lp->KillStreak;
    if (w.services) {
      const int32_t k = lp->KillStreak;
      w.services->PlaySpeech(k == 3 ? "rush" : k == 7 ? "rampage" : k >= 12 ? "carnage" : "u_got_em");
    }
    ++lp->Frags;
    if (w.services) w.services->SetStatusMessage("YOU KILLED " + PlayerName);
  }
  // Bots respawn as soon as the explosion ends, which clears the death state for the next death.
  Respawn();
}

// ---- TNetPlayer ------------------------------------------------------------------

void TNetPlayer::Move(int32_t) {
  kv::World& w = World();
  // Only the explosion is handled here, with no scoring; when it ends the tank respawns at
  // kNowhere.
  if (Dying) {
    if (!NetExplosionStarted) {
      if (w.services) w.services->PlaySound("ex");
      StartDeathExplosion();
      NetExplosionStarted = true;
    }
    if (DeathExplosionFinished()) {
      Respawn();
      return;
    }
  }
  CheckCollisions();
}

void TNetPlayer::Collide(TSprite* other, bool& done) {
  // A shot from anyone else is only marked as hit; the remote tank loses no health here. Pickups
  // it touches vanish with a sound but give nothing.
  if (auto* shot = dynamic_cast<TWeapon*>(other); shot && shot->Owner != PlayerID) {
    shot->Hit = true;
  } else if (auto* decor = dynamic_cast<TDecore*>(other); decor && decor->Visible && decor->Pickup) {
    if (World().services) World().services->PlaySound("g");
    decor->Visible = false;
  }
  done = false;
}

}  // namespace kv
