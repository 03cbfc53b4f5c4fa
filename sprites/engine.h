#pragma once
// The sprite world: sprites kept in creation order (moving and collisions) and
// in a draw order sorted by Z, drawn through the world's draw target with the
// engine's X, Y as the camera offset.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sprites/world.h"

namespace kv {

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
  bool Overlaps(const TRect& o) const {
    return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
  }
};

class TSprite;

// A sprite value that tells its sprite when it changes, so the engine's
// collision grid stays current without scanning every sprite. It reads as a
// plain number (double x = s->X; s->X = x + 1; s->X += d); it cannot be
// copied, so take the number with a typed variable or Get(), not `auto`.
template <typename T>
class SpriteValue {
 public:
  explicit SpriteValue(TSprite* owner) : owner_(owner) {}
  SpriteValue(const SpriteValue&) = delete;
  SpriteValue& operator=(const SpriteValue& o) { return *this = o.v_; }
  SpriteValue& operator=(T v);
  operator T() const { return v_; }
  T Get() const { return v_; }
  SpriteValue& operator+=(T d) { return *this = static_cast<T>(v_ + d); }
  SpriteValue& operator-=(T d) { return *this = static_cast<T>(v_ - d); }

 private:
  T v_{};
  TSprite* owner_;
};

class TSprite {
 public:
  explicit TSprite(TDXSpriteEngine& engine);
  virtual ~TSprite() = default;
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  SpriteValue<double> X{this}, Y{this};
  SpriteValue<int32_t> Width{this}, Height{this};
  bool Visible = true;
  bool Collisioned = true;

  int32_t Z() const { return z_; }
  // Changing Z re-places the sprite in the draw order as if it were new.
  void SetZ(int32_t z);

  virtual void Collide(TSprite* other, bool& done);
  virtual void Draw();
  virtual void Move(int32_t moveCount);
  virtual TRect BoundsRect() const;
  virtual bool TestCollision(TSprite* other);

  TDXSpriteEngine& Engine() const { return *engine_; }
  kv::World& World() const;
  // The collision pass of this sprite against every other one.
  void CheckCollisions();
  void MarkDead();
  bool IsDead() const { return deadQueued_; }
  uint64_t CreationIndex() const { return creation_; }

 private:
  friend class TDXSpriteEngine;
  template <typename T>
  friend class SpriteValue;
  void GeometryChanged();

  TDXSpriteEngine* engine_;
  int32_t z_ = 0;
  uint64_t creation_ = 0;
  bool deadQueued_ = false;
  bool registered_ = false;
  bool gridDirty_ = false;
  // Cells the sprite is filed under in the collision grid.
  int32_t cx0_ = 0, cy0_ = 0, cx1_ = -1, cy1_ = -1;
  bool inLarge_ = false;
  int32_t slot_ = -1;  // index of the sprite's record in the engine's grid tables
};

template <typename T>
SpriteValue<T>& SpriteValue<T>::operator=(T v) {
  if (v != v_) {
    v_ = v;
    owner_->GeometryChanged();
  }
  return *this;
}

class TImageSprite : public TSprite {
 public:
  using TSprite::TSprite;
  int32_t Image = -1;  // image-list index; -1 = none
  double AnimPos = 0;
  int32_t AnimCount = 0;
  double AnimSpeed = 0;
  bool AnimLooped = false;
  bool PixelCheck = false;
  void Draw() override;
};

// The level picture, drawn once with its top-left corner at the world origin.
class TBackgroundSprite : public TImageSprite {
 public:
  using TImageSprite::TImageSprite;
  void Draw() override;
};

class TDXSpriteEngine {
 public:
  explicit TDXSpriteEngine(kv::World& world);
  ~TDXSpriteEngine();
  TDXSpriteEngine(const TDXSpriteEngine&) = delete;
  TDXSpriteEngine& operator=(const TDXSpriteEngine&) = delete;

  // Camera offset: world (x, y) is drawn at (x + X, y + Y).
  double X = 0, Y = 0;
  int32_t Width() const;
  int32_t Height() const;
  kv::World& World() const { return *world_; }

  template <typename T, typename... Args>
  T* Create(Args&&... args) {
    auto owned = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* sprite = owned.get();
    Adopt(std::move(owned));
    return sprite;
  }

  void MoveAll(int32_t moveCount);
  void RemoveDead();
  void DrawAll();
  void MarkDead(TSprite* sprite);
  void CheckCollisions(TSprite* sprite);
  // The plain pass over every sprite in creation order; the reference the
  // grid pass must agree with (tests and benchmarks).
  void CheckCollisionsAllPairs(TSprite* sprite);

  int32_t AllCount() const { return static_cast<int32_t>(creation_.size()); }
  int32_t DrawCount = 0;  // sprites drawn by the last DrawAll
  // Sprites in creation order and in draw order (first drawn first).
  const std::vector<TSprite*>& Sprites() const { return creation_; }
  const std::vector<TSprite*>& DrawOrder() const { return drawOrder_; }
  bool Contains(const TSprite* sprite) const;

 private:
  friend class TSprite;
  void Adopt(std::unique_ptr<TSprite> sprite);
  void PlaceInDrawOrder(TSprite* sprite);
  void TakeFromDrawOrder(TSprite* sprite);
  void Regrid(TSprite* sprite);
  void Ungrid(TSprite* sprite);
  void FlushGrid();
  static uint64_t CellKey(int32_t cx, int32_t cy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
  }

  kv::World* world_;
  std::vector<TSprite*> creation_;
  std::vector<TSprite*> drawOrder_;
  std::unordered_map<TSprite*, std::unique_ptr<TSprite>> owned_;
  std::vector<TSprite*> deadQueue_;
  uint64_t nextCreation_ = 0;

  // Collision grid: world cells of kCell pixels; sprites spanning many cells
  // are kept in a short list that every query visits.
  static constexpr int32_t kCell = 64;
  static constexpr int32_t kMaxCells = 64;
  // Each sprite has a slot; cells list slots, and a dense table keeps each
  // slot's world box, so a lookup touches a sprite only when boxes are close.
  struct SlotRecord {
    double x0, y0, x1, y1;  // world box, normalised (x0 <= x1, y0 <= y1)
    uint64_t stamp;         // last lookup that met the slot
  };
  std::unordered_map<uint64_t, std::vector<int32_t>> grid_;
  std::vector<int32_t> large_;
  std::vector<TSprite*> dirty_;
  std::vector<TSprite*> candidates_;
  std::vector<SlotRecord> records_;
  std::vector<TSprite*> slotSprites_;
  std::vector<int32_t> freeSlots_;
  uint64_t queryStamp_ = 0;
};

}  // namespace kv
