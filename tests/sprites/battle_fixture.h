/*
 * Battle wires a World by hand. It points the world at its own images, surface, keyboard, random
 * source and clock, attaches the recording host, and fills the image list with blank pictures
 * before creating the local player. Player and Bot then put tanks on the map, adding a start point
 * when none exists, and Frame advances the keys and then the game by one step. BmpBytes and
 * TextBytes produce raw bytes for tests that write asset files.
 */
#pragma once
// A small sprite world for tests: a game with silent host, recording surface,
// fake keyboard and clock, and tiny pictures of the sizes the rules use.
#include <cstdint>
#include <string>
#include <vector>

#include "match/game.h"
#include "match/recording_host.h"
#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/files.h"
#include "platform/image_list.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace kv::test {

// Allocates width times height pixels, all set to colour, with the product computed in size_t.
inline Picture Blank(int w, int h, uint32_t colour = 0xFF808080u) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
  return p;
}

// A 24-bit BMP file of one colour (SDL_image reads it whatever its name).
inline std::vector<uint8_t> BmpBytes(int w, int h) {
  // Each BMP row is padded to a multiple of 4 bytes, so w = 5 gives 15 bytes rounded up to 16.
  const int row = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header.
  const uint32_t size = 54 + static_cast<uint32_t>(row * h);
  // Every byte starts as 0x40, so the pixel data needs no loop; only the header fields below are
  // overwritten.
  std::vector<uint8_t> b(size, 0x40);
  // Stores v little-endian in n bytes starting at offset at.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, size, 4);
  put(6, 0, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  // A positive height means the rows are stored bottom-up.
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(30, 0, 4);
  put(34, static_cast<uint32_t>(row * h), 4);
  // 2835 pixels per metre is about 72 dpi, in both directions.
  put(38, 2835, 4);
  put(42, 2835, 4);
  put(46, 0, 4);
  put(50, 0, 4);
  return b;
}

inline std::vector<uint8_t> TextBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Member order matters. host takes game.world and world is a reference into game, so both must
// follow game. The constructor then points world at the members declared before game.
struct Battle {
  ImageList images;
  RecordingDrawTarget surface{640, 480};
  FakeKeyboard keys;
  Random random{7};
  FakeClock clock{1000};
  ScratchDir scratch;
  Game game;
  RecordingHost host{game.world};
  World& world = game.world;

  explicit Battle(int levelW = 2000, int levelH = 2000) {
    world.images = &images;
    world.target = &surface;
    world.keyboard = &keys;
    world.random = &random;
    world.clock = &clock;
    game.SetHost(&host);
    host.surface = &surface;
    game.TempDir = scratch.Path();
    game.ExeDir = scratch.Path() + "exe/";
    images.SetPicture(img::kColi, Blank(32, 32));
    images.SetPicture(img::kBg, Blank(levelW, levelH));
    images.SetPicture(img::kTankExplode, Blank(140, 140 * 4));  // 4 patterns: about 100 ms
    images.SetPicture(img::kBigExplode, Blank(100, 200));
    images.SetPicture(img::kMgunExplode, Blank(13, 13));
    images.SetPicture(img::kRocketFlame, Blank(52, 52));
    images.SetPicture(img::kMine, Blank(16, 32));
    images.SetPicture(img::kFlame, Blank(24, 72));
    images.SetPicture(img::kGrenade, Blank(8, 8));
    images.SetPicture(img::kRocket, Blank(8, 8));
    images.SetPicture(img::kMinigun, Blank(4, 4));
    images.SetPicture(img::kRepair, Blank(32, 32));
    images.SetPicture(img::kGMine, Blank(32, 32));
    game.CreateLocalPlayer();
  }

  TStartPoint* AddStartPoint(int x, int y, int h = 0) {
    // Start points are made through the console command, as in play, and the newest one is
    // returned.
    game.ConsoleCommand("ADDSP " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(h));
    return game.StartPoints.back();
  }
  // The local player alive at (x, y), in the tank list.
  TPlayersprite& Player(double x, double y) {
    TPlayersprite& p = *game.LocalPlayer;
    // The start point is added before Respawn and X, Y are set after it, so the tank ends at (x,
    // y) whatever place Respawn chose.
    if (game.StartPoints.empty()) AddStartPoint(static_cast<int>(x), static_cast<int>(y));
    game.AddTank(&p);
    p.Respawn();
    p.X = x;
    p.Y = y;
    return p;
  }
  TForceBot& Bot(double x, double y, const std::string& name = "Bot") {
    // The bot joins the tank list before the start-point check, and its name is set before
    // Respawn.
    TForceBot* b = game.engine.Create<TForceBot>();
    game.AddTank(b);
    if (game.StartPoints.empty()) AddStartPoint(static_cast<int>(x), static_cast<int>(y));
    b->PlayerName = name;
    b->Respawn();
    b->X = x;
    b->Y = y;
    return *b;
  }
  void Frame(int32_t ms = 20) {
    // Keys are sampled before the step, so Set calls made before Frame take effect in that same
    // frame.
    keys.Update();
    game.FrameStep(ms);
  }
};

}  // namespace kv::test
