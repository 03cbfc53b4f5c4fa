// Frame cost of a ten-bot match on a level made here, and the cost of one
// collision pass per sprite with 500 and with 5,000 sprites (walls, pickups,
// projectiles) at the same density. The grid pass should cost about the same
// per sprite at both sizes; the plain pass over every sprite is printed as
// the baseline it replaces.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "match/game.h"
#include "match/recording_host.h"
#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/image_list.h"
#include "platform/keyboard.h"
#include "platform/random.h"

using namespace kv;

namespace {

using Clock = std::chrono::steady_clock;

// Every pixel gets the same value; the product is taken in size_t so large levels cannot overflow
// int.
Picture Blank(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF808080u);
  return p;
}

// Members are built in declaration order, so images, surface, keys, random and clock exist before
// game, and host is built from game.world after it. The constructor wires them into the world
// before SetHost and CreateLocalPlayer run.
struct Bench {
  ImageList images;
  RecordingDrawTarget surface{800, 600};
  FakeKeyboard keys;
  Random random{11};
  FakeClock clock{0};
  Game game;
  RecordingHost host{game.world};
  Bench(int levelW, int levelH) {
    game.world.images = &images;
    game.world.target = &surface;
    game.world.keyboard = &keys;
    game.world.random = &random;
    game.world.clock = &clock;
    game.SetHost(&host);
    host.keepLog = false;
    host.keepSounds = false;
    images.SetPicture(img::kColi, Blank(32, 32));
    // The background picture has the level's own size, which differs between the match and the
    // collision benchmarks.
    images.SetPicture(img::kBg, Blank(levelW, levelH));
    images.SetPicture(img::kTankExplode, Blank(140, 140 * 8));
    images.SetPicture(img::kBigExplode, Blank(100, 100 * 6));
    images.SetPicture(img::kMgunExplode, Blank(13, 13 * 4));
    images.SetPicture(img::kRocketFlame, Blank(52, 52 * 4));
    images.SetPicture(img::kMine, Blank(16, 32));
    for (int i : {img::kRepair, img::kGRocket, img::kGMine, img::kGGranate, img::kGFlame})
      images.SetPicture(i, Blank(32, 32 * 8));
    game.CreateLocalPlayer();
  }
};

// Builds a 2000 x 1500 level through console commands (40 walls, 30 pickups, 8 spawn points), adds
// ten bots and the local player, runs 30,000 frames of 20 ms and returns the mean wall-clock
// microseconds per frame.
double MatchFrameMicros() {
  Bench b(2000, 1500);
  Game& g = b.game;
  // A fixed seed gives the same level layout on every run.
  Random layout(5);
  for (int i = 0; i < 40; ++i)
    g.ConsoleCommand("MAKECOLIMAP " + std::to_string(layout.Next(1900)) + "," + std::to_string(layout.Next(1400)) +
                     " " + std::to_string(16 + layout.Next(120)) + "," + std::to_string(16 + layout.Next(120)));
  // The five pickup kinds are used in turn, so the 30 pickups are six of each.
  const char* pickups[] = {"repair", "G_ROCKET", "G_MINE", "G_GRANATE", "G_FLAME"};
  for (int i = 0; i < 30; ++i)
    g.ConsoleCommand(std::string("MAKEDECORE ") + pickups[i % 5] + " " + std::to_string(layout.Next(1900)) + " " +
                     std::to_string(layout.Next(1400)));
  // Spawn x runs 100, 350, ... 1850; y cycles through 200, 350, 500 and 650.
  for (int i = 0; i < 8; ++i)
    g.ConsoleCommand("ADDSP " + std::to_string(100 + 250 * i) + "," + std::to_string(200 + 150 * (i % 4)) + ",0");
  for (int n = 1; n <= 10; ++n) {
    TForceBot* bot = g.engine.Create<TForceBot>();
    g.AddTank(bot);
    bot->PlayerName = "Player " + std::to_string(n);
    bot->Respawn();
  }
  g.AddTank(g.LocalPlayer);
  g.LocalPlayer->Respawn();
  const int frames = 30000;  // ten minutes at 20 ms
  const auto t0 = Clock::now();
  for (int f = 0; f < frames; ++f) {
    b.clock.Advance(20);
    // True once every 50 frames, that is every 1,000 ms of simulated time at 20 ms a frame.
    g.world.SecondElapsed = f % 50 == 0;
    // Respawning keeps the local player in the match for the whole run.
    if (g.LocalPlayer->Dead) g.LocalPlayer->Respawn();
    b.surface.Clear();
    g.FrameStep(20);
    // Every 800 frames (16 simulated seconds) all decorations are made visible again.
    if (f % 800 == 0)
      for (TDecore* d : g.Decorations) d->Visible = true;
  }
  // Total time over frames: 3 s for 30,000 frames gives 100 us per frame.
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
}

