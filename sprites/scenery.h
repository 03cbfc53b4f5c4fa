#pragma once
// Explosions and smoke, start points, wall rectangles, decorations and pickups,
// and the placeholder left in the tank list by a departed player.
#include <memory>
#include <string>

#include "sprites/engine.h"

namespace kv {

// Plays the patterns of one picture once, centred on (X, Y), then vanishes.
class TExplode : public TSprite {
 public:
  using TSprite::TSprite;
  bool Finished = false;
  int32_t ImageIndex = 0;
  float FrameCount = 0;
  float FramePos = 0;

  void Start();
  void Move(int32_t moveCount) override;
  void Draw() override;

  // Shared with whoever waits for the end (a tank's death sequence), so the
  // end can be read after the explosion itself has been freed.
  std::shared_ptr<bool> FinishedFlag() {
    if (!finishedFlag_) finishedFlag_ = std::make_shared<bool>(Finished);
    return finishedFlag_;
  }

 private:
  std::shared_ptr<bool> finishedFlag_;
};

// Creates an explosion of picture `image` at (x, y) and starts it.
TExplode* MakeExplosion(TDXSpriteEngine& engine, int32_t image, double x, double y);

// Where tanks enter the level; never drawn.
class TStartPoint : public TImageSprite {
 public:
  using TImageSprite::TImageSprite;
  bool Vacant = false;
  int32_t Heading = 0;
  int32_t VacantTimer = 0;

  void Move(int32_t moveCount) override;
  void Collide(TSprite* other, bool& done) override;
  void Draw() override {}
};

// An invisible wall rectangle: tanks stop at it, projectiles explode on it.
class TBackColi : public TSprite {
 public:
  using TSprite::TSprite;
};

// An animated decoration; pickups are collected by tanks on contact.
class TDecore : public TImageSprite {
 public:
  explicit TDecore(TDXSpriteEngine& engine);
  std::string Name;
  bool Pickup = false;

  void Move(int32_t moveCount) override;
  void Draw() override;
};

// Placeholder for a departed remote player's entry in the tank list.
class TDummy : public TImageSprite {
 public:
  using TImageSprite::TImageSprite;
};

// Pattern count of an image-list item (0 without pictures).
int32_t PatternCountOf(const World& world, int32_t image);

}  // namespace kv
