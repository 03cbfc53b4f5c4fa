// Generates the data set with the built kvdata into temporary folders and
// reads all of it back the way the game does: archives and their CRCs,
// every picture through the game's picture loader, every sound and song,
// every tank and level.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/zlb_archive.h"
#include "platform/image_list.h"

// Passed to the spawned kvdata so it gets the test's environment.
extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;

// Whole file as bytes; empty when it cannot be opened.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the binary at KVDATA_EXE with the given arguments, inheriting the test's stdout and stderr,
// and returns its exit status, or -1 when the spawn fails or it did not exit normally.
int RunKvdata(std::vector<std::string> args) {
  args.insert(args.begin(), KVDATA_EXE);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, KVDATA_EXE, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Extracts an archive into a fresh folder and returns it.
fs::path Extract(const fs::path& archive, const fs::path& into) {
  // The target folder is created first, then passed to the archive with a trailing slash; results
  // of the archive calls are not checked here.
  fs::create_directories(into);
  TZLBArchive zlb;
  zlb.OpenArchive(archive.string());
  zlb.ExtractArchive(into.string() + "/");
  zlb.CloseArchive();
  return into;
}

// Splits text into lines and strips a trailing CR, so CRLF and LF files read alike; empty lines
// stay as empty strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Adjacent separators give empty fields, a trailing separator adds none, and an empty string gives
// no fields, which the level loop uses to skip blank lines.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(s);
  while (std::getline(in, field, sep)) out.push_back(field);
  return out;
}

// All tests share one temporary root built once per suite: kvdata writes the data set twice, into
// a and b, and once with --folders into f, while x holds extraction scratch folders. Tests only
// read a, b and f.
class DataSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/kvdata_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(RunKvdata({(root_ / "a").string()}), 0);
    ASSERT_EQ(RunKvdata({(root_ / "b").string()}), 0);
    ASSERT_EQ(RunKvdata({"--folders", (root_ / "f").string()}), 0);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static fs::path Set() { return root_ / "a"; }
  // Scratch folders do not exist beforehand; Extract creates them.
  static fs::path Scratch(const std::string& name) { return root_ / "x" / name; }

  // Lists files directly in dir with exactly this extension (case-sensitive), sorted so traces and
  // failures come in a stable order.
  static std::vector<fs::path> Files(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ext) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  static fs::path root_;
};
fs::path DataSetTest::root_;

TEST_F(DataSetTest, EveryArchiveOpensAndEveryMemberPassesItsCrc) {
  std::vector<fs::path> archives{Set() / "Graphics.DAT", Set() / "Sounds.DAT", Set() / "Music.DAT"};
  // Comparing with std::string makes this a text comparison, not a comparison of two literal
  // pointers.
  for (const char* dir : {"Levels", "Tanks"}) {
    auto more = Files(Set() / dir, dir == std::string("Levels") ? ".LEV" : ".TK");
    archives.insert(archives.end(), more.begin(), more.end());
  }
  // At least the three fixed archives plus four levels and six tanks.
  ASSERT_GE(archives.size(), 3u + 4u + 6u);
  for (const fs::path& a : archives) {
    SCOPED_TRACE(a.string());
    TZLBArchive zlb;
    // CRC checking is switched on before the archive is opened.
    zlb.CheckCRC = true;
    ASSERT_NO_THROW(zlb.OpenArchive(a.string()));
    EXPECT_GT(zlb.GetFileCount(), 0);
    EXPECT_NO_THROW(zlb.TestArchive());
  }
}

