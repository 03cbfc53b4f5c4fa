/*
 * Runs one single-player match with no window and reports its scores. Run resolves the data
 * folder, loads the item pictures from the extracted Graphics.DAT or from the Graphics folder, and
 * wires a recording surface, a fake keyboard, a seeded Random and a hand-moved clock into the
 * world. It then fills the single-player controls the game reads, and attaches them before
 * CreateLocalPlayer and StartGame. The loop steps fixed frames for the requested time and repeats
 * the once-per-second work by hand: it raises SecondElapsed, brings pickups back every 16 seconds
 * and clears the flag after FrameStep. It then collects "frags name" lines, sorted, with a tab
 * after the count. Print writes a Result as text.
 */
#include "tools/kvsim/sim.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "archive/zlb_archive.h"
#include "match/game.h"
#include "match/recording_host.h"
#include "match/score.h"
#include "platform/clock.h"
#include "platform/draw_target.h"
#include "platform/files.h"
#include "platform/image_list.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace kv::sim {

namespace {

// An empty folder becomes "./"; otherwise a trailing slash is added only when missing ("data"
// gives "data/", and "data/" stays as it is), so callers can append names directly.
std::string WithSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Cuts at the last dot only: "TANK.TK" gives "TANK", "a.b.GIF" gives "a.b", and a name with no dot
// is returned whole.
std::string BaseName(const std::string& file) {
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// Loads every picture of the graphics set whose file name names an item.
void LoadGraphics(ImageList& images, const std::string& data, const std::string& scratch) {
  std::string folder;
  // The archive is preferred over a plain folder, and both lookups ignore letter case.
  if (auto archive = FindPathNoCase(data + "Graphics.DAT"); archive && FileExistsNoCase(*archive)) {
    folder = scratch + "gfx/";
    TZLBArchive zlb;
    zlb.OpenArchive(*archive);
    zlb.ExtractArchive(folder);
    zlb.CloseArchive();
  } else if (auto dir = FindPathNoCase(data + "Graphics"); dir) {
    folder = WithSlash(*dir);
  } else {
    return;  // no pictures: tanks have no size and explosions no length
  }
  // For each extension, files whose base name is not an item of the list (IndexOf below 0) are
  // skipped. A BMP is loaded after a GIF with the same base name into the same index.
  for (const char* ext : {".GIF", ".BMP"}) {
    for (const std::string& file : ListFolder(folder, ext)) {
      const int index = images.IndexOf(BaseName(file));
      if (index >= 0) images.LoadFromFile(index, folder + file);
    }
  }
}

// Sorting makes index 0, the default choice, independent of the order the folder listing returns.
std::vector<std::string> Names(const std::string& folder, const std::string& ext) {
  std::vector<std::string> names;
  for (const std::string& f : ListFolder(folder, ext)) names.push_back(BaseName(f));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Result Run(const Options& o) {
  const std::string data = WithSlash(o.data);
  ScratchDir scratch;
  // TempDir is set to this tmp/ folder below, so it is created before the game can use it.
  std::filesystem::create_directories(scratch.Path() + "tmp");

  ImageList images;
  LoadGraphics(images, data, scratch.Path());
  RecordingDrawTarget surface(640, 480);
  FakeKeyboard keys;
  Random random(o.seed);
  FakeClock clock(0);

  Game game;
  RecordingHost host(game.world);
  host.keepLog = false;
  host.keepSounds = false;
  host.surface = &surface;
  game.world.images = &images;
  game.world.target = &surface;
  game.world.keyboard = &keys;
  game.world.random = &random;
  game.world.clock = &clock;
  game.SetHost(&host);
  game.ExeDir = data;
  game.TempDir = scratch.Path() + "tmp/";

  TFlatEdit name;
  name.text = "Unnamed";
  TFlatListBox tanks;
  TFlatComboBox levels;
  TFlatSpinEditInteger bots, frags;
  tanks.items = Names(data + "Tanks", ".TK");
  // With no tank files the selection is -1, not 0.
  tanks.itemIndex = tanks.items.empty() ? -1 : 0;
  levels.items = Names(data + "Levels", ".LEV");
  if (levels.items.empty()) throw std::runtime_error("no levels in " + data + "Levels");
  if (o.level.empty()) {
    levels.itemIndex = 0;
  } else {
    // A given level name is put before the found ones and selected as given. The found-levels
    // check above still runs first, so an empty Levels folder throws even then.
    levels.items.insert(levels.items.begin(), o.level);
    levels.itemIndex = 0;
  }
  // Kept to the range of the spbotcount spin edit (0..10), so 25 becomes 10 and -3 becomes 0.
  bots.value = std::clamp(o.bots, 0, 10);
  frags.value = o.fragLimit;
  game.controls.PlayerNameEdit = &name;
  game.controls.tankbox = &tanks;
  game.controls.splevelbox = &levels;
  game.controls.spbotcount = &bots;
  game.controls.spfraglimitbox = &frags;

  game.CreateLocalPlayer();
  // 1 is the selection the menu's single-player icon passes to StartGame.
  game.StartGame(1);
  if (game.world.GameScreen != ScreenMatch) {
    std::string why = "the match did not start";
    // The host records message boxes, so their texts are added to the error text.
    for (const std::string& m : host.messageBoxes) why += ": " + m;
    throw std::runtime_error(why);
  }

  Result result;
  // A frame of at least 1 ms keeps elapsed growing, so the loop ends. Negative seconds give a
  // total of 0 and no frames.
  const int32_t frameMs = std::max(1, o.frameMs);
  // With 60 s and 16 ms frames the total is 60000 ms, so the loop runs 60000 / 16 = 3750 frames.
  const int64_t total = static_cast<int64_t>(std::max(0, o.seconds)) * 1000;
  int64_t elapsed = 0, nextSecond = 1000;
  int32_t pickupCounter = 0;
  const auto start = std::chrono::steady_clock::now();
  while (elapsed < total) {
    clock.Advance(static_cast<uint32_t>(frameMs));
    elapsed += frameMs;
    // At most one second is flagged per frame. With 16 ms frames the first flag comes on frame 63
    // (1008 ms). Frames longer than a second flag fewer seconds than pass.
    if (elapsed >= nextSecond) {
      game.world.SecondElapsed = true;
      nextSecond += 1000;
    }
    // The local player stays at its start point and comes back at once.
    if (game.LocalPlayer->Dead) game.LocalPlayer->Respawn();
    keys.Update();
    surface.Clear();
    game.FrameStep(frameMs);
    // The flag is read after FrameStep and cleared here, as MatchBookkeeping does at its end.
    if (game.world.SecondElapsed) {
      // Hidden pickups come back every 16 seconds.
      if (++pickupCounter > 15) {
        for (TDecore* d : game.Decorations) d->Visible = true;
        pickupCounter = 0;
      }
      game.world.SecondElapsed = false;
    }
    // The loop does not stop on a winner; it runs the full time.
    game.CheckWinner();
    ++result.frames;
  }
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.simulatedSeconds = static_cast<double>(elapsed) / 1000.0;

  std::vector<std::string> lines;
  for (TSprite* s : game.Tanks)
    if (auto* t = dynamic_cast<TTankSprite*>(s)) lines.push_back(std::to_string(t->Frags) + " " + t->PlayerName);
  SortScoreLines(lines);
  // Each line is built with a space after the count, so find succeeds. Only that first space
  // becomes a tab, so names with blanks keep theirs.
  for (std::string& line : lines) line[line.find(' ')] = '\t';
  result.scores = lines;
  if (game.HasWinner) result.winner = game.WinnerName;
  // The winner name is copied before ExitGame.
  game.ExitGame();
  return result;
}

// Speed is simulated seconds per wall second, printed as 0 when no wall time was measured.
void Print(const Result& r, std::ostream& out) {
  for (const std::string& line : r.scores) out << line << '\n';
  out << "winner: " << (r.winner.empty() ? "none" : r.winner) << '\n';
  out << "frames: " << r.frames << '\n';
  out << "speed: " << (r.wallSeconds > 0 ? r.simulatedSeconds / r.wallSeconds : 0.0) << '\n';
}

}  // namespace kv::sim
