// The headless match: repeatable from its seed, scores in scoreboard order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "archive/zlb_writer.h"
#include "tests/sprites/battle_fixture.h"
#include "tools/kvsim/sim.h"

namespace kv {
namespace {

using test::BmpBytes;
using test::TextBytes;

// Folder paths are built by plain string concatenation, so dir.Path() must end with a separator
// for Levels, Tanks and Graphics.DAT to land inside the scratch folder.
struct DataSet {
  ScratchDir dir;
  DataSet() {
    namespace fs = std::filesystem;
    const std::string d = dir.Path();
    fs::create_directories(d + "Levels");
    fs::create_directories(d + "Tanks");
    ZlbWriter level;
    level.Add("LEVEL.BMP", BmpBytes(800, 700));
    // The script has the "// V2" marker that levels need. It draws a wall strip along the top and
    // one block, places one decoration of each kind listed in Graphics.DAT, and adds four start
    // points with headings 0, 64, 128 and 192.
    level.Add("Auto.KVS", TextBytes("// V2\n"
                                    "MAKECOLIMAP 0,0 800,8\nMAKECOLIMAP 300,300 120,40\n"
                                    "MAKEDECORE G_ROCKET 200 200\nMAKEDECORE G_MINE 500 500\n"
                                    "MAKEDECORE G_GRANATE 600 200\nMAKEDECORE REPAIR 200 500\n"
                                    "ADDSP 100,100,0\nADDSP 600,100,64\nADDSP 100,550,128\nADDSP 600,550,192\n"));
    level.WriteFile(d + "Levels/Small.LEV");
    ZlbWriter tank;
    tank.Add("TAlpha.GIF", BmpBytes(64, 64));
    tank.Add("UAlpha.GIF", BmpBytes(64, 64));
    tank.Add("INFO.TXT", TextBytes("1\n0\n"));
    tank.WriteFile(d + "Tanks/Alpha.TK");
    ZlbWriter gfx;
    gfx.Add("coli.bmp", BmpBytes(32, 32));
    gfx.Add("tankexplode.bmp", BmpBytes(140, 280));
    gfx.Add("G_Rocket.bmp", BmpBytes(32, 32));
    gfx.Add("G_Mine.bmp", BmpBytes(32, 32));
    gfx.Add("G_Granate.bmp", BmpBytes(32, 32));
    gfx.Add("repair.bmp", BmpBytes(32, 32));
    gfx.WriteFile(d + "Graphics.DAT");
  }
};

TEST(Kvsim, SameSeedSameMatch) {
  DataSet data;
  sim::Options o;
  o.data = data.dir.Path();
  o.bots = 6;
  o.seconds = 40;
  o.frameMs = 20;
  o.seed = 3;
  // Both runs use the same options, including seed 3, so equal scores and winner show that a run
  // depends only on its options.
  const sim::Result a = sim::Run(o);
  const sim::Result b = sim::Run(o);
  // 40 seconds at 20 ms per frame is 40 * 1000 / 20 = 2000 frames.
  EXPECT_EQ(a.frames, 2000);
  ASSERT_EQ(a.scores.size(), 7u);
  EXPECT_EQ(a.scores, b.scores);
  EXPECT_EQ(a.winner, b.winner);
  int frags = 0;
  // Each score line starts with the frag count up to the first tab, and std::stoi reads that
  // prefix.
  for (const std::string& line : a.scores) frags += std::stoi(line.substr(0, line.find('\t')));
  EXPECT_GT(frags, 0);  // six bots in a small arena do fight

  // Even with a frag limit of 1, the printed report still shows 2000 frames, so the run goes on to
  // its full length after a winner is set.
  o.fragLimit = 1;
  const sim::Result c = sim::Run(o);
  EXPECT_FALSE(c.winner.empty());
  std::ostringstream out;
  sim::Print(c, out);
  EXPECT_NE(out.str().find("winner: " + c.winner + "\nframes: 2000\nspeed: "), std::string::npos);

  o.level = "Nowhere";
  // An unknown level name makes Run throw std::runtime_error instead of returning a result.
  EXPECT_THROW(sim::Run(o), std::runtime_error);
}

}  // namespace
}  // namespace kv