TEST_F(DataSetTest, EveryPictureDecodesInWholePatternsOfItsItem) {
  fs::path dir = Extract(Set() / "Graphics.DAT", Scratch("graphics"));
  ImageList items;
  for (int i = 0; i < items.Count(); ++i) {
    const ImageItem& item = items[i];
    SCOPED_TRACE(item.name);
    fs::path file = dir / (item.name + ".GIF");
    ASSERT_TRUE(fs::exists(file));
    Picture pic = LoadPictureFile(file.string());
    ASSERT_FALSE(pic.Empty());
    // Sprite sheets, those with patternWidth > 0, must divide exactly into cells of the item's
    // pattern size.
    if (item.patternWidth > 0) {
      EXPECT_EQ(pic.width % item.patternWidth, 0);
      EXPECT_EQ(pic.height % item.patternHeight, 0);
    }
    ImageItem loaded = item;
    loaded.picture = pic;
    int patterns = loaded.PatternCount();
    // Hull and turret sheets and the shadow sheets hold 64 headings each.
    bool rotation = (i >= img::kFirstTank && i < img::kFirstTurret + 12) ||
                    (i >= img::kTShadowEnforcer && i <= img::kUShadowPirate);
    if (rotation) {
      EXPECT_EQ(patterns, 64);
    }
    if (i == img::kFont || i == img::kFontX2 || i == img::kFontRed || i == img::kFontBlue) {
      EXPECT_GE(patterns, 67);
    }
    if (i == img::kWeaponInfo) {
      EXPECT_GE(patterns, 5);
    }
    if (i == img::kMenuSingle || i == img::kMenuMulti || i == img::kMenuOptions) {
      EXPECT_GE(patterns, 29);
    }
    if (i == img::kCursor) {
      EXPECT_GE(patterns, 15);
    }
    if (i == img::kColi) {
      EXPECT_EQ(pic.width, 32);
      EXPECT_EQ(pic.height, 32);
    }
    if (i == img::kMenu || i == img::kIntro) {
      EXPECT_EQ(pic.width, 640);
      EXPECT_EQ(pic.height, 480);
    }
    // Something is drawn; sprite sheets also leave background around it.
    const uint32_t key = 0xFF000000u | (uint32_t{item.transparentColor.r} << 16) |
                         (uint32_t{item.transparentColor.g} << 8) | item.transparentColor.b;
    // The key is the item's transparent colour as an opaque 0xAARRGGBB value, the form it is
    // compared in against the decoded pixels.
    size_t keyed = static_cast<size_t>(std::count(pic.pixels.begin(), pic.pixels.end(), key));
    if (item.transparent) {
      // Not every pixel may be background, so something is drawn; sheets must also keep some
      // background.
      EXPECT_LT(keyed, pic.pixels.size());
    }
    if (item.transparent && item.patternWidth > 0) {
      EXPECT_GT(keyed, 0u);
    }
  }
  // The tank sheets show the hull turning: the drawn pixels of pattern 0
  // (heading 0, front down) are not those of pattern 16 (heading 64).
  Picture hull = LoadPictureFile((dir / "1_Tank.GIF").string());
  // Cell k of the hull sheet is 64 x 64 pixels at column k % 8 and row k / 8, so cell 16 starts at
  // row 2, column 0.
  auto cell = [&](int k) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) px.push_back(hull.pixels[static_cast<size_t>((k / 8) * 64 + y) * hull.width + (k % 8) * 64 + x]);
    return px;
  };
  EXPECT_NE(cell(0), cell(16));
}

TEST_F(DataSetTest, TankTypesHaveTwoSheetsAndAnInfoFile) {
  auto tanks = Files(Set() / "Tanks", ".TK");
  ASSERT_GE(tanks.size(), 6u);
  std::set<std::string> shadowKinds;
  for (const fs::path& tk : tanks) {
    std::string name = tk.stem().string();
    SCOPED_TRACE(name);
    fs::path dir = Extract(tk, Scratch("tank_" + name));
    for (const char* prefix : {"T", "U"}) {
      Picture pic = LoadPictureFile((dir / (std::string(prefix) + name + ".GIF")).string());
      EXPECT_EQ(pic.width % 64, 0);
      // Cells are 64 pixels square and number 64 in all, e.g. a 512 x 512 sheet gives 8 * 8.
      EXPECT_EQ((pic.width / 64) * (pic.height / 64), 64);
    }
    auto info = Lines(Slurp(dir / "INFO.TXT"));
    ASSERT_GE(info.size(), 2u);
    EXPECT_NO_THROW((void)std::stoi(info[0]));
    EXPECT_TRUE(info[1] == "0" || info[1] == "1") << info[1];
    shadowKinds.insert(info[1]);
  }
  // Across all tanks both values of the second INFO line must occur.
  EXPECT_EQ(shadowKinds.size(), 2u) << "both shadow pairs are used";
}

