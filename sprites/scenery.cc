/*
 * Gives the scenery sprites their per-frame behaviour. Explosions advance a single-precision
 * pattern position and mark themselves dead after the last pattern. Start points turn vacant again
 * after a quiet spell unless a tank overlaps them. Decorations file themselves with the world and
 * loop their animation. Drawing turns world positions into screen positions by adding the engine's
 * camera offset and truncating; explosions draw centred, decorations from their top-left corner.
 */
#include "sprites/scenery.h"

#include <cmath>

#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "sprites/tanks.h"

namespace kv {

int32_t PatternCountOf(const World& world, int32_t image) {
  // Gives 0 for a missing image list or an out-of-range index, so callers can use the result as an
  // animation length without checking the picture.
  if (!world.images || image < 0 || image >= world.images->Count()) return 0;
  return (*world.images)[image].PatternCount();
}

// ---- TExplode ------------------------------------------------------------------

void TExplode::Start() {
  Finished = false;
  Visible = true;
  // Z 10 draws explosions above tanks, which Respawn puts at Z 3.
  SetZ(10);
  const kv::World& w = World();
  // With no valid picture, Width and Height keep their earlier values, and Draw's centring uses
  // them.
  if (w.images && ImageIndex >= 0 && ImageIndex < w.images->Count()) {
    const ImageItem& item = (*w.images)[ImageIndex];
    Width = item.PatternWidth();
    Height = item.PatternHeight();
  }
  FramePos = 0;
  FrameCount = static_cast<float>(PatternCountOf(w, ImageIndex));
}

void TExplode::Move(int32_t moveCount) {
  if (Finished) return;
  // Forty patterns a second, the position kept in single precision.
  FramePos = static_cast<float>(static_cast<double>(FramePos) + 0.04 * moveCount);
  if (FramePos > FrameCount) {
    Visible = false;
    Finished = true;
    // The shared flag is set before MarkDead, so a waiting tank still sees the end once this
    // sprite is gone.
    if (finishedFlag_) *finishedFlag_ = true;
    MarkDead();
  }
}

void TExplode::Draw() {
  kv::World& w = World();
  if (!w.images || !w.target) return;
  const int sx = static_cast<int>(std::trunc(Engine().X + X));
  const int sy = static_cast<int>(std::trunc(Engine().Y + Y));
  w.target->Draw(*w.images, ImageIndex, static_cast<int>(std::trunc(FramePos)), sx - Width / 2,
                 sy - Height / 2);
}

TExplode* MakeExplosion(TDXSpriteEngine& engine, int32_t image, double x, double y) {
  TExplode* e = engine.Create<TExplode>();
  e->ImageIndex = image;
  // The position is set before Start, which resets Finished, Z and the frame position.
  e->X = x;
  e->Y = y;
  e->Start();
  return e;
}

// ---- TStartPoint ------------------------------------------------------------------

void TStartPoint::Move(int32_t moveCount) {
  VacantTimer += moveCount;
  // The point turns vacant roughly every 500 time units, but the CheckCollisions that follows
  // clears it again while a tank still overlaps it.
  if (VacantTimer > 500) {
    Vacant = true;
    VacantTimer = 0;
  }
  CheckCollisions();
}

void TStartPoint::Collide(TSprite* other, bool& done) {
  // A tank standing on the point keeps it occupied.
  if (dynamic_cast<TTankSprite*>(other)) Vacant = false;
  done = false;
}

// ---- TDecore ---------------------------------------------------------------------

TDecore::TDecore(TDXSpriteEngine& engine) : TImageSprite(engine) {
  // The world list only points at the decoration; the engine owns it.
  engine.World().Decorations.push_back(this);
}

void TDecore::Move(int32_t moveCount) {
  // Recomputed each frame so it follows the current Image; with no pictures AnimCount is 0, so
  // AnimPos returns to 0 whenever it becomes positive.
  AnimCount = PatternCountOf(World(), Image);
  AnimLooped = false;
  AnimSpeed = 0.03 * moveCount;
  AnimPos += AnimSpeed;
  if (AnimPos > AnimCount) AnimPos = 0;
}

void TDecore::Draw() {
  if (!Visible) return;
  kv::World& w = World();
  if (!w.images || !w.target) return;
  const int sx = static_cast<int>(std::trunc(Engine().X + X));
  const int sy = static_cast<int>(std::trunc(Engine().Y + Y));
  w.target->Draw(*w.images, Image, static_cast<int>(std::trunc(AnimPos)), sx, sy);
}

}  // namespace kv
