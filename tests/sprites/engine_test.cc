// The sprite engine: draw order, removal order, moving, and the grid
// collision pass against the plain pass over every sprite.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/draw_target.h"
#include "platform/random.h"
#include "sprites/engine.h"

namespace kv {
namespace {

struct Log {
  std::vector<int> drawn, freed, moved;
  std::vector<std::pair<int, int>> hits;  // (checker, other)
};

class Probe : public TSprite {
 public:
  Probe(TDXSpriteEngine& e, Log* log, int id) : TSprite(e), log_(log), id(id) {}
  ~Probe() override { log_->freed.push_back(id); }
  void Draw() override { log_->drawn.push_back(id); }
  void Move(int32_t) override {
    log_->moved.push_back(id);
    if (spawn) {
      spawn = false;
      Engine().Create<Probe>(log_, id + 100);
    }
  }
  void Collide(TSprite* other, bool& done) override {
    log_->hits.push_back({id, static_cast<Probe*>(other)->id});
    done = false;
  }
  Log* log_;
  int id;
  bool spawn = false;
};

struct EngineFixture : ::testing::Test {
  Log log;  // outlives the engine, whose sprites write to it when freed
  World world;
  RecordingDrawTarget surface{640, 480};
  TDXSpriteEngine engine{world};
  EngineFixture() { world.target = &surface; }
  Probe* Make(int id, double x, double y, int w = 10, int h = 10, int z = 0) {
    Probe* p = engine.Create<Probe>(&log, id);
    p->X = x;
    p->Y = y;
    p->Width = w;
    p->Height = h;
    p->SetZ(z);
    return p;
  }
};

TEST_F(EngineFixture, DrawsByZNewestFirstAmongEqualOnlyVisibleOnScreen) {
  Make(1, 0, 0, 10, 10, 3);
  Make(2, 0, 0, 10, 10, 0);
  Make(3, 0, 0, 10, 10, 3);
  Probe* hidden = Make(4, 0, 0, 10, 10, 1);
  hidden->Visible = false;
  Make(5, 640, 0, 10, 10, 1);       // touches the right edge only: off screen
  Make(6, -9.5, 0, 10, 10, 1);      // Trunc(-9.5) = -9: one pixel on screen
  Probe* moved = Make(7, 0, 0, 10, 10, 10);
  moved->SetZ(3);  // re-placed as if new: drawn before 3 and 1
  engine.DrawAll();
  EXPECT_EQ(log.drawn, (std::vector<int>{2, 6, 7, 3, 1}));
  EXPECT_EQ(engine.DrawCount, 5);

  log.drawn.clear();
  engine.X = -5;  // the camera shifts every sprite
  engine.DrawAll();
  EXPECT_EQ(log.drawn, (std::vector<int>{2, 5, 7, 3, 1}));
}

TEST_F(EngineFixture, RemovesMostRecentlyQueuedFirstAndQueuesOnce) {
  Probe* a = Make(1, 0, 0);
  Probe* b = Make(2, 0, 0);
  Probe* c = Make(3, 0, 0);
  engine.MarkDead(b);
  engine.MarkDead(a);
  engine.MarkDead(b);
  engine.MarkDead(c);
  EXPECT_EQ(engine.AllCount(), 3);  // still in the world until RemoveDead
  engine.RemoveDead();
  EXPECT_EQ(log.freed, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(engine.AllCount(), 0);
  EXPECT_TRUE(engine.DrawOrder().empty());
}

TEST_F(EngineFixture, MovesInCreationOrderAndNewSpritesFromTheNextFrame) {
  Make(1, 0, 0)->spawn = true;
  Make(2, 0, 0);
  engine.MoveAll(16);
  EXPECT_EQ(log.moved, (std::vector<int>{1, 2}));
  log.moved.clear();
  engine.MoveAll(16);
  EXPECT_EQ(log.moved, (std::vector<int>{1, 2, 101}));
}

TEST_F(EngineFixture, CollisionPassIsStrictAndSkipsQueuedCheckers) {
  Probe* s = Make(1, 0, 0, 10, 10);
  Make(2, 10, 0, 10, 10);   // edge to edge: no overlap
  Make(3, 9, 9, 10, 10);    // one pixel: overlap
  Make(4, 0, 0, 0, 0);      // zero size at the corner: no
  Make(8, 5, 5, 0, 0);      // zero size inside: the strict test passes
  Probe* off = Make(5, 5, 5);
  off->Collisioned = false;
  s->CheckCollisions();
  EXPECT_EQ(log.hits, (std::vector<std::pair<int, int>>{{1, 3}, {1, 8}}));
  log.hits.clear();
  engine.MarkDead(s);
  s->CheckCollisions();
  EXPECT_TRUE(log.hits.empty());
}

TEST_F(EngineFixture, GridPassGivesTheSameCallsAsThePlainPass) {
  Random rnd(42);
  std::vector<Probe*> sprites;
  for (int i = 0; i < 400; ++i) {
    const int kind = rnd.Next(10);
    double x = rnd.Next(3000) - 500 + rnd.NextDouble(), y = rnd.Next(3000) - 500 + rnd.NextDouble();
    int w = 1 + rnd.Next(60), h = 1 + rnd.Next(60);
    if (kind == 0) w = 200 + rnd.Next(5000);  // long walls
    if (kind == 1) h = 200 + rnd.Next(5000);
    if (kind == 2) w = h = 0;
    if (kind == 4) w = -rnd.Next(40);
    if (kind == 3) x = y = -50000;
    sprites.push_back(Make(i, x, y, w, h, rnd.Next(4)));
  }
  for (int round = 0; round < 30; ++round) {
    engine.X = rnd.Next(2000) - 1000 + rnd.NextDouble();
    engine.Y = rnd.Next(2000) - 1000 + rnd.NextDouble();
    for (Probe* p : sprites) {
      if (rnd.Next(3) == 0) {
        p->X = p->X + rnd.Next(81) - 40 + rnd.NextDouble();
        p->Y = p->Y + rnd.Next(81) - 40;
      }
      if (rnd.Next(50) == 0) p->Width = rnd.Next(100);
      p->Collisioned = rnd.Next(20) != 0;
    }
    for (Probe* p : sprites) {
      log.hits.clear();
      engine.CheckCollisionsAllPairs(p);
      const auto plain = log.hits;
      log.hits.clear();
      engine.CheckCollisions(p);
      ASSERT_EQ(log.hits, plain) << "sprite " << p->id << " round " << round;
    }
  }
}

}  // namespace
}  // namespace kv