TEST_F(DataSetTest, EverySoundDecodes) {
  fs::path dir = Extract(Set() / "Sounds.DAT", Scratch("sounds"));
  // The same twenty names the generated sound set holds.
  const char* const names[] = {"ex",           "flame",    "g",       "m",          "m1",    "m2",     "m3",
                               "rock",         "battle",   "kelvandor", "flamethrower", "grenades", "health", "carnage",
                               "eliminated",   "mines",    "rampage", "rocket",     "rush",  "u_got_em"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    fs::path file = dir / (std::string(n) + ".WAV");
    ASSERT_TRUE(fs::exists(file));
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // freesrc 1 makes SDL close the file stream itself.
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1, &format, &buf, &len), nullptr)
        << SDL_GetError();
    EXPECT_GT(len, 0u);
    SDL_FreeWAV(buf);
  }
}

TEST_F(DataSetTest, EverySongOfThePlaylistLoads) {
  fs::path dir = Extract(Set() / "Music.DAT", Scratch("music"));
  auto lines = Lines(Slurp(dir / "playlist.txt"));
  std::vector<std::string> songs;
  // The song file is the part before the first comma of each non-empty line.
  for (const std::string& l : lines)
    if (!l.empty()) songs.push_back(Split(l, ',').at(0));
  ASSERT_FALSE(songs.empty());
  // Audio is set up only for this test and shut down at its end.
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  for (const std::string& s : songs) {
    SCOPED_TRACE(s);
    Mix_Music* m = Mix_LoadMUS((dir / s).string().c_str());
    EXPECT_NE(m, nullptr) << Mix_GetError();
    if (m) Mix_FreeMusic(m);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A wall box from MAKECOLIMAP: position and size.
struct Rect {
  int x, y, w, h;
};

TEST_F(DataSetTest, LevelScriptsAreCompatibleAndStartPointsAreOnFreeGround) {
  auto levels = Files(Set() / "Levels", ".LEV");
  ASSERT_GE(levels.size(), 4u);
  ImageList items;
  bool large = false, custom = false;
  for (const fs::path& lev : levels) {
    std::string name = lev.stem().string();
    SCOPED_TRACE(name);
    fs::path dir = Extract(lev, Scratch("level_" + name));
    Picture pic = LoadPictureFile((dir / "LEVEL.BMP").string());
    ASSERT_FALSE(pic.Empty());

    bool v2 = false;
    int border = 0;
    std::vector<Rect> walls;
    std::vector<std::vector<int>> starts;
    std::set<std::string> pickups;
    // Commands match case-insensitively by uppercasing the first space-separated word; a line
    // reading exactly "// V2" marks the script format and must appear.
    for (const std::string& line : Lines(Slurp(dir / "Auto.KVS"))) {
      if (line == "// V2") v2 = true;
      auto f = Split(line, ' ');
      if (f.empty()) continue;
      std::string cmd = f[0];
      std::transform(cmd.begin(), cmd.end(), cmd.begin(), ::toupper);
      if (cmd == "BORDER1") border = 1;
      // MAKECOLIMAP x,y w,h adds a wall box, e.g. "MAKECOLIMAP 0,0 2048,16".
      if (cmd == "MAKECOLIMAP") {
        ASSERT_EQ(f.size(), 3u) << line;
        auto xy = Split(f[1], ','), wh = Split(f[2], ',');
        ASSERT_EQ(xy.size(), 2u);
        ASSERT_EQ(wh.size(), 2u);
        walls.push_back({std::stoi(xy[0]), std::stoi(xy[1]), std::stoi(wh[0]), std::stoi(wh[1])});
      } else if (cmd == "ADDSP") {
        auto v = Split(f.at(1), ',');
        ASSERT_EQ(v.size(), 3u) << line;
        starts.push_back({std::stoi(v[0]), std::stoi(v[1]), std::stoi(v[2])});
      } else if (cmd == "MAKEDECORE") {
        // Pickups are compared in upper case, but the item lookup uses the name as written.
        std::string p = f.at(1);
        std::transform(p.begin(), p.end(), p.begin(), ::toupper);
        pickups.insert(p);
        EXPECT_GE(items.IndexOf(f[1]), 0) << line;
      } else if (cmd == "MAKEFGOBJECT") {
        ASSERT_EQ(f.size(), 4u) << line;
        EXPECT_GE(items.IndexOf(f[3]), 0) << line;
      } else if (cmd == "ADDCUSTOMPICTURE") {
        ASSERT_EQ(f.size(), 3u) << line;
        EXPECT_GE(items.IndexOf(f[1]), 0) << line;
        EXPECT_NO_THROW(LoadPictureFile((dir / f[2]).string())) << line;
        custom = true;
      }
    }
    EXPECT_TRUE(v2);
    // Every level places exactly these five pickup kinds, no more and no fewer.
    EXPECT_EQ(pickups, (std::set<std::string>{"REPAIR", "G_GRANATE", "G_ROCKET", "G_MINE", "G_FLAME"}));
    EXPECT_FALSE(walls.empty());
    ASSERT_GE(starts.size(), 12u);
    if (border == 1 && pic.width >= 2048 && pic.height >= 1536) large = true;
    // Where a tank's 32 x 32 box may stand under the level's border mode.
    int x0 = border ? 260 : 0, y0 = border ? 250 : 0;
    // With the border band x runs from 260 to width - 292 and y from 250 to height - 312; without
    // it, to width - 32 and height - 52. A bordered level 2048 wide allows x from 260 to 1756.
    int x1 = border ? pic.width - 32 - 260 : pic.width - 32, y1 = border ? pic.height - 32 - 280 : pic.height - 52;
    for (const auto& s : starts) {
      SCOPED_TRACE(testing::Message() << "start point " << s[0] << "," << s[1]);
      EXPECT_TRUE(s[0] >= x0 && s[0] <= x1 && s[1] >= y0 && s[1] <= y1);
      EXPECT_TRUE(s[2] >= 0 && s[2] <= 255);
      // Half-open box overlap: a start box only touching a wall's edge does not count as inside.
      for (const Rect& w : walls)
        EXPECT_FALSE(s[0] < w.x + w.w && w.x < s[0] + 32 && s[1] < w.y + w.h && w.y < s[1] + 32)
            << "inside wall " << w.x << "," << w.y << " " << w.w << "," << w.h;
    }
  }
  EXPECT_TRUE(large) << "a large level with the border band";
  EXPECT_TRUE(custom) << "a level bringing its own picture";
}

TEST_F(DataSetTest, TwoRunsGiveTheSameBytesAndFoldersHoldTheArchivesMembers) {
  std::map<std::string, std::string> a, b;
  // Reads every regular file of sets a and b, keyed by path relative to the set root.
  for (const auto& [dir, out] : {std::pair{Set(), &a}, std::pair{root_ / "b", &b}})
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) (*out)[fs::relative(e.path(), dir).string()] = Slurp(e.path());
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  // Equal counts plus every entry of a matching in b mean the two runs produced identical trees.
  for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b[name] == bytes) << name << " differs";

  for (const char* set : {"Graphics", "Sounds", "Music"}) {
    SCOPED_TRACE(set);
    fs::path extracted = Extract(Set() / (std::string(set) + ".DAT"), Scratch(std::string("cmp_") + set));
    fs::path folder = root_ / "f" / set;
    size_t n = 0;
    // Each member extracted from the archive must match the file of the same name in the folder
    // set, and equal counts mean the folder holds nothing extra.
    for (const auto& e : fs::directory_iterator(extracted)) {
      ++n;
      EXPECT_EQ(Slurp(e.path()), Slurp(folder / e.path().filename())) << e.path().filename();
    }
    EXPECT_EQ(n, static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())));
  }
  EXPECT_TRUE(fs::exists(root_ / "f" / "Levels"));
  EXPECT_TRUE(fs::exists(root_ / "f" / "Tanks"));
  // In folder mode the archives themselves are not written.
  EXPECT_FALSE(fs::exists(root_ / "f" / "Graphics.DAT"));
}

}  // namespace
}  // namespace kv