// A projectile that only looks: its pass reports every touch and changes nothing.
class Probe : public TSprite {
 public:
  using TSprite::TSprite;
  // done stays false so the engine goes on to every other touching sprite and each touch is
  // counted.
  void Collide(TSprite*, bool& done) override {
    ++touches;
    done = false;
  }
  int64_t touches = 0;
};

struct PassCost {
  double gridNs, plainNs;
};

// Returns the mean nanoseconds per probe per pass, with the grid and with the all-pairs check.
PassCost CollisionPass(int count) {
  // Same density at every size: about one sprite per 100 x 100 pixels.
  const int side = static_cast<int>(100 * std::sqrt(static_cast<double>(count)));
  // side is 2236 for 500 sprites and 7071 for 5,000, which keeps count / side^2 near 1 / 10,000 at
  // both sizes.
  Bench b(side, side);
  TDXSpriteEngine& e = b.game.engine;
  Random r(3);
  std::vector<Probe*> shots;
  for (int i = 0; i < count; ++i) {
    // By i % 10: 0 to 3 walls, 4 to 6 pickups, 7 to 9 probes, so 500 sprites hold 150 probes and
    // 5,000 hold 1,500.
    const int kind = i % 10;
    if (kind < 4) {
      TBackColi* w = e.Create<TBackColi>();
      w->X = r.Next(side);
      w->Y = r.Next(side);
      w->Width = 16 + r.Next(100);
      w->Height = 16 + r.Next(100);
    } else if (kind < 7) {
      TDecore* d = e.Create<TDecore>();
      d->X = r.Next(side);
      d->Y = r.Next(side);
      d->Width = d->Height = 32;
      d->Pickup = true;
    } else {
      Probe* p = e.Create<Probe>();
      p->X = r.Next(side);
      p->Y = r.Next(side);
      p->Width = p->Height = 8;
      shots.push_back(p);
    }
  }
  auto run = [&](bool grid, int rounds) {
    const auto t0 = Clock::now();
    for (int round = 0; round < rounds; ++round) {
      for (Probe* p : shots) {
        // Stepping +7 and -7 in turn makes each probe move every round while staying near its
        // starting place.
        p->X = p->X + ((round & 1) ? 7 : -7);  // projectiles move every frame
        if (grid)
          e.CheckCollisions(p);
        else
          e.CheckCollisionsAllPairs(p);
      }
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
           (static_cast<double>(rounds) * static_cast<double>(shots.size()));
  };
  // 402 rounds for 500 sprites, 42 for 5,000; the grid runs ten times as many rounds, and the
  // division in run keeps both figures per probe per pass.
  const int rounds = 200000 / count + 2;
  // The warm-up result is thrown away.
  run(true, 2);  // warm up the grid
  PassCost c;
  c.gridNs = run(true, rounds * 10);
  c.plainNs = run(false, rounds);
  return c;
}

}  // namespace

int main() {
  const double frame = MatchFrameMicros();
  std::printf("match frame, 10 bots: %.1f us per frame (%.0f frames per second of one core)\n", frame,
              1e6 / frame);
  const PassCost small = CollisionPass(500);
  const PassCost large = CollisionPass(5000);
  const double ratio = large.gridNs / small.gridNs;
  std::printf("collision pass per sprite, 500 sprites:   grid %.0f ns, plain %.0f ns\n", small.gridNs,
              small.plainNs);
  std::printf("collision pass per sprite, 5000 sprites:  grid %.0f ns, plain %.0f ns\n", large.gridNs,
              large.plainNs);
  std::printf("per-sprite cost 5000 / 500: grid %.2f (goal at most 2.00), plain %.2f\n", ratio,
              large.plainNs / small.plainNs);
  std::printf("%s\n", ratio <= 2.0 ? "collision pass scales: OK" : "collision pass scales: SLOWER THAN GOAL");
  return 0;
}
